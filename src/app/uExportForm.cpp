// SPDX-License-Identifier: MIT
// The export options dialog. Built in code with fixed positions; plain widgets stand in as
// containers for the button bar, the options panel and the bottom bar.
#include "app/uExportForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QListWidgetItem>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <array>
#include <initializer_list>
#include <utility>

#include "infra/DnError.h"
#include "logic/DnCommands.h"
#include "logic/DnExportChoices.h"
#include "logic/uSettings.h"

namespace {

// The dialog's fixed client size. The bottom bar and its buttons are placed from these, e.g. the
// bar starts at y = 560 - 56 = 504, so changing them moves those controls too.
constexpr int kClientWidth = 720;
constexpr int kClientHeight = 560;
constexpr int kBottomBarHeight = 56;
/// Where an item keeps its column.
constexpr int kColRole = Qt::UserRole;

// Added only to the visible text of columns without data; the column itself is kept under
// kColRole, so the text never matters when reading back.
QString NoDataSuffix() { return QStringLiteral("   (keine Daten)"); }
// Prepare extends this text with the filter description when a filter is active.
QString FilteredText() { return QStringLiteral("Nur gefilterte Artikel"); }

// Places a label at absolute coordinates inside \a parent, which owns it as its Qt parent.
QLabel* AddLabel(QWidget* parent, const QString& text, int x, int y, int w, int h,
                 bool bold = false) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(x, y, w, h);
  if (bold) {
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
  }
  return label;
}

// Every combo sits at x 0 with width 290 and height 28; only \a y varies, which fits the single
// column of the options panel.
QComboBox* AddCombo(QWidget* parent, const char* name, const QStringList& items, int y) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  combo->addItems(items);
  combo->setGeometry(0, y, 290, 28);
  return combo;
}

// Like AddCombo, but 300 wide and 24 high; the checks stand 28 pixels apart.
QCheckBox* AddCheck(QWidget* parent, const char* name, const QString& text, int y) {
  auto* check = new QCheckBox(text, parent);
  check->setObjectName(QString::fromLatin1(name));
  check->setGeometry(0, y, 300, 24);
  return check;
}

// Buttons sit at y 0 and are 28 high inside the 32-pixel button bar; only x and width vary.
QPushButton* AddButton(QWidget* parent, const char* name, const QString& text, int x, int w) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(x, 0, w, 28);
  return button;
}

/// Message boxes carry the program's name, as the toolkit shows it for every window.
QString BoxTitle() { return QGuiApplication::applicationDisplayName(); }

}  // namespace

// Resets every output first, so a cancelled dialog leaves the caller with defaults. The order
// matters: ReadBack takes the controls, StoreChoices writes them into Settings() in memory, and
// only then are the settings saved. The dialog lives on the stack and goes away on return.
bool TfrmExport::Execute(QWidget* owner, TDnCols withData, const QString& filterInfo,
                         TCsvOptions* opt, bool* onlyFiltered,
                         std::optional<TDnDatanormOptions>* datanorm) {
  *opt = TCsvOptions::Default();
  *onlyFiltered = false;
  if (datanorm) datanorm->reset();
  // Prepare fills the controls from the settings before exec; when the dialog is rejected,
  // StoreChoices never runs, so the settings are left as they were.
  TfrmExport dlg(owner);
  dlg.Prepare(withData, filterInfo);
  if (dlg.exec() != QDialog::Accepted) return false;

  TCsvOptions chosen;
  bool only = false;
  dlg.ReadBack(&chosen, &only);
  dlg.StoreChoices(chosen);
  *opt = std::move(chosen);
  *onlyFiltered = only;
  // Read from the same format and character-set entries after accept; none when a spreadsheet
  // format was chosen.
  if (datanorm) *datanorm = dlg.ReadDatanorm();
  try {
    Settings().Save();
  } catch (const TDnError& e) {
    // The export itself does not depend on the stored choices, so it may go on.
    QMessageBox::warning(owner, BoxTitle(), e.Message());
  }
  return true;
}

TfrmExport::TfrmExport(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("Exportieren (Excel / CSV / DATANORM)"));
  // Title bar with the system menu and close button only; no resizing.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kClientHeight);

  // Left: the column list and its buttons.
  AddLabel(this, QStringLiteral("Spalten (Reihenfolge = Reihenfolge in der Datei)"), 16, 12, 380,
           20, true);
  // The list ends at y 36 + 420 = 456, just above the button bar at 462.
  lstCols = new QListWidget(this);
  lstCols->setObjectName(QStringLiteral("lstCols"));
  lstCols->setGeometry(16, 36, 340, 420);
  // MoveSelected acts only when exactly one item is selected, which single selection keeps simple.
  lstCols->setSelectionMode(QAbstractItemView::SingleSelection);

  // Within the 340-pixel bar: Alle 0–64, Keine 68–132, Standard 136–220, then a gap, ▲ 252–292 and
  // ▼ 296–336.
  auto* buttonBar = new QWidget(this);
  buttonBar->setObjectName(QStringLiteral("pnlButtons"));
  buttonBar->setGeometry(16, 462, 340, 32);
  btnAll = AddButton(buttonBar, "btnAll", QStringLiteral("Alle"), 0, 64);
  btnNone = AddButton(buttonBar, "btnNone", QStringLiteral("Keine"), 68, 64);
  btnDefault = AddButton(buttonBar, "btnDefault", QStringLiteral("Standard"), 136, 84);
  btnUp = AddButton(buttonBar, "btnUp", QStringLiteral("▲"), 252, 40);
  btnDown = AddButton(buttonBar, "btnDown", QStringLiteral("▼"), 296, 40);

  // Right: the options. Labels 58 pixels apart, each box 20 pixels below its label.
  auto* options = new QWidget(this);
  options->setObjectName(QStringLiteral("pnlOptions"));
  options->setGeometry(392, 12, 310, 480);
  AddLabel(options, QStringLiteral("Format"), 0, 0, 300, 20, true);
  AddLabel(options, QStringLiteral("Dateiformat"), 0, 30, 300, 20);
  // The spreadsheet formats, then the DATANORM versions: their entries follow on.
  cbFormat = AddCombo(options, "cbFormat",
                      ChoiceLabels(kDnFormatChoices) + ChoiceLabels(kDnDatanormChoices), 50);
  AddLabel(options, QStringLiteral("Trennzeichen (nur CSV)"), 0, 88, 300, 20);
  cbDelim = AddCombo(options, "cbDelim", ChoiceLabels(kDnDelimiterChoices), 108);
  AddLabel(options, QStringLiteral("Dezimaltrennzeichen bei Preisen (nur CSV)"), 0, 146, 300, 20);
  cbDecimal = AddCombo(options, "cbDecimal", ChoiceLabels(kDnDecimalChoices), 166);
  AddLabel(options, QStringLiteral("Zeichensatz (nur CSV)"), 0, 204, 300, 20);
  cbEncoding = AddCombo(options, "cbEncoding", ChoiceLabels(kDnEncodingChoices), 224);
  AddLabel(options, QStringLiteral("Langtext"), 0, 262, 300, 20);
  cbLang = AddCombo(options, "cbLang", ChoiceLabels(kDnLangModeChoices), 282);
  chkHeader = AddCheck(options, "chkHeader", QStringLiteral("Kopfzeile mit Spaltennamen"), 328);
  chkPerUnit =
      AddCheck(options, "chkPerUnit", QStringLiteral("Preise auf 1 Mengeneinheit umrechnen"), 356);
  chkFiltered = AddCheck(options, "chkFiltered", FilteredText(), 384);
  AddLabel(options, QStringLiteral("Zeichensatz (nur DATANORM)"), 0, 414, 300, 20);
  cbDnEncoding = AddCombo(options, "cbDnEncoding", ChoiceLabels(kDnDatanormEncodingChoices), 434);

  // Bottom: confirm and cancel, right-aligned.
  auto* bottomBar = new QWidget(this);
  bottomBar->setObjectName(QStringLiteral("pnlBottom"));
  // Spans the full width along the bottom edge, from y 504 to 560.
  bottomBar->setGeometry(0, kClientHeight - kBottomBarHeight, kClientWidth, kBottomBarHeight);
  btnExport = new QPushButton(QStringLiteral("Exportieren …"), bottomBar);
  btnExport->setObjectName(QStringLiteral("btnExport"));
  // 720 - 262 = 458, so Exportieren covers 458–594; Abbrechen covers 602–704, which leaves a
  // 16-pixel margin like the left edge. As the default button it answers Enter.
  btnExport->setGeometry(kClientWidth - 262, 14, 136, 28);
  btnExport->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Abbrechen"), bottomBar);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(kClientWidth - 118, 14, 102, 28);
  // Esc rejects through QDialog itself.

  connect(btnAll, &QPushButton::clicked, this, [this] { CheckAll(); });
  connect(btnNone, &QPushButton::clicked, this, [this] { CheckNone(); });
  connect(btnDefault, &QPushButton::clicked, this, [this] { CheckDefault(); });
  connect(btnUp, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
  connect(btnDown, &QPushButton::clicked, this, [this] { MoveSelected(+1); });
  // Confirm goes through ConfirmClicked rather than accept, so a spreadsheet export with no
  // columns checked is refused there.
  connect(btnExport, &QPushButton::clicked, this, [this] { ConfirmClicked(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Keeps the enabled state in step with the format; Prepare also calls it directly, because
  // setting an index equal to the current one emits no signal.
  connect(cbFormat, &QComboBox::currentIndexChanged, this, [this] { UpdateCsvControls(); });
}

void TfrmExport::Prepare(TDnCols withData, const QString& filterInfo) {
  // Set first because FillColumnList reads it for the no-data marks and for ordering.
  FWithData = withData;
  const TAppSettings& s = Settings();

  const TDnExportColumns cols = StoredExportColumns(s.CsvCols, s.CsvColsOff, withData);
  FillColumnList(cols.Order, cols.Checked);

  // The boxes take the stored entries as they are: one out of range leaves its box without a
  // selection, which reading back treats like the first entry.
  const TDnExportEntries e = ExportEntriesFromSettings(s);
  cbFormat->setCurrentIndex(e.Format);
  cbDelim->setCurrentIndex(e.Delimiter);
  cbDecimal->setCurrentIndex(e.Decimal);
  cbEncoding->setCurrentIndex(e.Encoding);
  cbLang->setCurrentIndex(e.LangMode);
  // The DATANORM character set is taken straight from its stored entry, not through
  // ExportEntriesFromSettings.
  cbDnEncoding->setCurrentIndex(s.DatanormEncoding);
  chkHeader->setChecked(s.CsvHeader);
  chkPerUnit->setChecked(s.CsvPerUnit);
  UpdateCsvControls();

  // Without a filter the box is disabled and unchecked; with one it starts checked.
  const bool filtered = !filterInfo.isEmpty();
  chkFiltered->setEnabled(filtered);
  chkFiltered->setChecked(filtered);
  // A button takes "&" as a shortcut marker; doubled it shows as itself.
  chkFiltered->setText(filtered ? FilteredText() + QStringLiteral(" (") +
                                      QString(filterInfo).replace(u'&', QStringLiteral("&&")) +
                                      QLatin1Char(')')
                                : FilteredText());
}

void TfrmExport::FillColumnList(const std::vector<TDnCol>& order, TDnCols checked) {
  std::vector<TDnCol> cols;
  std::array<bool, kDnColCount> listed{};
  // Skips out-of-range values and columns already listed, so the three passes below list each
  // column exactly once. Example: order {3, 1, 3} with data in {1, 5} gives 3, 1, 5, then 0, 2, 4,
  // 6 … in index order.
  auto add = [&](TDnCol c) {
    const int i = int(c);
    if (i < 0 || i >= kDnColCount || listed[size_t(i)]) return;
    listed[size_t(i)] = true;
    cols.push_back(c);
  };
  for (TDnCol c : order) add(c);
  for (TDnCol c : FWithData.ToList()) add(c);
  for (int i = 0; i < kDnColCount; ++i) add(TDnCol(i));

  // Repainting is held off while the list is cleared and refilled, and turned back on at the end.
  lstCols->setUpdatesEnabled(false);
  lstCols->clear();
  for (TDnCol c : cols) {
    auto* item = new QListWidgetItem(FWithData.Has(c) ? LongName(c) : LongName(c) + NoDataSuffix());
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked.Has(c) ? Qt::Checked : Qt::Unchecked);
    // The column's number, which ListedCols, CheckedCols and CheckAll read back from the item.
    item->setData(kColRole, int(c));
    lstCols->addItem(item);
  }
  lstCols->setUpdatesEnabled(true);
}

void TfrmExport::UpdateCsvControls() {
  const bool csv = ValueOfEntry(kDnFormatChoices, cbFormat->currentIndex()) == TExportFormat::efCsv;
  cbDelim->setEnabled(csv);
  cbDecimal->setEnabled(csv);
  cbEncoding->setEnabled(csv);
  // A delivery has its own fields: no columns, layout, header or unit prices to choose.
  const bool datanorm = ReadDatanorm().has_value();
  cbDnEncoding->setEnabled(datanorm);
  for (QWidget* w : std::initializer_list<QWidget*>{lstCols, btnAll, btnNone, btnDefault, btnUp,
                                                    btnDown, cbLang, chkHeader, chkPerUnit})
    w->setEnabled(!datanorm);
}

std::optional<TDnDatanormOptions> TfrmExport::ReadDatanorm() const {
  return DatanormOfEntries(cbFormat->currentIndex(), cbDnEncoding->currentIndex());
}

void TfrmExport::ReadBack(TCsvOptions* opt, bool* onlyFiltered) const {
  *opt = TCsvOptions::Default();
  // In list order, so the user's order becomes the file's column order.
  opt->Cols = CheckedCols();
  ApplyExportEntries({cbFormat->currentIndex(), cbDelim->currentIndex(), cbDecimal->currentIndex(),
                      cbEncoding->currentIndex(), cbLang->currentIndex()},
                     opt);
  opt->Header = chkHeader->isChecked();
  opt->PricePerUnit = chkPerUnit->isChecked();
  *onlyFiltered = chkFiltered->isEnabledTo(this) && chkFiltered->isChecked();
}

void TfrmExport::StoreChoices(const TCsvOptions& opt) const {
  // The delimiter's entry itself, -1 without a selection.
  const QString before = Settings().CsvCols;
  StoreExportOptions(opt, &Settings(), cbDelim->currentIndex());
  // The options know the spreadsheet formats only; a DATANORM version is kept as its entry.
  if (ReadDatanorm()) Settings().ExportFormat = cbFormat->currentIndex();
  // Stored for every format, including a spreadsheet one.
  Settings().DatanormEncoding = cbDnEncoding->currentIndex();
  // Which columns were unchecked by hand, and which only for want of data. A delivery has no
  // column choice: the stored one stays as it was.
  Settings().CsvCols = before;
  if (ReadDatanorm()) return;
  TDnCols checked;
  for (TDnCol c : opt.Cols) checked.Include(c);
  // Passes the full list order, unchecked columns included, together with FWithData, so manual
  // unchecks can be told apart from columns without data.
  StoreExportColumns(ListedCols(), checked, FWithData, &Settings());
}

std::vector<TDnCol> TfrmExport::ListedCols() const {
  std::vector<TDnCol> cols;
  for (int row = 0; row < lstCols->count(); ++row)
    cols.push_back(TDnCol(lstCols->item(row)->data(kColRole).toInt()));
  return cols;
}

std::vector<TDnCol> TfrmExport::CheckedCols() const {
  std::vector<TDnCol> cols;
  for (int row = 0; row < lstCols->count(); ++row) {
    const QListWidgetItem* item = lstCols->item(row);
    if (item->checkState() == Qt::Checked) cols.push_back(TDnCol(item->data(kColRole).toInt()));
  }
  return cols;
}

// Checks only columns with data and unchecks the rest, so "Alle" can also clear columns that were
// checked.
void TfrmExport::CheckAll() {
  for (int row = 0; row < lstCols->count(); ++row) {
    QListWidgetItem* item = lstCols->item(row);
    const bool hasData = FWithData.Has(TDnCol(item->data(kColRole).toInt()));
    item->setCheckState(hasData ? Qt::Checked : Qt::Unchecked);
  }
}

void TfrmExport::CheckNone() {
  for (int row = 0; row < lstCols->count(); ++row) lstCols->item(row)->setCheckState(Qt::Unchecked);
}

// An empty order makes the list fall back to the data columns, then the rest, so a manual
// reordering is dropped.
void TfrmExport::CheckDefault() { FillColumnList({}, DefaultExportColumns(FWithData)); }

void TfrmExport::MoveSelected(int step) {
  const QList<QListWidgetItem*> selected = lstCols->selectedItems();
  // Does nothing without exactly one selection, or at the top or bottom edge: row 0 with step -1
  // gives to = -1.
  if (selected.size() != 1) return;
  const int row = lstCols->row(selected.first());
  const int to = row + step;
  if (to < 0 || to >= lstCols->count()) return;
  // Taking and reinserting keeps the item's check state and column; setting the current row keeps
  // the moved item selected, so repeated clicks keep moving it.
  QListWidgetItem* item = lstCols->takeItem(row);
  lstCols->insertItem(to, item);
  lstCols->setCurrentRow(to);
}

void TfrmExport::ConfirmClicked() {
  // A DATANORM delivery skips the column check, because the list is disabled for it. After the
  // message the dialog stays open.
  if (!ReadDatanorm() && CheckedCols().empty()) {
    QMessageBox box(QMessageBox::NoIcon, BoxTitle(),
                    QStringLiteral("Bitte mindestens eine Spalte auswählen."), QMessageBox::Ok,
                    this);
    box.exec();
    return;
  }
  accept();
}
