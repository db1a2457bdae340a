#pragma once
// SPDX-License-Identifier: MIT

#include <QAbstractTableModel>
#include <QApplication>
#include <QMainWindow>
#include <QStyledItemDelegate>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/uArticleTable.h"
#include "export/DnExport.h"
#include "logic/DnBrowser.h"
#include "logic/DnCommands.h"
#include "logic/DnCompareView.h"
#include "logic/DnDetailTexts.h"
#include "logic/DnJobRunner.h"
#include "logic/DnLoad.h"
#include "logic/DnTableView.h"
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

/// The main window: loads catalogs in the background, shows the article table with search,
/// sort and the detail pane, compares with an older delivery and runs the export. Loads,
/// comparisons and exports run one at a time on the window's job runner.
class TFrmMain : public QMainWindow {
  Q_OBJECT

 public:
  /// \a startFiles: the command-line arguments. 300 ms after construction the names that are
  /// no files are shown in a message, then the files are opened, or the open dialog is shown
  /// when there are none. Size, place and state come from the settings where they still fit.
  explicit TFrmMain(const QStringList& startFiles, QWidget* parent = nullptr);
  /// Cancels a running job and waits for its worker while what it reads is still there.
  ~TFrmMain() override;

  /// Common entry of the open dialog, drag and drop and the command line.
  void OpenFiles(const QStringList& files);
  /// Whether the search texts of the catalog on screen are still being built.
  bool SearchPending() const { return FSearchRunner != nullptr && FSearchRunner->IsRunning(); }
  /// While a catalog loads, or an older delivery loads and is compared.
  bool IsLoading() const { return FJob == TJob::jLoad || FJob == TJob::jCompare; }

  // Menu and tool-bar commands.
  void OpenDialog();
  void ExportCommand();
  void ShowLog();
  void ShowAbout();
  void ShowColumnChooser();
  /// Puts the selected rows (the current one when none is selected) on the clipboard: with
  /// \a numbersOnly their article numbers, one per line, else as RowsAsText of the table.
  void CopyRows(bool numbersOnly);
  /// The selected table rows in display order; the current row when none is selected.
  std::vector<qsizetype> SelectedRows() const;
  /// Ansicht → Metallnotierung …: the day's copper quote, kept in the settings.
  void EditNotierung();
  /// Ansicht → Kalkulation …: the markups, default and per discount group of the catalog.
  void EditKalkulation();

  /// Starts the export after the dialogs: remembers the folder and runs StartExport on the
  /// articles. Returns at once; ExportEnded tells when it is over.
  void RunExport(const QString& fileName, const TCsvOptions& opt, bool onlyFiltered);
  /// The same for a DATANORM delivery to the ZIP archive \a target: all articles, or the
  /// filtered ones, in catalog order. The finish message shows the check.
  /// Keeps the folder of \a target as the next export's and saves the settings; a failed save
  /// is said, the export goes on.
  void RememberExportDir(const QString& target);
  void RunDatanormExport(const QString& target, const TDnDatanormOptions& opt, bool onlyFiltered);
  /// Runs \a job on the job runner, with the progress panel and its "Abbrechen" button; the
  /// open commands are off and the catalog does not change until it ends. Then the result is
  /// shown: the finish message with "Ordner anzeigen?", or the error; a cancel says nothing.
  /// Every export of the window goes through here. Refused with a message, returning false,
  /// while a load or another export runs. A DATANORM job passes its \a delivery outcome, which
  /// its finish message (TfrmDeliveryDone) shows.
  bool StartExport(TDnExportJob job, std::shared_ptr<TDnDatanormOutcome> delivery = {});
  bool IsExporting() const { return FJob == TJob::jExport; }
  /// "Abbrechen" and Esc: asks the running load, comparison or export to stop. A cancelled
  /// load or comparison leaves the window as it was before it started; a cancelled export
  /// leaves the previous file.
  void CancelJob();

  // Comparing with an older delivery.
  /// Asks for the older delivery's files and compares with them.
  void CompareDialog();
  /// Loads \a files (with related files as the setting says) in the background, like a normal
  /// load, then compares the catalog on screen with them, also in the background; the catalog
  /// on screen stays.
  void CompareWith(const QStringList& files);
  /// Returns to the plain view of the catalog.
  void StopCompare();
  /// Writes the change table of the rows the comparison shows to \a fileName with \a opt
  /// (format and CSV settings) through StartExport: on a worker, then the finish message.
  void RunCompareExport(const QString& fileName, const TCsvOptions& opt);
  /// Writes the changes from the older to the newer delivery (all of them, whatever the
  /// selector shows) as a DATANORM delivery to the ZIP archive \a target through StartExport.
  void RunChangeDelivery(const QString& target, const TDnDatanormOptions& opt);
  const TDnCompareView& CompareView() const { return FCompare; }

  /// Builds the read-log text shown by ShowLog.
  QString LogText() const;

  TDnBrowser& Browser() { return FBrowser; }
  TArticleModel* Model() { return FModel; }
  QTableView* Grid() { return grdArticles; }

  /// Runs a handler; an exception is shown in a message box instead of reaching the loop.
  void Safe(const std::function<void()>& handler);

 signals:
  /// Emitted when a load has been handed over: \a ok when its catalog is shown (the table has
  /// every row), false when it failed (after its message) or was cancelled.
  void LoadFinished(bool ok);
  /// Emitted when an export file was written, before the result box is shown.
  void ExportFinished(const QString& fileName);
  /// Emitted when an export has ended and its message has been answered: \a written when the
  /// file was written, false when it failed or was cancelled.
  void ExportEnded(bool written);
  /// Emitted when the older delivery of a comparison has been loaded and the comparison
  /// itself has started in the background.
  void CompareLoaded();
  /// Emitted when a comparison has ended: \a ok when it is shown, false when the older
  /// delivery failed to load (after its message) or the comparison was cancelled.
  void CompareFinished(bool ok);
  /// Emitted when the search texts of the catalog on screen are ready, after the search typed
  /// meanwhile has been applied.
  void SearchReady();

 protected:
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  /// Keeps the window's layout in the settings and cancels a running job.
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  /// The job the runner has, as far as the window cares.
  enum class TJob : uint8_t { jNone, jLoad, jCompare, jExport };
  /// What a load does with its result: show it as the catalog, or compare with it. Called
  /// with every result, also a failed or cancelled one, once the window shows again what it
  /// showed before the load.
  using TLoadThen = std::function<void(TDnLoadResult&& result)>;

  void BuildMenu();
  void BuildLayout();
  /// Size, place and state from the settings, checked against the screens.
  void PlaceWindow();
  /// Cuts and moves the shown window so that it and its frame lie on a screen (a frame larger
  /// than assumed may have pushed it off); nothing while maximised.
  void FitOnScreen();
  /// Puts the window's size, place, state and splitter into the settings (not saved).
  void KeepLayout();
  /// Export, columns and log only with a catalog and not during a load.
  void UpdateCommands();
  /// The table's column widths: the user's where kept, else the columns' own.
  void ApplyColumnWidths();
  /// Notes the frame while the window is in normal state (see KeepLayout).
  void NoteNormalFrame();
  void StartUp();
  /// Loads \a files on the job runner and hands the result to \a then.
  /// Without \a searchTexts the load leaves them out; ShowLoad then builds them behind the table.
  void StartLoad(const QStringList& files, bool searchTexts, TLoadThen then);
  void EndLoad(TDnLoadResult&& result, const TDnJobEnd& end, const TLoadThen& then);
  /// The continuation of OpenFiles: shows a successful load as the catalog.
  void ShowLoad(TDnLoadResult&& result);
  /// The continuation of CompareWith: compares with the older delivery \a older on the job
  /// runner, then shows the comparison. First asks whether to go on when CompareDoubtText
  /// finds a reason against it (\a sameFiles: the older delivery is the files on screen).
  void StartComparison(TDnLoadResult&& older, const QString& olderName,
                       const QStringList& olderFiles, bool sameFiles);
  void EndComparison(std::optional<TDnPreparedCompare>&& prepared, const TDnJobEnd& end);
  void ShowProgress(int pct, const QString& msg);
  /// Shows the progress panel with its bar at 0 and its "Abbrechen" button.
  void ShowProgressPanel();
  void FinishExport(const TDnExportJob& job, const TDnExportResult& result, const TDnJobEnd& end,
                    const std::shared_ptr<TDnDatanormOutcome>& delivery);
  /// What the table shows: the browser or the comparison.
  TDnTableView& CurrentView() { return FModel->View(); }
  void ApplyFilter();
  /// Builds the search texts of the catalog on screen in the background; meanwhile the catalog
  /// is only read, the search box says that the search is being prepared and a search typed
  /// is held back, to be applied once they are ready.
  void StartSearchTexts();
  void EndSearchTexts(TDnSearchTexts&& texts, const TDnJobEnd& end);
  /// Stops building the search texts and waits for it; nothing when none are being built.
  void StopSearchTexts();
  /// The search to filter by: the edit's text, or none while the search texts are built.
  QString ActiveSearch() const;
  /// Ends the sharing of \a cat by a job (TDnCatalog::SetShared), unless the search texts of
  /// the catalog on screen are being built from it.
  void Unshare(TDnCatalog* cat);
  void RefreshGrid();
  void UpdateStatus();
  /// The catalog's summary and the quote, marked "(alt)" when older than 31 days.
  void ShowInfoLine();
  /// Keeps \a k in the settings and prices the loaded catalog's columns with it.
  void ApplyKalkulation(const TDnKalkulation& k);
  void ShowDetailTexts(const TDnDetailTexts& d);
  /// The detail pane for table row \a row of the current view.
  void ShowRowDetail(int row);
  /// The comparison's selector beside the search box.
  QWidget* BuildCompareSelector(QWidget* parent);
  void ExportComparisonCommand();
  /// The file dialog of a delivery's ZIP archive; empty when cancelled.
  QString AskDeliveryTarget(const QString& proposed);
  void PlaceOverlays();
  void RebuildColumnMenu();
  void RebuildRecentMenu();

  TDnBrowser FBrowser;
  TDnCompareView FCompare;
  TArticleModel* FModel = nullptr;
  TJob FJob = TJob::jNone;
  QStringList FStartFiles;
  QStringList FOpenedFiles;  ///< the files of the load running or shown last, as the user chose
  QList<QStringList> FRecentBefore;  ///< the recent files before the running load was added
  QString FShownFiles;  ///< the file line of the catalog on screen, while another one loads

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
  QTableView* grdArticles = nullptr;
  TFrozenColumns* grdFrozen = nullptr;  ///< the article number, kept in view
  QAction* actCopyRows = nullptr;       ///< "Zeilen kopieren", Ctrl+C in the table
  QAction* actCopyNumbers = nullptr;    ///< "Artikelnummer kopieren"
  QPushButton* btnStopCompare = nullptr;
  QPlainTextEdit* memoLang = nullptr;
  QLineEdit* edtSearch = nullptr;
  QCheckBox* chkLang = nullptr;
  QPushButton* btnOpen = nullptr;
  QComboBox* cbCompare = nullptr;
  QWidget* pnlCompare = nullptr;
  QAction* miCompare = nullptr;
  QAction* miStopCompare = nullptr;
  QPushButton* btnExport = nullptr;
  QPushButton* btnCols = nullptr;
  QPushButton* btnLog = nullptr;
  QAction* miExport = nullptr;
  QAction* miLog = nullptr;
  QAction* miCols = nullptr;
  QAction* miGermanOrder = nullptr;    ///< Ansicht: sort umlauts as their base letters
  QAction* miSearchFolding = nullptr;  ///< Ansicht: ß = ss, ä = ae … in the search
  QAction* miQuote = nullptr;
  QAction* miMarkup = nullptr;
  QAction* miRelated = nullptr;
  QAction* miOpen = nullptr;
  QAction* actCancel = nullptr;  ///< Esc while a job runs
  QWidget* pnlProgress = nullptr;
  QProgressBar* pbLoad = nullptr;
  QPushButton* btnCancel = nullptr;
  QMenu* popCols = nullptr;
  QMenu* popRecent = nullptr;
  QTimer* tmrSearch = nullptr;
  QTimer* tmrStart = nullptr;
  QWidget* pnlWork = nullptr;
  QWidget* pnlHeader = nullptr;
  QWidget* pnlDetail = nullptr;
  QSplitter* splDetail = nullptr;
  bool FApplyingWidths = false;
  /// The keys of the menus' commands, which work in the search box too.
  QList<QKeySequence> FMenuShortcuts;
  /// Whether the running export's target was there before it started.
  bool FExportTargetExisted = false;
  bool FSplitPlaced = false;
  /// Where the content begins in the frame, as last seen in normal state; none before.
  std::optional<QPoint> FNormalFrame;
  /// Runs the loads, comparisons and exports; shut down first when the window goes.
  TDnJobRunner FRunner;
  /// Builds the search texts behind the table shown; made anew for each catalog, as
  /// StopSearchTexts drops it.
  std::unique_ptr<TDnJobRunner> FSearchRunner;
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
