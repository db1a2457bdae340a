#pragma once
// SPDX-License-Identifier: MIT

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "export/DnDatanormWriter.h"
#include "export/DnExport.h"
#include "logic/DnBrowser.h"
#include "logic/DnLoad.h"
#include "logic/uSettings.h"
#include "model/DnCatalog.h"

// What the window and tessaro-cli do alike: load a file set, the export options and their
// settings, the columns and articles to export, the target name, and the German texts of
// success and failure. None of these functions shows or prints anything.

// --- loading -----------------------------------------------------------------------------------

/// The files a load of \a files reads: with \a related and exactly one file, that file and the
/// files that belong to it (FindRelatedFiles); otherwise \a files as given.
QStringList FilesToLoad(const QStringList& files, bool related);
/// LoadCatalog on FilesToLoad(\a files, \a related), with the search texts when \a searchTexts.
/// Never throws: failures end up in Err.
TDnLoadResult LoadFileSet(const QStringList& files, bool related, const TDnProgress& progress,
                          bool searchTexts = true);
/// "Die Datei konnte nicht gelesen werden:" and \a err on the next line.
QString LoadFailureText(const QString& err);

// --- the window's command line -----------------------------------------------------------------

/// The desktop program's arguments, sorted out.
struct TDnStartArgs {
  bool Help = false;    ///< "-h" or "--help" was given
  QStringList Files;    ///< the arguments that name files, in the given order
  QStringList Missing;  ///< the others: nothing there, or no file (a folder)
};
/// Sorts \a args (without the program name) into help, files and missing names.
TDnStartArgs ParseStartArgs(const QStringList& args);
/// "Nicht gefunden: " and the \a missing names, separated by ", ".
QString MissingFilesText(const QStringList& missing);
/// The desktop program's usage text for "--help".
QString StartHelpText();

// --- export options and the settings -----------------------------------------------------------

/// The export dialog's boxes as entry numbers (the Entry of the choice tables in
/// logic/DnExportChoices.h). The settings keep these numbers. A number outside its box (a box
/// without selection, -1, or a hand-edited file) selects no entry and stands for the box's first
/// entry.
struct TDnExportEntries {
  int Format = 0;     ///< kDnFormatChoices
  int Delimiter = 0;  ///< kDnDelimiterChoices
  int Decimal = 0;    ///< kDnDecimalChoices
  int Encoding = 0;   ///< kDnEncodingChoices
  int LangMode = 0;   ///< kDnLangModeChoices
};

/// The entries for the choices kept in \a s. The format is the stored entry of a file format
/// (kDnFormatChoices) or a DATANORM version (kDnDatanormChoices), any other number 0; the
/// decimal entry follows the flag; delimiter, character set and Langtext layout are passed on
/// as stored, so that a number outside its box shows as no entry.
TDnExportEntries ExportEntriesFromSettings(const TAppSettings& s);
/// Sets format, delimiter, decimal sign, character set and Langtext layout of *\a opt to what
/// \a e selects; the other fields stay.
void ApplyExportEntries(const TDnExportEntries& e, TCsvOptions* opt);
/// The DATANORM delivery the format entry \a format asks for, in the character set of entry
/// \a encoding (kDnDatanormEncodingChoices; CP850 for a number outside); none when \a format
/// is no DATANORM entry.
std::optional<TDnDatanormOptions> DatanormOfEntries(int format, int encoding);
/// The delimiter's entry: 0 for ";", 1 for ",", 2 for tab, -1 for any other character.
int DelimiterEntry(QChar delimiter);
/// The options kept in \a s: ApplyExportEntries on ExportEntriesFromSettings, the header row,
/// prices per unit and the stored columns in stored order (unknown keys dropped).
TCsvOptions ExportOptionsFromSettings(const TAppSettings& s);
/// Puts \a opt into the export fields of *\a s; the caller saves. The delimiter is kept as the
/// entry \a delimiterEntry, which the dialog passes as its box shows it (-1 without a
/// selection); left out, it is DelimiterEntry(\a opt.Delimiter).
void StoreExportOptions(const TCsvOptions& opt, TAppSettings* s,
                        std::optional<int> delimiterEntry = std::nullopt);

// --- columns, articles and the target ------------------------------------------------------------

/// The columns an export offers checked when nothing else is asked for: those with data
/// (\a withData) but the joined Kurztext, whose parts are there on their own.
TDnCols DefaultExportColumns(TDnCols withData);

/// The export dialog's column list as far as stored choices decide it.
struct TDnExportColumns {
  std::vector<TDnCol> Order;  ///< the stored columns first, in stored order
  TDnCols Checked;            ///< the columns checked
};
/// The column list from the stored keys \a stored (the columns the user had checked, in list
/// order) and \a unticked (those the user unchecked by hand while they had data): the stored
/// columns keep their place, with data or not, then come the unticked ones. Checked are the
/// stored columns with data, and the DefaultExportColumns that neither list names: a column
/// that was never decided on, or was left unchecked only for want of data, is checked again
/// once it has data. A column in \a unticked stays unchecked.
TDnExportColumns StoredExportColumns(QStringView stored, QStringView unticked, TDnCols withData);
/// The same with nothing unticked by hand, as a settings file from before that was kept reads.
TDnExportColumns StoredExportColumns(QStringView stored, TDnCols withData);
/// Puts the dialog's column choice into the column fields of *\a s (CsvCols, CsvColsOff); the
/// caller saves. \a listed: every column in list order; \a checked: those checked; \a withData:
/// the catalog's columns with data. A column without data keeps what *\a s said of it, since
/// the dialog could only show it unchecked; a checked one counts as checked all the same.
void StoreExportColumns(const std::vector<TDnCol>& listed, TDnCols checked, TDnCols withData,
                        TAppSettings* s);

/// The articles an export of \a b writes: with \a onlyShown those the table shows, in display
/// order; otherwise every article of the catalog in catalog order. Needs a catalog.
std::vector<const TDnArticle*> ExportArticleList(const TDnBrowser& b, bool onlyShown);
/// What the export dialog says about the filter: "" when \a b shows every article, else
/// "shown von all", such as "12 von 34".
QString ExportFilterInfo(const TDnBrowser& b);

/// The format a target name asks for when no format is given: CSV for the suffix ".csv" in any
/// case, XLSX for any other name.
TExportFormat ExportFormatOfName(const QString& name);
/// \a name with the extension of \a fmt appended when it has no suffix ("Preise" →
/// "Preise.csv"); a name with any suffix stays as it is.
QString ExportTargetName(const QString& name, TExportFormat fmt);
/// The proposed export file name: supplier (nine characters replaced, 50 characters, trimmed,
/// "Datanorm" when empty), a blank, the date with hyphens, and the extension.
QString ProposedExportName(const QString& lieferant, const QString& datum, TExportFormat fmt);

// --- the export itself ----------------------------------------------------------------------

/// What one export did.
struct TDnExportResult {
  qsizetype Count = 0;  ///< the articles written
  QString Err;  ///< empty when the file was written or the export cancelled, else the German reason
  bool Cancelled = false;  ///< stopped on request: nothing written, the previous file kept
};

/// One export, ready to run on any thread: its target, its size and the writing itself. The
/// window runs every export of its own through one of these, on a worker thread.
struct TDnExportJob {
  QString FileName;
  TExportFormat Format = TExportFormat::efXlsx;
  bool Header = true;
  qsizetype Count = 0;  ///< the articles (rows below the header) it writes
  /// Writes the file; throws TDnError on failure and TDnCancelled when the run asks to stop.
  std::function<void(const TDnExportRun& run)> Write;
  /// The catalogs it reads: they must not change while it runs (see TDnCatalog::SetShared).
  std::vector<TDnCatalog*> Catalogs;
  /// The finish message for \a count rows written to \a fileName; empty for ExportDoneText.
  std::function<QString(qsizetype count, const QString& fileName)> DoneText;
  /// The window's progress text for \a done of \a total; null for ExportProgressText.
  QString (*ProgressText)(qint64 done, qint64 total) = nullptr;
};
/// The job that writes ExportArticleList(\a b, \a onlyShown) to \a fileName with \a opt. The
/// shown articles are taken now, so the view may change afterwards; the catalog must stay as
/// it is while the job runs.
TDnExportJob ArticleExportJob(TDnBrowser& b, const QString& fileName, const TCsvOptions& opt,
                              bool onlyShown);
/// Runs \a job with \a run. Never throws: failures end up in Err, a cancel in Cancelled, and the
/// previous file stays as it was in both cases.
TDnExportResult RunExportJob(const TDnExportJob& job, const TDnExportRun& run = {});
/// Writes ExportArticleList(\a b, \a onlyShown) to \a fileName with \a opt: RunExportJob on
/// ArticleExportJob.
TDnExportResult ExportToFile(TDnBrowser& b, const QString& fileName, const TCsvOptions& opt,
                             bool onlyShown, const TDnExportRun& run = {});
/// What the user should know about the size of a finished export of \a count articles in
/// \a fmt (with a header row when \a header): for a workbook spread over several sheets, which
/// sheets; for a CSV file of more rows than Excel reads, that Excel opens only the first
/// kXlsxSheetRows. Empty otherwise.
QString ExportSizeNote(TExportFormat fmt, qsizetype count, bool header);
/// "Exportiere %1 von %2 Artikeln …" with both numbers grouped in thousands.
QString ExportProgressText(qint64 done, qint64 total);
/// "Exportiere %1 von %2 Änderungen …", the same for the rows of a change table.
QString ChangeExportProgressText(qint64 done, qint64 total);
/// "1 Artikel wurde exportiert:" or "1.234 Artikel wurden exportiert:", and \a fileName on
/// the next line.
QString ExportDoneText(qsizetype count, const QString& fileName);
/// What the window says when an export to \a fileName was cancelled: that the file is
/// unchanged, or, when there was none (\a existed false), that none was made.
QString ExportCancelledText(const QString& fileName, bool existed);
/// "Die Datei konnte nicht geschrieben werden:" and \a err on the next line.
QString WriteFailureText(const QString& err);

// --- DATANORM deliveries -------------------------------------------------------------------

/// What a DATANORM job did, filled while it runs.
struct TDnDatanormOutcome {
  qsizetype Written = 0;  ///< articles written as new or changed
  qsizetype Deleted = 0;  ///< delete records of a change delivery
  qsizetype Checked = 0;  ///< articles compared after reading the delivery back
  TDnCheckReport Rows;
};
/// The job that writes the catalog's articles, with \a onlyShown only those the view shows, in
/// catalog order as a DATANORM delivery to \a target (a ZIP archive or a folder), reads it back
/// and checks it into *\a out. With every article of the catalog, groups and text blocks go
/// along whole.
TDnExportJob DatanormExportJob(TDnBrowser& b, const QString& target, const TDnDatanormOptions& opt,
                               bool onlyShown, std::shared_ptr<TDnDatanormOutcome> out);
/// The job that writes the changes from \a oldCat (read from \a oldFiles) to \a newCat as a
/// DATANORM delivery to \a target and checks it by reading the old delivery and then it.
TDnExportJob ChangeDatanormJob(TDnCatalog& oldCat, const QStringList& oldFiles, TDnCatalog& newCat,
                               const QString& target, const TDnDatanormOptions& opt,
                               std::shared_ptr<TDnDatanormOutcome> out);
/// ExportProgressText while articles are written; once all are, "Lieferung wird gespeichert und
/// gepr\u00FCft \u2026", since putting it in place and reading it back take a while of their own.
QString DatanormProgressText(qint64 done, qint64 total);
/// "%1 Artikel als DATANORM-Lieferung geschrieben:" and \a target on the next line.
QString DatanormDoneText(qsizetype count, const QString& target);
/// The window's finish message of a DATANORM job that wrote \a out to \a target:
/// DatanormDoneText, the delete records of a change delivery, and after a blank line
/// CheckSummary.
QString DatanormFinishText(const TDnDatanormOutcome& out, const QString& target);
/// The check report as text to read and copy: a header line and one line per row, the fields
/// separated by tabs (tabs and line breaks inside a value shown as blanks). After \a maxRows
/// rows a last line says how many more the saved report holds.
QString CheckReportText(const TDnCheckReport& rows, qsizetype maxRows);
/// The window writes a delivery as one ZIP archive: \a name as it is when it ends in ".zip"
/// (any case), else with ".zip" appended.
QString DatanormTargetName(const QString& name);
/// The proposed name of a delivery: ProposedExportName's, ending in ".zip".
QString ProposedDatanormName(const QString& lieferant, const QString& datum);
/// Writes the check report \a rows as CSV to \a fileName; throws TDnError.
void WriteCheckReport(const TDnCheckReport& rows, const QString& fileName);

// --- texts ------------------------------------------------------------------------------------

/// The read-log text: "Vorlauf: " and the header text, the log lines with CR LF, cut after
/// 4000 characters.
QString ReadLogText(const QStringList& log, const QString& info);

// --- recent files -------------------------------------------------------------------------------

/// Puts the file set \a files first in *\a recent (the user's files as opened, before related
/// files are added), drops an equal older entry and keeps at most TAppSettings::kMaxRecent.
/// A set with a file name that the settings file cannot keep on one line unchanged (a line
/// break, "|", blanks at either end) is not remembered.
void AddRecentFiles(QList<QStringList>* recent, const QStringList& files);
/// Takes the file set \a files out of *\a recent, as AddRecentFiles would have stored it.
void RemoveRecentFiles(QList<QStringList>* recent, const QStringList& files);
/// The menu text of a recent file set: its first file's full path (native separators, "&"
/// doubled for the menu), and " (+N weitere)" for a set of several files.
QString RecentFilesText(const QStringList& files);
