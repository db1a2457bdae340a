// SPDX-License-Identifier: MIT
// The commands the window and tessaro-cli share.
#include "logic/DnCommands.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <unordered_set>

#include "export/DnNumbers.h"
#include "infra/DnError.h"
#include "infra/DnTargetFile.h"
#include "logic/DnBrowser.h"
#include "logic/DnExportChoices.h"
#include "logic/DnLoad.h"
#include "model/DnCatalog.h"
#include "model/DnReader.h"
#include "model/DnRecordFields.h"

// With related on and exactly one file, FindRelatedFiles picks the set; two or more files, or
// related off, load exactly as given, so a hand-picked set is never widened.
QStringList FilesToLoad(const QStringList& files, bool related) {
  if (related && files.size() == 1) return FindRelatedFiles(files.first());
  return files;
}

TDnLoadResult LoadFileSet(const QStringList& files, bool related, const TDnProgress& progress,
                          bool searchTexts) {
  // Only the choice of files is added to LoadCatalog here; the third argument is always passed as
  // nullptr.
  return LoadCatalog(FilesToLoad(files, related), progress, nullptr, searchTexts);
}

QString LoadFailureText(const QString& err) {
  return QStringLiteral("Die Datei konnte nicht gelesen werden:\n") + err;
}

// --- the window's command line -----------------------------------------------------------------

TDnStartArgs ParseStartArgs(const QStringList& args) {
  TDnStartArgs r;
  // Each argument lands in exactly one of Help, Files or Missing, so a help flag anywhere still
  // lets the other arguments be sorted. QFileInfo::isFile is false for a folder and for a path
  // that does not exist, so both end up in Missing.
  for (const QString& a : args) {
    if (a == u"-h" || a == u"--help")
      r.Help = true;
    else if (QFileInfo(a).isFile())
      r.Files << a;
    else
      r.Missing << a;
  }
  return r;
}

QString MissingFilesText(const QStringList& missing) {
  QStringList names;
  // Native separators make the names look as the platform writes them, so on Windows "C:/a/b"
  // shows as "C:\a\b".
  for (const QString& m : missing) names << QDir::toNativeSeparators(m);
  return QStringLiteral("Nicht gefunden: ") + names.join(QStringLiteral(", "));
}

QString StartHelpText() {
  return QStringLiteral(
      "Aufruf: tessaro [DATEI...]\n"
      "\n"
      "\u00D6ffnet DATANORM-4- und -5-Dateien (auch in ZIP-Archiven) im Programmfenster.\n"
      "Ohne Datei erscheint der Dialog \u201E\u00D6ffnen\u201C. Mit einer einzelnen Datei werden\n"
      "die zugeh\u00F6rigen Dateien (DATPREIS, WRG, RAB) mitgeladen, wenn das im Men\u00FC Datei\n"
      "eingeschaltet ist.\n"
      "\n"
      "Optionen:\n"
      "  -h, --help   diese Hilfe anzeigen\n"
      "\n"
      "Ohne Fenster lesen und exportieren: tessaro-cli --help\n");
}

// --- export options and the settings -----------------------------------------------------------

TDnExportEntries ExportEntriesFromSettings(const TAppSettings& s) {
  TDnExportEntries e;
  // The stored format is kept only when it is an entry of the file formats or of the DATANORM
  // versions; a hand-edited 99, for example, becomes 0, the first file format. The other boxes are
  // not checked here.
  e.Format = ChoiceOfEntry(kDnFormatChoices, s.ExportFormat) ||
                     ChoiceOfEntry(kDnDatanormChoices, s.ExportFormat)
                 ? s.ExportFormat
                 : 0;
  e.Delimiter = s.CsvDelimiter;
  // The settings keep the decimal sign as a flag, so its entry is looked up by that value and not
  // taken as a stored entry number.
  e.Decimal = EntryOfValue(kDnDecimalChoices, s.CsvDecimalComma);
  e.Encoding = s.CsvEncoding;
  e.LangMode = s.CsvLangMode;
  return e;
}

void ApplyExportEntries(const TDnExportEntries& e, TCsvOptions* opt) {
  // Every box falls back on its first entry.
  opt->FileFormat = ValueOfEntry(kDnFormatChoices, e.Format);
  opt->Delimiter = ValueOfEntry(kDnDelimiterChoices, e.Delimiter);
  opt->DecimalComma = ValueOfEntry(kDnDecimalChoices, e.Decimal);
  opt->Encoding = ValueOfEntry(kDnEncodingChoices, e.Encoding);
  opt->LangMode = ValueOfEntry(kDnLangModeChoices, e.LangMode);
}

std::optional<TDnDatanormOptions> DatanormOfEntries(int format, int encoding) {
  // A file format entry finds no DATANORM version here, so the result tells a DATANORM delivery
  // from a plain CSV or XLSX export.
  const TDnChoice<TDnFormat>* version = ChoiceOfEntry(kDnDatanormChoices, format);
  if (!version) return std::nullopt;
  return TDnDatanormOptions{version->Value, ValueOfEntry(kDnDatanormEncodingChoices, encoding)};
}

int DelimiterEntry(QChar delimiter) {
  // The delimiter table is looked up by the character's UTF-16 code.
  return EntryOfValue(kDnDelimiterChoices, delimiter.unicode());
}

TCsvOptions ExportOptionsFromSettings(const TAppSettings& s) {
  // The options start from the defaults, so every field the settings do not keep has its default
  // value.
  TCsvOptions opt = TCsvOptions::Default();
  ApplyExportEntries(ExportEntriesFromSettings(s), &opt);
  opt.Cols = ParseColumnKeys(s.CsvCols);
  opt.Header = s.CsvHeader;
  opt.PricePerUnit = s.CsvPerUnit;
  return opt;
}

void StoreExportOptions(const TCsvOptions& opt, TAppSettings* s,
                        std::optional<int> delimiterEntry) {
  s->CsvCols = ColumnKeys(opt.Cols);
  // The entry the dialog passes wins over the delimiter character, so a box without a selection is
  // stored as -1 and not replaced by the entry of opt.Delimiter.
  s->CsvDelimiter = delimiterEntry ? *delimiterEntry : DelimiterEntry(opt.Delimiter);
  s->CsvDecimalComma = opt.DecimalComma;
  s->CsvEncoding = EntryOfValue(kDnEncodingChoices, opt.Encoding);
  s->CsvLangMode = EntryOfValue(kDnLangModeChoices, opt.LangMode);
  s->CsvHeader = opt.Header;
  s->CsvPerUnit = opt.PricePerUnit;
  // The format is stored only as an entry of the file formats; ExportEntriesFromSettings also
  // accepts DATANORM entries when it reads them back.
  s->ExportFormat = EntryOfValue(kDnFormatChoices, opt.FileFormat);
}

// --- columns, articles and the target ------------------------------------------------------------

TDnCols DefaultExportColumns(TDnCols withData) {
  TDnCols cols = withData;
  cols.Exclude(TDnCol::dcKurztext);
  return cols;
}

TDnExportColumns StoredExportColumns(QStringView stored, QStringView unticked, TDnCols withData) {
  TDnExportColumns r;
  // Worked example: stored "A,B", unticked "B,C", withData {A,C,D}. Order becomes A, B, C. A is
  // checked; B stays unchecked for want of data; C, being unticked, stays unchecked. D is named by
  // neither list, so it is checked as a default.
  r.Order = ParseColumnKeys(stored);
  TDnCols decided;
  // A stored column keeps its place in Order whether or not it has data; it is checked only while
  // it has data.
  for (TDnCol c : r.Order) {
    decided.Include(c);
    if (withData.Has(c)) r.Checked.Include(c);
  }
  for (TDnCol c : ParseColumnKeys(unticked)) {
    if (decided.Has(c)) continue;  // checked and unchecked at once: checked counts
    decided.Include(c);
    // Unticked columns are appended after the stored ones, in the order the unticked list gives.
    r.Order.push_back(c);
  }
  // Only defaults that neither list named are checked, so DefaultExportColumns cannot override a
  // decision the user made.
  for (TDnCol c : DefaultExportColumns(withData).ToList())
    if (!decided.Has(c)) r.Checked.Include(c);
  return r;
}

TDnExportColumns StoredExportColumns(QStringView stored, TDnCols withData) {
  return StoredExportColumns(stored, QStringView(), withData);
}

void StoreExportColumns(const std::vector<TDnCol>& listed, TDnCols checked, TDnCols withData,
                        TAppSettings* s) {
  // The previous lists are read so that columns the dialog could only show unchecked, for want of
  // data, keep their earlier state.
  TDnCols wasChecked, wasUnticked;
  for (TDnCol c : ParseColumnKeys(s->CsvCols)) wasChecked.Include(c);
  for (TDnCol c : ParseColumnKeys(s->CsvColsOff)) wasUnticked.Include(c);
  std::vector<TDnCol> on, off;
  for (TDnCol c : listed) {
    // A column without data that was checked before stays on. One without data that was only
    // unticked stays off. One without data that neither list named goes into neither list, so it
    // counts as undecided and is checked again once it has data.
    if (checked.Has(c) || (!withData.Has(c) && wasChecked.Has(c)))
      on.push_back(c);
    else if (withData.Has(c) || wasUnticked.Has(c))
      off.push_back(c);
  }
  s->CsvCols = ColumnKeys(on);
  s->CsvColsOff = ColumnKeys(off);
}

std::vector<const TDnArticle*> ExportArticleList(const TDnBrowser& b, bool onlyShown) {
  // The view's pointers are copied in display order, not catalog order.
  if (onlyShown) return {b.View().begin(), b.View().end()};
  std::vector<const TDnArticle*> articles;
  // The pointers point into the catalog's Articles, so the list is only usable while that
  // container stays unchanged.
  articles.reserve(size_t(b.Catalog().Articles.size()));
  for (const TDnArticle& a : b.Catalog().Articles) articles.push_back(&a);
  return articles;
}

QString ExportFilterInfo(const TDnBrowser& b) {
  // An unfiltered browser gives an empty string, so the dialog has nothing to show about a filter.
  if (!b.IsFiltered()) return QString();
  return QStringLiteral("%1 von %2")
      .arg(GroupedCount(b.RowCount()), GroupedCount(b.Catalog().Articles.size()));
}

TExportFormat ExportFormatOfName(const QString& name) {
  // The suffix is the part after the last dot and is compared lower-cased: "Preise.CSV" gives CSV,
  // while "Preise.txt" or "Preise" gives XLSX.
  return QFileInfo(name).suffix().toLower() == u"csv" ? TExportFormat::efCsv
                                                      : TExportFormat::efXlsx;
}

QString ExportTargetName(const QString& name, TExportFormat fmt) {
  // Any suffix at all counts, so "Liste.v2" stays as it is and gets no extension appended.
  if (!QFileInfo(name).suffix().isEmpty()) return name;
  return name + QLatin1String(ExportFileExt[size_t(fmt)]);
}

QString ProposedExportName(const QString& lieferant, const QString& datum, TExportFormat fmt) {
  QString name = lieferant;
  // These are the nine characters Windows does not allow in file names; each is replaced by a
  // blank.
  for (QChar& c : name)
    if (QStringView(u"\\/:*?\"<>|").contains(c)) c = u' ';
  // The name is cut to 50 characters before trimming, so blanks left at the cut end are trimmed as
  // well.
  name = TrimView(QStringView(name).left(50)).toString();
  if (name.isEmpty()) name = QStringLiteral("Datanorm");
  QString date = datum;
  // Dots become hyphens, so a date written d.m.y turns into d-m-y in the name.
  date.replace(QLatin1Char('.'), QLatin1Char('-'));
  return name + QLatin1Char(' ') + date + QLatin1String(ExportFileExt[size_t(fmt)]);
}

// --- the export itself ----------------------------------------------------------------------

TDnExportJob ArticleExportJob(TDnBrowser& b, const QString& fileName, const TCsvOptions& opt,
                              bool onlyShown) {
  TDnExportJob job;
  job.FileName = fileName;
  job.Format = opt.FileFormat;
  job.Header = opt.Header;
  TDnCatalog* cat = &b.Catalog();
  job.Catalogs = {cat};
  // The view is copied now, since it may change while the job runs; the list of all articles
  // is only built when the job runs, on its thread: the catalog stays as it is meanwhile, and
  // going through a million articles would hold up the window.
  std::shared_ptr<const std::vector<const TDnArticle*>> shown;
  if (onlyShown) {
    // The shown list is copied now, and the shared pointer lets the job's lambda own the copy
    // after this function returns.
    shown = std::make_shared<const std::vector<const TDnArticle*>>(ExportArticleList(b, true));
    job.Count = qsizetype(shown->size());
  } else {
    job.Count = cat->Articles.size();
  }
  // Everything the job needs is captured by value (the catalog pointer, the snapshot, the name and
  // a copy of the options), so later changes in the dialog do not reach a running job.
  job.Write = [cat, shown, fileName, opt](const TDnExportRun& run) {
    if (shown) {
      ExportArticles(*cat, *shown, fileName, opt, run);
      return;
    }
    std::vector<const TDnArticle*> all;
    all.reserve(size_t(cat->Articles.size()));
    for (const TDnArticle& a : cat->Articles) all.push_back(&a);
    ExportArticles(*cat, all, fileName, opt, run);
  };
  return job;
}

TDnExportResult RunExportJob(const TDnExportJob& job, const TDnExportRun& run) {
  TDnExportResult r;
  try {
    job.Write(run);
    // Count is set only after Write returns, so a failed or cancelled run reports 0 articles.
    r.Count = job.Count;
  } catch (const TDnCancelled&) {
    r.Cancelled = true;
  } catch (...) {
    r.Err = DnErrorText(std::current_exception());
  }
  return r;
}

TDnExportResult ExportToFile(TDnBrowser& b, const QString& fileName, const TCsvOptions& opt,
                             bool onlyShown, const TDnExportRun& run) {
  try {
    // ArticleExportJob can itself throw while copying the view, before RunExportJob has a chance
    // to catch anything.
    return RunExportJob(ArticleExportJob(b, fileName, opt, onlyShown), run);
  } catch (...) {  // taking the list may run out of memory
    TDnExportResult r;
    r.Err = DnErrorText(std::current_exception());
    return r;
  }
}

QString ExportSizeNote(TExportFormat fmt, qsizetype count, bool header) {
  // The German locale groups thousands with dots for the numbers in the note.
  const QLocale de(QLocale::German);
  if (fmt == TExportFormat::efXlsx) {
    const qint64 sheets = XlsxSheetCount(count, header);
    // A workbook that fits on one sheet needs no note.
    if (sheets < 2) return QString();
    return QStringLiteral(
               "Die Artikel stehen auf %1 Tabellenbl\u00E4ttern (\u201E%2\u201C bis "
               "\u201E%3\u201C), weil ein Blatt in Excel h\u00F6chstens %4 Zeilen hat.")
        .arg(QString::number(sheets), XlsxSheetName(0), XlsxSheetName(int(sheets - 1)),
             de.toString(kXlsxSheetRows));
  }
  // The header row counts as a row. For example, with a header, a count equal to kXlsxSheetRows
  // gives one row too many, and the note says 1 row is missing.
  const qint64 rows = qint64(count) + (header ? 1 : 0);
  if (rows <= kXlsxSheetRows) return QString();
  return QStringLiteral(
             "Hinweis: Die Datei hat %1 Zeilen. Excel \u00F6ffnet davon nur die ersten %2, "
             "die \u00FCbrigen %3 fehlen dort.")
      .arg(de.toString(rows), de.toString(kXlsxSheetRows), de.toString(rows - kXlsxSheetRows));
}

QString ExportProgressText(qint64 done, qint64 total) {
  const QLocale de(QLocale::German);
  return QStringLiteral("Exportiere %1 von %2 Artikeln \u2026")
      .arg(de.toString(done), de.toString(total));
}

QString ChangeExportProgressText(qint64 done, qint64 total) {
  const QLocale de(QLocale::German);
  return QStringLiteral("Exportiere %1 von %2 \u00C4nderungen \u2026")
      .arg(de.toString(done), de.toString(total));
}

QString ExportDoneText(qsizetype count, const QString& fileName) {
  // Only a count of exactly 1 takes the singular; 0 takes the plural.
  return GroupedCount(count) +
         (count == 1 ? QStringLiteral(" Artikel wurde exportiert:\n")
                     : QStringLiteral(" Artikel wurden exportiert:\n")) +
         fileName;
}

QString ExportCancelledText(const QString& fileName, bool existed) {
  return existed
             ? QStringLiteral("Export abgebrochen, die Datei \u201E%1\u201C ist unver\u00E4ndert.")
                   .arg(fileName)
             : QStringLiteral("Export abgebrochen, die Datei \u201E%1\u201C wurde nicht angelegt.")
                   .arg(fileName);
}

QString WriteFailureText(const QString& err) {
  return QStringLiteral("Die Datei konnte nicht geschrieben werden:\n") + err;
}

// --- texts ------------------------------------------------------------------------------------

QString ReadLogText(const QStringList& log, const QString& info) {
  QString text;
  // Each log line ends in CR LF, including the last one.
  for (const QString& line : log) text += line + QStringLiteral("\r\n");
  if (!info.isEmpty())
    text = QStringLiteral("Vorlauf: ") + info + QStringLiteral("\r\n\r\n") + text;
  // The 4000-character cut counts the whole text, the Vorlauf prefix included, and the ellipsis
  // follows on a line of its own.
  if (text.size() > 4000) text = text.left(4000) + QStringLiteral("\r\n\u2026");
  return text;
}

// --- recent files -------------------------------------------------------------------------------

namespace {

/// The set as the recent list keeps it: absolute paths.
QStringList RecentSet(const QStringList& files) {
  QStringList set;
  // Absolute paths make relative and absolute spellings of the same files compare equal. The order
  // is kept, so the same files in another order form a different entry.
  for (const QString& f : files) set << QFileInfo(f).absoluteFilePath();
  return set;
}

}  // namespace

void AddRecentFiles(QList<QStringList>* recent, const QStringList& files) {
  if (files.isEmpty()) return;
  for (const QString& f : files) {
    // One unsuitable name drops the whole set. isEmpty is tested first, since front() and back()
    // need a non-empty string.
    if (f.isEmpty() || f.contains(u'|') || f.contains(u'\n') || f.contains(u'\r') ||
        f.front().isSpace() || f.back().isSpace())
      return;
  }
  const QStringList set = RecentSet(files);
  // Removing an equal entry before prepending moves a reopened set to the top instead of listing
  // it twice.
  recent->removeAll(set);
  recent->prepend(set);
  while (recent->size() > TAppSettings::kMaxRecent) recent->removeLast();
}

void RemoveRecentFiles(QList<QStringList>* recent, const QStringList& files) {
  // The same absolute form as AddRecentFiles is used, otherwise a set given with relative paths
  // would never match a stored entry.
  recent->removeAll(RecentSet(files));
}

QString RecentFilesText(const QStringList& files) {
  if (files.isEmpty()) return QString();
  QString text = QDir::toNativeSeparators(files.first());
  // A menu text takes a single "&" as a shortcut marker, so a literal one must be doubled.
  text.replace(QLatin1Char('&'), QStringLiteral("&&"));
  // For example, three files show the first path and " (+2 weitere)".
  if (files.size() > 1) text += QStringLiteral(" (+%1 weitere)").arg(files.size() - 1);
  return text;
}

// --- DATANORM deliveries -------------------------------------------------------------------

TDnExportJob DatanormExportJob(TDnBrowser& b, const QString& target, const TDnDatanormOptions& opt,
                               bool onlyShown, std::shared_ptr<TDnDatanormOutcome> out) {
  TDnExportJob job;
  job.FileName = target;
  TDnCatalog* cat = &b.Catalog();
  job.Catalogs = {cat};
  // A delivery keeps the catalog's order, whatever order the view is sorted in. The shown
  // articles are taken now, since the view may change while the job runs; they are put in
  // catalog order on the job's thread.
  std::shared_ptr<const std::unordered_set<const TDnArticle*>> shown;
  if (onlyShown) {
    // A set is used only for membership lookups, so the view's sort order is dropped on purpose.
    shown = std::make_shared<const std::unordered_set<const TDnArticle*>>(b.View().begin(),
                                                                          b.View().end());
    job.Count = qsizetype(shown->size());
  } else {
    job.Count = cat->Articles.size();
  }
  // Whole compares counts only, so an onlyShown job whose view shows every article also counts as
  // whole.
  const bool whole = job.Count == cat->Articles.size();
  job.DoneText = DatanormDoneText;
  job.ProgressText = DatanormProgressText;
  job.Write = [cat, shown, whole, target, opt, out](const TDnExportRun& run) {
    std::vector<const TDnArticle*> list;
    list.reserve(shown ? shown->size() : size_t(cat->Articles.size()));
    // Walking the catalog and filtering by the set puts the articles in catalog order, whatever
    // order the view had.
    for (const TDnArticle& a : cat->Articles)
      if (!shown || shown->contains(&a)) list.push_back(&a);
    out->Written = ExportDatanorm(*cat, list, whole, target, opt, &out->Rows, run);
    // Here Checked is the number written, since only those articles are read back and compared.
    out->Checked = out->Written;
  };
  return job;
}

TDnExportJob ChangeDatanormJob(TDnCatalog& oldCat, const QStringList& oldFiles, TDnCatalog& newCat,
                               const QString& target, const TDnDatanormOptions& opt,
                               std::shared_ptr<TDnDatanormOutcome> out) {
  TDnExportJob job;
  job.FileName = target;
  // Both catalogs are listed, since the job reads the old and the new one.
  job.Catalogs = {&oldCat, &newCat};
  job.Count = newCat.Articles.size();
  job.DoneText = DatanormDoneText;
  job.ProgressText = DatanormProgressText;
  TDnCatalog* o = &oldCat;
  TDnCatalog* n = &newCat;
  job.Write = [o, n, oldFiles, target, opt, out](const TDnExportRun& run) {
    out->Written =
        ExportChangeDatanorm(*o, oldFiles, *n, target, opt, &out->Rows, &out->Deleted, run);
    // Checked counts every article of the new catalog, not only those written as changed.
    out->Checked = n->Articles.size();
  };
  return job;
}

QString DatanormDoneText(qsizetype count, const QString& target) {
  return QStringLiteral("%1 Artikel als DATANORM-Lieferung geschrieben:\n%2")
      .arg(FormatDecimal(double(count), 0, 0, TDnNumFmt{u',', u'.'}),
           QDir::toNativeSeparators(target));
}

QString DatanormProgressText(qint64 done, qint64 total) {
  // Once every article is written, the text switches, since the job still works after the last
  // article is written.
  if (done < total) return ExportProgressText(done, total);
  return QStringLiteral("Lieferung wird gespeichert und gepr\u00FCft \u2026");
}

QString DatanormFinishText(const TDnDatanormOutcome& out, const QString& target) {
  const TDnNumFmt fmt{u',', u'.'};
  QString text = DatanormDoneText(out.Written, target);
  // The line about delete records appears only when a change delivery reported any.
  if (out.Deleted > 0)
    text += QStringLiteral("\n%1 Artikel zum L\u00F6schen gemeldet")
                .arg(FormatDecimal(double(out.Deleted), 0, 0, fmt));
  return text + QStringLiteral("\n\n") + CheckSummary(out.Checked, out.Rows);
}

QString CheckReportText(const TDnCheckReport& rows, qsizetype maxRows) {
  auto field = [](QString v) {
    for (QChar& c : v)
      if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
    return v;
  };
  QString text = QStringLiteral("Artikelnummer\tSpalte\tGrund\tVorher\tNachher");
  // A negative maxRows counts as 0. For example, 10 rows with maxRows 3 show three rows and "… und
  // 7 weitere Zeilen".
  const qsizetype shown = std::min(qsizetype(rows.size()), std::max<qsizetype>(maxRows, 0));
  for (qsizetype i = 0; i < shown; ++i) {
    const TDnCheckRow r = rows[size_t(i)];
    // Each row yields one line of exactly five tab-separated fields, because field() has removed
    // tabs and line breaks from the values.
    text += u'\n' + field(r.ArtNr) + u'\t' + field(r.Key) + u'\t' + field(r.Reason) + u'\t' +
            field(r.Before) + u'\t' + field(r.After);
  }
  const qsizetype more = qsizetype(rows.size()) - shown;
  if (more > 0)
    text += QStringLiteral("\n\u2026 und %1 weitere Zeilen im gespeicherten Bericht")
                .arg(FormatDecimal(double(more), 0, 0, TDnNumFmt{u',', u'.'}));
  return text;
}

QString DatanormTargetName(const QString& name) {
  // The test ignores case, so "Lieferung.ZIP" stays as it is.
  if (name.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive)) return name;
  return name + QStringLiteral(".zip");
}

QString ProposedDatanormName(const QString& lieferant, const QString& datum) {
  QString name = ProposedExportName(lieferant, datum, TExportFormat::efCsv);
  // The CSV extension is chopped by its own length, leaving the bare proposed name to which ".zip"
  // is added.
  name.chop(qsizetype(std::char_traits<char>::length(ExportFileExt[size_t(TExportFormat::efCsv)])));
  return name + QStringLiteral(".zip");
}

void WriteCheckReport(const TDnCheckReport& rows, const QString& fileName) {
  // The whole report is built in memory before anything is written.
  const QByteArray csv = CheckReportCsv(rows);
  TDnTargetFile file(fileName);
  file.Write(csv.constData(), csv.size());
  // Commit is reached only after Write returns; an exception thrown by Write skips it.
  file.Commit();
}
