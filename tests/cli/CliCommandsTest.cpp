// SPDX-License-Identifier: MIT
// tessaro-cli's command line: which command and options an argument list asks for, the exact
// message and exit code of every kind of wrong call, and the help made from the tables.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>
#include <vector>

#include "TestCatalog.h"
#include "TestOptions.h"
#include "cli/CliCommands.h"
#include "logic/DnCompare.h"

namespace {

using C = TDnCol;
using F = TExportFormat;
using E = TCsvEncoding;
using L = TLangtextMode;

QStringList Args(std::initializer_list<const char*> args) {
  QStringList list;
  for (const char* a : args) list << U(a);
  return list;
}

TCsvOptions Csv(F fmt, char16_t delimiter = u';', bool decimalComma = true, E enc = E::ceUtf8Bom,
                L lang = L::lmJoin, bool header = true, bool perUnit = false) {
  TCsvOptions o;
  o.FileFormat = fmt;
  o.Delimiter = delimiter;
  o.DecimalComma = decimalComma;
  o.Encoding = enc;
  o.LangMode = lang;
  o.Header = header;
  o.PricePerUnit = perUnit;
  return o;
}

/// What a call that runs a command should hold.
struct TWant {
  const char* Command;
  QStringList Files;
  bool Related = false;
  bool Json = false;
  const char* Article = "";
  const char* Target = "";
  TCsvOptions Options = TCsvOptions::Default();
  std::optional<std::vector<TDnCol>> Columns = std::nullopt;
  std::optional<TDnCol> Sort = std::nullopt;
  bool Descending = false;
  const char* Search = "";
  bool SearchLongtext = false;
  bool GermanOrder = false;
  bool SearchFolding = false;
  const char* Only = nullptr;  ///< compare: the --only list the filter must equal
};

struct TRunCase {
  QStringList Args;
  TWant Want;
};

TEST(CliCommandsTest, ReadsCommandsAndOptions) {
  const QStringList one = {U("a.001")};
  const TRunCase cases[] = {
      {Args({"log", "a.001"}), {.Command = "log", .Files = one}},
      // options anywhere, before the command too
      {Args({"--related", "info", "a.001"}), {.Command = "info", .Files = one, .Related = true}},
      {Args({"info", "a.001", "--json", "b.001"}),
       {.Command = "info", .Files = Args({"a.001", "b.001"}), .Json = true}},
      {Args({"show", "--article", "0331110", "a.001"}),
       {.Command = "show", .Files = one, .Article = "0331110"}},
      {Args({"show", "a.001", "--article=47 11"}),
       {.Command = "show", .Files = one, .Article = "47 11"}},
      // a value may start with "-" or hold "="
      {Args({"show", "a.001", "--article", "-5"}),
       {.Command = "show", .Files = one, .Article = "-5"}},
      {Args({"show", "a.001", "--article=a=b"}),
       {.Command = "show", .Files = one, .Article = "a=b"}},
      // "--" ends the options: what follows is a file, even "-x" and "--help"
      {Args({"log", "--", "-x.001", "--help", "--"}),
       {.Command = "log", .Files = Args({"-x.001", "--help", "--"})}},
      {Args({"log", "--related", "--", "--related"}),
       {.Command = "log", .Files = Args({"--related"}), .Related = true}},
      // "-" alone is a file name
      {Args({"log", "-"}), {.Command = "log", .Files = Args({"-"})}},
      // export: format from the target's suffix, extension added when it has none
      {Args({"export", "a.001", "-o", "x"}),
       {.Command = "export", .Files = one, .Target = "x.xlsx", .Options = Csv(F::efXlsx)}},
      {Args({"export", "a.001", "--output=x.CSV"}),
       {.Command = "export", .Files = one, .Target = "x.CSV", .Options = Csv(F::efCsv)}},
      {Args({"export", "a.001", "-o", "x", "--format", "csv"}),
       {.Command = "export", .Files = one, .Target = "x.csv", .Options = Csv(F::efCsv)}},
      // an explicit format wins over the suffix, which stays
      {Args({"export", "a.001", "-o", "x.csv", "--format=xlsx"}),
       {.Command = "export", .Files = one, .Target = "x.csv", .Options = Csv(F::efXlsx)}},
      {Args({"export", "a.001", "-o", "x.csv", "--delimiter", "tab", "--decimal=point",
             "--encoding", "win1252", "--longtext=breaks", "--no-header", "--per-unit"}),
       {.Command = "export",
        .Files = one,
        .Target = "x.csv",
        .Options = Csv(F::efCsv, u'\t', false, E::ceWin1252, L::lmLineBreaks, false, true)}},
      {Args({"export", "a.001", "-o", "x.csv", "--delimiter=comma", "--encoding=utf8", "--decimal",
             "comma", "--longtext", "join"}),
       {.Command = "export",
        .Files = one,
        .Target = "x.csv",
        .Options = Csv(F::efCsv, u',', true, E::ceUtf8)}},
      // the last of a repeated option counts
      {Args({"export", "a.001", "-o", "x.csv", "--delimiter", "tab", "--delimiter", "semicolon"}),
       {.Command = "export", .Files = one, .Target = "x.csv", .Options = Csv(F::efCsv)}},
      {Args({"export", "a.001", "-o", "x.csv", "--columns", "artnr, EK", "--sort=ek:DESC",
             "--search", "rohr kupfer", "--search-longtext"}),
       {.Command = "export",
        .Files = one,
        .Target = "x.csv",
        .Options = Csv(F::efCsv),
        .Columns = std::vector<TDnCol>{C::dcArtNr, C::dcEK},
        .Sort = C::dcEK,
        .Descending = true,
        .Search = "rohr kupfer",
        .SearchLongtext = true}},
      {Args({"export", "a.001", "-o", "x.csv", "--sort", "Listenpreis:asc", "--search="}),
       {.Command = "export",
        .Files = one,
        .Target = "x.csv",
        .Options = Csv(F::efCsv),
        .Sort = C::dcListenpreis}},
      {Args({"export", "a.001", "-o", "x.csv", "--german-order", "--sort", "Kurztext",
             "--search-folding", "--search", "weiss"}),
       {.Command = "export",
        .Files = one,
        .Target = "x.csv",
        .Options = Csv(F::efCsv),
        .Sort = C::dcKurztext,
        .Search = "weiss",
        .GermanOrder = true,
        .SearchFolding = true}},
      // compare: two files, the summary alone without a target
      {Args({"compare", "alt.001", "neu.001"}),
       {.Command = "compare", .Files = Args({"alt.001", "neu.001"}), .Options = Csv(F::efXlsx)}},
      {Args({"--json", "compare", "--related", "alt.001", "neu.001"}),
       {.Command = "compare",
        .Files = Args({"alt.001", "neu.001"}),
        .Related = true,
        .Json = true,
        .Options = Csv(F::efXlsx)}},
      {Args({"compare", "alt.001", "neu.001", "-o", "v", "--only=new,price", "--format=csv",
             "--delimiter", "tab", "--decimal", "point", "--encoding", "utf8", "--no-header"}),
       {.Command = "compare",
        .Files = Args({"alt.001", "neu.001"}),
        .Target = "v.csv",
        .Options = Csv(F::efCsv, u'\t', false, E::ceUtf8, L::lmJoin, false),
        .Only = "new,price"}},
      {Args({"compare", "alt.001", "neu.001", "--output", "v.CSV"}),
       {.Command = "compare",
        .Files = Args({"alt.001", "neu.001"}),
        .Target = "v.CSV",
        .Options = Csv(F::efCsv)}},
      {Args({"compare", "--", "-alt.001", "-neu.001"}),
       {.Command = "compare", .Files = Args({"-alt.001", "-neu.001"}), .Options = Csv(F::efXlsx)}},
  };
  for (const TRunCase& c : cases) {
    SCOPED_TRACE(c.Args.join(u' ').toStdString());
    const TCliCall call = ParseCommandLine(c.Args);
    ASSERT_EQ(int(call.Action), int(TCliAction::caRun)) << call.Usage.toStdString();
    ASSERT_NE(call.Command, nullptr);
    EXPECT_EQ(call.Command->Name, U(c.Want.Command));
    EXPECT_EQ(call.Files, c.Want.Files);
    EXPECT_EQ(call.Related, c.Want.Related);
    EXPECT_EQ(call.Json, c.Want.Json);
    EXPECT_EQ(call.Article, U(c.Want.Article));
    EXPECT_EQ(call.Target, U(c.Want.Target));
    ExpectOptions(call.Options, c.Want.Options);
    EXPECT_EQ(call.Columns, c.Want.Columns);
    EXPECT_EQ(call.SortColumn, c.Want.Sort);
    EXPECT_EQ(call.SortDescending, c.Want.Descending);
    EXPECT_EQ(call.Search, U(c.Want.Search));
    EXPECT_EQ(call.SearchLongtext, c.Want.SearchLongtext);
    EXPECT_EQ(call.GermanOrder, c.Want.GermanOrder);
    EXPECT_EQ(call.SearchFolding, c.Want.SearchFolding);
    TDnCmpFilter only;
    QString err;
    if (c.Want.Only) {
      ASSERT_TRUE(ParseCmpOnly(U(c.Want.Only), &only, &err));
    }
    EXPECT_EQ(call.Filter.New, only.New);
    EXPECT_EQ(call.Filter.Removed, only.Removed);
    EXPECT_EQ(call.Filter.Unchanged, only.Unchanged);
    EXPECT_EQ(call.Filter.ChangedFields, only.ChangedFields);
  }
}

TEST(CliCommandsTest, ExportTakesEveryColumnForAll) {
  const TCliCall call = ParseCommandLine(Args({"export", "a.001", "-o", "x", "--columns=all"}));
  ASSERT_TRUE(call.Columns.has_value());
  ASSERT_EQ(call.Columns->size(), size_t(kDnColCount));
  for (int i = 0; i < kDnColCount; ++i) EXPECT_EQ((*call.Columns)[size_t(i)], TDnCol(i));
}

struct TWrongCase {
  QStringList Args;
  const char* Message;
};

TEST(CliCommandsTest, WrongCallsGetTheirMessageAndExitCode2) {
  const TWrongCase cases[] = {
      // no command, an unknown one, no file
      {{}, "Kein Befehl angegeben."},
      {Args({"--related"}), "Kein Befehl angegeben."},
      {Args({"--", "info", "a.001"}), "Kein Befehl angegeben."},
      {Args({"tanzen", "a.001"}), "Unbekannter Befehl \u201Etanzen\u201C."},
      {Args({"--format", "csv", "tanzen"}), "Unbekannter Befehl \u201Etanzen\u201C."},
      {Args({"info"}), "Keine Datei angegeben."},
      {Args({"log", "--related"}), "Keine Datei angegeben."},
      // unknown options, before and after the command; compare names itself
      {Args({"info", "--farbe", "a.001"}), "Unbekannte Option \u201E--farbe\u201C."},
      {Args({"--farbe"}), "Unbekannte Option \u201E--farbe\u201C."},
      {Args({"-x", "tanzen"}), "Unbekannte Option \u201E-x\u201C."},
      {Args({"compare", "a", "b", "--farbe"}),
       "Unbekannte Option \u201E--farbe\u201C f\u00FCr compare."},
      // an option of another command
      {Args({"export", "a.001", "-o", "x", "--only", "new"}),
       "Unbekannte Option \u201E--only\u201C."},
      {Args({"compare", "a", "b", "--article", "1"}),
       "Unbekannte Option \u201E--article\u201C f\u00FCr compare."},
      {Args({"compare", "a", "b", "--longtext", "join"}),
       "Unbekannte Option \u201E--longtext\u201C f\u00FCr compare."},
      {Args({"info", "a.001", "-o", "x"}), "Unbekannte Option \u201E-o\u201C."},
      {Args({"compare", "a", "b", "--german-order"}),
       "Unbekannte Option \u201E--german-order\u201C f\u00FCr compare."},
      // the spelling options only with what they change
      {Args({"export", "a.001", "-o", "x", "--german-order"}),
       "--german-order gilt nur mit --sort."},
      {Args({"export", "a.001", "-o", "x", "--sort", "EK", "--search-folding"}),
       "--search-folding gilt nur mit --search."},
      // "=" only for options with a value, and only in the long form
      {Args({"info", "--related=1", "a.001"}), "Unbekannte Option \u201E--related=1\u201C."},
      {Args({"export", "a.001", "-o=x.csv"}), "Unbekannte Option \u201E-o=x.csv\u201C."},
      {Args({"export", "a.001", "--=x"}), "Unbekannte Option \u201E--=x\u201C."},
      // --json only for info and compare, told after the files
      {Args({"log", "--json", "a.001"}), "--json gibt es nur f\u00FCr info und compare."},
      {Args({"export", "--json", "a.001"}), "--json gibt es nur f\u00FCr info und compare."},
      {Args({"show", "--json"}), "Keine Datei angegeben."},
      // missing values: at the end, or empty where a value is required
      {Args({"show", "a.001", "--article"}), "--article braucht eine Nummer."},
      {Args({"show", "a.001"}), "show braucht --article ARTIKELNUMMER."},
      {Args({"show", "a.001", "--article="}), "show braucht --article ARTIKELNUMMER."},
      {Args({"export", "a.001", "-o"}), "-o braucht einen Dateinamen."},
      {Args({"export", "a.001", "--output"}), "--output braucht einen Dateinamen."},
      {Args({"export", "a.001"}), "export braucht -o ZIELDATEI."},
      {Args({"export", "a.001", "--output="}), "export braucht -o ZIELDATEI."},
      {Args({"export", "a.001", "--format", "pdf"}), "export braucht -o ZIELDATEI."},
      {Args({"export", "a.001", "-o", "x", "--format"}), "--format braucht einen Wert."},
      {Args({"export", "a.001", "-o", "x", "--format="}), "--format braucht einen Wert."},
      {Args({"export", "a.001", "-o", "x", "--columns", ""}), "--columns braucht einen Wert."},
      {Args({"export", "a.001", "-o", "x", "--longtext"}), "--longtext braucht einen Wert."},
      {Args({"export", "a.001", "-o", "x", "--search"}), "--search braucht Suchw\u00F6rter."},
      {Args({"export", "a.001", "-o", "x", "--sort", ""}),
       "--sort braucht einen Spaltenschl\u00FCssel."},
      {Args({"compare", "a", "b", "--only"}), "--only braucht eine Auswahl wie new,removed,price."},
      {Args({"compare", "a", "b", "--only="}),
       "--only braucht eine Auswahl wie new,removed,price."},
      // words the choices do not know; the format is checked first
      {Args({"export", "a.001", "-o", "x", "--format", "pdf"}),
       "Unbekanntes Format \u201Epdf\u201C (xlsx oder csv)."},
      {Args({"export", "a.001", "-o", "x", "--delimiter", "pipe", "--format=XLSX"}),
       "Unbekanntes Format \u201EXLSX\u201C (xlsx oder csv)."},
      {Args({"export", "a.001", "-o", "x", "--delimiter", "pipe"}),
       "Unbekanntes Trennzeichen \u201Epipe\u201C (semicolon, comma, tab)."},
      {Args({"export", "a.001", "-o", "x", "--decimal=dot"}),
       "Unbekanntes Dezimaltrennzeichen \u201Edot\u201C (comma, point)."},
      {Args({"export", "a.001", "-o", "x", "--encoding", "latin1"}),
       "Unbekannter Zeichensatz \u201Elatin1\u201C (utf8bom, utf8, win1252)."},
      {Args({"export", "a.001", "-o", "x", "--longtext", "wrap"}),
       "Unbekannte Langtext-Art \u201Ewrap\u201C (join, breaks)."},
      {Args({"compare", "a", "--delimiter", "pipe"}),
       "Unbekanntes Trennzeichen \u201Epipe\u201C (semicolon, comma, tab)."},
      // columns
      {Args({"export", "a.001", "-o", "x", "--sort", "Unsinn:desc"}),
       "Unbekannte Spalte \u201EUnsinn\u201C f\u00FCr --sort."},
      {Args({"export", "a.001", "-o", "x", "--columns", "ArtNr, Unsinn "}),
       "Unbekannte Spalte \u201EUnsinn\u201C. G\u00FCltige Spalten: ArtNr, Kurztext1, Kurztext2, "
       "Kurztext, Langtext, Gesamttext, ME, MECode, PE, Listenpreis, Nettopreis, UVP, "
       "PreisHinweis, RabGr, RabGrText, Rabatt, EK, HWG, HWGText, WG, WGText, Matchcode, EAN, "
       "Hersteller, HerstArtNr, HerstTyp, AltKurz, AltArtNr, RefKurz, RefArtNr, Katalogseite, VPE, "
       "Lager, Kostenart, Anbindung, Bild, LangtextNr, Textkz, Staffelpreise, ZuAbschlag, "
       "Metallgewicht, Metallbasis, Metallzuschlag, VK"},
      // compare: exactly two files; --only needs a target and known words
      {Args({"compare", "a"}),
       "compare braucht genau zwei Dateien: die \u00E4ltere und die neuere Lieferung."},
      {Args({"compare", "a", "b", "c"}),
       "compare braucht genau zwei Dateien: die \u00E4ltere und die neuere Lieferung."},
      {Args({"compare"}),
       "compare braucht genau zwei Dateien: die \u00E4ltere und die neuere Lieferung."},
      {Args({"compare", "a", "b", "--only", "new"}), "--only gilt nur mit -o ZIELDATEI."},
      {Args({"compare", "a", "b", "--only", "preis", "-o", "x.csv"}),
       "Unbekannte Auswahl \u201Epreis\u201C f\u00FCr --only. M\u00F6glich: new, removed, "
       "changed, unchanged, price, text, unit, group, rabatt, ean, maker, Listenpreis, "
       "Nettopreis, PE, UVP, EK, RabGr, Rabatt, ME, Kurztext, Langtext, HWG, WG, EAN, "
       "Hersteller, HerstArtNr, HerstTyp, Staffelpreise, ZuAbschlag, Metallgewicht, "
       "Metallbasis, Metallzuschlag, VK"},
      // the day's quote and the markups: only for show, export and compare
      {Args({"info", "a.001", "--metal-quote", "879"}),
       "Unbekannte Option \u201E--metal-quote\u201C."},
      {Args({"log", "a.001", "--markup=25"}), "Unbekannte Option \u201E--markup=25\u201C."},
      {Args({"export", "a.001", "-o", "x", "--metal-quote"}),
       "--metal-quote braucht die Kupfernotierung in \u20AC je 100 kg."},
      {Args({"export", "a.001", "-o", "x", "--metal-quote="}),
       "--metal-quote braucht die Kupfernotierung in \u20AC je 100 kg."},
      {Args({"export", "a.001", "-o", "x", "--metal-quote", "Kupfer"}),
       "Metallnotierung \u201EKupfer\u201C ung\u00FCltig (erwartet \u20AC je 100 kg, "
       "z.\u00A0B. 879 oder 879,50,01.12.2026)"},
      {Args({"export", "a.001", "-o", "x", "--metal-quote", "0"}),
       "Metallnotierung \u201E0\u201C ung\u00FCltig (erwartet \u20AC je 100 kg, "
       "z.\u00A0B. 879 oder 879,50,01.12.2026)"},
      {Args({"show", "a.001", "--article", "1", "--metal-quote", "1.234,50"}),
       "Metallnotierung \u201E1.234,50\u201C ung\u00FCltig (erwartet \u20AC je 100 kg, "
       "z.\u00A0B. 879 oder 879,50,01.12.2026)"},
      {Args({"export", "a.001", "-o", "x", "--metal-quote", "879,31.02.2026"}),
       "Datum der Metallnotierung \u201E31.02.2026\u201C ung\u00FCltig (erwartet TT.MM.JJJJ)"},
      {Args({"compare", "a", "b", "--metal-quote", "879,1.12."}),
       "Datum der Metallnotierung \u201E1.12.\u201C ung\u00FCltig (erwartet TT.MM.JJJJ)"},
      {Args({"export", "a.001", "-o", "x", "--markup"}),
       "--markup braucht einen Aufschlag in Prozent."},
      {Args({"export", "a.001", "-o", "x", "--markup", "25", "--markup", "25%"}),
       "Aufschlag \u201E25%\u201C ung\u00FCltig (erwartet Prozent wie 25 oder "
       "Rabattgruppe=Prozent wie E10=30)"},
      {Args({"export", "a.001", "-o", "x", "--markup", "-5"}),
       "Aufschlag \u201E-5\u201C ung\u00FCltig (erwartet Prozent wie 25 oder "
       "Rabattgruppe=Prozent wie E10=30)"},
      {Args({"show", "a.001", "--article", "1", "--markup", "=30"}),
       "Aufschlag \u201E=30\u201C ung\u00FCltig (erwartet Prozent wie 25 oder "
       "Rabattgruppe=Prozent wie E10=30)"},
      {Args({"compare", "a", "b", "--markup", "E10=1000,5"}),
       "Aufschlag \u201EE10=1000,5\u201C ung\u00FCltig (erwartet Prozent wie 25 oder "
       "Rabattgruppe=Prozent wie E10=30)"},
  };
  for (const TWrongCase& c : cases) {
    SCOPED_TRACE(c.Args.join(u' ').toStdString());
    const TCliCall call = ParseCommandLine(c.Args);
    EXPECT_EQ(int(call.Action), int(TCliAction::caUsage));
    EXPECT_EQ(call.Usage, U(c.Message));
    // As the user sees it: nothing is read or written for a wrong call.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int exit = RunCommandLine(c.Args);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(exit, 2);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, std::string("tessaro-cli: ") + c.Message + "\nHilfe: tessaro-cli --help\n");
  }
}

/// The quote and markups of a call as one line: "quote date | default | group=pct;...".
std::string KalkulationText(const TDnKalkulation& k) {
  QStringList groups;
  for (auto it = k.GruppenAufschlag.constBegin(); it != k.GruppenAufschlag.constEnd(); ++it)
    groups << it.key() + u'=' + QString::number(it.value());
  groups.sort();
  return QStringLiteral("%1 %2 | %3 | %4")
      .arg(QString::number(k.Notierung), k.NotierungDatum,
           k.HasAufschlag ? QString::number(k.Aufschlag) : QStringLiteral("-"), groups.join(u';'))
      .toStdString();
}

TEST(CliCommandsTest, QuoteAndMarkupsOfShowExportAndCompare) {
  const struct {
    QStringList Args;
    const char* Expected;
  } cases[] = {
      {Args({"export", "a.001", "-o", "x"}), "0  | - | "},
      {Args({"export", "a.001", "-o", "x", "--metal-quote", "879"}), "879  | - | "},
      {Args({"export", "a.001", "-o", "x", "--metal-quote=879,50"}), "879.5  | - | "},
      {Args({"export", "a.001", "-o", "x", "--metal-quote", " 879.555,1.12.2026 "}),
       "879.56 01.12.2026 | - | "},
      // the last quote counts; every markup is kept, a later one for the same group wins
      {Args({"export", "a.001", "-o", "x", "--metal-quote", "700", "--metal-quote",
             "879,01.12.2026", "--markup", "25", "--markup", "E10=30", "--markup=E 20 = 12,5",
             "--markup", "E10=31"}),
       "879 01.12.2026 | 25 | E 20=12.5;E10=31"},
      {Args({"export", "a.001", "-o", "x", "--markup", "10", "--markup", "0"}), "0  | 0 | "},
      {Args({"show", "a.001", "--article", "1", "--metal-quote", "879", "--markup", "E10=30"}),
       "879  | - | E10=30"},
      {Args({"compare", "a", "b", "--markup", "1000", "--metal-quote", "1000,5"}),
       "1000.5  | 1000 | "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.join(u' ').toStdString());
    const TCliCall call = ParseCommandLine(c.Args);
    ASSERT_EQ(int(call.Action), int(TCliAction::caRun)) << call.Usage.toStdString();
    EXPECT_EQ(KalkulationText(call.Kalkulation), c.Expected);
  }
}

TEST(CliCommandsTest, HelpAndVersionWhereverTheyStand) {
  const struct {
    QStringList Args;
    TCliAction Action;
  } cases[] = {
      {Args({"--help"}), TCliAction::caHelp},
      {Args({"-h"}), TCliAction::caHelp},
      {Args({"info", "a.001", "--help"}), TCliAction::caHelp},
      {Args({"compare", "--only", "new", "--help"}), TCliAction::caHelp},
      {Args({"tanzen", "-h"}), TCliAction::caHelp},
      {Args({"--version"}), TCliAction::caVersion},
      {Args({"info", "--version", "a.001"}), TCliAction::caVersion},
      {Args({"--version", "--help"}), TCliAction::caVersion},
      // a wrong option before it comes first; after "--" or as a value it is none
      {Args({"--farbe", "--help"}), TCliAction::caUsage},
      {Args({"info", "--", "--help"}), TCliAction::caRun},
      {Args({"show", "a.001", "--article", "--help"}), TCliAction::caRun},
      {Args({"--help=1"}), TCliAction::caUsage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.join(u' ').toStdString());
    EXPECT_EQ(int(ParseCommandLine(c.Args).Action), int(c.Action));
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunCommandLine(Args({"info", "--version"})), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::string("tessaro-cli ") + TESSARO_VERSION + "\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunCommandLine(Args({"-h"})), 0);
  EXPECT_EQ(QString::fromStdString(testing::internal::GetCapturedStdout()), CliHelpText());
}

TEST(CliCommandsTest, HelpDescriptionsStartInOneColumn) {
  const QString help = CliHelpText();
  constexpr qsizetype kColumn = 31;
  int rows = 0;
  for (const QString& line : help.split(u'\n')) {
    if (!line.startsWith(QStringLiteral("  "))) continue;
    SCOPED_TRACE(line.toStdString());
    if (line.startsWith(QString(kColumn, u' '))) {  // a further line of a description
      EXPECT_NE(line[kColumn], u' ');
      continue;
    }
    // The entry ends at the first run of blanks wider than one.
    const qsizetype gap = line.indexOf(QStringLiteral("  "), 2);
    ASSERT_GT(gap, 2);
    qsizetype start = gap;
    while (start < line.size() && line[start] == u' ') ++start;
    ASSERT_LT(start, line.size());
    if (gap <= kColumn - 3)
      EXPECT_EQ(start, kColumn);
    else  // an entry too long for the column: three blanks
      EXPECT_EQ(start - gap, 3);
    ++rows;
  }
  EXPECT_EQ(rows, 33);
  // The entries with umlauts line up like the others.
  EXPECT_TRUE(help.contains(
      U("\n  --search \"WÖRTER\"            nur Artikel, die alle Wörter enthalten (wie die Suche\n"
        "                               im Fenster)\n")));
  EXPECT_TRUE(help.contains(
      U("\n  --sort SCHLÜSSEL[:desc]      nach dieser Spalte sortieren (wie ein Klick auf den\n")));
  // The words of every choice, its default and the options compare shares with export.
  EXPECT_TRUE(help.contains(
      U("\n  --delimiter semicolon|comma|tab   CSV-Trennzeichen (Standard: semicolon)\n")));
  EXPECT_TRUE(help.contains(
      U("\nOptionen für compare (dazu --related, --format, --delimiter, --decimal, --encoding,\n"
        "--no-header, --report, --metal-quote und --markup wie bei export):\n")));
  EXPECT_TRUE(help.contains(
      U("\n  --markup [GRUPPE=]PROZENT    Aufschlag in Prozent für die Spalte VK, mehrfach:\n"
        "                               25 für alle, E10=30 für die Rabattgruppe E10\n")));
}

TEST(CliCommandsTest, OptionsAreFoundByTheirId) {
  for (int i = 0; i < kCliOptCount; ++i) EXPECT_EQ(int(CliOption(TCliOpt(i)).Id), i);
  for (const TCliCommand& c : kCliCommands) EXPECT_EQ(FindCliCommand(c.Name), &c);
  EXPECT_EQ(FindCliCommand(u"Export"), nullptr);
}

}  // namespace
