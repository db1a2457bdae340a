// SPDX-License-Identifier: MIT
// The commands and options of tessaro-cli, and how a command line is read and checked.
#include "cli/CliCommands.h"

#include "cli/CliRun.h"
#include "logic/DnCommands.h"
#include "logic/DnExportChoices.h"
#include "logic/DnKalkulation.h"
#include "model/DnRecordFields.h"

namespace {

using enum TCliOpt;

// --- options ---------------------------------------------------------------------------------

QStringList FormatWords() {
  // --format accepts both the table formats and the DATANORM formats. Both sets are listed in the
  // help and in errors; TakeDatanorm and TakeChoice then decide which set a word belongs to.
  return ChoiceWords(kDnFormatChoices) + ChoiceWords(kDnDatanormChoices);
}
QStringList DelimiterWords() { return ChoiceWords(kDnDelimiterChoices); }
QStringList DecimalWords() { return ChoiceWords(kDnDecimalChoices); }
// One --encoding option serves both CSV and DATANORM, so the word lists are merged without
// duplicates. The word is checked later against the set for the chosen format.
QStringList EncodingWords() {
  QStringList words = ChoiceWords(kDnEncodingChoices);
  for (const QString& w : ChoiceWords(kDnDatanormEncodingChoices))
    if (!words.contains(w)) words << w;
  return words;
}
QStringList LangModeWords() { return ChoiceWords(kDnLangModeChoices); }

// The shared message for a value option given without a value; %1 receives the option name as
// spelled on the command line.
constexpr QStringView kNeedsValue = u"%1 braucht einen Wert.";

// In the order of TCliOpt.
const TCliOption kOptions[kCliOptCount] = {
    {.Id = coRelated, .Name = u"--related"},
    {.Id = coJson, .Name = u"--json"},
    {.Id = coHelp, .Name = u"--help", .Short = u"-h"},
    {.Id = coVersion, .Name = u"--version"},
    {.Id = coArticle, .Name = u"--article", .Value = u"NR", .Missing = u"%1 braucht eine Nummer."},
    {.Id = coOutput,
     .Name = u"--output",
     .Short = u"-o",
     .Value = u"ZIEL",
     .Missing = u"%1 braucht einen Dateinamen."},
    {.Id = coFormat,
     .Name = u"--format",
     .Words = FormatWords,
     .Missing = kNeedsValue,
     .EmptyIsMissing = true,
     .Unknown = u"Unbekanntes Format \u201E%1\u201C (%2).",
     .WordsJoin = u" oder "},
    {.Id = coColumns,
     .Name = u"--columns",
     .Value = u"SCHL\u00DCSSEL,...",
     .Missing = kNeedsValue,
     .EmptyIsMissing = true},
    {.Id = coDelimiter,
     .Name = u"--delimiter",
     .Words = DelimiterWords,
     .Missing = kNeedsValue,
     .EmptyIsMissing = true,
     .Unknown = u"Unbekanntes Trennzeichen \u201E%1\u201C (%2).",
     .WordsJoin = u", "},
    {.Id = coDecimal,
     .Name = u"--decimal",
     .Words = DecimalWords,
     .Missing = kNeedsValue,
     .EmptyIsMissing = true,
     .Unknown = u"Unbekanntes Dezimaltrennzeichen \u201E%1\u201C (%2).",
     .WordsJoin = u", "},
    {.Id = coEncoding,
     .Name = u"--encoding",
     .Words = EncodingWords,
     .Missing = kNeedsValue,
     .EmptyIsMissing = true,
     .Unknown = u"Unbekannter Zeichensatz \u201E%1\u201C (%2).",
     .WordsJoin = u", "},
    {.Id = coLongtext,
     .Name = u"--longtext",
     .Words = LangModeWords,
     .Missing = kNeedsValue,
     .EmptyIsMissing = true,
     .Unknown = u"Unbekannte Langtext-Art \u201E%1\u201C (%2).",
     .WordsJoin = u", "},
    {.Id = coNoHeader, .Name = u"--no-header"},
    {.Id = coPerUnit, .Name = u"--per-unit"},
    {.Id = coSearch,
     .Name = u"--search",
     .Value = u"\"W\u00D6RTER\"",
     .Missing = u"%1 braucht Suchw\u00F6rter."},
    {.Id = coSearchLongtext, .Name = u"--search-longtext"},
    {.Id = coSort,
     .Name = u"--sort",
     .Value = u"SCHL\u00DCSSEL[:desc]",
     .Missing = u"%1 braucht einen Spaltenschl\u00FCssel.",
     .EmptyIsMissing = true},
    {.Id = coGermanOrder, .Name = u"--german-order"},
    {.Id = coSearchFolding, .Name = u"--search-folding"},
    {.Id = coOnly,
     .Name = u"--only",
     .Value = u"AUSWAHL,...",
     .Missing = u"%1 braucht eine Auswahl wie new,removed,price.",
     .EmptyIsMissing = true},
    {.Id = coReport,
     .Name = u"--report",
     .Value = u"DATEI",
     .Missing = u"%1 braucht einen Dateinamen.",
     .EmptyIsMissing = true},
    {.Id = coMetalQuote,
     .Name = u"--metal-quote",
     .Value = u"EURO[,TT.MM.JJJJ]",
     .Missing = u"%1 braucht die Kupfernotierung in \u20AC je 100 kg.",
     .EmptyIsMissing = true},
    {.Id = coMarkup,
     .Name = u"--markup",
     .Value = u"[GRUPPE=]PROZENT",
     .Missing = u"%1 braucht einen Aufschlag in Prozent.",
     .EmptyIsMissing = true},
};

// Every command takes these options, whatever its own lists say (see Takes).
const TCliOptionRow kGeneralOptions[] = {
    {coRelated,
     u"bei einer einzelnen Datei die zugeh\u00F6rigen Dateien\n"
     u"(DATANORM.*, DATPREIS.*, .WRG, .RAB) mitladen"},
    {coJson, {}},  // each command that takes it shows it in its usage lines; the others refuse it
    {coHelp, u"diese Hilfe anzeigen"},
    {coVersion, u"Versionsnummer anzeigen"},
};

// --- checks ----------------------------------------------------------------------------------

/// The files given, and no --json, which only some commands take.
QString CheckFilesWithoutJson(const TCliArgs& args) {
  // The missing files are reported before a stray --json.
  if (args.Files.isEmpty()) return QStringLiteral("Keine Datei angegeben.");
  if (args.Has(coJson)) return QStringLiteral("--json gibt es nur f\u00FCr info und compare.");
  return QString();
}

/// Sets *\a value to the choice that the word of option \a id names, if given; the message for
/// a word that names none.
template <typename T, size_t N, typename V>
QString TakeChoice(const TCliArgs& args, TCliOpt id, const TDnChoices<T, N>& choices, V* value) {
  // An absent option leaves *value unchanged, so any default set beforehand stays.
  if (!args.Has(id)) return QString();
  const QString word = args.Value(id);
  if (const TDnChoice<T>* c = ChoiceOfWord(choices, word)) {
    *value = c->Value;
    return QString();
  }
  const TCliOption& o = CliOption(id);
  // Reports the word and every valid word joined with the option's WordsJoin. For --delimiter this
  // reads like "Unbekanntes Trennzeichen „x“ (a, b, c)."
  return o.Unknown.toString().arg(word, ChoiceWords(choices).join(o.WordsJoin));
}

/// The CSV settings of export and compare, in this order.
QString TakeCsvChoices(const TCliArgs& args, TCsvOptions* opt) {
  // Each check runs only while no error has occurred, so the first bad option is the one reported.
  QString err = TakeChoice(args, coDelimiter, kDnDelimiterChoices, &opt->Delimiter);
  if (err.isEmpty()) err = TakeChoice(args, coDecimal, kDnDecimalChoices, &opt->DecimalComma);
  if (err.isEmpty()) err = TakeChoice(args, coEncoding, kDnEncodingChoices, &opt->Encoding);
  return err;
}

/// The day's quote and the markups of show, export and compare.
QString TakeKalkulation(const TCliArgs& args, TDnKalkulation* k) {
  QString err;
  // The quote is parsed first. Then every --markup occurrence is parsed in command-line order from
  // Every, so the option can be repeated.
  if (args.Has(coMetalQuote) && !ParseNotierung(args.Value(coMetalQuote), k, &err)) return err;
  for (const QString& m : args.Every[size_t(coMarkup)])
    if (!ParseAufschlag(m, k, &err)) return err;
  return QString();
}

QString CheckLog(const TCliArgs& args, TCliCall*) { return CheckFilesWithoutJson(args); }

// info takes --json, so unlike the other commands it only requires files.
QString CheckInfo(const TCliArgs& args, TCliCall*) {
  return args.Files.isEmpty() ? QStringLiteral("Keine Datei angegeben.") : QString();
}

QString CheckShow(const TCliArgs& args, TCliCall* call) {
  if (QString err = CheckFilesWithoutJson(args); !err.isEmpty()) return err;
  // The article number may be given before or after the files; an empty one is refused.
  call->Article = args.Value(coArticle);
  if (call->Article.isEmpty()) return QStringLiteral("show braucht --article ARTIKELNUMMER.");
  return TakeKalkulation(args, &call->Kalkulation);
}

/// --format datanorm5|datanorm4 with its character set and report; false for any other format.
bool TakeDatanorm(const TCliArgs& args, TCliCall* call, QString* err) {
  // Returns false for any word that is not a DATANORM choice. The caller then goes on with the
  // table formats.
  const TDnChoice<TDnFormat>* c = ChoiceOfWord(kDnDatanormChoices, args.Value(coFormat));
  if (!c) {
    // An error can come with a false result. Both callers therefore check err whether or not the
    // DATANORM path was taken.
    if (args.Has(coReport)) *err = QStringLiteral("--report gilt nur f\u00FCr DATANORM.");
    return false;
  }
  call->Datanorm = c->Value;
  if (args.Has(coEncoding)) {
    const QString word = args.Value(coEncoding);
    const TDnChoice<TDnCodepage>* e = ChoiceOfWord(kDnDatanormEncodingChoices, word);
    if (!e) {
      *err = QStringLiteral("Unbekannter Zeichensatz \u201E%1\u201C f\u00FCr DATANORM (%2).")
                 .arg(word, ChoiceWords(kDnDatanormEncodingChoices).join(QStringLiteral(", ")));
      // true here means "the DATANORM path was taken". The non-empty err tells the caller that
      // this path failed.
      return true;
    }
    call->DatanormCodepage = e->Value;
  }
  // Options that only shape a table are refused for DATANORM output. The first one found is named
  // in the message.
  for (TCliOpt o : {coSort, coColumns, coDelimiter, coDecimal, coLongtext, coNoHeader, coPerUnit})
    if (args.Has(o)) {
      *err = QStringLiteral("%1 gilt nicht f\u00FCr DATANORM.").arg(CliOption(o).Name);
      return true;
    }
  // May be empty when --report was not given.
  call->Report = args.Value(coReport);
  return true;
}

QString CheckExport(const TCliArgs& args, TCliCall* call) {
  if (QString err = CheckFilesWithoutJson(args); !err.isEmpty()) return err;
  const QString output = args.Value(coOutput);
  // -o is checked before the format, so a DATANORM export without a target fails here too.
  if (output.isEmpty()) return QStringLiteral("export braucht -o ZIELDATEI.");
  {
    QString err;
    // For DATANORM only the target and the search matter. Sorting and columns were already refused
    // in TakeDatanorm, and markups are not read on this path.
    if (TakeDatanorm(args, call, &err)) {
      if (!err.isEmpty()) return err;
      call->Target = output;
      call->Search = args.Value(coSearch);
      call->SearchLongtext = args.Has(coSearchLongtext);
      return QString();
    }
    if (!err.isEmpty()) return err;
  }
  TCsvOptions& opt = call->Options;
  // The format defaults from the extension of the output name. --format, when given, overrides it;
  // a DATANORM word never reaches this point.
  opt.FileFormat = ExportFormatOfName(output);
  if (QString err = TakeChoice(args, coFormat, kDnFormatChoices, &opt.FileFormat); !err.isEmpty())
    return err;
  // ExportTargetName gets the chosen format, which the help describes as adding the extension to a
  // name that lacks one.
  call->Target = ExportTargetName(output, opt.FileFormat);
  if (QString err = TakeCsvChoices(args, &opt); !err.isEmpty()) return err;
  if (QString err = TakeChoice(args, coLongtext, kDnLangModeChoices, &opt.LangMode); !err.isEmpty())
    return err;
  opt.Header = !args.Has(coNoHeader);
  opt.PricePerUnit = args.Has(coPerUnit);
  if (args.Has(coSort)) {
    const QString sort = args.Value(coSort);
    QStringView key = sort;
    // The suffix is matched case-insensitively and cut off: "Listenpreis:DESC" sorts descending by
    // "Listenpreis". ":asc" is stripped without changing the direction; chop(5) and chop(4) are
    // the lengths of ":desc" and ":asc".
    if (key.endsWith(u":desc", Qt::CaseInsensitive)) {
      call->SortDescending = true;
      key.chop(5);
    } else if (key.endsWith(u":asc", Qt::CaseInsensitive)) {
      key.chop(4);
    }
    TDnCol c;
    if (!TryParseColumnKey(key, &c))
      return QStringLiteral("Unbekannte Spalte \u201E%1\u201C f\u00FCr --sort.")
          .arg(key.toString());
    call->SortColumn = c;
  }
  const QString columns = args.Value(coColumns);
  // Only the exact lowercase word "all" selects every column, in the order of TDnCol. Any other
  // non-empty text is read as a comma-separated list of keys.
  if (columns == u"all") {
    call->Columns.emplace();
    for (int i = 0; i < kDnColCount; ++i) call->Columns->push_back(TDnCol(i));
  } else if (!columns.isEmpty()) {
    call->Columns.emplace();
    for (QStringView piece : QStringView(columns).split(u',')) {
      TDnCol c;
      if (!TryParseColumnKey(piece, &c)) {
        QStringList keys;
        for (int i = 0; i < kDnColCount; ++i) keys << ColumnKey(TDnCol(i));
        // The message names the bad piece without surrounding spaces and lists every valid key.
        return QStringLiteral("Unbekannte Spalte \u201E%1\u201C. G\u00FCltige Spalten: %2")
            .arg(TrimView(piece).toString(), keys.join(QStringLiteral(", ")));
      }
      call->Columns->push_back(c);
    }
  }
  call->Search = args.Value(coSearch);
  call->SearchLongtext = args.Has(coSearchLongtext);
  call->GermanOrder = args.Has(coGermanOrder);
  call->SearchFolding = args.Has(coSearchFolding);
  // These checks come after everything has been read, because they depend on the sort column and
  // the search having been taken.
  if (call->GermanOrder && !call->SortColumn)
    return QStringLiteral("--german-order gilt nur mit --sort.");
  if (call->SearchFolding && !args.Has(coSearch))
    return QStringLiteral("--search-folding gilt nur mit --search.");
  // The quote and markups are read last, after all format checks passed.
  return TakeKalkulation(args, &call->Kalkulation);
}

QString CheckCompare(const TCliArgs& args, TCliCall* call) {
  {
    QString err;
    if (TakeDatanorm(args, call, &err)) {
      if (!err.isEmpty()) return err;
      // The DATANORM branch checks the file count and --only before the target, so the first
      // matching message wins.
      if (args.Files.size() != 2)
        return QStringLiteral(
            "compare braucht genau zwei Dateien: die \u00E4ltere und die neuere Lieferung.");
      if (args.Has(coOnly)) return QStringLiteral("--only gilt nicht f\u00FCr DATANORM.");
      call->Target = args.Value(coOutput);
      // A DATANORM comparison is only written, never printed, so it needs a target.
      if (call->Target.isEmpty())
        return QStringLiteral("--format %1 braucht -o ZIEL.").arg(args.Value(coFormat));
      return QString();
    }
    if (!err.isEmpty()) return err;
  }
  TCsvOptions& opt = call->Options;
  // On the table path the format and CSV options are checked before the file count, unlike the
  // DATANORM path.
  if (QString err = TakeChoice(args, coFormat, kDnFormatChoices, &opt.FileFormat); !err.isEmpty())
    return err;
  if (QString err = TakeCsvChoices(args, &opt); !err.isEmpty()) return err;
  opt.Header = !args.Has(coNoHeader);
  if (args.Files.size() != 2)
    return QStringLiteral(
        "compare braucht genau zwei Dateien: die \u00E4ltere und die neuere Lieferung.");
  const QString output = args.Value(coOutput);
  if (args.Has(coOnly)) {
    QString err;
    // --only is parsed before the output is checked, so a bad selection is reported even without
    // -o.
    if (!ParseCmpOnly(args.Value(coOnly), &call->Filter, &err)) return err;
    if (output.isEmpty()) return QStringLiteral("--only gilt nur mit -o ZIELDATEI.");
  }
  // Only without --format does the output's extension choose the format, the same result as in
  // export's override order.
  if (!args.Has(coFormat)) opt.FileFormat = ExportFormatOfName(output);
  // Without -o, Target stays empty and no change table is named.
  if (!output.isEmpty()) call->Target = ExportTargetName(output, opt.FileFormat);
  return TakeKalkulation(args, &call->Kalkulation);
}

// --- commands --------------------------------------------------------------------------------

const TCliUsage kLogUsage[] = {
    {u"log DATEI...", u"Leseprotokoll ausgeben, ein Eintrag je Zeile"},
};
const TCliUsage kInfoUsage[] = {
    {u"info DATEI...", u"Zusammenfassung und Z\u00E4hler ausgeben"},
    {u"info --json DATEI...", u"dasselbe als JSON-Objekt"},
};
const TCliUsage kShowUsage[] = {
    {u"show DATEI... --article NR",
     u"Detailtexte eines Artikels ausgeben (mit --metal-quote\n"
     u"und --markup wie bei export)"},
};
const TCliOptionRow kShowOptions[] = {{coArticle, {}}};
const TCliOpt kShowBorrowed[] = {coMetalQuote, coMarkup};
const TCliUsage kExportUsage[] = {
    {u"export DATEI... -o ZIEL", u"Artikel als XLSX- oder CSV-Datei exportieren"},
    {u"export DATEI... -o ZIEL --format datanorm5",
     u"als DATANORM-Lieferung schreiben (ZIEL.zip oder Ordner)\n"
     u"und durch Wiedereinlesen pr\u00FCfen"},
};
const TCliOptionRow kExportOptions[] = {
    {coOutput, u"Zieldatei (ohne Endung wird sie angeh\u00E4ngt)"},
    {coFormat, u"Dateiformat (Standard: nach der Endung von ZIEL, sonst %1)"},
    {coColumns,
     u"Spalten in dieser Reihenfolge, oder \"all\"\n"
     u"(Standard: alle Spalten mit Daten au\u00DFer Kurztext)"},
    {coDelimiter, u"CSV-Trennzeichen (Standard: %1)"},
    {coDecimal, u"CSV-Dezimaltrennzeichen (Standard: %1)"},
    {coEncoding,
     u"Zeichensatz (CSV: utf8bom, utf8, win1252, Standard: %1;\n"
     u"DATANORM: cp850, win1252, utf8, Standard: cp850)"},
    {coReport,
     u"DATANORM: die Abweichungen der Pr\u00FCfung als CSV-Datei\n"
     u"(UTF-8, Semikolon) schreiben"},
    {coLongtext, u"Langtext einzeilig oder mit Zeilenumbr\u00FCchen"},
    {coNoHeader, u"keine Kopfzeile schreiben"},
    {coPerUnit, u"Preise auf eine Mengeneinheit umrechnen"},
    {coSearch,
     u"nur Artikel, die alle W\u00F6rter enthalten (wie die Suche\n"
     u"im Fenster)"},
    {coSearchLongtext, u"auch im Langtext suchen"},
    {coSearchFolding,
     u"bei der Suche \u00DF und ss, Umlaute und ae/oe/ue\n"
     u"gleich behandeln"},
    {coSort,
     u"nach dieser Spalte sortieren (wie ein Klick auf den\n"
     u"Spaltenkopf, :desc absteigend)"},
    {coGermanOrder,
     u"Texte wie im W\u00F6rterbuch sortieren: Umlaute wie\n"
     u"Grundbuchstaben, \u00DF wie ss, gro\u00DF wie klein"},
    {coMetalQuote,
     u"Kupfernotierung in \u20AC je 100 kg f\u00FCr die Spalten\n"
     u"Metallzuschlag und VK, mit Datum (879,01.12.2026)"},
    {coMarkup,
     u"Aufschlag in Prozent f\u00FCr die Spalte VK, mehrfach:\n"
     u"25 f\u00FCr alle, E10=30 f\u00FCr die Rabattgruppe E10"},
};
const TCliUsage kCompareUsage[] = {
    {u"compare ALT NEU",
     u"neue, entfernte und ge\u00E4nderte Artikel z\u00E4hlen,\n"
     u"gr\u00F6\u00DFte Preis\u00E4nderungen (ALT und NEU: Datei oder ZIP)"},
    {u"compare --json ALT NEU", u"dasselbe als JSON-Objekt"},
    {u"compare ALT NEU -o ZIEL", u"dazu die \u00C4nderungen als XLSX- oder CSV-Tabelle"},
    {u"compare ALT NEU -o ZIEL --format datanorm5",
     u"die \u00C4nderungen als DATANORM-Lieferung (neu, ge\u00E4ndert,\n"
     u"gel\u00F6scht)"},
};
const TCliOptionRow kCompareOptions[] = {
    {coOutput, u"die \u00C4nderungen in diese Datei schreiben"},
    {coOnly,
     u"nur diese \u00C4nderungen schreiben: new, removed, changed,\n"
     u"unchanged, price, text, unit, group, rabatt, ean, maker\n"
     u"oder Feldschl\u00FCssel wie Listenpreis"},
};
const TCliOpt kCompareBorrowed[] = {coRelated,  coFormat, coDelimiter,  coDecimal, coEncoding,
                                    coNoHeader, coReport, coMetalQuote, coMarkup};

// The default message for an option that is unknown or not taken by the command; compare has its
// own.
constexpr QStringView kUnknownOption = u"Unbekannte Option \u201E%1\u201C.";

// Each command pairs its help rows with Check, which validates the read arguments and fills
// TCliCall, and Run, which executes a checked call. FindCliCommand looks commands up here by Name.
const TCliCommand kCommands[] = {
    {.Name = u"log",
     .Usage = kLogUsage,
     .UnknownOption = kUnknownOption,
     .Check = CheckLog,
     .Run = RunLogCommand},
    {.Name = u"info",
     .Usage = kInfoUsage,
     .UnknownOption = kUnknownOption,
     .Check = CheckInfo,
     .Run = RunInfoCommand},
    {.Name = u"show",
     .Usage = kShowUsage,
     .Options = kShowOptions,
     .Borrowed = kShowBorrowed,
     .UnknownOption = kUnknownOption,
     .Check = CheckShow,
     .Run = RunShowCommand},
    {.Name = u"export",
     .Usage = kExportUsage,
     .Options = kExportOptions,
     .UnknownOption = kUnknownOption,
     .Check = CheckExport,
     .Run = RunExportCommand},
    {.Name = u"compare",
     .Usage = kCompareUsage,
     .Options = kCompareOptions,
     .Borrowed = kCompareBorrowed,
     .Section = u"Zwei Lieferungen vergleichen",
     .UnknownOption = u"Unbekannte Option \u201E%1\u201C f\u00FCr compare.",
     .Check = CheckCompare,
     .Run = RunCompareCommand},
};

// --- reading ---------------------------------------------------------------------------------

bool IsOption(const QString& arg) { return arg.startsWith(u'-') && arg.size() > 1; }

/// An option argument taken apart: "--format=csv" into "--format" and "csv"; any other
/// argument has no value of its own.
struct TOptionArg {
  // Refers into the argument string it was split from, so it must not outlive that string.
  QStringView Name;
  // Set only by the "=value" form. "--format=" yields an empty value that is present, which
  // EmptyIsMissing then refuses.
  std::optional<QString> Value;
};
TOptionArg SplitOption(const QString& arg) {
  const qsizetype eq = arg.indexOf(u'=');
  // Only long options split at '=', and only with a name before it. "--=x" and the short "-o=x"
  // stay whole and match no option.
  if (arg.startsWith(u"--") && eq > 2) return {QStringView(arg).left(eq), arg.mid(eq + 1)};
  return {arg, std::nullopt};
}

/// The option spelled \a name, long or short; null for none.
const TCliOption* OptionNamed(QStringView name) {
  for (const TCliOption& o : kOptions)
    if (name == o.Name || (!o.Short.isEmpty() && name == o.Short)) return &o;
  return nullptr;
}

/// Whether \a cmd takes the option \a id; with no command known, every option passes.
bool Takes(const TCliCommand* cmd, TCliOpt id) {
  // A null cmd means the command word is unknown. Every option then passes, so the later error
  // names the command rather than an option.
  if (cmd == nullptr) return true;
  for (const TCliOptionRow& r : kGeneralOptions)
    if (r.Id == id) return true;
  for (const TCliOptionRow& r : cmd->Options)
    if (r.Id == id) return true;
  for (TCliOpt b : cmd->Borrowed)
    if (b == id) return true;
  return false;
}

/// The first argument that is neither an option nor an option's value, before any "--";
/// empty for none. Options may stand before the command, so the values of every command's
/// options are skipped.
QString CommandWord(const QStringList& args) {
  // A pre-pass, so that options written before the command can already be checked against it in
  // ParseCommandLine.
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    if (arg == u"--") break;
    if (!IsOption(arg)) return arg;
    const TOptionArg split = SplitOption(arg);
    const TCliOption* o = OptionNamed(split.Name);
    // Skips the next argument only for a known value option given without "=value". An unknown
    // option skips nothing, so its value may be taken as the command word.
    if (o != nullptr && o->TakesValue() && !split.Value) ++i;
  }
  return QString();
}

}  // namespace

// Expose the two tables without their array type.
const std::span<const TCliCommand> kCliCommands = kCommands;
const std::span<const TCliOptionRow> kCliGeneralOptions = kGeneralOptions;

// Indexes kOptions by the enum value, which holds only as long as kOptions lists its entries in
// the order of TCliOpt.
const TCliOption& CliOption(TCliOpt id) { return kOptions[size_t(id)]; }

const TCliCommand* FindCliCommand(QStringView name) {
  for (const TCliCommand& c : kCommands)
    if (c.Name == name) return &c;
  return nullptr;
}

TCliCall ParseCommandLine(const QStringList& args) {
  TCliCall call;
  // The command is known before options are read, so Takes can refuse options the command does not
  // have, wherever they stand.
  const TCliCommand* cmd = FindCliCommand(CommandWord(args));
  TCliArgs read;
  // After "--", every argument is a file, even one starting with '-'. Since the command is taken
  // only while options is true, the command must come before "--".
  bool options = true;
  bool haveCommand = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    if (options && arg == u"--") {
      options = false;
      continue;
    }
    if (options && IsOption(arg)) {
      const TOptionArg split = SplitOption(arg);
      const TCliOption* o = OptionNamed(split.Name);
      // Refuses an unknown option, one the command does not take, and "=value" on a flag such as
      // "--json=1".
      if (o == nullptr || !Takes(cmd, o->Id) || (split.Value && !o->TakesValue())) {
        call.Usage = (cmd ? cmd->UnknownOption : kUnknownOption).toString().arg(arg);
        return call;
      }
      // Help and version end parsing at once. Arguments after them, even invalid ones, are not
      // looked at.
      if (o->Id == coHelp || o->Id == coVersion) {
        call.Action = o->Id == coHelp ? TCliAction::caHelp : TCliAction::caVersion;
        return call;
      }
      QString value;
      if (o->TakesValue()) {
        if (split.Value) {
          value = *split.Value;
        } else if (i + 1 < args.size()) {
          // The next argument is taken as the value even if it starts with '-': in "-o --json",
          // "--json" becomes the output name.
          value = args[++i];
        } else {
          call.Usage = o->Missing.toString().arg(split.Name);
          return call;
        }
        // With EmptyIsMissing, "--format=" and an empty separate argument both count as missing.
        // --output has no such flag; CheckExport refuses an empty target itself.
        if (value.isEmpty() && o->EmptyIsMissing) {
          call.Usage = o->Missing.toString().arg(split.Name);
          return call;
        }
      }
      // Values keeps the last occurrence of each option and Every keeps all of them, in order.
      // Flags store an empty string.
      read.Values[size_t(o->Id)] = value;
      read.Every[size_t(o->Id)] << value;
    } else if (options && !haveCommand) {
      // Only the first non-option argument is the command. Every later one is a file.
      haveCommand = true;
      read.Command = arg;
    } else {
      read.Files << arg;
    }
  }
  // Reached when all arguments were options or came after "--".
  if (read.Command.isEmpty()) {
    call.Usage = QStringLiteral("Kein Befehl angegeben.");
    return call;
  }
  // The command word was found but names no entry in kCommands.
  if (cmd == nullptr) {
    call.Usage = QStringLiteral("Unbekannter Befehl \u201E%1\u201C.").arg(read.Command);
    return call;
  }
  call.Command = cmd;
  call.Files = read.Files;
  call.Related = read.Has(coRelated);
  call.Json = read.Has(coJson);
  // Check both validates and fills call; an empty message means the call can run. Any message is
  // left in Usage for the caller.
  call.Usage = cmd->Check(read, &call);
  if (call.Usage.isEmpty()) call.Action = TCliAction::caRun;
  return call;
}

QString CliVersionText() {
  // TESSARO_VERSION is a macro that the build must define; the text ends with a newline.
  return QStringLiteral("tessaro-cli ") + QLatin1String(TESSARO_VERSION) + QLatin1Char('\n');
}
