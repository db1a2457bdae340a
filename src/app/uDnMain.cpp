// SPDX-License-Identifier: MIT
// The main window. What it shows is decided by the browsing logic (DnBrowser); the window only
// lays out its controls, forwards the user's actions and loads catalogs in the background.
#include "app/uDnMain.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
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
#include <QSplitter>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <thread>

#include "app/uArticleTable.h"
#include "app/uExportForm.h"
#include "app/uFlowLayout.h"
#include "app/uShell.h"
#include "infra/DnError.h"
#include "logic/DnBrowser.h"
#include "logic/DnCommands.h"
#include "logic/DnDetailTexts.h"
#include "logic/DnLoad.h"
#include "logic/DnWindowLayout.h"
#include "logic/uSettings.h"
#include "model/DnCatalog.h"
#include "model/DnRecordFields.h"

const QString TMakerInfo::Name = QStringLiteral("Tessaro-Projekt");
const QString TMakerInfo::Address = QStringLiteral("Musterweg 1 \u00B7 00000 Beispielstadt");
const QString TMakerInfo::Phone = QStringLiteral("Tel. (keine Angabe)");
const QString TMakerInfo::Mail = QStringLiteral("info@tessaro.example.org");
const QString TMakerInfo::Web = QStringLiteral("https://tessaro.example.org");

namespace {

/// The version the build was given (CMake's project version).
const QString kVersion = QStringLiteral(TESSARO_VERSION);

// Set by the constructor and cleared first thing by the destructor; the worker's closures
// also test it before they touch the window.
std::atomic<bool> MainFormAlive{false};
std::atomic<int> LoadsRunning{0};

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
  const QColor green = Argb(0xFF529F35), grey = Argb(0xFF8C8F8B);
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
  MainFormAlive = true;
  setWindowTitle(QStringLiteral("Tessaro"));
  PlaceWindow();
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Argb(0xFFF7F7F7));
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

/// The export that runs on its worker thread. The worker reads the window's catalog, so the
/// window waits for it before it goes.
struct TFrmMain::TExportRun {
  TDnExportJob Job;
  std::atomic<bool> Cancel{false};
  std::thread Worker;

  ~TExportRun() {
    Cancel = true;
    if (Worker.joinable()) Worker.join();
  }
};

TFrmMain::~TFrmMain() {
  MainFormAlive = false;
  // Stops and waits for a running export while the catalog is still there.
  FExport.reset();
  FExportDone.reset();
  // The widgets outlive the browsing state during destruction: detach the table first.
  FGrid->setModel(nullptr);
  popCols->clear();
}

bool TFrmMain::AnyLoadRunning() { return LoadsRunning > 0; }

void TFrmMain::PlaceWindow() {
  // Size, place and state as last time, as far as they still suit the screens.
  QList<QRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) screens << screen->availableGeometry();
  const TDnWindowPlacement place = SaneWindowPlacement(Settings(), screens);
  resize(place.Size);
  if (!place.Centered)
    move(place.Pos);
  else if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  if (place.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
  // The next save writes what the window uses instead of values it turned down.
  TDnWindowPlacement used = place;
  used.Pos = pos();
  used.Centered = false;
  StoreWindowPlacement(used, &Settings());
  Settings().ColWidths = SaneColumnWidths(Settings().ColWidths);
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
  const bool on = FBrowser.HasCatalog() && !FLoading;
  for (QPushButton* b : {btnExport, btnCols, btnLog}) b->setEnabled(on);
  for (QAction* a : {miExport, miCols, miLog, miCompare}) a->setEnabled(on);
  miStopCompare->setEnabled(FCompare.IsActive() && !FLoading);
  pnlCompare->setVisible(FCompare.IsActive());
  // A load would replace the catalog that a running export reads, and a comparison would
  // change the rows it writes.
  miOpen->setEnabled(!IsExporting());
  btnOpen->setEnabled(!IsExporting());
  popRecent->setEnabled(!IsExporting());
  if (IsExporting()) {
    miCompare->setEnabled(false);
    miStopCompare->setEnabled(false);
  }
}

void TFrmMain::ApplyColumnWidths() {
  FApplyingWidths = true;
  // A comparison shows its "Änderung" column first.
  const int first = FCompare.IsActive() ? 1 : 0;
  if (first) FGrid->setColumnWidth(0, 260);
  for (int j = 0; j < FBrowser.ColumnCount(); ++j)
    FGrid->setColumnWidth(j + first, GridColumnWidth(Settings().ColWidths, FBrowser.GridColumn(j)));
  FApplyingWidths = false;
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
  // The splitter's height is known from the first show on.
  FSplitPlaced = true;
  const int detail = SaneDetailHeight(Settings().DetailHeight, FSplit->height());
  FSplit->setSizes({std::max(0, FSplit->height() - FSplit->handleWidth() - detail), detail});
  Settings().DetailHeight = detail;
}

void TFrmMain::closeEvent(QCloseEvent* event) {
  CancelExport();  // a closed window writes nothing any more; the destructor waits for the end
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
  QMenu* file = menuBar()->addMenu(QStringLiteral("Datei"));
  auto add = [this](QMenu* menu, const QString& text, const QKeySequence& key,
                    std::function<void()> fn) {
    QAction* a = menu->addAction(text);
    if (!key.isEmpty()) a->setShortcut(key);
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
  add(file, QStringLiteral("Beenden"), QKeySequence(), [this] { close(); });

  QMenu* view = menuBar()->addMenu(QStringLiteral("Ansicht"));
  add(view, QStringLiteral("Suchen"), QKeySequence(QStringLiteral("Ctrl+F")), [this] {
    edtSearch->setFocus();
    edtSearch->selectAll();
  });
  miCols =
      add(view, QStringLiteral("Spalten \u2026"), QKeySequence(), [this] { ShowColumnChooser(); });

  QMenu* help = menuBar()->addMenu(QStringLiteral("Hilfe"));
  add(help, TMakerInfo::Web, QKeySequence(), [] { ShellOpen(TMakerInfo::Web); });
  help->addSeparator();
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
    a->setEnabled(!FLoading && !IsExporting());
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
  QWidget* header = Bar(central, 66, 0xFFFFFFFF);
  pnlHeader = header;
  header->installEventFilter(this);
  imgLogo = new QLabel(header);
  imgLogo->setGeometry(12, 6, 104, 54);
  imgLogo->setPixmap(DrawLogo(QSize(104, 54)));
  imgLogo->setAttribute(Qt::WA_TransparentForMouseEvents);
  lblTitle = MakeLabel(header, QStringLiteral("Tessaro \u2013 DATANORM nach Excel und CSV"), 19,
                       true, 0xFF8C8F8B);
  lblTitle->setGeometry(132, 8, 520, 28);
  lblFile = MakeElided(header, 12, false, 0xFF6B6B6B);
  lblFile->setObjectName(QStringLiteral("lblFile"));
  lblFile->setGeometry(132, 36, 760, 20);
  SetElided(lblFile, QStringLiteral("Keine Datei ge\u00F6ffnet"));
  col->addWidget(header);
  col->addWidget(Bar(central, 3, 0xFF529F35));

  // Tool bar: the buttons, then the search as one piece; on a narrow window the search goes
  // onto a second row.
  QWidget* tools = Bar(central, 46, 0xFFF7F7F7);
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
  QLabel* searchLabel = MakeLabel(search, QStringLiteral("Suchen:"), 13, false, 0xFF6B6B6B);
  searchLabel->setFixedWidth(58);
  searchLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(searchLabel);
  row->addSpacing(6);
  edtSearch = new QLineEdit(search);
  edtSearch->setObjectName(QStringLiteral("edtSearch"));
  edtSearch->setFixedSize(280, 28);
  edtSearch->setPlaceholderText(QStringLiteral("Artikelnummer, Text, EAN, Hersteller \u2026"));
  edtSearch->setClearButtonEnabled(true);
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
  QWidget* info = Bar(central, 26, 0xFFE3F1DC);
  auto* infoRow = new QHBoxLayout(info);
  infoRow->setContentsMargins(14, 0, 0, 0);
  lblInfo = MakeElided(info, 12, false, 0xFF000000);
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  infoRow->addWidget(lblInfo);
  col->addWidget(info);

  // Work area: table, splitter, detail pane
  FWorkArea = new QWidget(central);
  auto* work = new QVBoxLayout(FWorkArea);
  work->setContentsMargins(0, 0, 0, 0);
  work->setSpacing(0);
  auto* split = new QSplitter(Qt::Vertical, FWorkArea);
  split->setObjectName(QStringLiteral("Split"));
  FSplit = split;
  split->setHandleWidth(6);
  split->setChildrenCollapsible(false);
  auto* tableBox = new QWidget(split);
  auto* tableLay = new QVBoxLayout(tableBox);
  tableLay->setContentsMargins(8, 6, 8, 2);
  FGrid = new QTableView(tableBox);
  FGrid->setObjectName(QStringLiteral("Grid"));
  FModel = new TArticleModel(&FBrowser, this);
  FModel->SetCompare(&FCompare);
  FGrid->setModel(FModel);
  FGrid->setItemDelegate(new TCellDelegate(&FBrowser, FGrid));
  FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  FGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
  FGrid->setAlternatingRowColors(false);
  FGrid->setShowGrid(true);
  FGrid->setWordWrap(false);
  FGrid->verticalHeader()->hide();
  FGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  FGrid->verticalHeader()->setDefaultSectionSize(24);
  FGrid->horizontalHeader()->setSectionsClickable(true);
  FGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  FGrid->horizontalHeader()->setHighlightSections(false);
  tableLay->addWidget(FGrid);
  connect(FGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int j) {
    Safe([this, j] {
      if (FCompare.IsActive()) return CompareHeaderClick(j);
      if (!FBrowser.HasCatalog() || j < 0 || j >= FBrowser.ColumnCount()) return;
      FBrowser.HeaderClick(j, edtSearch->text(), chkLang->isChecked(),
                           [] { QApplication::setOverrideCursor(Qt::WaitCursor); });
      QApplication::restoreOverrideCursor();
      RefreshGrid();
    });
  });
  connect(
      FGrid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int j, int, int width) {
        // Only what the user drags is kept; the widths set on a load are not.
        if (FCompare.IsActive()) --j;  // after the comparison's own column
        if (FApplyingWidths || j < 0 || j >= FBrowser.ColumnCount()) return;
        Settings().ColWidths = WithColumnWidth(Settings().ColWidths, FBrowser.GridColumn(j), width);
      });
  connect(FGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& cur) {
            Safe([this, cur] {
              ShowRowDetail(cur.isValid() ? cur.row() : -1);
              FGrid->viewport()->update();
            });
          });

  auto* detail = Bar(split, 220, 0xFFFFFFFF);
  detail->setObjectName(QStringLiteral("pnlDetail"));
  pnlDetail = detail;
  detail->setMinimumHeight(kMinDetailHeight);
  detail->setMaximumHeight(QWIDGETSIZE_MAX);
  auto* det = new QVBoxLayout(detail);
  det->setContentsMargins(12, 8, 12, 8);
  det->setSpacing(0);
  lblDetailHead = MakeElided(detail, 14, true, 0xFF000000);
  lblDetailHead->setObjectName(QStringLiteral("lblDetailHead"));
  lblDetailHead->setFixedHeight(22);
  lblDetailInfo = MakeElided(detail, 12, false, 0xFF6B6B6B);
  lblDetailInfo->setObjectName(QStringLiteral("lblDetailInfo"));
  lblDetailInfo->setFixedHeight(20);
  // The steps and price conditions, one line each; hidden for the many articles without.
  lblDetailSteps = MakeLabel(detail, QString(), 12, false, 0xFF6B6B6B);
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
  split->addWidget(tableBox);
  split->addWidget(detail);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 0);
  split->setSizes({400, kDefaultDetailHeight});
  work->addWidget(split);
  col->addWidget(FWorkArea, 1);

  // Footer
  QWidget* footer = Bar(central, 30, 0xFFFFFFFF);
  auto* foot = new QHBoxLayout(footer);
  foot->setContentsMargins(14, 0, 16, 0);
  lblStatus = MakeLabel(footer, QString(), 12, false, 0xFF6B6B6B);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  lblStatus->setMinimumWidth(1);  // on a narrow window the status is cut, the maker stays
  lblStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QLabel* maker = MakeLabel(footer,
                            QStringLiteral("Tessaro %1  \u00B7  %2  \u00B7  %3")
                                .arg(kVersion, TMakerInfo::Name, TMakerInfo::Web),
                            11, false, 0xFF6B6B6B);
  maker->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  foot->addWidget(lblStatus, 1);
  foot->addWidget(maker);
  col->addWidget(footer);

  // Overlays on the table
  lblOpen = MakeLabel(FGrid,
                      QStringLiteral("Bitte eine DATANORM-Datei \u00F6ffnen (Datei \u2192 "
                                     "\u00D6ffnen) oder in dieses Fenster ziehen."),
                      15, false, 0xFF6B6B6B);
  lblOpen->setObjectName(QStringLiteral("lblOpen"));
  lblOpen->setAlignment(Qt::AlignCenter);
  lblOpen->setWordWrap(true);
  lblOpen->resize(760, 60);
  lblOpen->setAttribute(Qt::WA_TransparentForMouseEvents);
  pnlProgress = new QWidget(FGrid);
  pnlProgress->setObjectName(QStringLiteral("pnlProgress"));
  pnlProgress->resize(460, 96);
  pnlProgress->setStyleSheet(QStringLiteral(
      "#pnlProgress { background: #FFFFFF; border: 1px solid #529F35; border-radius: 8px; }"));
  pnlProgress->setAttribute(Qt::WA_StyledBackground);
  lblProgress = MakeElided(pnlProgress, 13, false, 0xFF000000);
  lblProgress->setObjectName(QStringLiteral("lblProgress"));
  lblProgress->setGeometry(20, 16, 420, 22);
  SetElided(lblProgress, QStringLiteral("Lese \u2026"));
  pbLoad = new QProgressBar(pnlProgress);
  pbLoad->setObjectName(QStringLiteral("pbLoad"));
  pbLoad->setGeometry(20, 50, 420, 20);
  pbLoad->setRange(0, 100);
  pbLoad->setTextVisible(false);
  btnCancel = new QPushButton(QStringLiteral("Abbrechen"), pnlProgress);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setGeometry(340, 46, 100, 28);
  connect(btnCancel, &QPushButton::clicked, this, [this] { CancelExport(); });
  btnCancel->hide();
  pnlProgress->hide();
  FGrid->installEventFilter(this);
  popCols = new QMenu(this);
  PlaceOverlays();
}

bool TFrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (watched == FGrid) PlaceOverlays();
    // The file line ends where the header does, and cuts its text there.
    if (watched == pnlHeader)
      lblFile->resize(std::max(1, pnlHeader->width() - lblFile->x() - 12), lblFile->height());
  }
  return QMainWindow::eventFilter(watched, event);
}

void TFrmMain::PlaceOverlays() {
  const QRect r = FGrid->rect();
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
  if (FLoading || files.isEmpty()) return;
  if (IsExporting()) {
    QMessageBox::information(this, QStringLiteral("Tessaro"),
                             QStringLiteral("W\u00E4hrend des Exports kann keine Datei "
                                            "ge\u00F6ffnet werden."));
    return;
  }
  const QStringList list = FilesToLoad(files, Settings().LoadRelated);
  FOpenedFiles = files;
  Settings().LastDir = QFileInfo(files.first()).absolutePath();
  // Remembered now, in the one save before the load; a load that fails takes it out again.
  AddRecentFiles(&Settings().RecentFiles, files);
  try {
    Settings().Save();
  } catch (const TDnError& e) {
    // The load goes on; the user learns that the folder will not be remembered.
    QMessageBox::warning(this, QStringLiteral("Tessaro"), e.Message());
  }
  StartLoad(list);
}

void TFrmMain::StartLoad(const QStringList& files) {
  FLoading = true;
  FShownFiles = static_cast<TElidedLabel*>(lblFile)->FullText();
  QStringList names;
  for (const QString& f : files) names << QFileInfo(f).fileName();
  SetElided(lblFile, QDir::toNativeSeparators(QFileInfo(files.first()).absolutePath()) +
                         QStringLiteral("  \u00B7  ") + names.join(QStringLiteral(", ")));
  lblOpen->hide();
  ShowProgressPanel(false);
  SetElided(lblProgress, QStringLiteral("Lese \u2026"));
  UpdateCommands();
  ++LoadsRunning;
  QPointer<TFrmMain> self(this);
  QThreadPool::globalInstance()->start([self, files] {
    // Calls are queued to the application object, which outlives every window; the window is
    // looked at only there, on the UI thread.
    auto progress = [self](int p, const QString& m) {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [self, p, m] {
            if (MainFormAlive && self) self->QueueProgress(p, m);
          },
          Qt::QueuedConnection);
    };
    auto result = std::make_shared<TDnLoadResult>(LoadCatalog(files, progress));
    // Queued last, so it runs after every progress update of this load. When the window is
    // gone by then, the catalog is freed with the closure.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, result] {
          if (MainFormAlive && self) self->FinishLoad(result);
        },
        Qt::QueuedConnection);
    --LoadsRunning;
  });
}

void TFrmMain::ShowProgressPanel(bool cancel) {
  // The bar makes room for the button.
  pbLoad->setGeometry(20, 50, cancel ? 300 : 420, 20);
  pbLoad->setValue(0);
  btnCancel->setVisible(cancel);
  btnCancel->setEnabled(cancel);
  pnlProgress->show();
  pnlProgress->raise();
}

void TFrmMain::QueueProgress(int pct, const QString& msg) {
  pbLoad->setValue(pct);
  SetElided(lblProgress, msg);
}

void TFrmMain::FinishLoad(std::shared_ptr<TDnLoadResult> result) {
  if (FCompareLoad) {
    // The file line keeps naming the catalog on screen, which stays.
    SetElided(lblFile, FShownFiles);
    return FinishCompareLoad(std::move(result));
  }
  FLoading = false;
  pnlProgress->hide();
  if (!result->Err.isEmpty()) {
    result->Cat.reset();
    RemoveRecentFiles(&Settings().RecentFiles, FOpenedFiles);
    try {
      Settings().Save();
    } catch (const TDnError&) {
      // Opening the files has already said that the settings cannot be saved.
    }
    lblOpen->setVisible(!FBrowser.HasCatalog());
    // The catalog on screen stays, and so does the line that names its files.
    SetElided(lblFile, FShownFiles);
    UpdateCommands();
    QMessageBox::critical(this, QStringLiteral("Tessaro"), LoadFailureText(result->Err));
    emit LoadFinished(false);
    return;
  }
  // A comparison refers to the catalog that is replaced now.
  FModel->Reset([&] {
    FCompare.Stop();
    FBrowser.TakeLoad(std::move(*result));
  });
  setWindowTitle(FBrowser.CaptionText());
  SetElided(lblInfo, LabelText(FBrowser.InfoText()));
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
  emit LoadFinished(true);
}

void TFrmMain::ApplyFilter() {
  if (!FBrowser.HasCatalog()) return;
  bool cursor = false;
  auto wait = [&cursor] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cursor = true;
  };
  if (FCompare.IsActive())
    FCompare.ApplyFilter(edtSearch->text(), chkLang->isChecked(), wait);
  else
    FBrowser.ApplyFilter(edtSearch->text(), chkLang->isChecked(), wait);
  if (cursor) QApplication::restoreOverrideCursor();
  RefreshGrid();
}

void TFrmMain::RefreshGrid() {
  FModel->Reset([] {});
  if (FModel->rowCount() == 0) {
    ShowRowDetail(-1);
  } else {
    const QModelIndex first = FModel->index(0, 0);
    FGrid->setCurrentIndex(first);
    FGrid->scrollTo(first);
    ShowRowDetail(0);
  }
  UpdateStatus();
  FGrid->viewport()->update();
}

void TFrmMain::UpdateStatus() {
  lblStatus->setText(FCompare.IsActive() ? FCompare.StatusText() : FBrowser.StatusText());
}

void TFrmMain::ShowDetail(const TDnArticle* a) {
  if (!FBrowser.HasCatalog()) a = nullptr;
  ShowDetailTexts(a ? DetailTexts(FBrowser.Catalog(), a) : TDnDetailTexts());
}

void TFrmMain::ShowDetailTexts(const TDnDetailTexts& d) {
  SetElided(lblDetailHead, LabelText(d.Head));
  SetElided(lblDetailInfo, LabelText(d.Info));
  lblDetailSteps->setText(LabelText(d.Staffeln));
  lblDetailSteps->setVisible(!d.Staffeln.isEmpty());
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
  if (FLoading || IsExporting()) return;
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
                                 "Excel- oder CSV-Datei exportieren.\n\n%2\n%3\n%4")
                      .arg(kVersion, TMakerInfo::Name, TMakerInfo::Address,
                           TMakerInfo::Phone + QStringLiteral(" \u00B7 ") + TMakerInfo::Mail +
                               QStringLiteral(" \u00B7 ") + TMakerInfo::Web),
                  QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void TFrmMain::ExportCommand() {
  if (!FBrowser.HasCatalog() || FLoading) return;
  if (IsExporting()) {
    QMessageBox::information(this, QStringLiteral("Tessaro"), ExportRunningText());
    return;
  }
  if (FCompare.IsActive()) return ExportComparisonCommand();
  TCsvOptions opt;
  bool onlyFiltered = false;
  if (!TfrmExport::Execute(this, FBrowser.WithData(), ExportFilterInfo(FBrowser), &opt,
                           &onlyFiltered))
    return;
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
  if (IsExporting() || FLoading || !FBrowser.HasCatalog()) {
    StartExport(TDnExportJob());  // says why not
    return;
  }
  Settings().LastExportDir = QFileInfo(fileName).absolutePath();
  try {
    Settings().Save();
  } catch (const TDnError& e) {
    QMessageBox::warning(this, QStringLiteral("Tessaro"), e.Message());
  }
  StartExport(ArticleExportJob(FBrowser, fileName, opt, onlyFiltered));
}

bool TFrmMain::StartExport(TDnExportJob job) {
  if (IsExporting()) {
    QMessageBox::information(this, QStringLiteral("Tessaro"), ExportRunningText());
    return false;
  }
  if (FLoading || !FBrowser.HasCatalog()) {
    QMessageBox::information(this, QStringLiteral("Tessaro"),
                             QStringLiteral("W\u00E4hrend des Einlesens kann nicht exportiert "
                                            "werden."));
    return false;
  }
  FExportDone.reset();  // the previous worker has long returned
  FExport = std::make_unique<TExportRun>();
  FExport->Job = std::move(job);
  // From here on the window and the worker only read the catalogs.
  for (TDnCatalog* c : FExport->Job.Catalogs) c->SetShared(true);
  ShowProgressPanel(true);
  SetElided(lblProgress, ExportProgressText(0, FExport->Job.Count));
  UpdateCommands();

  TExportRun* run = FExport.get();
  QPointer<TFrmMain> self(this);
  auto worker = [run, self] {
    // Calls are queued to the application object, which outlives every window; the window is
    // looked at only there, on the UI thread. The bar moves in tenths of a percent, so the
    // UI thread gets at most a thousand updates whatever the size.
    int shown = -1;
    TDnExportRun how;
    how.Cancel = &run->Cancel;
    how.Progress = [self, &shown](qint64 done, qint64 total) {
      const int permille = total > 0 ? int(done * 1000 / total) : 1000;
      if (permille == shown) return;
      shown = permille;
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [self, done, total] {
            if (MainFormAlive && self) self->QueueExportProgress(done, total);
          },
          Qt::QueuedConnection);
    };
    const TDnExportResult result = RunExportJob(run->Job, how);
    // Queued last, so it runs after every progress update of this export.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, result] {
          if (MainFormAlive && self) self->Safe([&] { self->FinishExport(result); });
        },
        Qt::QueuedConnection);
  };
  try {
    FExport->Worker = std::thread(worker);
  } catch (const std::system_error&) {
    for (TDnCatalog* c : FExport->Job.Catalogs) c->SetShared(false);
    FExport.reset();
    pnlProgress->hide();
    UpdateCommands();
    QMessageBox::critical(
        this, QStringLiteral("Tessaro"),
        WriteFailureText(QStringLiteral("Es kann kein weiterer Thread gestartet werden.")));
    return false;
  }
  return true;
}

void TFrmMain::CancelExport() {
  if (!FExport) return;
  FExport->Cancel = true;
  btnCancel->setEnabled(false);
  SetElided(lblProgress, QStringLiteral("Export wird abgebrochen \u2026"));
}

void TFrmMain::QueueExportProgress(qint64 done, qint64 total) {
  if (!FExport || FExport->Cancel) return;
  pbLoad->setValue(total > 0 ? int(done * 100 / total) : 100);
  SetElided(lblProgress, ExportProgressText(done, total));
}

void TFrmMain::FinishExport(const TDnExportResult& result) {
  // The worker has queued this as its last step and only has to return. It is joined later,
  // so that the window never waits for a thread that is not scheduled yet on a busy machine.
  const TDnExportJob job = FExport->Job;
  FExportDone = std::move(FExport);
  for (TDnCatalog* c : job.Catalogs) c->SetShared(false);
  pnlProgress->hide();
  btnCancel->hide();
  UpdateCommands();
  if (result.Cancelled) {
    emit ExportEnded(false);
    return;
  }
  if (!result.Err.isEmpty()) {
    QMessageBox::critical(this, QStringLiteral("Tessaro"), WriteFailureText(result.Err));
    emit ExportEnded(false);
    return;
  }
  emit ExportFinished(job.FileName);
  QString text = (job.DoneText ? job.DoneText : ExportDoneText)(
      result.Count, QDir::toNativeSeparators(job.FileName));
  const QString note = ExportSizeNote(job.Format, result.Count, job.Header);
  if (!note.isEmpty()) text += QStringLiteral("\n\n") + note;
  const auto answer = QMessageBox::question(this, QStringLiteral("Tessaro"),
                                            text + QStringLiteral("\n\nOrdner anzeigen?"),
                                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  if (answer == QMessageBox::Yes) ShowInExplorer(job.FileName);
  emit ExportEnded(true);
}
