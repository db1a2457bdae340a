// SPDX-License-Identifier: MIT
// The dialogs around a DATANORM delivery: its finish message with the check report, and the
// choice of version and character set for a change delivery. Built with layouts.
#include "app/uDeliveryForm.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "infra/DnError.h"
#include "logic/DnCommands.h"
#include "logic/DnExportChoices.h"

namespace {

// Not an auto-default, so Enter triggers only the button made default, not whichever one has
// focus; the button belongs to parent.
QPushButton* AddButton(QWidget* parent, QHBoxLayout* row, const char* name, const QString& text) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  row->addWidget(button);
  return button;
}

}  // namespace

// --- the finish message ---------------------------------------------------------------------

TfrmDeliveryDone::TfrmDeliveryDone(QWidget* owner, const QString& text, TDnCheckReport rows,
                                   const QString& reportName)
    : QDialog(owner), FRows(std::move(rows)), FReportName(reportName) {
  setWindowTitle(QStringLiteral("DATANORM-Lieferung"));
  // Only a title, system menu and close button are asked for.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 16, 16, 12);
  col->setSpacing(10);

  lblText = new QLabel(text, this);
  lblText->setObjectName(QStringLiteral("lblText"));
  lblText->setTextFormat(Qt::PlainText);  // file names and article numbers as they are
  lblText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  col->addWidget(lblText);

  memoReport = new QPlainTextEdit(this);
  memoReport->setObjectName(QStringLiteral("memoReport"));
  memoReport->setReadOnly(true);  // selectable and copyable all the same
  memoReport->setLineWrapMode(QPlainTextEdit::NoWrap);
  memoReport->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The text shows at most kShownRows rows; FRows stays whole for copying to a file.
  memoReport->setPlainText(CheckReportText(FRows, kShownRows));
  col->addWidget(memoReport, 1);

  auto* row = new QHBoxLayout();
  row->setSpacing(8);
  btnCopy = AddButton(this, row, "btnCopy", QStringLiteral("Bericht kopieren"));
  btnSave = AddButton(this, row, "btnSave", QStringLiteral("Bericht speichern \u2026"));
  row->addStretch(1);
  btnFolder = AddButton(this, row, "btnFolder", QStringLiteral("Ordner anzeigen"));
  btnOk = AddButton(this, row, "btnOk", QStringLiteral("OK"));
  btnOk->setDefault(true);
  btnOk->setAutoDefault(true);
  col->addLayout(row);

  // Without report rows only the message and the buttons remain, at the layout's own size.
  const bool report = !FRows.empty();
  memoReport->setVisible(report);
  btnCopy->setVisible(report);
  btnSave->setVisible(report);
  if (report) resize(720, 460);

  connect(btnCopy, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(memoReport->toPlainText()); });
  connect(btnSave, &QPushButton::clicked, this, [this] { SaveClicked(); });
  // kShowFolder (2) differs from Accepted and Rejected, so the caller can tell the third way out
  // from the other two.
  connect(btnFolder, &QPushButton::clicked, this, [this] { done(kShowFolder); });
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  btnOk->setFocus();
}

// Only TDnError is caught here; any other exception goes on to the caller.
bool TfrmDeliveryDone::SaveReport(const QString& fileName) {
  try {
    WriteCheckReport(FRows, fileName);
    return true;
  } catch (const TDnError& e) {
    QMessageBox::critical(this, QStringLiteral("Tessaro"), WriteFailureText(e.Message()));
    return false;
  }
}

void TfrmDeliveryDone::SaveClicked() {
  // Opens on FReportName as proposed name; the suffix csv is added when the user types none.
  QFileDialog dlg(this, QStringLiteral("Pr\u00FCfbericht speichern"), FReportName,
                  QStringLiteral("CSV-Dateien (*.csv);;Alle Dateien (*)"));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.setDefaultSuffix(QStringLiteral("csv"));
  // Cancelling, or a dialog that returns no file, leaves everything as it was.
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  // The result is not needed here; a failure has already been shown by SaveReport.
  SaveReport(dlg.selectedFiles().first());
}

// --- the choice of a change delivery --------------------------------------------------------

bool TfrmDeliveryOptions::Execute(QWidget* owner, TDnDatanormOptions* opt) {
  TfrmDeliveryOptions dlg(owner);
  dlg.Prepare(*opt);
  // Read back only after "OK", so a cancel leaves *opt as it was.
  if (dlg.exec() != QDialog::Accepted) return false;
  *opt = dlg.ReadBack();
  return true;
}

TfrmDeliveryOptions::TfrmDeliveryOptions(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("\u00C4nderungen als DATANORM-Lieferung"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 16, 16, 12);
  auto* form = new QFormLayout();
  cbVersion = new QComboBox(this);
  cbVersion->setObjectName(QStringLiteral("cbVersion"));
  // The labels come in entry order, so a box index maps back to an entry.
  cbVersion->addItems(ChoiceLabels(kDnDatanormChoices));
  form->addRow(QStringLiteral("Version:"), cbVersion);
  cbDnEncoding = new QComboBox(this);
  cbDnEncoding->setObjectName(QStringLiteral("cbDnEncoding"));
  cbDnEncoding->addItems(ChoiceLabels(kDnDatanormEncodingChoices));
  form->addRow(QStringLiteral("Zeichensatz:"), cbDnEncoding);
  col->addLayout(form);

  auto* row = new QHBoxLayout();
  row->addStretch(1);
  btnOk = AddButton(this, row, "btnOk", QStringLiteral("OK"));
  btnOk->setDefault(true);
  btnOk->setAutoDefault(true);
  btnCancel = AddButton(this, row, "btnCancel", QStringLiteral("Abbrechen"));
  col->addLayout(row);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmDeliveryOptions::Prepare(const TDnDatanormOptions& opt) {
  // The boxes list the choices in entry order, the versions after the spreadsheet formats.
  const int first = kDnDatanormChoices.front().Entry;
  // The version box starts at the first version's entry: with the first version at entry e, the
  // version at entry e + 2 is the box's third item.
  cbVersion->setCurrentIndex(EntryOfValue(kDnDatanormChoices, opt.Version) - first);
  // The character set box is used without an offset: its index is the entry itself.
  cbDnEncoding->setCurrentIndex(EntryOfValue(kDnDatanormEncodingChoices, opt.Codepage));
}

TDnDatanormOptions TfrmDeliveryOptions::ReadBack() const {
  const int first = kDnDatanormChoices.front().Entry;
  // The reverse of Prepare: the box index plus the first version's entry; with nothing selected
  // (−1), the first version.
  const int version = cbVersion->currentIndex() < 0 ? first : cbVersion->currentIndex() + first;
  return *DatanormOfEntries(version, cbDnEncoding->currentIndex());
}
