#pragma once
// SPDX-License-Identifier: MIT

#include <QAbstractTableModel>
#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>
#include <optional>

#include "app/uArticleTable.h"
#include "export/DnExport.h"
#include "logic/DnBrowser.h"
#include "logic/DnCommands.h"
#include "logic/DnCompareView.h"
#include "logic/DnDetailTexts.h"
#include "logic/DnLoad.h"
#include "model/DnCatalog.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTableView;
class QTimer;
class QWidget;

/// The maker's details shown in the footer and the about box; kept in this one place.
struct TMakerInfo {
  static const QString Name;
  static const QString Address;  ///< street, postcode and town joined by " · "
  static const QString Phone;
  static const QString Mail;
  static const QString Web;  ///< shown in the help menu and opened from there
};

/// The main window: loads catalogs in the background, shows the article table with search,
/// sort and the detail pane, and runs the export.
class TFrmMain : public QMainWindow {
  Q_OBJECT

 public:
  /// \a startFiles: the command-line arguments. 300 ms after construction the names that are
  /// no files are shown in a message, then the files are opened, or the open dialog is shown
  /// when there are none. Size, place and state come from the settings where they still fit.
  explicit TFrmMain(const QStringList& startFiles, QWidget* parent = nullptr);
  ~TFrmMain() override;

  /// Common entry of the open dialog, drag and drop and the command line.
  void OpenFiles(const QStringList& files);
  bool IsLoading() const { return FLoading; }
  /// Whether any window still has a load running (the program then ends without waiting).
  static bool AnyLoadRunning();

  // Menu and tool-bar commands.
  void OpenDialog();
  void ExportCommand();
  void ShowLog();
  void ShowAbout();
  void ShowColumnChooser();

  /// Starts the export after the dialogs: remembers the folder and runs StartExport on the
  /// articles. Returns at once; ExportEnded tells when it is over.
  void RunExport(const QString& fileName, const TCsvOptions& opt, bool onlyFiltered);
  /// Runs \a job on a worker thread, with the progress panel and its "Abbrechen" button; the
  /// open commands are off and the catalog does not change until it ends. Then the result is
  /// shown: the finish message with "Ordner anzeigen?", or the error; a cancel says nothing.
  /// Every export of the window goes through here. Refused with a message, returning false,
  /// while a load or another export runs.
  bool StartExport(TDnExportJob job);
  /// Asks the running export, if any, to stop.
  void CancelExport();
  bool IsExporting() const { return FExport != nullptr; }

  // Comparing with an older delivery (uDnCompare.cpp).
  /// Asks for the older delivery's files and compares with them.
  void CompareDialog();
  /// Loads \a files (with related files as the setting says) in the background, like a normal
  /// load, and compares the catalog on screen with them; the catalog on screen stays.
  void CompareWith(const QStringList& files);
  /// Returns to the plain view of the catalog.
  void StopCompare();
  /// Writes the change table of the rows the comparison shows to \a fileName with \a opt
  /// (format and CSV settings) through StartExport: on a worker, then the finish message.
  void RunCompareExport(const QString& fileName, const TCsvOptions& opt);
  const TDnCompareView& CompareView() const { return FCompare; }

  /// Builds the read-log text shown by ShowLog.
  QString LogText() const;

  TDnBrowser& Browser() { return FBrowser; }
  TArticleModel* Model() { return FModel; }
  QTableView* Grid() { return FGrid; }

  /// Runs a handler; an exception is shown in a message box instead of reaching the loop.
  void Safe(const std::function<void()>& handler);

 signals:
  /// Emitted when a load has been handed over (successfully or not).
  void LoadFinished(bool ok);
  /// Emitted when an export file was written, before the result box is shown.
  void ExportFinished(const QString& fileName);
  /// Emitted when an export has ended and its message has been answered: \a written when the
  /// file was written, false when it failed or was cancelled.
  void ExportEnded(bool written);
  /// Emitted when the older delivery of a comparison has been loaded (or failed to).
  void CompareFinished(bool ok);

 protected:
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  /// Keeps the window's layout in the settings.
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenu();
  void BuildLayout();
  /// Size, place and state from the settings, checked against the screens.
  void PlaceWindow();
  /// Puts the window's size, place, state and splitter into the settings (not saved).
  void KeepLayout();
  /// Export, columns and log only with a catalog and not during a load.
  void UpdateCommands();
  /// The table's column widths: the user's where kept, else the columns' own.
  void ApplyColumnWidths();
  /// Notes the frame while the window is in normal state (see KeepLayout).
  void NoteNormalFrame();
  void StartUp();
  void StartLoad(const QStringList& files);
  void QueueProgress(int pct, const QString& msg);
  /// Shows the progress panel for a load or, with \a cancel, for an export with its button.
  void ShowProgressPanel(bool cancel);
  void QueueExportProgress(qint64 done, qint64 total);
  void FinishExport(const TDnExportResult& result);
  void FinishLoad(std::shared_ptr<TDnLoadResult> result);
  void ApplyFilter();
  void RefreshGrid();
  void UpdateStatus();
  void ShowDetail(const TDnArticle* a);
  void ShowDetailTexts(const TDnDetailTexts& d);
  /// The detail pane for table row \a row, in the plain view or the comparison.
  void ShowRowDetail(int row);
  /// The comparison's selector beside the search box (uDnCompare.cpp).
  QWidget* BuildCompareSelector(QWidget* parent);
  void FinishCompareLoad(std::shared_ptr<TDnLoadResult> result);
  void CompareHeaderClick(int col);
  void ExportComparisonCommand();
  void PlaceOverlays();
  void RebuildColumnMenu();
  void RebuildRecentMenu();

  TDnBrowser FBrowser;
  TDnCompareView FCompare;
  bool FCompareLoad = false;  ///< the load running is the older delivery of a comparison
  QString FCompareName;       ///< the older delivery's first file, as chosen
  TArticleModel* FModel = nullptr;
  bool FLoading = false;
  QStringList FStartFiles;
  QStringList FOpenedFiles;  ///< the files of the load running or shown last, as the user chose

  QLabel* lblTitle = nullptr;
  QLabel* lblFile = nullptr;
  QLabel* lblInfo = nullptr;
  QLabel* lblStatus = nullptr;
  QLabel* lblDetailHead = nullptr;
  QLabel* lblDetailInfo = nullptr;
  QLabel* lblDetailSteps = nullptr;
  QLabel* lblOpen = nullptr;
  QLabel* lblProgress = nullptr;
  QLabel* imgLogo = nullptr;
  QTableView* FGrid = nullptr;
  QPlainTextEdit* memoLang = nullptr;
  QLineEdit* edtSearch = nullptr;
  QCheckBox* chkLang = nullptr;
  QPushButton* btnOpen = nullptr;
  QComboBox* cmbCompare = nullptr;
  QWidget* pnlCompare = nullptr;
  QAction* miCompare = nullptr;
  QAction* miStopCompare = nullptr;
  QPushButton* btnExport = nullptr;
  QPushButton* btnCols = nullptr;
  QPushButton* btnLog = nullptr;
  QAction* miExport = nullptr;
  QAction* miLog = nullptr;
  QAction* miCols = nullptr;
  QAction* miRelated = nullptr;
  QAction* miOpen = nullptr;
  QWidget* pnlProgress = nullptr;
  QProgressBar* pbLoad = nullptr;
  QPushButton* btnCancel = nullptr;
  QMenu* popCols = nullptr;
  QMenu* popRecent = nullptr;
  QTimer* tmrSearch = nullptr;
  QTimer* tmrStart = nullptr;
  QWidget* FWorkArea = nullptr;
  QWidget* pnlHeader = nullptr;
  QWidget* pnlDetail = nullptr;
  QSplitter* FSplit = nullptr;
  QString FShownFiles;  ///< the file line of the catalog on screen, while another one loads
  /// The export running on its worker thread, if any.
  struct TExportRun;
  std::unique_ptr<TExportRun> FExport;
  std::unique_ptr<TExportRun> FExportDone;  ///< the last one, ended, its thread not joined yet
  bool FApplyingWidths = false;
  bool FSplitPlaced = false;
  /// Where the content begins in the frame, as last seen in normal state; none before.
  std::optional<QPoint> FNormalFrame;
};

/// The application: shows an exception that escapes an event handler in a message box instead
/// of ending the program.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

/// Shows \a what in an error box (used by TApplication and TFrmMain::Safe).
void ShowException(const QString& what);
/// The program's logo, drawn here.
QPixmap DrawLogo(const QSize& size);
