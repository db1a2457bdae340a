// SPDX-License-Identifier: MIT
// tessaro-cli compare OLD NEW: loads both deliveries as the window does and prints what changed,
// or writes the change table.
#include "CliCompare.h"

#include <unistd.h>

#include <cstdio>
#include <optional>

#include "logic/DnCommands.h"
#include "logic/DnCompare.h"
#include "logic/DnCompareReport.h"
#include "logic/DnLoad.h"
#include "model/DnCatalog.h"

namespace {

// The exit codes that the help of tessaro-cli names: 1 for a file that could not be read, 2 for a
// wrong call, 3 for a target that could not be written.
constexpr int kExitLoad = 1;
constexpr int kExitUsage = 2;
constexpr int kExitWrite = 3;

void Out(const QByteArray& b) { std::fwrite(b.constData(), 1, size_t(b.size()), stdout); }
void Out(const QString& s) { Out(s.toUtf8()); }
void Err(const QString& s) {
  const QByteArray b = s.toUtf8();
  std::fwrite(b.constData(), 1, size_t(b.size()), stderr);
}

// Prints the message after the program's prefix, then the pointer to --help, all on standard
// error. It returns kExitUsage so that a caller can return it directly.
int Usage(const QString& message) {
  Err(QStringLiteral("tessaro-cli: ") + message + QLatin1Char('\n') +
      QStringLiteral("Hilfe: tessaro-cli --help\n"));
  return kExitUsage;
}

/// Loads one side as the window does, with a progress line on a terminal. Prints the error.
std::optional<TDnLoadResult> LoadSide(const QString& file, bool related, const QString& label) {
  // The progress line is drawn only when standard error is a terminal, so a redirected log gets no
  // carriage returns or escape sequences.
  const bool tty = isatty(STDERR_FILENO) == 1;
  TDnProgress progress;
  int last = -1;
  if (tty)
    progress = [&](int p, const QString& m) {
      // Skips a repeated percentage so that the same text is not rewritten. The leading sequence
      // returns to the start of the line and erases it, and arg(p, 3) right-aligns the number, as
      // in " 42 %".
      if (p == last) return;
      last = p;
      Err(QStringLiteral("\r\x1b[K%1: %2 % %3").arg(label).arg(p, 3).arg(m));
    };
  TDnLoadResult r = LoadFileSet({file}, related, progress);
  // Erases the last progress text so that the error or the summary starts on a clean line.
  if (tty) Err(QStringLiteral("\r\x1b[K"));
  if (!r.Err.isEmpty()) {
    Err(LoadFailureText(r.Err) + QLatin1Char('\n'));
    return std::nullopt;
  }
  return r;
}

/// Sets the CSV option \a name of *\a opt from \a value as export reads it; false with *\a err
/// for a value it does not know.
bool SetCsvOption(const QString& name, const QString& value, TCsvOptions* opt, QString* err) {
  if (name == u"--delimiter") {
    if (value == u"semicolon")
      opt->Delimiter = u';';
    else if (value == u"comma")
      opt->Delimiter = u',';
    else if (value == u"tab")
      opt->Delimiter = u'\t';
    else
      *err = QStringLiteral("Unbekanntes Trennzeichen \u201E%1\u201C (semicolon, comma, tab).")
                 .arg(value);
  } else if (name == u"--decimal") {
    if (value == u"comma" || value == u"point")
      opt->DecimalComma = value == u"comma";
    else
      *err = QStringLiteral("Unbekanntes Dezimaltrennzeichen \u201E%1\u201C (comma, point).")
                 .arg(value);
  } else if (name == u"--encoding") {
    if (value == u"utf8bom")
      opt->Encoding = TCsvEncoding::ceUtf8Bom;
    else if (value == u"utf8")
      opt->Encoding = TCsvEncoding::ceUtf8;
    else if (value == u"win1252")
      opt->Encoding = TCsvEncoding::ceWin1252;
    else
      *err = QStringLiteral("Unbekannter Zeichensatz \u201E%1\u201C (utf8bom, utf8, win1252).")
                 .arg(value);
  } else if (name == u"--format") {
    if (value == u"xlsx")
      opt->FileFormat = TExportFormat::efXlsx;
    else if (value == u"csv")
      opt->FileFormat = TExportFormat::efCsv;
    else
      *err = QStringLiteral("Unbekanntes Format \u201E%1\u201C (xlsx oder csv).").arg(value);
  }
  // The result is read from *err, so *err must be empty on entry. A name other than the four
  // leaves *opt unchanged and returns true.
  return err->isEmpty();
}

}  // namespace

bool IsCompareCall(const QStringList& args) {
  static const QStringList withValue = {
      QStringLiteral("-o"),         QStringLiteral("--output"),    QStringLiteral("--format"),
      QStringLiteral("--columns"),  QStringLiteral("--delimiter"), QStringLiteral("--decimal"),
      QStringLiteral("--encoding"), QStringLiteral("--longtext"),  QStringLiteral("--search"),
      QStringLiteral("--sort"),     QStringLiteral("--article"),   QStringLiteral("--only")};
  // Walks the arguments as RunCompare reads them: an option from withValue skips its value too, so
  // in "-o compare.xlsx compare a b" the value is not taken as the command. Any other option is
  // skipped alone, and the first remaining word decides.
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (withValue.contains(args[i])) {
      ++i;
      continue;
    }
    // A lone "-" is not an option here, so it becomes the first word and the call is not compare.
    if (args[i].startsWith(u'-') && args[i].size() > 1) continue;
    return args[i] == u"compare";
  }
  return false;
}

QString CompareHelpText() {
  return QStringLiteral(
      "\n"
      "Zwei Lieferungen vergleichen:\n"
      "  compare ALT NEU              neue, entfernte und ge\u00E4nderte Artikel z\u00E4hlen,\n"
      "                               gr\u00F6\u00DFte Preis\u00E4nderungen (ALT und NEU: Datei "
      "oder "
      "ZIP)\n"
      "  compare --json ALT NEU       dasselbe als JSON-Objekt\n"
      "  compare ALT NEU -o ZIEL      dazu die \u00C4nderungen als XLSX- oder CSV-Tabelle\n"
      "\n"
      "Optionen f\u00FCr compare (dazu --related, --format, --delimiter, --decimal, --encoding\n"
      "und --no-header wie bei export):\n"
      "  -o, --output ZIEL            die \u00C4nderungen in diese Datei schreiben\n"
      "  --only AUSWAHL,...           nur diese \u00C4nderungen schreiben: new, removed, changed,\n"
      "                               unchanged, price, text, unit, group, rabatt, ean, maker\n"
      "                               oder Feldschl\u00FCssel wie Listenpreis\n");
}

int RunCompare(const QStringList& args) {
  QStringList files;
  bool related = false, json = false, seenCommand = false;
  QString output, only;
  bool haveOnly = false;
  TCsvOptions opt = TCsvOptions::Default();
  bool haveFormat = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    // Takes the next argument as the value and moves i past it; false when the option is the last
    // argument.
    auto value = [&](QString* dst) -> bool {
      if (i + 1 >= args.size()) return false;
      *dst = args[++i];
      return true;
    };
    if (a == u"--related") {
      related = true;
    } else if (a == u"--json") {
      json = true;
    } else if (a == u"--no-header") {
      opt.Header = false;
    } else if (a == u"-o" || a == u"--output") {
      if (!value(&output)) return Usage(QStringLiteral("%1 braucht einen Dateinamen.").arg(a));
    } else if (a == u"--only") {
      if (!value(&only) || only.isEmpty())
        return Usage(QStringLiteral("--only braucht eine Auswahl wie new,removed,price."));
      haveOnly = true;
    } else if (a == u"--format" || a == u"--delimiter" || a == u"--decimal" || a == u"--encoding") {
      QString v, err;
      if (!value(&v) || v.isEmpty()) return Usage(QStringLiteral("%1 braucht einen Wert.").arg(a));
      if (!SetCsvOption(a, v, &opt, &err)) return Usage(err);
      // Remembers an explicit --format so that the target's name does not choose the format later.
      haveFormat = haveFormat || a == u"--format";
    } else if (a.startsWith(u'-') && a.size() > 1) {
      return Usage(QStringLiteral("Unbekannte Option \u201E%1\u201C f\u00FCr compare.").arg(a));
    } else if (!seenCommand) {
      seenCommand = true;  // "compare" itself
    } else {
      files << a;
    }
  }
  // All options are read before the files are counted, so a wrong option is reported first.
  if (files.size() != 2)
    return Usage(QStringLiteral(
        "compare braucht genau zwei Dateien: die \u00E4ltere und die neuere Lieferung."));
  TDnCmpFilter filter;
  if (haveOnly) {
    QString err;
    // The selection is parsed before the target is checked, so an unknown word in --only is
    // reported even without -o.
    if (!ParseCmpOnly(only, &filter, &err)) return Usage(err);
    if (output.isEmpty()) return Usage(QStringLiteral("--only gilt nur mit -o ZIELDATEI."));
  }
  // Without --format, the format follows the name given to -o. The target then gets its extension
  // from that format, and it stays empty when no -o was given.
  if (!haveFormat) opt.FileFormat = ExportFormatOfName(output);
  const QString out = output.isEmpty() ? QString() : ExportTargetName(output, opt.FileFormat);

  // The older side is loaded first, and a failed load stops before the newer one is read. Either
  // failure ends with exit code 1.
  auto older = LoadSide(files[0], related, QStringLiteral("\u00C4ltere Lieferung"));
  if (!older) return kExitLoad;
  auto newer = LoadSide(files[1], related, QStringLiteral("Neuere Lieferung"));
  if (!newer) return kExitLoad;
  TDnComparison cmp;
  cmp.Compare(*older->Cat, *newer->Cat);

  // The summary is printed before any table is written, so it is already on standard output when
  // writing fails with exit code 3.
  if (json)
    Out(CmpSummaryJson(cmp, files[0], files[1]));
  else
    Out(CmpSummaryText(cmp, files[0], files[1]));
  if (out.isEmpty()) return 0;
  // Only the rows that the filter keeps are written, and their count is what the closing message
  // reports.
  const std::vector<const TDnCmpRow*> rows = SelectCmpRows(cmp, filter);
  // With --only, the table's columns are the chosen fields' (all of them by default).
  const QString err = ExportComparison(cmp, rows, out, opt, filter.ChangedFields);
  if (!err.isEmpty()) {
    Err(WriteFailureText(err) + QLatin1Char('\n'));
    return kExitWrite;
  }
  // The JSON on standard output stays a document of its own.
  const QString done = CmpExportDoneText(qsizetype(rows.size()), out) + QLatin1Char('\n');
  if (json)
    Err(done);
  else
    Out(QStringLiteral("\n") + done);
  return 0;
}
