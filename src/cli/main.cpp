// SPDX-License-Identifier: MIT
// tessaro-cli: the headless twin of the window. Loads catalogs exactly as the window does and
// prints what the window shows, or exports the articles.
#include <unistd.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <optional>

#include "CliCompare.h"
#include "export/DnExport.h"
#include "infra/DnInterrupt.h"
#include "logic/DnBrowser.h"
#include "logic/DnCommands.h"
#include "logic/DnDetailTexts.h"
#include "logic/DnLoad.h"
#include "model/DnCatalog.h"
#include "model/DnReader.h"
#include "model/DnRecordFields.h"

namespace {

constexpr int kExitLoad = 1;
constexpr int kExitUsage = 2;
constexpr int kExitWrite = 3;
// As a shell reports a process ended by SIGINT: 128 + 2.
constexpr int kExitInterrupted = 130;

void Out(const QString& s) {
  const QByteArray b = s.toUtf8();
  std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
}
void Err(const QString& s) {
  const QByteArray b = s.toUtf8();
  std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
}

QString HelpText() {
  return QStringLiteral(
      "Aufruf: tessaro-cli BEFEHL [OPTIONEN] DATEI...\n"
      "\n"
      "Liest DATANORM-4- und -5-Dateien (auch in ZIP-Archiven) genau wie das Programmfenster.\n"
      "\n"
      "Befehle:\n"
      "  log DATEI...                 Leseprotokoll ausgeben, ein Eintrag je Zeile\n"
      "  info DATEI...                Zusammenfassung und Z\u00E4hler ausgeben\n"
      "  info --json DATEI...         dasselbe als JSON-Objekt\n"
      "  show DATEI... --article NR   Detailtexte eines Artikels ausgeben\n"
      "  export DATEI... -o ZIEL      Artikel als XLSX- oder CSV-Datei exportieren\n"
      "\n"
      "Allgemeine Optionen:\n"
      "  --related                    bei einer einzelnen Datei die zugeh\u00F6rigen Dateien\n"
      "                               (DATANORM.*, DATPREIS.*, .WRG, .RAB) mitladen\n"
      "  -h, --help                   diese Hilfe anzeigen\n"
      "  --version                    Versionsnummer anzeigen\n"
      "\n"
      "Optionen f\u00FCr export:\n"
      "  -o, --output ZIEL            Zieldatei (ohne Endung wird sie angeh\u00E4ngt)\n"
      "  --format xlsx|csv            Dateiformat (Standard: nach der Endung von ZIEL, sonst "
      "xlsx)\n"
      "  --columns SCHL\u00DCSSEL,...      Spalten in dieser Reihenfolge, oder \"all\"\n"
      "                               (Standard: alle Spalten mit Daten au\u00DFer Kurztext)\n"
      "  --delimiter semicolon|comma|tab   CSV-Trennzeichen (Standard: semicolon)\n"
      "  --decimal comma|point        CSV-Dezimaltrennzeichen (Standard: comma)\n"
      "  --encoding utf8bom|utf8|win1252   CSV-Zeichensatz (Standard: utf8bom)\n"
      "  --longtext join|breaks       Langtext einzeilig oder mit Zeilenumbr\u00FCchen\n"
      "  --no-header                  keine Kopfzeile schreiben\n"
      "  --per-unit                   Preise auf eine Mengeneinheit umrechnen\n"
      "  --search \"W\u00D6RTER\"           nur Artikel, die alle W\u00F6rter enthalten (wie die "
      "Suche\n"
      "                               im Fenster)\n"
      "  --search-longtext            auch im Langtext suchen\n"
      "  --sort SCHL\u00DCSSEL[:desc]       nach dieser Spalte sortieren (wie ein Klick auf den\n"
      "                               Spaltenkopf, :desc absteigend)\n"
      "\n"
      "Exit-Codes: 0 Erfolg, 1 Datei nicht lesbar, 2 falscher Aufruf, 3 Datei nicht schreibbar,\n"
      "130 Export mit Strg+C abgebrochen.\n");
}

int Usage(const QString& message) {
  Err(QStringLiteral("tessaro-cli: ") + message + QLatin1Char('\n') +
      QStringLiteral("Hilfe: tessaro-cli --help\n"));
  return kExitUsage;
}

struct TArgs {
  QString Command;
  QStringList Files;
  bool Related = false;
  bool Json = false;
  QString Article;
  bool HaveArticle = false;
  // export
  QString Output;
  QString Format;
  QString Columns;
  QString Delimiter;
  QString Decimal;
  QString Encoding;
  QString Longtext;
  bool NoHeader = false;
  bool PerUnit = false;
  QString Search;
  bool SearchLongtext = false;
  QString Sort;
};

/// Loads as the window does, with a progress line on a terminal. Prints the error itself.
std::optional<TDnLoadResult> Load(const TArgs& args) {
  const bool tty = isatty(STDERR_FILENO) == 1;
  TDnProgress progress;
  int last = -1;
  if (tty)
    progress = [&last](int p, const QString& m) {
      if (p == last) return;  // the window's scale repeats percentages
      last = p;
      Err(QStringLiteral("\r\x1b[K%1 % %2").arg(p, 3).arg(m));
    };
  TDnLoadResult r = LoadFileSet(args.Files, args.Related, progress);
  if (tty) Err(QStringLiteral("\r\x1b[K"));
  if (!r.Err.isEmpty()) {
    Err(LoadFailureText(r.Err) + QLatin1Char('\n'));
    return std::nullopt;
  }
  return r;
}

int CmdLog(const TArgs& args) {
  auto r = Load(args);
  if (!r) return kExitLoad;
  for (const QString& line : r->Cat->Log) Out(line + QLatin1Char('\n'));
  return 0;
}

int CmdInfo(const TArgs& args) {
  auto r = Load(args);
  if (!r) return kExitLoad;
  TDnCatalog& cat = *r->Cat;
  if (args.Json) {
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
    for (TDnCol c : r->WithData.ToList()) cols.append(ColumnKey(c));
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
    return 0;
  }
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
  for (const auto& [label, value] : rows)
    Out(QStringLiteral("%1 %2\n").arg(label + QLatin1Char(':'), -32).arg(value));
  return 0;
}

int CmdShow(const TArgs& args) {
  if (!args.HaveArticle || args.Article.isEmpty())
    return Usage(QStringLiteral("show braucht --article ARTIKELNUMMER."));
  auto r = Load(args);
  if (!r) return kExitLoad;
  const TDnArticle* a = r->Cat->FindArticle(args.Article);
  if (!a) {
    Err(QStringLiteral("Kein Artikel mit der Nummer \u201E%1\u201C gefunden.\n").arg(args.Article));
    return kExitLoad;
  }
  const TDnDetailTexts d = DetailTexts(*r->Cat, a);
  // The terminal shows the texts as the labels display them.
  Out(LabelText(d.Head) + QLatin1Char('\n'));
  Out(LabelText(d.Info) + QLatin1Char('\n'));
  if (!d.Staffeln.isEmpty()) Out(LabelText(d.Staffeln) + QLatin1Char('\n'));
  QString memo = d.Memo;
  memo.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  Out(memo + QLatin1Char('\n'));
  return 0;
}

int CmdExport(const TArgs& args) {
  if (args.Output.isEmpty()) return Usage(QStringLiteral("export braucht -o ZIELDATEI."));
  TCsvOptions opt = TCsvOptions::Default();
  if (args.Format.isEmpty()) {
    opt.FileFormat = ExportFormatOfName(args.Output);
  } else if (args.Format == u"xlsx") {
    opt.FileFormat = TExportFormat::efXlsx;
  } else if (args.Format == u"csv") {
    opt.FileFormat = TExportFormat::efCsv;
  } else {
    return Usage(
        QStringLiteral("Unbekanntes Format \u201E%1\u201C (xlsx oder csv).").arg(args.Format));
  }
  const QString out = ExportTargetName(args.Output, opt.FileFormat);
  if (!args.Delimiter.isEmpty()) {
    if (args.Delimiter == u"semicolon")
      opt.Delimiter = u';';
    else if (args.Delimiter == u"comma")
      opt.Delimiter = u',';
    else if (args.Delimiter == u"tab")
      opt.Delimiter = u'\t';
    else
      return Usage(
          QStringLiteral("Unbekanntes Trennzeichen \u201E%1\u201C (semicolon, comma, tab).")
              .arg(args.Delimiter));
  }
  if (!args.Decimal.isEmpty()) {
    if (args.Decimal != u"comma" && args.Decimal != u"point")
      return Usage(QStringLiteral("Unbekanntes Dezimaltrennzeichen \u201E%1\u201C (comma, point).")
                       .arg(args.Decimal));
    opt.DecimalComma = args.Decimal == u"comma";
  }
  if (!args.Encoding.isEmpty()) {
    if (args.Encoding == u"utf8bom")
      opt.Encoding = TCsvEncoding::ceUtf8Bom;
    else if (args.Encoding == u"utf8")
      opt.Encoding = TCsvEncoding::ceUtf8;
    else if (args.Encoding == u"win1252")
      opt.Encoding = TCsvEncoding::ceWin1252;
    else
      return Usage(
          QStringLiteral("Unbekannter Zeichensatz \u201E%1\u201C (utf8bom, utf8, win1252).")
              .arg(args.Encoding));
  }
  if (!args.Longtext.isEmpty()) {
    if (args.Longtext != u"join" && args.Longtext != u"breaks")
      return Usage(QStringLiteral("Unbekannte Langtext-Art \u201E%1\u201C (join, breaks).")
                       .arg(args.Longtext));
    opt.LangMode = args.Longtext == u"join" ? TLangtextMode::lmJoin : TLangtextMode::lmLineBreaks;
  }
  opt.Header = !args.NoHeader;
  opt.PricePerUnit = args.PerUnit;
  std::optional<TDnCol> sortCol;
  bool sortDesc = false;
  if (!args.Sort.isEmpty()) {
    QStringView key = args.Sort;
    if (key.endsWith(u":desc", Qt::CaseInsensitive)) {
      sortDesc = true;
      key.chop(5);
    } else if (key.endsWith(u":asc", Qt::CaseInsensitive)) {
      key.chop(4);
    }
    TDnCol c;
    if (!TryParseColumnKey(key, &c))
      return Usage(
          QStringLiteral("Unbekannte Spalte \u201E%1\u201C f\u00FCr --sort.").arg(key.toString()));
    sortCol = c;
  }
  std::optional<std::vector<TDnCol>> cols;
  if (args.Columns == u"all") {
    cols.emplace();
    for (int i = 0; i < kDnColCount; ++i) cols->push_back(TDnCol(i));
  } else if (!args.Columns.isEmpty()) {
    cols.emplace();
    for (QStringView piece : QStringView(args.Columns).split(u',')) {
      TDnCol c;
      if (!TryParseColumnKey(piece, &c)) {
        QStringList keys;
        for (int i = 0; i < kDnColCount; ++i) keys << ColumnKey(TDnCol(i));
        return Usage(QStringLiteral("Unbekannte Spalte \u201E%1\u201C. G\u00FCltige Spalten: %2")
                         .arg(TrimView(piece).toString(), keys.join(QStringLiteral(", "))));
      }
      cols->push_back(c);
    }
  }
  auto r = Load(args);
  if (!r) return kExitLoad;
  // As the export dialog offers it on first use, in the columns' natural order.
  opt.Cols = cols ? *cols : DefaultExportColumns(r->WithData).ToList();
  // The articles as a table of every column shows them: filtered in catalog order, then
  // sorted.
  TDnBrowser view;
  view.TakeLoad(std::move(*r));
  view.ShowAllColumns();
  if (sortCol) view.SortByColumn(*sortCol, sortDesc);
  view.ApplyFilter(args.Search, args.SearchLongtext);
  // Ctrl+C stops the export at its next check, which drops the unfinished file; a second one
  // ends the program at once.
  const TDnInterruptGuard interrupt;
  TDnExportRun run;
  run.Cancel = &interrupt.Flag();
  const bool tty = isatty(STDERR_FILENO) == 1;
  int lastPermille = -1;
  if (tty)
    run.Progress = [&lastPermille](qint64 done, qint64 total) {
      const int permille = total > 0 ? int(done * 1000 / total) : 1000;
      if (permille == lastPermille) return;
      lastPermille = permille;
      Err(QStringLiteral("\r\x1b[K%1 % ").arg(permille / 10, 3) + ExportProgressText(done, total));
    };
  const TDnExportResult done = ExportToFile(view, out, opt, true, run);
  if (tty) Err(QStringLiteral("\r\x1b[K"));
  if (done.Cancelled) {
    Err(QStringLiteral("Export abgebrochen, \u201E%1\u201C ist unver\u00E4ndert.\n").arg(out));
    return kExitInterrupted;
  }
  if (!done.Err.isEmpty()) {
    Err(WriteFailureText(done.Err) + QLatin1Char('\n'));
    return kExitWrite;
  }
  Out(ExportDoneText(done.Count, out) + QLatin1Char('\n'));
  const QString note = ExportSizeNote(opt.FileFormat, done.Count, opt.Header);
  if (!note.isEmpty()) Out(note + QLatin1Char('\n'));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList argList = app.arguments().mid(1);
  if (IsCompareCall(argList) && !argList.contains(QStringLiteral("--help")) &&
      !argList.contains(QStringLiteral("-h")) && !argList.contains(QStringLiteral("--version")))
    return RunCompare(argList);
  TArgs args;
  for (qsizetype i = 0; i < argList.size(); ++i) {
    const QString& a = argList[i];
    auto value = [&](QString* dst) -> bool {
      if (i + 1 >= argList.size()) return false;
      *dst = argList[++i];
      return true;
    };
    if (a == u"-h" || a == u"--help") {
      Out(HelpText() + CompareHelpText());
      return 0;
    }
    if (a == u"--version") {
      Out(QStringLiteral("tessaro-cli ") + QLatin1String(TESSARO_VERSION) + QLatin1Char('\n'));
      return 0;
    }
    if (a == u"--related") {
      args.Related = true;
    } else if (a == u"--json") {
      args.Json = true;
    } else if (a == u"--article") {
      if (!value(&args.Article)) return Usage(QStringLiteral("--article braucht eine Nummer."));
      args.HaveArticle = true;
    } else if (a == u"-o" || a == u"--output") {
      if (!value(&args.Output)) return Usage(QStringLiteral("%1 braucht einen Dateinamen.").arg(a));
    } else if (a == u"--format" || a == u"--columns" || a == u"--delimiter" || a == u"--decimal" ||
               a == u"--encoding" || a == u"--longtext") {
      QString* dst = a == u"--format"      ? &args.Format
                     : a == u"--columns"   ? &args.Columns
                     : a == u"--delimiter" ? &args.Delimiter
                     : a == u"--decimal"   ? &args.Decimal
                     : a == u"--encoding"  ? &args.Encoding
                                           : &args.Longtext;
      if (!value(dst) || dst->isEmpty())
        return Usage(QStringLiteral("%1 braucht einen Wert.").arg(a));
    } else if (a == u"--search") {
      if (!value(&args.Search)) return Usage(QStringLiteral("--search braucht Suchw\u00F6rter."));
    } else if (a == u"--sort") {
      if (!value(&args.Sort) || args.Sort.isEmpty())
        return Usage(QStringLiteral("--sort braucht einen Spaltenschl\u00FCssel."));
    } else if (a == u"--search-longtext") {
      args.SearchLongtext = true;
    } else if (a == u"--no-header") {
      args.NoHeader = true;
    } else if (a == u"--per-unit") {
      args.PerUnit = true;
    } else if (a.startsWith(u"-") && a.size() > 1) {
      return Usage(QStringLiteral("Unbekannte Option \u201E%1\u201C.").arg(a));
    } else if (args.Command.isEmpty()) {
      args.Command = a;
    } else {
      args.Files << a;
    }
  }
  if (args.Command.isEmpty()) return Usage(QStringLiteral("Kein Befehl angegeben."));
  const bool known = args.Command == u"log" || args.Command == u"info" || args.Command == u"show" ||
                     args.Command == u"export";
  if (!known) return Usage(QStringLiteral("Unbekannter Befehl \u201E%1\u201C.").arg(args.Command));
  if (args.Files.isEmpty()) return Usage(QStringLiteral("Keine Datei angegeben."));
  if (args.Json && args.Command != u"info")
    return Usage(QStringLiteral("--json gibt es nur f\u00FCr info."));
  if (args.Command == u"log") return CmdLog(args);
  if (args.Command == u"info") return CmdInfo(args);
  if (args.Command == u"show") return CmdShow(args);
  return CmdExport(args);
}
