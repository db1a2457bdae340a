// SPDX-License-Identifier: MIT
// The main window. What it shows is decided by the current view, the browsing logic
// (DnBrowser) or the comparison (DnCompareView); the window only lays out its controls,
// forwards the user's actions and runs loads, comparisons and exports on its job runner.
#include "app/uDnMain.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <system_error>

#include "app/uArticleTable.h"
#include "app/uColors.h"
#include "app/uDeliveryForm.h"
#include "app/uExportForm.h"
#include "app/uFlowLayout.h"
#include "app/uKalkulation.h"
#include "app/uShell.h"
#include "infra/DnError.h"
#include "infra/DnParallel.h"
#include "logic/DnBrowser.h"
#include "logic/DnCommands.h"
#include "logic/DnCompareReport.h"
#include "logic/DnDetailTexts.h"
#include "logic/DnExportChoices.h"
#include "logic/DnKalkulation.h"
#include "logic/DnLoad.h"
#include "logic/DnWindowLayout.h"
#include "logic/uSettings.h"
#include "model/DnCatalog.h"
#include "model/DnRecordFields.h"

namespace {

/// What the empty search box says once the search is ready.
const QString kSearchPlaceholder = QStringLiteral("Artikelnummer, Text, EAN, Hersteller \u2026");

/// The version the build was given (CMake's project version).
const QString kVersion = QStringLiteral(TESSARO_VERSION);
/// The licence, as the about box and the footer name it.
const QString kLicence = QStringLiteral("MIT-Lizenz");

QColor Argb(quint32 argb) { return QColor::fromRgba(argb); }

QWidget* Bar(QWidget* parent, int height, quint32 argb) {
  auto* w = new QWidget(parent);
  w->setFixedHeight(height);
  w->setAutoFillBackground(true);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, Argb(argb));
  w->setPalette(pal);
  return w;
}

/// Plain text in the given size, weight and colour, on one line.
template <typename L>
L* Styled(L* l, int size, bool bold, quint32 argb) {
  l->setTextFormat(Qt::PlainText);  // article texts may carry "<b>" and the like
  QFont f = l->font();
  f.setPixelSize(size);
  f.setBold(bold);
  l->setFont(f);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, Argb(argb));
  l->setPalette(pal);
  l->setWordWrap(false);
  return l;
}

QLabel* MakeLabel(QWidget* parent, const QString& text, int size, bool bold, quint32 argb) {
  return Styled(new QLabel(text, parent), size, bold, argb);
}

/// A label that cuts its text with an ellipsis where it does not fit.
class TElidedLabel : public QLabel {
 public:
  using QLabel::QLabel;
  void SetFullText(const QString& t) {
    FFull = t;
    setToolTip(t);
    Update();
  }
  const QString& FullText() const { return FFull; }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    Update();
  }

 private:
  void Update() {
    QLabel::setText(fontMetrics().elidedText(FFull, Qt::ElideRight, std::max(0, width() - 2)));
  }
  QString FFull;
};

TElidedLabel* MakeElided(QWidget* parent, int size, bool bold, quint32 argb) {
  auto* l = Styled(new TElidedLabel(parent), size, bold, argb);
  l->setMinimumWidth(1);
  return l;
}

void SetElided(QLabel* l, const QString& text) { static_cast<TElidedLabel*>(l)->SetFullText(text); }

QString NoThreadText() { return QStringLiteral("Es kann kein weiterer Thread gestartet werden."); }

QString ExportRunningText() {
  return QStringLiteral(
      "Es l\u00E4uft bereits ein Export. Bitte warten, bis er fertig ist, oder ihn abbrechen.");
}

}  // namespace

void ShowException(const QString& what) {
  QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Tessaro"), what);
}

QPixmap DrawLogo(const QSize& size) {
  const qreal dpr = 2.0;
  QPixmap pm(size * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor green = Argb(kColorAccent), grey = Argb(kColorLogoGrey);
  // Four tiles of a mosaic, the catalog's articles, one of them lifted in the accent colour.
  const qreal t = size.height() * 0.36, gap = size.height() * 0.08, y0 = size.height() * 0.12;
  for (int i = 0; i < 4; ++i) {
    const qreal x = (i % 2) * (t + gap) + 2, y = y0 + (i / 2) * (t + gap);
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y - (i == 1 ? gap : 0), t, t), t * 0.18, t * 0.18);
    p.fillPath(path, i == 1 ? green : grey);
  }
  const qreal textX = 2 * (t + gap) + 6;
  QFont f;
  f.setBold(true);
  // The largest size at which the name fits beside the tiles.
  for (int px = int(size.height() * 0.34); px > 6; --px) {
    f.setPixelSize(px);
    if (QFontMetricsF(f).horizontalAdvance(QStringLiteral("tessaro")) <= size.width() - textX - 2)
      break;
  }
  p.setFont(f);
  p.setPen(grey);
  p.drawText(QRectF(textX, 0, size.width() - textX, size.height()),
             Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("tessaro"));
  return pm;
}

// --- TApplication ------------------------------------------------------------------------------

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // Only the name: with a display name set, Qt appends " — Tessaro" to every window title on
  // X11, and the caption "Tessaro – <supplier>" would name the program twice. Message boxes
  // still read "Tessaro", since the display name falls back to the name.
  setApplicationName(QStringLiteral("Tessaro"));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowException(DnErrorText(std::current_exception()));
    return false;
  }
}

// --- TFrmMain ----------------------------------------------------------------------------------

TFrmMain::TFrmMain(const QStringList& startFiles, QWidget* parent)
    : QMainWindow(parent), FStartFiles(startFiles) {
  setWindowTitle(QStringLiteral("Tessaro"));
  PlaceWindow();
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Argb(kColorWindow));
  setPalette(pal);
  setAcceptDrops(true);
  BuildMenu();
  BuildLayout();
  UpdateCommands();
  tmrSearch = new QTimer(this);
  tmrSearch->setInterval(250);
  tmrSearch->setSingleShot(true);
  connect(tmrSearch, &QTimer::timeout, this, [this] { Safe([this] { ApplyFilter(); }); });
  tmrStart = new QTimer(this);
  tmrStart->setInterval(300);
  tmrStart->setSingleShot(true);
  connect(tmrStart, &QTimer::timeout, this, [this] { Safe([this] { StartUp(); }); });
  tmrStart->start();
}

TFrmMain::~TFrmMain() {
  // A job reads the window's catalogs: it stops, and its worker ends, while they are there.
  FRunner.Shutdown();
  StopSearchTexts();
  // The widgets outlive the browsing state during destruction: detach the tables first.
  grdFrozen->SetCount(0);
  grdFrozen->setModel(nullptr);
  grdArticles->setModel(nullptr);
  popCols->clear();
}

namespace {

/// The screens' available areas (without panels), the primary screen first.
QList<QRect> AvailableAreas() {
  QList<QRect> screens;
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) screens << primary->availableGeometry();
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen != primary) screens << screen->availableGeometry();
  return screens;
}

}  // namespace

void TFrmMain::PlaceWindow() {
  // Size, place and state as last time, as far as they still suit the screens. The frame is
  // not known before the window is shown; FitOnScreen checks again with the real one.
  const TDnWindowPlacement place = SaneWindowPlacement(Settings(), AvailableAreas());
  resize(place.Size);
  move(place.Pos);
  if (place.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
  // The next save writes what the window uses instead of values it turned down.
  TDnWindowPlacement used = place;
  used.Centered = false;
  StoreWindowPlacement(used, &Settings());
  Settings().ColWidths = SaneColumnWidths(Settings().ColWidths);
}

void TFrmMain::FitOnScreen() {
  if (!isVisible() ||
      (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
    return;
  const QRect frame = frameGeometry(), content = geometry();
  const QMargins margins(content.left() - frame.left(), content.top() - frame.top(),
                         frame.right() - content.right(), frame.bottom() - content.bottom());
  const QRect fitted = FitWindowOnScreen(content, margins, AvailableAreas());
  if (fitted == content) return;
  resize(fitted.size());
  move(fitted.topLeft() - QPoint(margins.left(), margins.top()));
}

void TFrmMain::KeepLayout() {
  Settings().WinMaximized = isMaximized();
  Settings().DetailHeight = pnlDetail->height();
  TDnWindowPlacement p;
  p.Maximized = Settings().WinMaximized;
  p.Centered = false;
  if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))) {
    p.Size = size();
    p.Pos = pos();
  } else if (FNormalFrame && normalGeometry().isValid()) {
    // The normal geometry is the content's; its frame was as seen last in normal state (a
    // window manager may draw a maximised window with less frame).
    p.Size = normalGeometry().size();
    p.Pos = normalGeometry().topLeft() - *FNormalFrame;
  } else {
    return;  // never shown normal: the size and place it opened with stay as they are
  }
  StoreWindowPlacement(p, &Settings());
}

void TFrmMain::UpdateCommands() {
  const bool on = FBrowser.HasCatalog() && !IsLoading();
  for (QPushButton* b : {btnExport, btnCols, btnLog}) b->setEnabled(on);
  for (QAction* a : {miExport, miCols, miLog, miCompare}) a->setEnabled(on);
  miStopCompare->setEnabled(FCompare.IsActive() && !IsLoading());
  btnStopCompare->setEnabled(FCompare.IsActive() && !IsLoading() && !IsExporting());
  pnlCompare->setVisible(FCompare.IsActive());
  actCancel->setEnabled(FJob != TJob::jNone);
  // A load would replace the catalog that a running export reads, and a comparison would
  // change the rows it writes.
  miOpen->setEnabled(!IsExporting());
  btnOpen->setEnabled(!IsExporting());
  // An export or comparison reads the quote and the markups while it runs.
  miQuote->setEnabled(FJob == TJob::jNone);
  miMarkup->setEnabled(FJob == TJob::jNone);
  popRecent->setEnabled(!IsExporting());
  if (IsExporting()) {
    miCompare->setEnabled(false);
    miStopCompare->setEnabled(false);
  }
}

void TFrmMain::ApplyColumnWidths() {
  FApplyingWidths = true;
  // A comparison shows its "Änderung" column first.
  const int first = CurrentView().OwnColumns();
  for (int j = 0; j < first; ++j) grdArticles->setColumnWidth(j, 260);
  for (int j = 0; j < FBrowser.ColumnCount(); ++j)
    grdArticles->setColumnWidth(j + first,
                                GridColumnWidth(Settings().ColWidths, FBrowser.GridColumn(j)));
  FApplyingWidths = false;
  // The article number stays in view when it leads the browser's columns.
  const bool artNrFirst = FBrowser.ColumnCount() > 0 && FBrowser.GridColumn(0) == TDnCol::dcArtNr;
  grdFrozen->SetCount(artNrFirst ? first + 1 : 0);
}

void TFrmMain::NoteNormalFrame() {
  if (isVisible() &&
      !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
    FNormalFrame = geometry().topLeft() - pos();
}

void TFrmMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) NoteNormalFrame();
}

void TFrmMain::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  NoteNormalFrame();
}

void TFrmMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  NoteNormalFrame();
  if (FSplitPlaced) return;
  // The window manager's frame comes a moment after the first show; a size set meanwhile (by
  // the user, or a caller) is left alone.
  QTimer::singleShot(300, this, [this, shown = size()] {
    if (size() == shown) FitOnScreen();
  });
  // The splitter's height is known from the first show on.
  FSplitPlaced = true;
  const int detail = SaneDetailHeight(Settings().DetailHeight, splDetail->height());
  splDetail->setSizes(
      {std::max(0, splDetail->height() - splDetail->handleWidth() - detail), detail});
  Settings().DetailHeight = detail;
}

void TFrmMain::closeEvent(QCloseEvent* event) {
  // A closed window loads, compares and writes nothing any more; the destructor waits for the
  // worker.
  CancelJob();
  KeepLayout();
  try {
    Settings().Save();
  } catch (const TDnError&) {
    // The window closes all the same; a layout not kept is not worth a message on the way out.
  }
  QMainWindow::closeEvent(event);
}

void TFrmMain::Safe(const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    ShowException(DnErrorText(std::current_exception()));
  }
}

void TFrmMain::BuildMenu() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&Datei"));
  auto add = [this](QMenu* menu, const QString& text, const QKeySequence& key,
                    std::function<void()> fn) {
    QAction* a = menu->addAction(text);
    if (!key.isEmpty()) {
      a->setShortcut(key);
      FMenuShortcuts << key;
    }
    connect(a, &QAction::triggered, this, [this, fn] { Safe(fn); });
    return a;
  };
  miOpen = add(file, QStringLiteral("\u00D6ffnen \u2026"), QKeySequence(QStringLiteral("Ctrl+O")),
               [this] { OpenDialog(); });
  popRecent = file->addMenu(QStringLiteral("Zuletzt ge\u00F6ffnet"));
  popRecent->setObjectName(QStringLiteral("popRecent"));
  connect(popRecent, &QMenu::aboutToShow, this, [this] { RebuildRecentMenu(); });
  RebuildRecentMenu();
  miExport = add(file, QStringLiteral("Exportieren (Excel / CSV) \u2026"),
                 QKeySequence(QStringLiteral("Ctrl+E")), [this] { ExportCommand(); });
  file->addSeparator();
  miCompare = add(file, QStringLiteral("Mit \u00E4lterer Lieferung vergleichen \u2026"),
                  QKeySequence(), [this] { CompareDialog(); });
  miStopCompare =
      add(file, QStringLiteral("Vergleich beenden"), QKeySequence(), [this] { StopCompare(); });
  file->addSeparator();
  miRelated = add(file, QStringLiteral("Zugeh\u00F6rige Dateien mitladen (DATPREIS, WRG, RAB)"),
                  QKeySequence(), [this] {
                    Settings().LoadRelated = !Settings().LoadRelated;
                    miRelated->setChecked(Settings().LoadRelated);
                    Settings().Save();
                  });
  miRelated->setCheckable(true);
  miRelated->setChecked(Settings().LoadRelated);
  miLog = add(file, QStringLiteral("Protokoll des Einlesens \u2026"), QKeySequence(),
              [this] { ShowLog(); });
  file->addSeparator();
  add(file, QStringLiteral("Beenden"), QKeySequence(QStringLiteral("Ctrl+Q")), [this] { close(); });

  QMenu* view = menuBar()->addMenu(QStringLiteral("&Ansicht"));
  add(view, QStringLiteral("Suchen"), QKeySequence(QStringLiteral("Ctrl+F")), [this] {
    edtSearch->setFocus();
    edtSearch->selectAll();
  });
  miCols =
      add(view, QStringLiteral("Spalten \u2026"), QKeySequence(), [this] { ShowColumnChooser(); });
  view->addSeparator();
  // Two remembered choices of the table; the browser follows them from the start.
  FBrowser.SetGermanOrder(Settings().GermanOrder);
  FBrowser.SetSearchFolding(Settings().SearchFolding);
  miGermanOrder =
      add(view, QStringLiteral("Umlaute wie Grundbuchstaben sortieren"), QKeySequence(), [this] {
        const bool on = miGermanOrder->isChecked();
        Settings().GermanOrder = on;
        Settings().Save();
        FBrowser.SetGermanOrder(on);
        if (FBrowser.HasCatalog() && FBrowser.SortColumn() >= 0) ApplyFilter();
      });
  miGermanOrder->setObjectName(QStringLiteral("miGermanOrder"));
  miGermanOrder->setCheckable(true);
  miGermanOrder->setChecked(Settings().GermanOrder);
  miSearchFolding =
      add(view, QStringLiteral("\u00DF und ss, Umlaute und ae/oe/ue gleich behandeln"),
          QKeySequence(), [this] {
            const bool on = miSearchFolding->isChecked();
            Settings().SearchFolding = on;
            Settings().Save();
            FBrowser.SetSearchFolding(on);
            if (!TrimView(edtSearch->text()).isEmpty()) ApplyFilter();
          });
  miSearchFolding->setObjectName(QStringLiteral("miSearchFolding"));
  miSearchFolding->setCheckable(true);
  miSearchFolding->setChecked(Settings().SearchFolding);
  miQuote = add(view, QStringLiteral("Metallnotierung \u2026"), QKeySequence(),
                [this] { EditNotierung(); });
  miMarkup = add(view, QStringLiteral("Kalkulation \u2026"), QKeySequence(),
                 [this] { EditKalkulation(); });

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Hilfe"));
  add(help, QStringLiteral("\u00DCber Tessaro \u2026"), QKeySequence(), [this] { ShowAbout(); });
}

void TFrmMain::RebuildRecentMenu() {
  popRecent->clear();
  const QList<QStringList> recent = Settings().RecentFiles;
  if (recent.isEmpty()) {
    popRecent->addAction(QStringLiteral("(keine)"))->setEnabled(false);
    return;
  }
  for (const QStringList& files : recent) {
    QAction* a = popRecent->addAction(RecentFilesText(files));
    a->setEnabled(FJob == TJob::jNone);
    connect(a, &QAction::triggered, this,
            [this, files] { Safe([this, files] { OpenFiles(files); }); });
  }
}

void TFrmMain::BuildLayout() {
  auto* central = new QWidget(this);
  setCentralWidget(central);
  auto* col = new QVBoxLayout(central);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  // Header
  QWidget* header = Bar(central, 66, kColorPanel);
  pnlHeader = header;
  header->installEventFilter(this);
  imgLogo = new QLabel(header);
  imgLogo->setGeometry(12, 6, 104, 54);
  imgLogo->setPixmap(DrawLogo(QSize(104, 54)));
  imgLogo->setAttribute(Qt::WA_TransparentForMouseEvents);
  lblTitle = MakeLabel(header, QStringLiteral("Tessaro \u2013 DATANORM nach Excel und CSV"), 19,
                       true, kColorLogoGrey);
  lblTitle->setGeometry(132, 8, 520, 28);
  lblFile = MakeElided(header, 12, false, kColorDimText);
  lblFile->setObjectName(QStringLiteral("lblFile"));
  lblFile->setGeometry(132, 36, 760, 20);
  SetElided(lblFile, QStringLiteral("Keine Datei ge\u00F6ffnet"));
  col->addWidget(header);
  col->addWidget(Bar(central, 3, kColorAccent));

  // Tool bar: the buttons, then the search as one piece; on a narrow window the search goes
  // onto a second row.
  QWidget* tools = Bar(central, 46, kColorWindow);
  tools->setObjectName(QStringLiteral("pnlTools"));
  tools->setMinimumHeight(46);
  tools->setMaximumHeight(QWIDGETSIZE_MAX);
  auto* flow = new TFlowLayout(tools, 40, 8);
  flow->setContentsMargins(12, 3, 8, 3);
  auto button = [&](const QString& text, int width, bool bold, std::function<void()> fn) {
    auto* b = new QPushButton(text, tools);
    b->setFixedSize(width, 30);
    if (bold) {
      QFont f = b->font();
      f.setBold(true);
      b->setFont(f);
    }
    flow->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, fn] { Safe(fn); });
    return b;
  };
  btnOpen = button(QStringLiteral("\u00D6ffnen \u2026"), 96, false, [this] { OpenDialog(); });
  btnOpen->setObjectName(QStringLiteral("btnOpen"));
  btnExport = button(QStringLiteral("Nach Excel / CSV exportieren \u2026"), 220, true,
                     [this] { ExportCommand(); });
  btnExport->setObjectName(QStringLiteral("btnExport"));
  btnCols = button(QStringLiteral("Spalten \u2026"), 90, false, [this] { ShowColumnChooser(); });
  btnCols->setObjectName(QStringLiteral("btnCols"));
  btnLog = button(QStringLiteral("Protokoll \u2026"), 96, false, [this] { ShowLog(); });
  btnLog->setObjectName(QStringLiteral("btnLog"));
  auto* search = new QWidget(tools);
  search->setObjectName(QStringLiteral("pnlSearch"));
  auto* row = new QHBoxLayout(search);
  row->setContentsMargins(10, 0, 0, 0);
  row->setSpacing(0);
  row->setSizeConstraint(QLayout::SetFixedSize);
  flow->addWidget(search);
  QLabel* searchLabel = MakeLabel(search, QStringLiteral("Suchen:"), 13, false, kColorDimText);
  searchLabel->setFixedWidth(58);
  searchLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(searchLabel);
  row->addSpacing(6);
  edtSearch = new QLineEdit(search);
  edtSearch->setObjectName(QStringLiteral("edtSearch"));
  edtSearch->setFixedSize(280, 28);
  edtSearch->setPlaceholderText(kSearchPlaceholder);
  edtSearch->setClearButtonEnabled(true);
  edtSearch->installEventFilter(this);
  row->addWidget(edtSearch);
  connect(edtSearch, &QLineEdit::textChanged, this, [this] { tmrSearch->start(); });
  row->addSpacing(12);
  chkLang = new QCheckBox(QStringLiteral("auch im Langtext"), search);
  chkLang->setObjectName(QStringLiteral("chkLang"));
  chkLang->setFixedWidth(170);
  chkLang->setChecked(Settings().SearchLangtext);
  row->addWidget(chkLang);
  row->addWidget(BuildCompareSelector(search));
  connect(chkLang, &QCheckBox::toggled, this, [this](bool on) {
    Safe([this, on] {
      Settings().SearchLangtext = on;
      Settings().Save();
      if (!TrimView(edtSearch->text()).isEmpty()) ApplyFilter();
    });
  });
  col->addWidget(tools);

  // Info bar
  QWidget* info = Bar(central, 26, kColorLightGreen);
  auto* infoRow = new QHBoxLayout(info);
  infoRow->setContentsMargins(14, 0, 0, 0);
  lblInfo = MakeElided(info, 12, false, kColorText);
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  infoRow->addWidget(lblInfo);
  col->addWidget(info);

  // Work area: table, splitter, detail pane
  pnlWork = new QWidget(central);
  auto* work = new QVBoxLayout(pnlWork);
  work->setContentsMargins(0, 0, 0, 0);
  work->setSpacing(0);
  splDetail = new QSplitter(Qt::Vertical, pnlWork);
  splDetail->setObjectName(QStringLiteral("splDetail"));
  splDetail->setHandleWidth(6);
  splDetail->setChildrenCollapsible(false);
  auto* tableBox = new QWidget(splDetail);
  auto* tableLay = new QVBoxLayout(tableBox);
  tableLay->setContentsMargins(8, 6, 8, 2);
  grdArticles = new QTableView(tableBox);
  grdArticles->setObjectName(QStringLiteral("grdArticles"));
  FModel = new TArticleModel(&FBrowser, this);
  grdArticles->setModel(FModel);
  grdArticles->setItemDelegate(new TCellDelegate(grdArticles));
  grdArticles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Whole rows, several at once (Shift, Ctrl, Ctrl+A), for copying; Tab leaves the table.
  grdArticles->setSelectionMode(QAbstractItemView::ExtendedSelection);
  grdArticles->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdArticles->setTabKeyNavigation(false);
  grdArticles->setContextMenuPolicy(Qt::CustomContextMenu);
  grdArticles->setAlternatingRowColors(false);
  grdArticles->setShowGrid(true);
  grdArticles->setWordWrap(false);
  grdArticles->verticalHeader()->hide();
  grdArticles->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grdArticles->verticalHeader()->setDefaultSectionSize(24);
  grdArticles->horizontalHeader()->setSectionsClickable(true);
  grdArticles->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  grdArticles->horizontalHeader()->setHighlightSections(false);
  tableLay->addWidget(grdArticles);
  grdFrozen = new TFrozenColumns(grdArticles);
  auto sortBy = [this](int j) {
    Safe([this, j] {
      TDnTableView& view = CurrentView();
      if (!FBrowser.HasCatalog() || j < 0 || j >= view.ColumnCount()) return;
      bool cursor = false;
      view.HeaderClick(j, ActiveSearch(), chkLang->isChecked(), [&cursor] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursor = true;
      });
      if (cursor) QApplication::restoreOverrideCursor();
      RefreshGrid();
    });
  };
  connect(grdArticles->horizontalHeader(), &QHeaderView::sectionClicked, this, sortBy);
  connect(grdFrozen->horizontalHeader(), &QHeaderView::sectionClicked, this, sortBy);
  // Copying: Ctrl+C in the table, and its context menu.
  actCopyRows = new QAction(QStringLiteral("Zeilen kopieren"), grdArticles);
  actCopyRows->setShortcut(QKeySequence::Copy);
  actCopyRows->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  grdArticles->addAction(actCopyRows);
  connect(actCopyRows, &QAction::triggered, this, [this] { Safe([this] { CopyRows(false); }); });
  actCopyNumbers = new QAction(QStringLiteral("Artikelnummer kopieren"), grdArticles);
  connect(actCopyNumbers, &QAction::triggered, this, [this] { Safe([this] { CopyRows(true); }); });
  auto contextMenu = [this](QWidget* from, const QPoint& at) {
    if (FModel->rowCount() == 0) return;
    QMenu menu(this);
    menu.addAction(actCopyRows);
    menu.addAction(actCopyNumbers);
    menu.exec(from->mapToGlobal(at));
  };
  connect(grdArticles, &QWidget::customContextMenuRequested, this,
          [this, contextMenu](const QPoint& at) { contextMenu(grdArticles->viewport(), at); });
  connect(grdFrozen, &QWidget::customContextMenuRequested, this,
          [this, contextMenu](const QPoint& at) { contextMenu(grdFrozen->viewport(), at); });
  connect(grdArticles->horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int j, int, int width) {
            // Only what the user drags is kept; the widths set on a load are not.
            j -= CurrentView().OwnColumns();  // a comparison's own column first
            if (FApplyingWidths || j < 0 || j >= FBrowser.ColumnCount()) return;
            Settings().ColWidths =
                WithColumnWidth(Settings().ColWidths, FBrowser.GridColumn(j), width);
          });
  connect(grdArticles->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& cur) {
            Safe([this, cur] { ShowRowDetail(cur.isValid() ? cur.row() : -1); });
          });
  connect(grdArticles->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    grdArticles->viewport()->update();
    grdFrozen->viewport()->update();
  });

  auto* detail = Bar(splDetail, 220, kColorPanel);
  detail->setObjectName(QStringLiteral("pnlDetail"));
  pnlDetail = detail;
  detail->setMinimumHeight(kMinDetailHeight);
  detail->setMaximumHeight(QWIDGETSIZE_MAX);
  auto* det = new QVBoxLayout(detail);
  det->setContentsMargins(12, 8, 12, 8);
  det->setSpacing(0);
  lblDetailHead = MakeElided(detail, 14, true, kColorText);
  lblDetailHead->setObjectName(QStringLiteral("lblDetailHead"));
  lblDetailHead->setFixedHeight(22);
  lblDetailInfo = MakeElided(detail, 12, false, kColorDimText);
  lblDetailInfo->setObjectName(QStringLiteral("lblDetailInfo"));
  lblDetailInfo->setFixedHeight(20);
  // The Staffeln and price conditions, one line each; hidden for the many articles without.
  lblDetailSteps = MakeLabel(detail, QString(), 12, false, kColorDimText);
  lblDetailSteps->setObjectName(QStringLiteral("lblDetailSteps"));
  lblDetailSteps->setTextFormat(Qt::PlainText);
  lblDetailSteps->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblDetailSteps->hide();
  memoLang = new QPlainTextEdit(detail);
  memoLang->setObjectName(QStringLiteral("memoLang"));
  memoLang->setReadOnly(true);
  memoLang->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  det->addWidget(lblDetailHead);
  det->addWidget(lblDetailInfo);
  det->addWidget(lblDetailSteps);
  det->addSpacing(4);
  det->addWidget(memoLang, 1);
  splDetail->addWidget(tableBox);
  splDetail->addWidget(detail);
  splDetail->setStretchFactor(0, 1);
  splDetail->setStretchFactor(1, 0);
  splDetail->setSizes({400, kDefaultDetailHeight});
  work->addWidget(splDetail);
  col->addWidget(pnlWork, 1);

  // Footer
  QWidget* footer = Bar(central, 30, kColorPanel);
  auto* foot = new QHBoxLayout(footer);
  foot->setContentsMargins(14, 0, 16, 0);
  lblStatus = MakeLabel(footer, QString(), 12, false, kColorDimText);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  lblStatus->setMinimumWidth(1);  // on a narrow window the status is cut, the maker stays
  lblStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QLabel* maker =
      MakeLabel(footer, QStringLiteral("Tessaro %1  \u00B7  %2").arg(kVersion, kLicence), 11, false,
                kColorDimText);
  maker->setObjectName(QStringLiteral("lblVersion"));
  maker->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  foot->addWidget(lblStatus, 1);
  foot->addWidget(maker);
  col->addWidget(footer);

  // Overlays on the table
  lblOpen = MakeLabel(grdArticles,
                      QStringLiteral("Bitte eine DATANORM-Datei \u00F6ffnen (Datei \u2192 "
                                     "\u00D6ffnen) oder in dieses Fenster ziehen."),
                      15, false, kColorDimText);
  lblOpen->setObjectName(QStringLiteral("lblOpen"));
  lblOpen->setAlignment(Qt::AlignCenter);
  lblOpen->setWordWrap(true);
  lblOpen->resize(760, 60);
  lblOpen->setAttribute(Qt::WA_TransparentForMouseEvents);
  pnlProgress = new QWidget(grdArticles);
  pnlProgress->setObjectName(QStringLiteral("pnlProgress"));
  pnlProgress->resize(460, 96);
  pnlProgress->setStyleSheet(
      QStringLiteral("#pnlProgress { background: %1; border: 1px solid %2; border-radius: 8px; }")
          .arg(Argb(kColorPanel).name(), Argb(kColorAccent).name()));
  pnlProgress->setAttribute(Qt::WA_StyledBackground);
  lblProgress = MakeElided(pnlProgress, 13, false, kColorText);
  lblProgress->setObjectName(QStringLiteral("lblProgress"));
  lblProgress->setGeometry(20, 16, 420, 22);
  SetElided(lblProgress, QStringLiteral("Lese \u2026"));
  pbLoad = new QProgressBar(pnlProgress);
  pbLoad->setObjectName(QStringLiteral("pbLoad"));
  pbLoad->setGeometry(20, 50, 300, 20);  // beside the button
  pbLoad->setRange(0, 100);
  pbLoad->setTextVisible(false);
  btnCancel = new QPushButton(QStringLiteral("Abbrechen"), pnlProgress);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(340, 46, 100, 28);
  connect(btnCancel, &QPushButton::clicked, this, [this] { CancelJob(); });
  pnlProgress->hide();
  actCancel = new QAction(this);
  actCancel->setShortcut(QKeySequence(Qt::Key_Escape));
  addAction(actCancel);
  connect(actCancel, &QAction::triggered, this, [this] { CancelJob(); });
  grdArticles->installEventFilter(this);
  popCols = new QMenu(this);
  PlaceOverlays();
}

bool TFrmMain::eventFilter(QObject* watched, QEvent* event) {
  // The search box would take Ctrl+E and the like for itself (end of line): the menus' keys
  // reach the menus from there too.
  if (watched == edtSearch && event->type() == QEvent::ShortcutOverride) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    for (const QKeySequence& s : std::as_const(FMenuShortcuts))
      if (s.matches(pressed) == QKeySequence::ExactMatch) return true;
  }
  if (event->type() == QEvent::Resize) {
    if (watched == grdArticles) PlaceOverlays();
    // The file line ends where the header does, and cuts its text there.
    if (watched == pnlHeader)
      lblFile->resize(std::max(1, pnlHeader->width() - lblFile->x() - 12), lblFile->height());
  }
  return QMainWindow::eventFilter(watched, event);
}

void TFrmMain::PlaceOverlays() {
  grdFrozen->Place();
  const QRect r = grdArticles->rect();
  lblOpen->resize(std::clamp(r.width() - 16, 1, 760), lblOpen->height());
  lblOpen->move(r.center() - lblOpen->rect().center());
  pnlProgress->move(r.center() - pnlProgress->rect().center());
}

void TFrmMain::StartUp() {
  tmrStart->stop();
  const TDnStartArgs args = ParseStartArgs(FStartFiles);
  // Named before anything else happens, so that a mistyped name is not silently dropped.
  if (!args.Missing.isEmpty())
    QMessageBox::warning(this, QStringLiteral("Tessaro"), MissingFilesText(args.Missing));
  if (args.Files.isEmpty())
    OpenDialog();
  else
    OpenFiles(args.Files);
}

void TFrmMain::OpenFiles(const QStringList& files) {
  if (IsLoading() || files.isEmpty()) return;
  if (IsExporting()) {
    QMessageBox::information(this, QStringLiteral("Tessaro"),
                             QStringLiteral("W\u00E4hrend des Exports kann keine Datei "
                                            "ge\u00F6ffnet werden."));
    return;
  }
  const QStringList list = FilesToLoad(files, Settings().LoadRelated);
  FOpenedFiles = files;
  FRecentBefore = Settings().RecentFiles;
  Settings().LastDir = QFileInfo(files.first()).absolutePath();
  // Remembered now, in the one save before the load; a load that fails or is cancelled takes
  // it out again.
  AddRecentFiles(&Settings().RecentFiles, files);
  try {
    Settings().Save();
  } catch (const TDnError& e) {
    // The load goes on; the user learns that the folder will not be remembered.
    QMessageBox::warning(this, QStringLiteral("Tessaro"), e.Message());
  }
  StartLoad(list, false, [this](TDnLoadResult&& result) { ShowLoad(std::move(result)); });
}

void TFrmMain::StartLoad(const QStringList& files, bool searchTexts, TLoadThen then) {
  FShownFiles = static_cast<TElidedLabel*>(lblFile)->FullText();
  auto result = std::make_shared<TDnLoadResult>();
  bool started = false;
  try {
    started = FRunner.Start(
        [files, result, searchTexts](const TDnJobControl& job) {
          // Reading takes both cores: its threads give way, so that the window keeps
          // answering while it runs. The runner's thread stays so for the jobs after it,
          // which are background work as well.
          DnGiveWay();
          *result = LoadCatalog(
              files, [&job](int p, const QString& m) { job.Report(p, m); }, &job.CancelFlag(),
              searchTexts);
        },
        [this](int p, const QString& m) { ShowProgress(p, m); },
        [this, result, then](const TDnJobEnd& end) {
          Safe([&] { EndLoad(std::move(*result), end, then); });
        });
  } catch (const std::system_error&) {
    TDnLoadResult failed;
    failed.Err = NoThreadText();
    then(std::move(failed));
    return;
  }
  if (!started) return;  // not while another job runs; the commands do not offer it then
  FJob = TJob::jLoad;
  QStringList names;
  for (const QString& f : files) names << QFileInfo(f).fileName();
  SetElided(lblFile, QDir::toNativeSeparators(QFileInfo(files.first()).absolutePath()) +
                         QStringLiteral("  \u00B7  ") + names.join(QStringLiteral(", ")));
  lblOpen->hide();
  ShowProgressPanel();
  SetElided(lblProgress, QStringLiteral("Lese \u2026"));
  UpdateCommands();
}

void TFrmMain::EndLoad(TDnLoadResult&& result, const TDnJobEnd& end, const TLoadThen& then) {
  FJob = TJob::jNone;
  if (end.Cancelled) {
    // Asked to stop: what came in meanwhile is not shown, not even a finished catalog.
    result.Cat.reset();
    result.Err.clear();
    result.Cancelled = true;
  } else if (!end.Error.isEmpty() && result.Err.isEmpty()) {
    result.Cat.reset();
    result.Err = end.Error;
  }
  if (result.Cancelled || !result.Err.isEmpty()) {
    // The window as before the load: the catalog on screen, the line naming its files, or the
    // start screen.
    pnlProgress->hide();
    SetElided(lblFile, FShownFiles);
    lblOpen->setVisible(!FBrowser.HasCatalog());
    UpdateCommands();
  }
  then(std::move(result));
}

void TFrmMain::ShowLoad(TDnLoadResult&& result) {
  if (result.Cancelled || !result.Err.isEmpty()) {
    // A cancelled load leaves the recent files as they were; a failed one takes its set out.
    if (result.Cancelled)
      Settings().RecentFiles = FRecentBefore;
    else
      RemoveRecentFiles(&Settings().RecentFiles, FOpenedFiles);
    try {
      Settings().Save();
    } catch (const TDnError&) {
      // Opening the files has already said that the settings cannot be saved.
    }
    if (!result.Err.isEmpty())
      QMessageBox::critical(this, QStringLiteral("Tessaro"), LoadFailureText(result.Err));
    emit LoadFinished(false);
    return;
  }
  pnlProgress->hide();
  // A comparison, and the search texts being built, refer to the catalog that is replaced now.
  StopSearchTexts();
  result.Cat->Kalkulation = KalkulationAus(Settings());
  result.WithData = WithKalkulation(result.WithData, result.Cat->Kalkulation);
  FModel->Reset([&] {
    FCompare.Stop();
    FModel->SetView(&FBrowser);
    FBrowser.TakeLoad(std::move(result));
  });
  const bool withTexts = FBrowser.SearchTexts().size() == FBrowser.Catalog().Articles.size();
  if (!withTexts) StartSearchTexts();
  setWindowTitle(FBrowser.CaptionText());
  ShowInfoLine();
  FApplyingWidths = true;  // the new columns' first widths are not the user's
  FModel->Reset([&] { FBrowser.BuildColumns(Settings().GridCols); });
  ApplyColumnWidths();
  RebuildColumnMenu();
  ApplyFilter();
  UpdateCommands();
  if (FBrowser.Catalog().Articles.isEmpty())
    QMessageBox::warning(this, QStringLiteral("Tessaro"),
                         QStringLiteral("In den gew\u00E4hlten Dateien wurden keine Artikel "
                                        "gefunden.\nBitte die Artikeldatei (z. B. DATANORM.001) "
                                        "\u00F6ffnen."));
  // Finished once the table has every row: a long one takes them in steps.
  FModel->WhenFilled([this] { emit LoadFinished(true); });
}

void TFrmMain::ShowProgressPanel() {
  pbLoad->setRange(0, 100);
  pbLoad->setValue(0);
  btnCancel->setEnabled(true);
  pnlProgress->show();
  pnlProgress->raise();
}

void TFrmMain::ShowProgress(int pct, const QString& msg) {
  pbLoad->setValue(pct);
  SetElided(lblProgress, msg);
}

void TFrmMain::CancelJob() {
  if (FJob == TJob::jNone) return;
  FRunner.Cancel();
  btnCancel->setEnabled(false);
  if (IsExporting()) SetElided(lblProgress, QStringLiteral("Export wird abgebrochen \u2026"));
}

void TFrmMain::ApplyFilter() {
  if (!FBrowser.HasCatalog()) return;
  bool cursor = false;
  CurrentView().ApplyFilter(ActiveSearch(), chkLang->isChecked(), [&cursor] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cursor = true;
  });
  if (cursor) QApplication::restoreOverrideCursor();
  RefreshGrid();
}

void TFrmMain::RefreshGrid() {
  FModel->Reset([] {});
  if (FModel->rowCount() == 0) {
    ShowRowDetail(-1);
  } else {
    const QModelIndex first = FModel->index(0, 0);
    grdArticles->setCurrentIndex(first);
    grdArticles->scrollTo(first);
    ShowRowDetail(0);
  }
  UpdateStatus();
  grdArticles->viewport()->update();
}

void TFrmMain::UpdateStatus() {
  QString status = CurrentView().StatusText();
  if (SearchPending() && !TrimView(edtSearch->text()).isEmpty())
    status += QStringLiteral(" \u2013 Suche wird vorbereitet \u2026");
  lblStatus->setText(status);
}

QString TFrmMain::ActiveSearch() const { return SearchPending() ? QString() : edtSearch->text(); }

void TFrmMain::StartSearchTexts() {
  TDnCatalog* cat = &FBrowser.Catalog();
  // From here on the window and the worker only read the catalog.
  cat->SetShared(true);
  auto texts = std::make_shared<TDnSearchTexts>();
  bool started = false;
  try {
    if (!FSearchRunner) FSearchRunner = std::make_unique<TDnJobRunner>();
    started = FSearchRunner->Start(
        [cat, texts](const TDnJobControl&) {
          // The runner's thread does nothing else: the table being filled meanwhile, and
          // whatever the user does, come first.
          DnGiveWay();
          *texts = BuildSearchTexts(*cat);
        },
        {},
        [this, texts](const TDnJobEnd& end) {
          Safe([&] { EndSearchTexts(std::move(*texts), end); });
        });
  } catch (const std::system_error&) {
    started = false;
  }
  if (!started) {
    // Without a thread of its own the window builds them at once.
    FSearchRunner.reset();
    EndSearchTexts(BuildSearchTexts(*cat), TDnJobEnd());
    return;
  }
  edtSearch->setPlaceholderText(QStringLiteral("Suche wird vorbereitet \u2026"));
}

void TFrmMain::EndSearchTexts(TDnSearchTexts&& texts, const TDnJobEnd& end) {
  edtSearch->setPlaceholderText(kSearchPlaceholder);
  TDnCatalog& cat = FBrowser.Catalog();
  // A job that reads the catalog keeps it shared until it ends.
  if (FJob != TJob::jExport && FJob != TJob::jCompare) cat.SetShared(false);
  // Out of memory on the way: built once more here, which shows the error if it fails again.
  FBrowser.TakeSearchTexts(end.Error.isEmpty() ? std::move(texts) : BuildSearchTexts(cat));
  if (!TrimView(edtSearch->text()).isEmpty())
    ApplyFilter();
  else
    UpdateStatus();
  emit SearchReady();
}

void TFrmMain::StopSearchTexts() {
  if (!SearchPending()) return;
  // Dropping the runner cancels the build and waits for it; the texts are not needed any more.
  FSearchRunner.reset();
  if (FBrowser.HasCatalog() && FJob != TJob::jExport && FJob != TJob::jCompare)
    FBrowser.Catalog().SetShared(false);
  edtSearch->setPlaceholderText(kSearchPlaceholder);
}

void TFrmMain::Unshare(TDnCatalog* cat) {
  if (SearchPending() && FBrowser.HasCatalog() && cat == &FBrowser.Catalog()) return;
  cat->SetShared(false);
}

void TFrmMain::ShowRowDetail(int row) { ShowDetailTexts(CurrentView().Detail(row)); }

void TFrmMain::ShowDetailTexts(const TDnDetailTexts& d) {
  SetElided(lblDetailHead, LabelText(d.Head));
  SetElided(lblDetailInfo, LabelText(d.Info));
  const QString steps = d.Metall.isEmpty()     ? d.Staffeln
                        : d.Staffeln.isEmpty() ? d.Metall
                                               : d.Staffeln + QLatin1Char('\n') + d.Metall;
  lblDetailSteps->setText(LabelText(steps));
  lblDetailSteps->setVisible(!steps.isEmpty());
  memoLang->setPlainText(d.Memo);
}

void TFrmMain::RebuildColumnMenu() {
  popCols->clear();
  for (size_t i = 0; i < FBrowser.ChooserEntries().size(); ++i) {
    const TDnColumnEntry& e = FBrowser.ChooserEntries()[i];
    QAction* a = popCols->addAction(e.Text);
    a->setCheckable(true);
    a->setChecked(e.Checked);
    connect(a, &QAction::triggered, this, [this, i] {
      Safe([this, i] {
        QString list;
        if (!FBrowser.ToggleColumn(int(i), &list)) {
          RebuildColumnMenu();  // the last column stays checked
          return;
        }
        Settings().GridCols = list;
        FApplyingWidths = true;
        FModel->Reset([] {});
        ApplyColumnWidths();
        RebuildColumnMenu();
        RefreshGrid();
        Settings().Save();
      });
    });
  }
}

std::vector<qsizetype> TFrmMain::SelectedRows() const {
  std::vector<qsizetype> rows;
  for (const QItemSelectionRange& r : grdArticles->selectionModel()->selection())
    for (int i = r.top(); i <= r.bottom(); ++i) rows.push_back(i);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  if (rows.empty() && grdArticles->currentIndex().isValid())
    rows.push_back(grdArticles->currentIndex().row());
  return rows;
}

void TFrmMain::CopyRows(bool numbersOnly) {
  if (!FBrowser.HasCatalog()) return;
  const std::vector<qsizetype> rows = SelectedRows();
  if (rows.empty()) return;
  // Many thousand rows take a moment.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const QString text =
      numbersOnly ? ArticleNumbersAsText(CurrentView(), rows) : RowsAsText(CurrentView(), rows);
  QApplication::restoreOverrideCursor();
  QGuiApplication::clipboard()->setText(text);
}

void TFrmMain::ShowColumnChooser() {
  if (!FBrowser.HasCatalog()) return;
  popCols->popup(btnCols->mapToGlobal(QPoint(0, btnCols->height())));
}

void TFrmMain::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) {
    for (const QUrl& u : event->mimeData()->urls())
      if (u.isLocalFile()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
      }
  }
  QMainWindow::dragEnterEvent(event);
}

void TFrmMain::dropEvent(QDropEvent* event) {
  QStringList files;
  if (event->mimeData()->hasUrls())
    for (const QUrl& u : event->mimeData()->urls())
      if (u.isLocalFile()) files << u.toLocalFile();
  if (files.isEmpty()) {
    QMainWindow::dropEvent(event);
    return;
  }
  event->acceptProposedAction();
  // After the drop has ended: a message box inside it would hold up the source of the drag.
  QTimer::singleShot(0, this, [this, files] { Safe([this, files] { OpenFiles(files); }); });
}

// --- commands --------------------------------------------------------------------------------

void TFrmMain::OpenDialog() {
  if (FJob != TJob::jNone) return;
  const QStringList files = QFileDialog::getOpenFileNames(
      this, QStringLiteral("DATANORM-Datei \u00F6ffnen"), Settings().LastDir,
      QStringLiteral("DATANORM-Dateien (*.001, *.wrg, *.rab, *.zip \u2026) (*.0?? *.1?? *.2?? "
                     "*.3?? *.4?? *.5?? *.6?? *.7?? *.8?? *.9?? *.wrg *.WRG *.rab *.RAB *.zip "
                     "*.ZIP);;Alle Dateien (*)"));
  if (!files.isEmpty()) OpenFiles(files);
}

QString TFrmMain::LogText() const {
  if (!FBrowser.HasCatalog()) return QString();
  return ReadLogText(FBrowser.Catalog().Log, FBrowser.Catalog().Info);
}

void TFrmMain::ShowLog() {
  if (!FBrowser.HasCatalog()) return;
  QMessageBox box(QMessageBox::Information, QStringLiteral("Tessaro"), LogText(), QMessageBox::Ok,
                  this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void TFrmMain::ShowAbout() {
  QMessageBox box(QMessageBox::Information, QStringLiteral("Tessaro"),
                  QStringLiteral("Tessaro %1\nDATANORM 4 und 5 einlesen, durchsuchen und als "
                                 "Excel- oder CSV-Datei exportieren.\n\nFreie Software unter "
                                 "der %2.")
                      .arg(kVersion, kLicence),
                  QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void TFrmMain::ExportCommand() {
  if (!FBrowser.HasCatalog() || IsLoading()) return;
  if (IsExporting()) {
    QMessageBox::information(this, QStringLiteral("Tessaro"), ExportRunningText());
    return;
  }
  if (FCompare.IsActive()) return ExportComparisonCommand();
  TCsvOptions opt;
  bool onlyFiltered = false;
  std::optional<TDnDatanormOptions> datanorm;
  if (!TfrmExport::Execute(this, FBrowser.WithData(), ExportFilterInfo(FBrowser), &opt,
                           &onlyFiltered, &datanorm))
    return;
  if (datanorm) {
    const TDnCatalog& cat = FBrowser.Catalog();
    const QString target = AskDeliveryTarget(ProposedDatanormName(cat.Lieferant, cat.Datum));
    if (!target.isEmpty()) RunDatanormExport(target, *datanorm, onlyFiltered);
    return;
  }
  const bool csv = opt.FileFormat == TExportFormat::efCsv;
  const QString dir =
      Settings().LastExportDir.isEmpty() ? Settings().LastDir : Settings().LastExportDir;
  QFileDialog dlg(
      this, csv ? QStringLiteral("CSV-Datei speichern") : QStringLiteral("Excel-Datei speichern"),
      dir,
      csv ? QStringLiteral("CSV-Dateien (*.csv);;Alle Dateien (*)")
          : QStringLiteral("Excel-Arbeitsmappe (*.xlsx);;Alle Dateien (*)"));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.setDefaultSuffix(csv ? QStringLiteral("csv") : QStringLiteral("xlsx"));
  const TDnCatalog& cat = FBrowser.Catalog();
  dlg.selectFile(ProposedExportName(cat.Lieferant, cat.Datum, opt.FileFormat));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  RunExport(ExportTargetName(dlg.selectedFiles().first(), opt.FileFormat), opt, onlyFiltered);
}

void TFrmMain::RunExport(const QString& fileName, const TCsvOptions& opt, bool onlyFiltered) {
  if (FJob != TJob::jNone || !FBrowser.HasCatalog()) {
    StartExport(TDnExportJob());  // says why not
    return;
  }
  RememberExportDir(fileName);
  StartExport(ArticleExportJob(FBrowser, fileName, opt, onlyFiltered));
}

QString TFrmMain::AskDeliveryTarget(const QString& proposed) {
  const QString dir =
      Settings().LastExportDir.isEmpty() ? Settings().LastDir : Settings().LastExportDir;
  QFileDialog dlg(this, QStringLiteral("DATANORM-Lieferung speichern"), dir,
                  QStringLiteral("DATANORM-Lieferung als ZIP-Archiv (*.zip)"));
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.setDefaultSuffix(QStringLiteral("zip"));
  dlg.selectFile(proposed);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
  return DatanormTargetName(dlg.selectedFiles().first());
}

void TFrmMain::RememberExportDir(const QString& target) {
  Settings().LastExportDir = QFileInfo(target).absolutePath();
  try {
    Settings().Save();
  } catch (const TDnError& e) {
    QMessageBox::warning(this, QStringLiteral("Tessaro"), e.Message());
  }
}

void TFrmMain::RunDatanormExport(const QString& target, const TDnDatanormOptions& opt,
                                 bool onlyFiltered) {
  if (FJob != TJob::jNone || !FBrowser.HasCatalog()) {
    StartExport(TDnExportJob());  // says why not
    return;
  }
  RememberExportDir(target);
  auto out = std::make_shared<TDnDatanormOutcome>();
  StartExport(DatanormExportJob(FBrowser, target, opt, onlyFiltered, out), out);
}

bool TFrmMain::StartExport(TDnExportJob job, std::shared_ptr<TDnDatanormOutcome> delivery) {
  if (IsExporting()) {
    QMessageBox::information(this, QStringLiteral("Tessaro"), ExportRunningText());
    return false;
  }
  if (FJob != TJob::jNone || !FBrowser.HasCatalog()) {
    QMessageBox::information(this, QStringLiteral("Tessaro"),
                             QStringLiteral("W\u00E4hrend des Einlesens kann nicht exportiert "
                                            "werden."));
    return false;
  }
  auto run = std::make_shared<const TDnExportJob>(std::move(job));
  auto result = std::make_shared<TDnExportResult>();
  // From here on the window and the worker only read the catalogs.
  for (TDnCatalog* c : run->Catalogs) c->SetShared(true);
  try {
    FRunner.Start(
        [run, result](const TDnJobControl& control) {
          TDnExportRun how;
          how.Cancel = &control.CancelFlag();
          how.Progress = [&control, &run](qint64 done, qint64 total) {
            control.Report(
                total > 0 ? int(done * 100 / total) : 100,
                (run->ProgressText ? run->ProgressText : ExportProgressText)(done, total));
          };
          *result = RunExportJob(*run, how);
        },
        [this](int p, const QString& m) { ShowProgress(p, m); },
        [this, run, result, delivery](const TDnJobEnd& end) {
          Safe([&] { FinishExport(*run, *result, end, delivery); });
        });
  } catch (const std::system_error&) {
    for (TDnCatalog* c : run->Catalogs) Unshare(c);
    QMessageBox::critical(this, QStringLiteral("Tessaro"), WriteFailureText(NoThreadText()));
    return false;
  }
  FJob = TJob::jExport;
  FExportTargetExisted = QFileInfo::exists(run->FileName);
  ShowProgressPanel();
  SetElided(lblProgress, ExportProgressText(0, run->Count));
  UpdateCommands();
  return true;
}

void TFrmMain::FinishExport(const TDnExportJob& job, const TDnExportResult& result,
                            const TDnJobEnd& end,
                            const std::shared_ptr<TDnDatanormOutcome>& delivery) {
  FJob = TJob::jNone;
  for (TDnCatalog* c : job.Catalogs) Unshare(c);
  pnlProgress->hide();
  UpdateCommands();
  // A cancel that came after the file was written changes nothing: the file is there.
  if (result.Cancelled) {
    // Said in the status line, until the table's status replaces it.
    lblStatus->setText(
        ExportCancelledText(QFileInfo(job.FileName).fileName(), FExportTargetExisted));
    emit ExportEnded(false);
    return;
  }
  const QString err = result.Err.isEmpty() ? end.Error : result.Err;
  if (!err.isEmpty()) {
    QMessageBox::critical(this, QStringLiteral("Tessaro"), WriteFailureText(err));
    emit ExportEnded(false);
    return;
  }
  emit ExportFinished(job.FileName);
  if (delivery) {
    // The report goes beside the delivery: "Lieferung.zip" → "Lieferung Prüfbericht.csv".
    QString report = job.FileName;
    if (report.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive)) report.chop(4);
    TfrmDeliveryDone done(this, DatanormFinishText(*delivery, job.FileName), delivery->Rows,
                          report + QStringLiteral(" Pr\u00FCfbericht.csv"));
    if (done.exec() == TfrmDeliveryDone::kShowFolder) ShowInExplorer(job.FileName);
    emit ExportEnded(true);
    return;
  }
  const QString name = QDir::toNativeSeparators(job.FileName);
  QString text =
      job.DoneText ? job.DoneText(result.Count, name) : ExportDoneText(result.Count, name);
  const QString note = ExportSizeNote(job.Format, result.Count, job.Header);
  if (!note.isEmpty()) text += QStringLiteral("\n\n") + note;
  const auto answer = QMessageBox::question(this, QStringLiteral("Tessaro"),
                                            text + QStringLiteral("\n\nOrdner anzeigen?"),
                                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  if (answer == QMessageBox::Yes) ShowInExplorer(job.FileName);
  emit ExportEnded(true);
}

// --- comparing with an older delivery ---------------------------------------------------------
// The command, the background load and comparison, the selector and the export of the change
// table. What the table shows is decided by TDnCompareView; the window only displays and
// forwards.

QWidget* TFrmMain::BuildCompareSelector(QWidget* parent) {
  pnlCompare = new QWidget(parent);
  pnlCompare->setObjectName(QStringLiteral("pnlCompare"));
  auto* row = new QHBoxLayout(pnlCompare);
  row->setContentsMargins(12, 0, 0, 0);
  row->setSpacing(6);
  auto* label = new QLabel(QStringLiteral("Zeigen:"), pnlCompare);
  row->addWidget(label);
  cbCompare = new QComboBox(pnlCompare);
  cbCompare->setObjectName(QStringLiteral("cbCompare"));
  cbCompare->addItems(CmpShowTexts());
  cbCompare->setFixedHeight(28);
  row->addWidget(cbCompare);
  btnStopCompare = new QPushButton(QStringLiteral("Vergleich beenden"), pnlCompare);
  btnStopCompare->setObjectName(QStringLiteral("btnStopCompare"));
  btnStopCompare->setFixedHeight(28);
  row->addWidget(btnStopCompare);
  connect(btnStopCompare, &QPushButton::clicked, this, [this] { Safe([this] { StopCompare(); }); });
  // The selector is seen only while a comparison is shown, and a comparison starts with "alle".
  connect(cbCompare, &QComboBox::currentIndexChanged, this, [this](int i) {
    Safe([this, i] {
      if (i < 0) return;
      FCompare.SetShow(TDnCmpShow(i));
      ApplyFilter();
    });
  });
  pnlCompare->hide();
  return pnlCompare;
}

void TFrmMain::CompareDialog() {
  if (FJob != TJob::jNone || !FBrowser.HasCatalog()) return;
  const QStringList files = QFileDialog::getOpenFileNames(
      this, QStringLiteral("\u00C4ltere Lieferung zum Vergleich \u00F6ffnen"), Settings().LastDir,
      QStringLiteral("DATANORM-Dateien (*.001, *.wrg, *.rab, *.zip \u2026) (*.0?? *.1?? *.2?? "
                     "*.3?? *.4?? *.5?? *.6?? *.7?? *.8?? *.9?? *.wrg *.WRG *.rab *.RAB *.zip "
                     "*.ZIP);;Alle Dateien (*)"));
  if (!files.isEmpty()) CompareWith(files);
}

void TFrmMain::CompareWith(const QStringList& files) {
  if (FJob != TJob::jNone || files.isEmpty() || !FBrowser.HasCatalog()) return;
  const QString olderName = QDir::toNativeSeparators(files.first());
  const bool sameFiles = SameFiles(files, FOpenedFiles);
  const QStringList olderFiles = FilesToLoad(files, Settings().LoadRelated);
  StartLoad(olderFiles, true, [this, olderName, olderFiles, sameFiles](TDnLoadResult&& older) {
    StartComparison(std::move(older), olderName, olderFiles, sameFiles);
  });
}

void TFrmMain::StartComparison(TDnLoadResult&& older, const QString& olderName,
                               const QStringList& olderFiles, bool sameFiles) {
  // The file line keeps naming the catalog on screen, which stays.
  SetElided(lblFile, FShownFiles);
  if (older.Cancelled || !older.Err.isEmpty() || !FBrowser.HasCatalog()) {
    // The catalog on screen, and a comparison shown so far, stay as they are.
    pnlProgress->hide();
    UpdateCommands();
    if (!older.Err.isEmpty())
      QMessageBox::critical(this, QStringLiteral("Tessaro"), LoadFailureText(older.Err));
    emit CompareFinished(false);
    return;
  }
  // Comparing the wrong way round, or with itself, is most likely a slip: asked first.
  const QString doubt = CompareDoubtText(*older.Cat, FBrowser.Catalog(), sameFiles);
  if (!doubt.isEmpty() && QMessageBox::question(this, QStringLiteral("Tessaro"),
                                                doubt + QStringLiteral("\n\nTrotzdem vergleichen?"),
                                                QMessageBox::Yes | QMessageBox::No,
                                                QMessageBox::No) != QMessageBox::Yes) {
    pnlProgress->hide();
    UpdateCommands();
    emit CompareFinished(false);
    return;
  }
  // The worker reads the newer catalog while the window goes on showing it.
  TDnCatalog* newer = &FBrowser.Catalog();
  older.Cat->Kalkulation = newer->Kalkulation;
  newer->SetShared(true);
  auto input = std::make_shared<TDnLoadResult>(std::move(older));
  auto prepared = std::make_shared<std::optional<TDnPreparedCompare>>();
  try {
    FRunner.Start(
        [newer, input, prepared, olderName, olderFiles](const TDnJobControl& job) {
          prepared->emplace(
              TDnCompareView::Prepare(*newer, std::move(*input), olderName, &job.CancelFlag()));
          (*prepared)->OlderFiles = olderFiles;
        },
        {},
        [this, prepared](const TDnJobEnd& end) {
          Safe([&] { EndComparison(std::move(*prepared), end); });
        });
  } catch (const std::system_error&) {
    Unshare(newer);
    pnlProgress->hide();
    UpdateCommands();
    QMessageBox::critical(this, QStringLiteral("Tessaro"), NoThreadText());
    emit CompareFinished(false);
    return;
  }
  FJob = TJob::jCompare;
  // The panel of the load stays, its bar running without an end.
  pbLoad->setRange(0, 0);
  SetElided(lblProgress, QStringLiteral("Vergleiche mit der \u00E4lteren Lieferung \u2026"));
  UpdateCommands();
  emit CompareLoaded();
}

void TFrmMain::EndComparison(std::optional<TDnPreparedCompare>&& prepared, const TDnJobEnd& end) {
  FJob = TJob::jNone;
  Unshare(&FBrowser.Catalog());
  pnlProgress->hide();
  pbLoad->setRange(0, 100);
  if (end.Cancelled || !prepared) {
    // The view, plain or an earlier comparison, stays as it was.
    UpdateCommands();
    if (!end.Cancelled) ShowException(end.Error);
    emit CompareFinished(false);
    return;
  }
  FModel->Reset([&] {
    FCompare.Start(&FBrowser, std::move(*prepared));
    FModel->SetView(&FCompare);
  });
  {
    const QSignalBlocker quiet(cbCompare);
    cbCompare->setCurrentIndex(0);
  }
  ApplyColumnWidths();
  ApplyFilter();
  UpdateCommands();
  emit CompareFinished(true);
}

void TFrmMain::StopCompare() {
  if (!FCompare.IsActive()) return;
  FModel->Reset([&] {
    FCompare.Stop();
    FModel->SetView(&FBrowser);
  });
  ApplyColumnWidths();
  ApplyFilter();
  UpdateCommands();
}

void TFrmMain::ExportComparisonCommand() {
  const QString dir =
      Settings().LastExportDir.isEmpty() ? Settings().LastDir : Settings().LastExportDir;
  const QString deliveryFilter =
      QStringLiteral("\u00C4nderungen als DATANORM-Lieferung (ZIP) (*.zip)");
  QFileDialog dlg(
      this, QStringLiteral("Vergleich speichern"), dir,
      QStringLiteral("Excel-Arbeitsmappe (*.xlsx);;CSV-Dateien (*.csv);;") + deliveryFilter);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.setDefaultSuffix(QStringLiteral("xlsx"));
  // A name typed without suffix takes the chosen filter's.
  connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg, deliveryFilter](const QString& f) {
    dlg.setDefaultSuffix(f == deliveryFilter                   ? QStringLiteral("zip")
                         : f.contains(QStringLiteral("*.csv")) ? QStringLiteral("csv")
                                                               : QStringLiteral("xlsx"));
  });
  const TDnCatalog& cat = FBrowser.Catalog();
  dlg.selectFile(QStringLiteral("Vergleich ") +
                 ProposedExportName(cat.Lieferant, cat.Datum, TExportFormat::efXlsx));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
  QString name = dlg.selectedFiles().first();
  if (dlg.selectedNameFilter() == deliveryFilter ||
      name.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive)) {
    // The version starts as the one chosen last in the export dialog, DATANORM 5 before that.
    const TDnDatanormOptions last{
        TDnFormat::dfDN5, ValueOfEntry(kDnDatanormEncodingChoices, Settings().DatanormEncoding)};
    TDnDatanormOptions opt =
        DatanormOfEntries(Settings().ExportFormat, Settings().DatanormEncoding).value_or(last);
    if (TfrmDeliveryOptions::Execute(this, &opt)) RunChangeDelivery(DatanormTargetName(name), opt);
    return;
  }
  // The CSV settings of the article export; the format follows the name.
  TCsvOptions opt = ExportOptionsFromSettings(Settings());
  opt.FileFormat = dlg.selectedNameFilter().contains(QStringLiteral("*.csv"))
                       ? TExportFormat::efCsv
                       : ExportFormatOfName(name);
  opt.Header = true;
  RunCompareExport(ExportTargetName(name, opt.FileFormat), opt);
}

void TFrmMain::RunCompareExport(const QString& name, const TCsvOptions& opt) {
  if (!FCompare.IsActive()) return;
  RememberExportDir(name);
  // Like every export of the window: on a worker, with progress and "Abbrechen".
  StartExport(ComparisonExportJob(FCompare.Comparison(), FCompare.ExportRows(), name, opt,
                                  FCompare.ExportFields()));
}

void TFrmMain::RunChangeDelivery(const QString& target, const TDnDatanormOptions& opt) {
  if (!FCompare.IsActive()) return;
  if (FJob != TJob::jNone) {
    StartExport(TDnExportJob());  // says why not
    return;
  }
  RememberExportDir(target);
  auto out = std::make_shared<TDnDatanormOutcome>();
  StartExport(ChangeDatanormJob(FCompare.OlderCatalog(), FCompare.OlderFiles(), FBrowser.Catalog(),
                                target, opt, out),
              out);
}

// --- quote and markups ----------------------------------------------------------------------

void TFrmMain::ShowInfoLine() {
  QString info = LabelText(FBrowser.InfoText());
  const TDnKalkulation k = KalkulationAus(Settings());
  const QString quote = NotierungText(k);
  if (!quote.isEmpty()) {
    info += QStringLiteral("  \u00B7  ") + quote;
    if (NotierungAlt(k, QDate::currentDate())) info += QStringLiteral(" (alt)");
  }
  SetElided(lblInfo, info);
}

void TFrmMain::ApplyKalkulation(const TDnKalkulation& k) {
  KalkulationIn(Settings(), k);
  try {
    Settings().Save();
  } catch (const TDnError& e) {
    QMessageBox::warning(this, QStringLiteral("Tessaro"), e.Message());
  }
  if (FBrowser.HasCatalog() && FJob == TJob::jNone) {
    FModel->Reset([&] {
      FBrowser.Catalog().Kalkulation = k;
      FBrowser.SetWithData(WithKalkulation(FBrowser.WithData(), k));
    });
    RebuildColumnMenu();
    ApplyFilter();
  }
  ShowInfoLine();
}

void TFrmMain::EditNotierung() {
  Safe([this] {
    if (FJob != TJob::jNone) return;
    TDnKalkulation k = KalkulationAus(Settings());
    if (TfrmNotierung::Execute(this, &k)) ApplyKalkulation(k);
  });
}

void TFrmMain::EditKalkulation() {
  Safe([this] {
    if (FJob != TJob::jNone) return;
    QList<std::pair<QString, QString>> groups;
    if (FBrowser.HasCatalog()) {
      const QHash<QString, TDnRabatt> rab = FBrowser.Catalog().RabattGroups();
      for (auto it = rab.constBegin(); it != rab.constEnd(); ++it)
        groups.append({it.key(), it.value().Text});
      std::sort(groups.begin(), groups.end());
    }
    TDnKalkulation k = KalkulationAus(Settings());
    if (TfrmKalkulation::Execute(this, groups, &k)) ApplyKalkulation(k);
  });
}
