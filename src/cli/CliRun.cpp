// SPDX-License-Identifier: MIT
// The commands of tessaro-cli: load as the window does and print what the window shows, export
// the articles, or compare two deliveries.
#include "cli/CliRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <exception>
#include <memory>
#include <utility>

#include "cli/CliConsole.h"
#include "infra/DnError.h"
#include "logic/DnBrowser.h"
#include "logic/DnCommands.h"
#include "logic/DnCompare.h"
#include "logic/DnCompareReport.h"
#include "logic/DnDetailTexts.h"
#include "logic/DnKalkulation.h"
#include "model/DnCatalog.h"
#include "model/DnReader.h"
#include "model/DnRecordFields.h"

// Runs the command-line commands. Each command loads its files through LoadWithProgress and
// returns kCliExitLoad when that yields nothing. It then prints through Out (standard output) and
// Err (standard error) and returns an exit code. info, log and show print what the loaded catalog
// holds. export hands the load to a TDnBrowser, and compare hands two loads to a TDnComparison.
// Both then run an export job through RunExportOnTerminal, whose outcome's Exit becomes the
// command's result. The DATANORM outputs of export and compare end in the shared FinishDatanorm.
// RunCommandLine parses the arguments and chooses help, version, the parsed command's Run, or a
// usage error.
int RunLogCommand(const TCliCall& call) {
  auto r = LoadWithProgress(call.Files, call.Related, QString(), false);
  if (!r) return kCliExitLoad;
  // Each log entry gets its own newline; with an empty log nothing is printed and the exit code is
  // still kCliExitOk.
  for (const QString& line : r->Cat->Log) Out(line + QLatin1Char('\n'));
  return kCliExitOk;
}

namespace {

// Gives the same counts as OutInfoText under fixed key names, plus the keys of the columns that
// hold data and one object per source file. The whole object is printed as indented UTF-8 JSON, so
// standard output holds a single document.
void OutInfoJson(const TDnLoadResult& r) {
  const TDnCatalog& cat = *r.Cat;
  QJsonObject o;
  o[QStringLiteral("Format")] = cat.FormatName();
  o[QStringLiteral("Lieferant")] = cat.Lieferant;
  o[QStringLiteral("Datum")] = cat.Datum;
  o[QStringLiteral("Waehrung")] = cat.Waehrung;
  o[QStringLiteral("Info")] = cat.Info;
  o[QStringLiteral("Articles")] = qint64(cat.Articles.size());
  o[QStringLiteral("CntPreise")] = cat.CntPreise;
  o[QStringLiteral("CntPreiseOhneArtikel")] = cat.CntPreiseOhneArtikel;
  o[QStringLiteral("CntRepaired")] = cat.CntRepaired;
  o[QStringLiteral("CntDeleted")] = cat.CntDeleted;
  o[QStringLiteral("CntTextLines")] = cat.CntTextLines;
  o[QStringLiteral("CntRenamed")] = cat.CntRenamed;
  o[QStringLiteral("CntHtml")] = cat.CntHtml;
  o[QStringLiteral("CntStaffeln")] = cat.CntStaffeln;
  o[QStringLiteral("CntStaffelnOhneArtikel")] = cat.CntStaffelnOhneArtikel;
  o[QStringLiteral("CntStaffelnUngueltig")] = cat.CntStaffelnUngueltig;
  o[QStringLiteral("CountWG")] = cat.CountWG();
  o[QStringLiteral("CountRabatt")] = cat.CountRabatt();
  QJsonArray cols;
  // The keys come in ascending column order, because ToList walks the column indices from the
  // first to the last.
  for (TDnCol c : r.WithData.ToList()) cols.append(ColumnKey(c));
  o[QStringLiteral("ColumnsWithData")] = cols;
  QJsonArray sources;
  for (const TDnSourceInfo& s : cat.Sources) {
    QJsonObject so;
    so[QStringLiteral("Name")] = s.Name;
    so[QStringLiteral("Format")] = SourceFormatName(s.Format);
    so[QStringLiteral("Codepage")] = CodepageName(s.Codepage);
    so[QStringLiteral("Datum")] = s.Datum;
    so[QStringLiteral("Lieferant")] = s.Lieferant;
    so[QStringLiteral("Info")] = s.Info;
    so[QStringLiteral("Records")] = s.Records;
    so[QStringLiteral("EndCount")] = s.EndCount;
    sources.append(so);
  }
  o[QStringLiteral("Sources")] = sources;
  Out(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)));
}

// Prints the info line, a blank line, one summary line per source, another blank line and then the
// labelled counts.
void OutInfoText(const TDnCatalog& cat) {
  Out(InfoLine(cat) + QLatin1Char('\n'));
  Out(QStringLiteral("\n"));
  for (const TDnSourceInfo& s : cat.Sources) Out(SourceSummary(s) + QLatin1Char('\n'));
  Out(QStringLiteral("\n"));
  const QList<std::pair<QString, qint64>> rows = {
      {QStringLiteral("Artikel"), cat.Articles.size()},
      {QStringLiteral("Preise aus Preispflege"), cat.CntPreise},
      {QStringLiteral("Preiss\u00E4tze ohne Artikel"), cat.CntPreiseOhneArtikel},
      {QStringLiteral("Reparierte S\u00E4tze"), cat.CntRepaired},
      {QStringLiteral("Gel\u00F6schte Artikel"), cat.CntDeleted},
      {QStringLiteral("Textzeilen"), cat.CntTextLines},
      {QStringLiteral("Ge\u00E4nderte Artikelnummern"), cat.CntRenamed},
      {QStringLiteral("Langtexte mit HTML bereinigt"), cat.CntHtml},
      {QStringLiteral("Staffels\u00E4tze"), cat.CntStaffeln},
      {QStringLiteral("Staffels\u00E4tze ohne Artikel"), cat.CntStaffelnOhneArtikel},
      {QStringLiteral("Staffels\u00E4tze nicht ausgewertet"), cat.CntStaffelnUngueltig},
      {QStringLiteral("Warengruppen"), cat.CountWG()},
      {QStringLiteral("Rabattgruppen"), cat.CountRabatt()},
  };
  // The field width of -32 left-aligns the label and its colon in 32 characters, so the values
  // start in one column. "Artikel:" (8 characters) is followed by 24 blanks; a longer label would
  // push its value further right.
  for (const auto& [label, value] : rows)
    Out(QStringLiteral("%1 %2\n").arg(label + QLatin1Char(':'), -32).arg(value));
}

}  // namespace

int RunInfoCommand(const TCliCall& call) {
  auto r = LoadWithProgress(call.Files, call.Related, QString(), false);
  if (!r) return kCliExitLoad;
  if (call.Json)
    OutInfoJson(*r);
  else
    OutInfoText(*r->Cat);
  return kCliExitOk;
}

int RunShowCommand(const TCliCall& call) {
  auto r = LoadWithProgress(call.Files, call.Related, QString(), false);
  if (!r) return kCliExitLoad;
  // The Kalkulation is set before DetailTexts builds the texts, so any prices that depend on it
  // follow this call's setting.
  r->Cat->Kalkulation = call.Kalkulation;
  const TDnArticle* a = r->Cat->FindArticle(call.Article);
  // An unknown article number is reported on standard error and ends the command with the load
  // exit code.
  if (!a) {
    Err(QStringLiteral("Kein Artikel mit der Nummer \u201E%1\u201C gefunden.\n").arg(call.Article));
    return kCliExitLoad;
  }
  const TDnDetailTexts d = DetailTexts(*r->Cat, a);
  // The terminal shows the texts as the labels display them.
  Out(LabelText(d.Head) + QLatin1Char('\n'));
  Out(LabelText(d.Info) + QLatin1Char('\n'));
  // The Staffel and metal lines appear only when they have text; the head, the info and the memo
  // are always printed, even when empty.
  if (!d.Staffeln.isEmpty()) Out(LabelText(d.Staffeln) + QLatin1Char('\n'));
  if (!d.Metall.isEmpty()) Out(LabelText(d.Metall) + QLatin1Char('\n'));
  QString memo = d.Memo;
  // CR LF pairs in the memo become plain LF, so the terminal shows no stray carriage returns.
  memo.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  Out(memo + QLatin1Char('\n'));
  return kCliExitOk;
}

namespace {

/// After a DATANORM delivery: the finish line, the check's summary on standard error and the
/// report file.
int FinishDatanorm(const TCliCall& call, const TCliExportOutcome& done,
                   const TDnDatanormOutcome& out) {
  // When the export job failed, its exit code is passed on unchanged and nothing more is printed.
  if (done.Exit != kCliExitOk) return done.Exit;
  Out(DatanormDoneText(out.Written, call.Target) + QLatin1Char('\n'));
  if (out.Deleted > 0)
    Out(QStringLiteral("%1 Artikel zum L\u00F6schen gemeldet\n").arg(out.Deleted));
  // The check's summary goes to standard error, so standard output holds only the result lines.
  Err(CheckSummary(out.Checked, out.Rows) + QLatin1Char('\n'));
  if (!call.Report.isEmpty()) {
    try {
      // The report is written only after a successful export and only when a report path was
      // given. Any exception is turned into a message and kCliExitWrite, although the delivery
      // files were already written.
      WriteCheckReport(out.Rows, call.Report);
    } catch (...) {
      Err(WriteFailureText(DnErrorText(std::current_exception())) + QLatin1Char('\n'));
      return kCliExitWrite;
    }
  }
  return kCliExitOk;
}

}  // namespace

int RunExportCommand(const TCliCall& call) {
  // The search texts only for a search: without one they would be built for nothing.
  auto r = LoadWithProgress(call.Files, call.Related, QString(), !TrimView(call.Search).isEmpty());
  if (!r) return kCliExitLoad;
  r->Cat->Kalkulation = call.Kalkulation;
  // This adjusts the columns with data to the chosen Kalkulation. It must happen before the load
  // is moved into the view, because DefaultExportColumns below still reads r->WithData.
  r->WithData = WithKalkulation(r->WithData, call.Kalkulation);
  if (call.Datanorm) {
    TDnBrowser view;
    // TakeLoad moves the load out of r, so r is not read again on this path.
    view.TakeLoad(std::move(*r));
    view.ShowAllColumns();
    view.ApplyFilter(call.Search, call.SearchLongtext);
    // The job fills this outcome; FinishDatanorm reads it only after RunExportOnTerminal has
    // returned.
    auto out = std::make_shared<TDnDatanormOutcome>();
    const TDnDatanormOptions opt{*call.Datanorm, call.DatanormCodepage};
    const TCliExportOutcome done = RunExportOnTerminal(
        [&] { return DatanormExportJob(view, call.Target, opt, true, out); }, ExportProgressText);
    return FinishDatanorm(call, done, *out);
  }
  TCsvOptions opt = call.Options;
  // As the export dialog offers it on first use, in the columns' natural order.
  opt.Cols = call.Columns ? *call.Columns : DefaultExportColumns(r->WithData).ToList();
  // The articles as a table of every column shows them: filtered in catalog order, then
  // sorted.
  TDnBrowser view;
  view.TakeLoad(std::move(*r));
  view.ShowAllColumns();
  // Every view setting is in place before ApplyFilter runs last.
  if (call.SortColumn) view.SortByColumn(*call.SortColumn, call.SortDescending);
  view.SetGermanOrder(call.GermanOrder);
  view.SetSearchFolding(call.SearchFolding);
  view.ApplyFilter(call.Search, call.SearchLongtext);
  const TCliExportOutcome done = RunExportOnTerminal(
      [&] { return ArticleExportJob(view, call.Target, opt, true); }, ExportProgressText);
  if (done.Exit != kCliExitOk) return done.Exit;
  Out(ExportDoneText(done.Count, call.Target) + QLatin1Char('\n'));
  // A size note is printed only when ExportSizeNote returns text for this format, row count and
  // header setting.
  const QString note = ExportSizeNote(opt.FileFormat, done.Count, opt.Header);
  if (!note.isEmpty()) Out(note + QLatin1Char('\n'));
  return kCliExitOk;
}

int RunCompareCommand(const TCliCall& call) {
  // The first file is the older delivery and the second the newer one.
  const QString& oldName = call.Files[0];
  const QString& newName = call.Files[1];
  // Each delivery is loaded on its own, with its own progress label and the same related-files
  // option. If either load fails, the command stops before any comparing.
  auto older = LoadWithProgress({oldName}, call.Related, QStringLiteral("\u00C4ltere Lieferung"));
  if (!older) return kCliExitLoad;
  auto newer = LoadWithProgress({newName}, call.Related, QStringLiteral("Neuere Lieferung"));
  if (!newer) return kCliExitLoad;
  older->Cat->Kalkulation = call.Kalkulation;
  newer->Cat->Kalkulation = call.Kalkulation;
  // The same doubts as the window's before comparing, as a note; the comparison goes on.
  const QString doubt = CompareDoubtText(*older->Cat, *newer->Cat, SameFiles({oldName}, {newName}));
  if (!doubt.isEmpty()) Err(QStringLiteral("Hinweis: ") + doubt + QLatin1Char('\n'));
  if (call.Datanorm) {
    auto out = std::make_shared<TDnDatanormOutcome>();
    const TDnDatanormOptions opt{*call.Datanorm, call.DatanormCodepage};
    // The change job gets the older delivery's full file list, as it would be loaded with the same
    // related-files option.
    const QStringList oldFiles = FilesToLoad({oldName}, call.Related);
    const TCliExportOutcome done = RunExportOnTerminal(
        [&] {
          return ChangeDatanormJob(*older->Cat, oldFiles, *newer->Cat, call.Target, opt, out);
        },
        ExportProgressText);
    return FinishDatanorm(call, done, *out);
  }
  TDnComparison cmp;
  // The comparison runs only on the non-DATANORM path; that path returns above.
  cmp.Compare(*older->Cat, *newer->Cat);

  if (call.Json)
    Out(CmpSummaryJson(cmp, oldName, newName));
  else
    Out(CmpSummaryText(cmp, oldName, newName));
  // Without a target, only the summary is printed.
  if (call.Target.isEmpty()) return kCliExitOk;
  // With --only, the table's columns are the chosen fields' (all of them by default).
  const std::vector<const TDnCmpRow*> rows = SelectCmpRows(cmp, call.Filter);
  const TCliExportOutcome done = RunExportOnTerminal(
      [&] {
        return ComparisonExportJob(cmp, rows, call.Target, call.Options, call.Filter.ChangedFields);
      },
      ChangeExportProgressText);
  if (done.Exit != kCliExitOk) return done.Exit;
  // The JSON on standard output stays a document of its own.
  const QString text = CmpExportDoneText(rows, call.Target) + QLatin1Char('\n');
  // With JSON, the done line goes to standard error so standard output stays one document; the
  // text form gets a blank line before it.
  if (call.Json)
    Err(text);
  else
    Out(QStringLiteral("\n") + text);
  return kCliExitOk;
}

int RunCommandLine(const QStringList& args) {
  // Help and version print their text and succeed. caRun delegates to the parsed command. caUsage
  // leaves the switch and ends in UsageError with the parser's usage text.
  const TCliCall call = ParseCommandLine(args);
  switch (call.Action) {
    case TCliAction::caHelp:
      Out(CliHelpText());
      return kCliExitOk;
    case TCliAction::caVersion:
      Out(CliVersionText());
      return kCliExitOk;
    case TCliAction::caRun:
      return call.Command->Run(call);
    case TCliAction::caUsage:
      break;
  }
  return UsageError(call.Usage);
}
