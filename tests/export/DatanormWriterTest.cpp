// SPDX-License-Identifier: MIT
// DATANORM deliveries: record lines per record kind, the round trip over the examples and the
// real catalogs, change deliveries, the report and bad targets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <map>
#include <vector>

#include "TestCatalog.h"
#include "TestText.h"
#include "export/DnColumns.h"
#include "export/DnDatanormWriter.h"
#include "infra/DnError.h"
#include "model/DnCodepage.h"

namespace {

// Paths come from compile-time macros; the real-data folder may hold no catalogs, in which case
// the test that reads it skips.
const QString kSource = QStringLiteral(TESSARO_SOURCE_DIR);
const QString kRealData = QStringLiteral(TESSARO_REALDATA_DIR "/datanorm");

// The pointers point into cat.Articles and stay valid only while the catalog lives and its article
// list is not changed.
std::vector<const TDnArticle*> AllOf(const TDnCatalog& cat) {
  std::vector<const TDnArticle*> out;
  for (const TDnArticle& a : cat.Articles) out.push_back(&a);
  return out;
}

// Only files, sorted by name and returned as full paths, so catalogs load in a fixed order.
QStringList FilesIn(const QString& dir) {
  QStringList out;
  for (const QString& n : QDir(dir).entryList(QDir::Files, QDir::Name))
    out << QDir(dir).filePath(n);
  return out;
}

/// The lines of file \a name of \a d, decoded, without the header and end record.
QStringList Lines(const TDnDelivery& d, const char* name, TDnCodepage cp = TDnCodepage::cpUtf8) {
  // Looks for the delivery file by name; when the delivery has no such file the result is an empty
  // list, which a comparison then shows.
  for (const TDnDeliveryFile& f : d.Files) {
    if (f.Name != QLatin1String(name)) continue;
    // Splitting on CR LF leaves an empty last element when the file ends in CR LF, which the next
    // line checks.
    QStringList lines = DecodeBytes(f.Data, cp).split(QStringLiteral("\r\n"));
    EXPECT_TRUE(lines.last().isEmpty()) << "file ends in CR LF";
    // Drops that empty element and the header line.
    lines.removeLast();
    lines.removeFirst();
    // An end record starts with "E;" followed by a count, while "E;N;..." is a data record that
    // must stay, so only the former is removed.
    if (lines.size() > 0 && lines.last().startsWith(u"E;") && !lines.last().startsWith(u"E;N"))
      lines.removeLast();
    return lines;
  }
  return {};
}

// Prints at most the first twelve rows, one per line, so a failure message stays short.
QString Print(const TDnCheckReport& rows) {
  QString out;
  for (size_t i = 0; i < rows.size() && i < 12; ++i)
    out += QStringLiteral("%1 | %2 | %3 | %4 | %5\n")
               .arg(rows[i].ArtNr, rows[i].Key, rows[i].Reason, rows[i].Before, rows[i].After);
  return out;
}

/// Writes \a cat whole into a ZIP archive, reads it back and returns the report.
TDnCheckReport RoundTrip(TDnCatalog& cat, TDnFormat v, TDnCodepage cp) {
  // The temporary directory and the archive are removed on return; only the report is kept.
  QTemporaryDir dir;
  TDnCheckReport rows;
  ExportDatanorm(cat, AllOf(cat), true, dir.filePath(QStringLiteral("out.zip")), {v, cp}, &rows);
  return rows;
}

}  // namespace

// --- record lines --------------------------------------------------------------------------

struct TRecordCase {
  // Name gives the instance its test name; From is the version of the Input lines; Version is the
  // one written; File is the delivery file whose lines are compared with Expected.
  const char* Name;
  TDnFormat From;
  std::vector<const char*> Input;
  TDnFormat Version;
  const char* File;
  std::vector<const char*> Expected;
};

// Each TRecordCase feeds a few records and compares one file of the written delivery line by line.
class DatanormRecordTest : public testing::TestWithParam<TRecordCase> {};

// The delivery is built in memory in UTF-8, so the lines can be compared as text without a code
// page step.
TEST_P(DatanormRecordTest, WritesExactLines) {
  const TRecordCase& c = GetParam();
  TDnCatalog cat;
  // Feed reads the input lines as records of version c.From into the empty catalog.
  Feed(cat, c.From, c.Input);
  const TDnDelivery d = WriteDelivery(cat, AllOf(cat), true, {c.Version, TDnCodepage::cpUtf8});
  QStringList expected;
  for (const char* e : c.Expected) expected << U(e);
  EXPECT_EQ(Lines(d, c.File), expected);
}

// Cases include: a version 5 article gaining one trailing empty field; a version 5 article split
// into A and B records for version 4; metal data moving between a B and a Z record; P records
// going to DATPREIS.001; a leading zero dropped ("0550" becomes "550"); two text lines per record
// in version 4 against one in version 5; a combined group record expanded into main group,
// subgroup and combined lines in DATANORM.WRG.
INSTANTIATE_TEST_SUITE_P(
    Records, DatanormRecordTest,
    testing::Values(
        TRecordCase{
            "article5",
            TDnFormat::dfDN5,
            {"A;N;4711;Schalter;wei\xC3\x9F;St;1;100;1234;R1;01;011;SCHALTER;;;Mako;M-1;Typ "
             "A;4000000000017;;10;12;00;T1;3;1;;"},
            TDnFormat::dfDN5,
            "DATANORM.001",
            {"A;N;4711;Schalter;wei\xC3\x9F;St;1;100;1234;R1;01;011;SCHALTER;;;Mako;M-1;Typ "
             "A;4000000000017;;10;12;00;T1;3;1;;;"}},
        TRecordCase{
            "article5as4",
            TDnFormat::dfDN5,
            {"A;N;4711;Schalter;wei\xC3\x9F;St;1;100;1234;R1;01;011;SCHALTER;;;;;;4000000000017;;"
             "10;12;00;T1;3;;;"},
            TDnFormat::dfDN4,
            "DATANORM.001",
            {"A;N;4711;00;Schalter;wei\xC3\x9F;1;2;St;1234;R1;01;T1;",
             "B;N;4711;SCHALTER;;12;;;;4000000000017;;011;3;10;;;"}},
        TRecordCase{"metal4",
                    TDnFormat::dfDN4,
                    {"A;N;8241335;00;EVB 10/265 A2;;1;0;St;1000;;;;",
                     "B;N;8241335;EVB;;;1;150;250;;;;;;;;"},
                    TDnFormat::dfDN4,
                    "DATANORM.001",
                    {"A;N;8241335;00;EVB 10/265 A2;;1;0;St;1000;;;;",
                     "B;N;8241335;EVB;;;1;150;250;;;;;;;;"}},
        TRecordCase{"metal4as5",
                    TDnFormat::dfDN4,
                    {"A;N;8241335;00;Kabel;;1;0;m;1000;;;;", "B;N;8241335;;;;2;150,5;4320;;;;;;;;"},
                    TDnFormat::dfDN5,
                    "DATANORM.001",
                    {"A;N;8241335;Kabel;;m;1;1;1000;;;;;;;;;;;;;;00;;;;;;",
                     "Z;N;8241335;01;3;CU;1;1;150,5;100;4320;1000;"}},
        TRecordCase{
            "metal5as4",
            TDnFormat::dfDN5,
            {"A;N;1;Kabel;;m;1;1;1000;;;;;;;;;;;;;;;;;;;;", "Z;N;1;01;3;CU;1;1;150;100;432;10;"},
            TDnFormat::dfDN4,
            "DATANORM.001",
            {"A;N;1;;Kabel;;1;0;m;1000;;;;", "B;N;1;;;;1;150;4320;;;;;;;;"}},
        TRecordCase{"netAfterList4",
                    TDnFormat::dfDN4,
                    {"A;N;1;00;Rohr;;1;0;m;1000;;;;", "P;A;1;2;900;;;;;;;"},
                    TDnFormat::dfDN4,
                    "DATPREIS.001",
                    {"P;A;1;2;900;;;;;;;"}},
        TRecordCase{"discounts5",
                    TDnFormat::dfDN5,
                    {"A;N;1;Rohr;;m;1;1;;;;;;;;;;;;;;;;;;;;", "P;1;1;1;1000;;1;4000;2;0550;;;"},
                    TDnFormat::dfDN5,
                    "DATPREIS.001",
                    {"P;1;1;1;1000;;1;4000;2;550;;;"}},
        TRecordCase{"textBlock4",
                    TDnFormat::dfDN4,
                    {"T;N;T1;;1;;Zeile eins;2;;  Zeile zwei;", "T;N;T1;;3;;drei;;;;"},
                    TDnFormat::dfDN4,
                    "DATANORM.001",
                    {"T;N;T1;;1;;Zeile eins;2;;  Zeile zwei;", "T;N;T1;;3;;drei;;;;"}},
        TRecordCase{"textBlock5",
                    TDnFormat::dfDN4,
                    {"T;N;T1;;1;;Zeile eins;2;;  Zeile zwei;"},
                    TDnFormat::dfDN5,
                    "DATANORM.001",
                    {"T;N;T1;1;1;Zeile eins;", "T;N;T1;1;2;  Zeile zwei;"}},
        TRecordCase{
            "staffel5",
            TDnFormat::dfDN5,
            {"A;N;9;Kabel;;m;1;1;100;;;;;;;;;;;;;;;;;;;", "Z;N;9;1;1;ab 100 m;;1;+;1;1;90;;;100;",
             "Z;N;9;2;1;Rabatt;Mengenrabatt;3;-;2;1;250;;;0,5;99999999;"},
            TDnFormat::dfDN5,
            "DATANORM.001",
            {"A;N;9;Kabel;;m;1;1;100;;;;;;;;;;;;;;;;;;;;", "Z;N;9;1;1;ab 100 m;;1;+;1;1;90;;;100;;",
             "Z;N;9;2;1;Rabatt;Mengenrabatt;3;-;2;1;250;;;0,5;;"}},
        TRecordCase{"groups4",
                    TDnFormat::dfDN4,
                    {"S;N;10;Elektro;101;Rohre;"},
                    TDnFormat::dfDN4,
                    "DATANORM.WRG",
                    {"S;N;10;Elektro;;;", "S;N;;;101;Rohre;", "S;N;10;;101;Rohre;"}},
        TRecordCase{"groups5",
                    TDnFormat::dfDN5,
                    {"S;10;;Elektro;", "S;10;101;Rohre;"},
                    TDnFormat::dfDN5,
                    "DATANORM.WRG",
                    {"S;10;;Elektro;", "S;;101;Rohre;", "S;10;101;Rohre;"}},
        TRecordCase{"discountGroup4",
                    TDnFormat::dfDN4,
                    {"R;N;E10;1;3800;Rohre;", "R;N;E11;2;0550;Multi;"},
                    TDnFormat::dfDN4,
                    "DATANORM.RAB",
                    {"R;N;E10;1;3800;Rohre;", "R;N;E11;2;550;Multi;"}},
        TRecordCase{"ownLines4",
                    TDnFormat::dfDN4,
                    {"A;N;7;00;Kanal;;1;0;m;100;;;;", "D;N;7;1;E;E1;$ 20 $;2;F;;Zusatz;"},
                    TDnFormat::dfDN4,
                    "DATANORM.001",
                    {"A;N;7;00;Kanal;;1;0;m;100;;;;", "D;N;7;1;E;E1;$ 20 $;2;F;;Zusatz;"}},
        TRecordCase{"priceOnRequest5",
                    TDnFormat::dfDN5,
                    {"A;N;8;Pumpe;;St;9;1;31900;;;;;;;;;;;;;;;;;;;"},
                    TDnFormat::dfDN5,
                    "DATANORM.001",
                    {"A;N;8;Pumpe;;St;9;1;31900;;;;;;;;;;;;;;;;;;;;"}}),
    [](const testing::TestParamInfo<TRecordCase>& i) { return std::string(i.param.Name); });

// Checks the version 4 header line after decoding from code page 850: its length is 128
// characters, it starts with "V " and the source's texts, and it ends in "04EUR".
TEST(DatanormWriter, HeaderOfVersion4HoldsDateTextsAndCurrency) {
  TDnCatalog cat;
  cat.LoadFiles({kSource + QStringLiteral("/examples/dn4/DATANORM.001")}, {});
  const TDnDelivery d =
      WriteDelivery(cat, AllOf(cat), true, {TDnFormat::dfDN4, TDnCodepage::cpDos850});
  const QString head =
      DecodeBytes(d.Files.front().Data, TDnCodepage::cpDos850).section(u'\r', 0, 0);
  EXPECT_EQ(head.size(), 128);
  EXPECT_TRUE(head.startsWith(U("V 150125Orvandis Haustechnik-Gro\xC3\x9Fhandel GmbH")))
      << qPrintable(head);
  EXPECT_TRUE(head.endsWith(u"04EUR"));
}

// For every file of a version 5 delivery, the end record must state the number of lines in the
// file, header and end record included.
TEST(DatanormWriter, Version5EndRecordCountsEveryLine) {
  TDnCatalog cat;
  cat.LoadFiles(FilesIn(kSource + QStringLiteral("/examples/dn5")), {});
  const TDnDelivery d =
      WriteDelivery(cat, AllOf(cat), true, {TDnFormat::dfDN5, TDnCodepage::cpDos850});
  for (const TDnDeliveryFile& f : d.Files) {
    // Splitting on LF leaves one empty element after the last line, so lines.size() - 1 counts the
    // lines: a header, ten records and the end record give 13 elements and the end record "E;12;".
    const QList<QByteArray> lines = f.Data.split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[lines.size() - 2], "E;" + QByteArray::number(lines.size() - 1) + ";\r")
        << qPrintable(f.Name);
  }
}

// Each too-long or unencodable value is either cut or left out, and reported under its column with
// a reason, never with the generic "differs".
TEST(DatanormWriter, LongValuesAreCutAndReported) {
  TDnCatalog cat;
  // Five articles: a short text over 40 characters, a 17-character number, a euro sign that code
  // page 850 lacks, the five-character unit "Stück" with a Staffel that names it, and a discount
  // group key longer than its field.
  Feed(cat, TDnFormat::dfDN5,
       {"A;N;1;Ein sehr langer Kurztext, der nicht in vierzig Zeichen "
        "passt;;St;1;1;100;;;;;;;;;;;;;;;;;;;",
        "A;N;12345678901234567;Zu lange Nummer;;St;1;1;100;;;;;;;;;;;;;;;;;;;",
        "A;N;2;Stra\xC3\x9F\x65 \xE2\x82\xAC;;St;1;1;100;;;;;;;;;;;;;;;;;;;",
        "A;N;3;Rohr;;St\xC3\xBC\x63k;1;1;100;;;;;;;;;;;;;;;;;;;",
        "Z;N;3;1;1;ab 10;;1;+;1;1;90;;;10;",
        // a discount group key too long for its field, cut to one that names another group
        "A;N;4;Rohr;;St;1;1;100;EL1X01;;;;;;;;;;;;;;;;;;;", "R;EL1X;1;4000;Kabel;"});
  QTemporaryDir dir;
  TDnCheckReport rows;
  const qsizetype n = ExportDatanorm(cat, AllOf(cat), true, dir.filePath(QStringLiteral("x.zip")),
                                     {TDnFormat::dfDN5, TDnCodepage::cpDos850}, &rows);
  // The article with the 17-character number is not written, so four of five articles are counted.
  EXPECT_EQ(n, 4);
  // True when some row matches article number, column key and reason exactly.
  auto has = [&](const char* nr, const char* key, const QString& reason) {
    for (const TDnCheckRow& r : rows)
      if (r.ArtNr == U(nr) && r.Key == U(key) && r.Reason == reason) return true;
    return false;
  };
  EXPECT_TRUE(has("1", "Kurztext1", CheckReasonCut(40))) << qPrintable(Print(rows));
  EXPECT_TRUE(has("12345678901234567", "ArtNr",
                  QStringLiteral("Artikelnummer l\u00E4nger als 15 Zeichen, nicht geschrieben")));
  EXPECT_TRUE(has("2", "Kurztext1", CheckReasonCodepage(TDnCodepage::cpDos850)));
  // The unit field holds four characters, so "Stück" is cut to four and reported as such.
  EXPECT_TRUE(has("3", "MECode", CheckReasonCut(4)));
  // The columns made of a cut value (the joined short text, the unit's name, the Staffeln that
  // name the unit) are reported with the same reason.
  EXPECT_TRUE(has("1", "Kurztext", CheckReasonCut(40))) << qPrintable(Print(rows));
  EXPECT_TRUE(has("3", "ME", CheckReasonCut(4))) << qPrintable(Print(rows));
  EXPECT_TRUE(has("3", "Staffelpreise", CheckReasonCut(4))) << qPrintable(Print(rows));
  // The discount group key cut to four characters names the R record's group, whose text is
  // therefore reported as a cut value too.
  EXPECT_TRUE(has("4", "RabGrText", CheckReasonCut(4))) << qPrintable(Print(rows));
  // No row may fall back to the generic reason; every loss must have a specific one.
  for (const TDnCheckRow& r : rows)
    EXPECT_NE(r.Reason, CheckReasonDiffers()) << qPrintable(Print({r}));
}

/// One value that does not come back as it was, and the records around it.
struct TLossCase {
  // Version and Codepage are the export settings; Lines are the records that hold the one value
  // that cannot come back.
  const char* Name;
  TDnFormat Version;
  TDnCodepage Codepage;
  std::vector<const char*> Lines;
};

// The check reads the delivery back in parts and compares only the columns made of something
// that changed; reading it back whole and comparing every column must report the same rows.
TEST(DatanormCheck, PartsAndChangedColumnsReportWhatTheWholeComparisonReports) {
  // Around each changed value: an article equal in every other column, with a price, a
  // discount group, groups, a text block, own lines, a picture and Staffeln.
  const char* kGroups[] = {"S;01;;Rohre",
                           "S;01;011;Kupferrohre",
                           "R;R1;1;2500;Rohre;",
                           "T;N;T1;1;1;Langtext erste Zeile;",
                           "T;N;T1;1;2;zweite Zeile;",
                           "G;N;P1;;;bild1;jpg;"};
  // Article 9 uses every shared record above and has no value that is lost, so in version 5 it
  // must never be reported.
  const char* kPlain =
      "A;N;9;Rohr;zweite Zeile;m;1;1;1000;R1;01;011;MATCH;;;Mako;;;123;;;;;T1;;1;;;";
  const std::vector<TLossCase> cases{
      {"short text cut",
       TDnFormat::dfDN5,
       TDnCodepage::cpDos850,
       {"A;N;1;Ein sehr langer Kurztext, der nicht in vierzig Zeichen "
        "passt;zweite;St;1;1;100;R1;01;011;;;;;;;;;;;T1;;;;;"}},
      {"second short text outside the code page",
       TDnFormat::dfDN5,
       TDnCodepage::cpDos850,
       {"A;N;1;Rohr;\xE2\x82\xAC je Meter;St;1;1;100;R1;01;011;;;;;;;;;;;T1;;;;;"}},
      {"unit cut, with Staffeln",
       TDnFormat::dfDN5,
       TDnCodepage::cpDos850,
       {"A;N;1;Rohr;;St\xC3\xBC\x63k;1;1;100;R1;01;011;;;;;;;;;;;T1;;;;;",
        "Z;N;1;1;1;ab 10;;1;+;1;1;90;;;10;"}},
      {"discount group cut",
       TDnFormat::dfDN5,
       TDnCodepage::cpDos850,
       {"A;N;1;Rohr;;St;1;1;100;R1X01;01;011;;;;;;;;;;;;;;;;", "R;R1X0;1;4000;Kabel;"}},
      {"own line outside the code page",
       TDnFormat::dfDN5,
       TDnCodepage::cpDos850,
       {"A;N;1;Rohr;;St;1;1;100;R1;01;011;;;;;;;;;;;;;;;;", "D;N;1;1;F;Zeile mit \xE2\x82\xAC;;"}},
      {"group key and group name outside the code page",
       TDnFormat::dfDN5,
       TDnCodepage::cpDos850,
       {"S;01;01\xE2\x82\xAC;Sondergruppe", "S;02;;Haupt \xE2\x82\xAC",
        "S;02;021;Gruppe \xE2\x82\xAC",
        "A;N;1;Rohr;;St;1;1;100;R1;01;01\xE2\x82\xAC;;;;;;;;;;;;;;;;",
        "A;N;2;Rohr;;St;1;1;100;R1;02;021;;;;;;;;;;;;;;;;"}},
      {"picture key and picture name outside the code page",
       TDnFormat::dfDN5,
       TDnCodepage::cpDos850,
       {"G;N;P\xE2\x82\xAC;;;bild2;jpg;", "G;N;P2;;;bild\xE2\x82\xAC;jpg;",
        "A;N;1;Rohr;;St;1;1;100;R1;01;011;;;;;;;;P\xE2\x82\xAC;;;;;;;;",
        "A;N;2;Rohr;;St;1;1;100;R1;01;011;;;;;;;;P2;;;;;;;;"}},
      {"no room in version 4",
       TDnFormat::dfDN4,
       TDnCodepage::cpDos850,
       {"A;N;1;Rohr;;St;1;1;100;R1;01;011;MATCH;;;Mako;;;123;;;;;T1;;1;;;",
        "Z;N;1;1;1;ab 10;;1;+;1;1;90;;;10;"}},
  };
  // Each case gets a new catalog, so a value changed in one case cannot leak into the next.
  for (const TLossCase& c : cases) {
    TDnCatalog cat;
    // Shared records first, then the case's lines, then the plain article, so the plain article
    // comes last in the catalog.
    std::vector<const char*> lines(std::begin(kGroups), std::end(kGroups));
    lines.insert(lines.end(), c.Lines.begin(), c.Lines.end());
    lines.push_back(kPlain);
    Feed(cat, TDnFormat::dfDN5, lines);
    // FinishReading is called after Feed before exporting.
    cat.FinishReading();
    const TDnDatanormOptions opt{c.Version, c.Codepage};
    QTemporaryDir dir;
    TDnCheckReport parts;
    // Writes the delivery in parts to a folder and collects the report that the writer's own check
    // produces.
    ExportDatanorm(cat, AllOf(cat), true, dir.filePath(QStringLiteral("parts")), opt, &parts);
    // The same delivery is written whole, saved, loaded back and compared in full by
    // CheckDelivery.
    const TDnDelivery d = WriteDelivery(cat, AllOf(cat), true, opt);
    TDnCatalog back;
    back.LoadFiles(SaveDelivery(d, dir.filePath(QStringLiteral("whole"))), {});
    const TDnCheckReport whole = CheckDelivery(cat, back, d, true, c.Version);
    // Every case loses something, so an empty full report would mean the loss went unseen.
    EXPECT_FALSE(whole.empty()) << c.Name;
    // The two reports are compared as their CSV text, so row order and every field count.
    EXPECT_EQ(QString::fromUtf8(CheckReportCsv(parts)), QString::fromUtf8(CheckReportCsv(whole)))
        << c.Name << "\n"
        << qPrintable(Print(parts));
    // Version 4 has no field for some of the plain article's values; version 5 takes them all.
    // Groups that changed are told once more as groups, without an article number.
    if (c.Version != TDnFormat::dfDN5) continue;
    for (const TDnCheckRow& r : parts) {
      // Group rows come without an article number and are left out of the number check.
      if (r.Key == u"Warengruppen" || r.Key == u"Hauptwarengruppen") continue;
      EXPECT_TRUE(r.ArtNr == u"1" || r.ArtNr == u"2") << c.Name << qPrintable(Print({r}));
    }
  }
}

// A value goes into its field as it is stored, or cleaned where it must be; either way the
// bytes are those of the cleaned text in the code page, and the note names the first thing
// done to it. Short Latin-1 texts, longer ones and texts beyond Latin-1 are each stored in
// their own form, so each row is tried in a field with and without a length.
struct TFieldCase {
  const char* Name;
  const char16_t* Value;
  // Kurztext1 is the cleaned value as it must appear in the 40-character field, and Matchcode the
  // cleaned value for a field without a length limit.
  const char16_t* Kurztext1;  ///< cleaned for a field of 40 characters
  const char16_t* Matchcode;  ///< cleaned for a field of any length
  const char* Lacks;          ///< the code pages without a character of it: '8' 850, 'W' 1252
  // True when cleaning replaced a separator or a line break, which decides the note when nothing
  // was cut or lost to the code page.
  bool Separator;
};

// Each TFieldCase is tried in the Kurztext1 field and in the Matchcode field, in three code pages.
class DatanormFieldTest : public testing::TestWithParam<TFieldCase> {};

TEST_P(DatanormFieldTest, WritesTheCleanedTextAndNotesWhy) {
  // For a given field and code page the expected note is chosen in this order: cut, then code
  // page, then separator, then none; e.g. tooLongSeparatorBehind is reported as cut in Kurztext1
  // but as a separator change in Matchcode.
  const TFieldCase& c = GetParam();
  const QString value = QString::fromUtf16(c.Value);
  const struct {
    TDnCol Col;
    TDnStr TDnArticle::*Field;
    // Position of the field in the fields of the version 5 A record, counted from zero.
    int Index;  // in the A record of version 5
    const char16_t* Expected;
  } fields[] = {{TDnCol::dcKurztext1, &TDnArticle::Kurztext1, 3, c.Kurztext1},
                {TDnCol::dcMatchcode, &TDnArticle::Matchcode, 12, c.Matchcode}};
  for (const auto& f : fields) {
    for (TDnCodepage cp : {TDnCodepage::cpDos850, TDnCodepage::cpWin1252, TDnCodepage::cpUtf8}) {
      SCOPED_TRACE(testing::Message()
                   << ColumnKey(f.Col).toStdString() << " in " << CodepageName(cp).toStdString());
      TDnCatalog cat;
      // A plain article is fed first; the tested value is then put into its field directly, since
      // a text with ';' or CR LF could not pass through a record line.
      Feed(cat, TDnFormat::dfDN5, {"A;N;1;Rohr;;St;1;1;100;;;;;;;;;;;;;;;;;;;"});
      ASSERT_EQ(cat.Articles.size(), 1);
      // The catalog hands out its article and string pool as const; the casts let the test store
      // the new value, and Add returns the value's stored handle.
      const_cast<TDnArticle&>(cat.Articles[0]).*f.Field =
          const_cast<TDnStrPool&>(cat.Pool()).Add(value);
      const TDnDelivery d = WriteDelivery(cat, AllOf(cat), true, {TDnFormat::dfDN5, cp});
      // The first line is the header, so lines[1] is the article's A record.
      const QList<QByteArray> lines = d.Files.front().Data.split('\n');
      ASSERT_GE(lines.size(), 2);
      const QList<QByteArray> written = lines[1].split(';');
      // Splitting the A record on ';' must give exactly 29 parts, the last holding the CR; any
      // other count means the field positions no longer match.
      ASSERT_EQ(written.size(), 29) << lines[1].toStdString();
      const QString expected = QString::fromUtf16(f.Expected);
      // Compares bytes, so the field must hold the expected text encoded in the code page under
      // test.
      EXPECT_EQ(written[f.Index], EncodeText(expected, cp));
      // The expected text is shorter only when the value was cut to fit its field.
      const bool cut = expected.size() < value.size();
      // The Lacks letters are checked against the code page; UTF-8 lacks no character.
      const bool lacks = cp == TDnCodepage::cpDos850    ? strchr(c.Lacks, '8') != nullptr
                         : cp == TDnCodepage::cpWin1252 ? strchr(c.Lacks, 'W') != nullptr
                                                        : false;
      const QString reason = cut           ? CheckReasonCut(0)
                             : lacks       ? CheckReasonCodepage(cp)
                             : c.Separator ? CheckReasonSeparator()
                                           : QString();
      // The note recorded for the first article and this column must name only the first thing
      // done to the value, or be empty.
      EXPECT_EQ(d.NoteFor(0, f.Col), reason);
    }
  }
}

// Exactly 40 characters: the full length of the Kurztext1 field.
#define FORTY u"Rohrbogen 90 Grad aus Kupfer, verzinnt, "
// pairCutInTwo: 39 characters plus a character stored as two UTF-16 units make 41 units, so the
// cut at 40 keeps only the first half of the pair; CR, LF and CR LF each become a space and ';'
// becomes ',', while a tab stays.
INSTANTIATE_TEST_SUITE_P(
    Values, DatanormFieldTest,
    testing::Values(
        TFieldCase{"empty", u"", u"", u"", "", false},
        TFieldCase{"shortPlain", u"Rohr", u"Rohr", u"Rohr", "", false},
        TFieldCase{"shortSeparator", u"a;b", u"a,b", u"a,b", "", true},
        TFieldCase{"shortLineBreaks", u"x\r\ny", u"x  y", u"x  y", "", true},
        TFieldCase{"umlauts", u"Stra\u00DFe \u00C4\u00D6\u00DC \u00E4\u00F6\u00FC",
                   u"Stra\u00DFe \u00C4\u00D6\u00DC \u00E4\u00F6\u00FC",
                   u"Stra\u00DFe \u00C4\u00D6\u00DC \u00E4\u00F6\u00FC", "", false},
        TFieldCase{"euro", u"Preis in \u20AC", u"Preis in \u20AC", u"Preis in \u20AC", "8", false},
        TFieldCase{"latin1Only850Has", u"\u00A4 und \u00A6 und \u00FF",
                   u"\u00A4 und \u00A6 und \u00FF", u"\u00A4 und \u00A6 und \u00FF", "", false},
        TFieldCase{"c1Controls", u"\u0081\u0080 Steuerzeichen", u"\u0081\u0080 Steuerzeichen",
                   u"\u0081\u0080 Steuerzeichen", "8W", false},
        TFieldCase{"tab", u"a\tb", u"a\tb", u"a\tb", "", false},
        TFieldCase{"cjk", u"Rohr \u4E2D", u"Rohr \u4E2D", u"Rohr \u4E2D", "8W", false},
        TFieldCase{"win1252Only", u"\u201Aeinfach\u2018 \u0160", u"\u201Aeinfach\u2018 \u0160",
                   u"\u201Aeinfach\u2018 \u0160", "8", false},
        TFieldCase{"noncharacters", u"\uFFFF\uFFFE\uFEFF x", u"\uFFFF\uFFFE\uFEFF x",
                   u"\uFFFF\uFFFE\uFEFF x", "8W", false},
        TFieldCase{"surrogatePair", u"Rohr \U0001F600", u"Rohr \U0001F600", u"Rohr \U0001F600",
                   "8W", false},
        TFieldCase{"loneSurrogates", u"a\xD800 b \xDC00", u"a\xD800 b \xDC00", u"a\xD800 b \xDC00",
                   "8W", false},
        TFieldCase{"separatorsAmongAscii", u"Rohrbogen;90 Grad\rKupfer\nverzinnt",
                   u"Rohrbogen,90 Grad Kupfer verzinnt", u"Rohrbogen,90 Grad Kupfer verzinnt", "",
                   true},
        TFieldCase{"exactlyForty", FORTY, FORTY, FORTY, "", false},
        TFieldCase{"tooLong", FORTY u"Rest", FORTY, FORTY u"Rest", "", false},
        TFieldCase{"tooLongSeparatorBehind", FORTY u"a;b", FORTY, FORTY u"a,b", "", true},
        TFieldCase{"tooLongEuroBehind", FORTY u"\u20AC", FORTY, FORTY u"\u20AC", "8", false},
        TFieldCase{"pairCutInTwo", u"Rohrbogen 90 Grad aus Kupfer, verzinnt \U0001F600",
                   u"Rohrbogen 90 Grad aus Kupfer, verzinnt \xD83D",
                   u"Rohrbogen 90 Grad aus Kupfer, verzinnt \U0001F600", "8W", false},
        TFieldCase{"longSeparatorsAndUmlauts", u"L\u00E4nge; Breite\nH\u00F6he; Tiefe",
                   u"L\u00E4nge, Breite H\u00F6he, Tiefe", u"L\u00E4nge, Breite H\u00F6he, Tiefe",
                   "", true}),
    [](const testing::TestParamInfo<TFieldCase>& i) { return std::string(i.param.Name); });
#undef FORTY

// --- round trip ------------------------------------------------------------------------------

struct TSourceCase {
  const char* Name;
  QStringList Files;
};

// The four example deliveries: three folders of files and one ZIP archive.
std::vector<TSourceCase> Sources() {
  std::vector<TSourceCase> out{
      {"dn4", FilesIn(kSource + QStringLiteral("/examples/dn4"))},
      {"dn4alt", FilesIn(kSource + QStringLiteral("/examples/dn4-alt"))},
      {"dn5", FilesIn(kSource + QStringLiteral("/examples/dn5"))},
      {"dn5zip", {kSource + QStringLiteral("/examples/dn5.zip")}},
  };
  return out;
}

// Each example is written in its own version in three code pages and read back.
TEST(DatanormRoundTrip, ExamplesInTheirOwnVersionGiveAnEmptyReport) {
  for (const TSourceCase& s : Sources())
    for (TDnCodepage cp : {TDnCodepage::cpDos850, TDnCodepage::cpWin1252, TDnCodepage::cpUtf8}) {
      TDnCatalog cat;
      cat.LoadFiles(s.Files, {});
      ASSERT_GT(cat.Articles.size(), 0) << s.Name;
      const TDnCheckReport rows = RoundTrip(cat, cat.Format, cp);
      // Writing in the source's own code page or in UTF-8 must lose nothing; any other code page
      // may only lose characters it lacks.
      if (cp == cat.Sources.front().Codepage || cp == TDnCodepage::cpUtf8) {
        EXPECT_TRUE(rows.empty()) << s.Name << " " << int(cp) << "\n" << qPrintable(Print(rows));
      } else {
        for (const TDnCheckRow& r : rows)
          EXPECT_EQ(r.Reason, CheckReasonCodepage(cp)) << s.Name << "\n" << qPrintable(Print({r}));
      }
    }
}

// From version 4 to 5 nothing may be lost; from 5 to 4 every loss must have a specific reason,
// never the generic one.
TEST(DatanormRoundTrip, Version4To5IsLosslessAnd5To4LosesOnlyWhatVersion4CannotHold) {
  for (const TSourceCase& s : Sources()) {
    TDnCatalog cat;
    cat.LoadFiles(s.Files, {});
    // Picks the version the catalog was not read in.
    const TDnFormat other = cat.Format == TDnFormat::dfDN4 ? TDnFormat::dfDN5 : TDnFormat::dfDN4;
    const TDnCheckReport rows = RoundTrip(cat, other, TDnCodepage::cpUtf8);
    if (other == TDnFormat::dfDN5) {
      EXPECT_TRUE(rows.empty()) << s.Name << "\n" << qPrintable(Print(rows));
    } else {
      for (const TDnCheckRow& r : rows)
        EXPECT_NE(r.Reason, CheckReasonDiffers()) << s.Name << "\n" << qPrintable(Print({r}));
    }
  }
}

// Every *.001 file below the real-data folder is loaded alone and written in both versions.
TEST(DatanormRoundTrip, RealCatalogsComeBackUnchanged) {
  QDirIterator it(kRealData, {QStringLiteral("*.001")}, QDir::Files, QDirIterator::Subdirectories);
  int files = 0;
  while (it.hasNext()) {
    const QString path = it.next();
    TDnCatalog cat;
    cat.LoadFiles({path}, {});
    ++files;
    for (TDnFormat v : {TDnFormat::dfDN5, TDnFormat::dfDN4}) {
      const TDnCheckReport rows = RoundTrip(cat, v, TDnCodepage::cpUtf8);
      // In its own version or in version 5 only cut values may be reported; in the other version
      // any specific reason may be, but not the generic one.
      const bool own = v == cat.Format || v == TDnFormat::dfDN5;
      for (const TDnCheckRow& r : rows)
        EXPECT_TRUE(!own ? r.Reason != CheckReasonDiffers() : r.Reason == CheckReasonCut(0))
            << qPrintable(path) << " v" << int(v) << "\n"
            << qPrintable(Print({r}));
    }
  }
  // The skip comes after the loop, so it happens only when no catalog was found.
  if (files == 0) GTEST_SKIP() << "no real catalogs at " << qPrintable(kRealData);
}

// --- generated catalogs ------------------------------------------------------------------

#ifdef TESSARO_GEN_CATALOG
/// Runs the generator into \a out; false, with a test failure, when it does not succeed.
bool Generate(const QString& out, int version, const char* codepage, int articles, int seed) {
  // Runs the generator with the given version, article count, code page and seed, and a fixed step
  // count of 300.
  QProcess gen;
  gen.start(QStringLiteral(TESSARO_GEN_CATALOG),
            {QStringLiteral("--version"), QString::number(version), QStringLiteral("--articles"),
             QString::number(articles), QStringLiteral("--codepage"), QLatin1String(codepage),
             QStringLiteral("--steps"), QStringLiteral("300"), QStringLiteral("--seed"),
             QString::number(seed), QStringLiteral("--out"), out});
  // Waits at most 60 seconds; a timeout or a nonzero exit code counts as failure, and the
  // generator's error output goes into the message.
  const bool done = gen.waitForFinished(60000) && gen.exitCode() == 0;
  EXPECT_TRUE(done) << gen.readAllStandardError().constData();
  return done;
}
#endif

// Six generated catalogs, one per version and code page, each with its own seed, are written in
// both versions in their own code page.
TEST(DatanormRoundTrip, GeneratedCatalogsEveryVersionAndCodepage) {
#ifndef TESSARO_GEN_CATALOG
  GTEST_SKIP() << "the generator is not built";
#else
  int seed = 1;
  for (int from : {4, 5})
    for (const char* cp : {"cp850", "win1252", "utf8"}) {
      QTemporaryDir dir;
      // A failed generator run ends the whole test; the failure was already recorded inside
      // Generate.
      if (!Generate(dir.path(), from, cp, 400, seed++)) return;
      TDnCatalog cat;
      cat.LoadFiles(FilesIn(dir.path()), {});
      ASSERT_EQ(cat.Articles.size(), 400) << from << cp;
      if (from == 5) {
        qsizetype staffeln = 0;
        // StCount gives each article's number of Staffeln; their sum must be positive for version
        // 5 catalogs.
        for (const TDnArticle& a : cat.Articles) staffeln += a.StCount;
        EXPECT_GT(staffeln, 0) << "the generated catalog has graduated prices";
      }
      // The code page of the first loaded source is used for the export.
      const TDnCodepage own = cat.Sources.front().Codepage;
      for (TDnFormat v : {TDnFormat::dfDN5, TDnFormat::dfDN4}) {
        const TDnCheckReport rows = RoundTrip(cat, v, own);
        // Lossless but for values longer than their fields (the generator's unit "Stück"); from
        // version 4 to 5 a unit code may name another unit, which is reported too.
        const bool lossless = v == cat.Format;
        for (const TDnCheckRow& r : rows)
          EXPECT_TRUE(lossless ? r.Reason == CheckReasonCut(0) : r.Reason != CheckReasonDiffers())
              << "version " << from << " " << cp << " -> " << int(v) << "\n"
              << qPrintable(Print({r}));
      }
    }
#endif
}

// --- filtered part and change delivery -------------------------------------------------------

TEST(DatanormPart, WritesOnlyWhatTheChosenArticlesUse) {
  // A delivery for one article must carry only the text blocks, discount groups and goods groups
  // that article uses.
  TDnCatalog cat;
  cat.LoadFiles(FilesIn(kSource + QStringLiteral("/examples/dn4")), {});
  const TDnArticle* a = cat.FindArticle(u"1010120");
  ASSERT_NE(a, nullptr);
  QTemporaryDir dir;
  // Only the chosen article is passed.
  const TDnDelivery d = WriteDelivery(cat, {a}, false, {TDnFormat::dfDN4, TDnCodepage::cpUtf8});
  const QStringList main = Lines(d, "DATANORM.001");
  // The only T or E record allowed in the main file is the one for E002; any other would belong to
  // another article.
  for (const QString& l : main)
    if (l.startsWith(u"T;") || l.startsWith(u"E;")) {
      EXPECT_TRUE(l.startsWith(u"E;N;E002;")) << qPrintable(l);
    }
  // DATANORM.RAB must hold only the discount group of this article.
  EXPECT_EQ(Lines(d, "DATANORM.RAB"),
            QStringList{U("R;N;E10;1;3800;Installationsrohre flexibel;")});
  // Every line of DATANORM.WRG must name the group 10.
  for (const QString& l : Lines(d, "DATANORM.WRG")) {
    EXPECT_TRUE(l.contains(u";10")) << qPrintable(l);
  }
  TDnCheckReport rows;
  // The same part exported through ExportDatanorm must produce an empty report.
  ExportDatanorm(cat, {a}, false, dir.filePath(QStringLiteral("part")),
                 {TDnFormat::dfDN4, TDnCodepage::cpUtf8}, &rows);
  EXPECT_TRUE(rows.empty()) << qPrintable(Print(rows));
}

// The older example and the newer one are turned into a change delivery in both versions.
TEST(DatanormChanges, OldThenChangeDeliveryGivesTheNewCatalog) {
  for (TDnFormat v : {TDnFormat::dfDN4, TDnFormat::dfDN5}) {
    const QStringList oldFiles = FilesIn(kSource + QStringLiteral("/examples/dn4-alt"));
    TDnCatalog oldCat, newCat;
    oldCat.LoadFiles(oldFiles, {});
    newCat.LoadFiles(FilesIn(kSource + QStringLiteral("/examples/dn4")), {});
    QTemporaryDir dir;
    TDnCheckReport rows;
    qsizetype deleted = 0;
    // ExportChangeDatanorm returns the number of articles written and stores the number of
    // deletions through the last pointer.
    const qsizetype written =
        ExportChangeDatanorm(oldCat, oldFiles, newCat, dir.filePath(QStringLiteral("delta.zip")),
                             {v, TDnCodepage::cpDos850}, &rows, &deleted);
    EXPECT_GT(written, 0);
    EXPECT_GT(deleted, 0);
    // A change delivery must write fewer articles than the full new catalog.
    EXPECT_LT(written, newCat.Articles.size());
    EXPECT_TRUE(rows.empty()) << int(v) << "\n" << qPrintable(Print(rows));
  }
}

// The old article has a second short text, discount group, goods groups, match code, a text block,
// an own line and a Staffel; the new one has none of them.
TEST(DatanormChanges, ClearedValuesAreCleared) {
  TDnCatalog oldCat, newCat;
  Feed(oldCat, TDnFormat::dfDN5,
       {"A;N;1;Rohr;zweite Zeile;m;1;1;1000;R1;01;011;MATCH;;;Mako;;;123;;;;;T1;;1;;;",
        "T;N;T1;1;1;Text;", "D;N;1;1;F;eigene Zeile;;", "Z;N;1;1;1;ab 10;;1;+;1;1;900;;;10;"});
  Feed(newCat, TDnFormat::dfDN5, {"A;N;1;Rohr;;m;1;1;1000;;;;;;;;;;;;;;;;;;;"});
  QTemporaryDir dir;
  const QString oldPath = dir.filePath(QStringLiteral("old.zip"));
  TDnCheckReport rows;
  // The old delivery is written and read back first, so the change delivery starts from what a
  // reader of the old delivery sees.
  ExportDatanorm(oldCat, AllOf(oldCat), true, oldPath, {TDnFormat::dfDN5, TDnCodepage::cpUtf8},
                 &rows);
  ASSERT_TRUE(rows.empty()) << qPrintable(Print(rows));
  TDnCatalog oldRead;
  oldRead.LoadFiles({oldPath}, {});
  // The last argument is null, so no deletion count is asked for; an empty report means the change
  // delivery brings the catalog to the new state.
  ExportChangeDatanorm(oldRead, {oldPath}, newCat, dir.filePath(QStringLiteral("delta.zip")),
                       {TDnFormat::dfDN5, TDnCodepage::cpUtf8}, &rows, nullptr);
  EXPECT_TRUE(rows.empty()) << qPrintable(Print(rows));
}

// Old and new catalogs are fed as version 5 and written in both versions.
TEST(DatanormChanges, MetalIsChangedAndClearedInBothVersions) {
  // Article 1 loses its copper, article 2 gets another weight, article 3 keeps its own.
  const std::vector<const char*> oldLines = {"A;N;1;Kabel eins;;m;1;1;1000;;;;;;;;;;;;;;;;;;;;",
                                             "A;N;2;Kabel zwei;;m;1;1;2000;;;;;;;;;;;;;;;;;;;;",
                                             "A;N;3;Kabel drei;;m;1;1;3000;;;;;;;;;;;;;;;;;;;;",
                                             "Z;N;1;01;3;CU;1;1;150;100;4320;1000;",
                                             "Z;N;2;01;3;CU;1;1;150;100;1200;1000;",
                                             "Z;N;3;01;3;CU;1;1;150;100;900;1000;"};
  const std::vector<const char*> newLines = {"A;N;1;Kabel eins;;m;1;1;1000;;;;;;;;;;;;;;;;;;;;",
                                             "A;N;2;Kabel zwei;;m;1;1;2000;;;;;;;;;;;;;;;;;;;;",
                                             "A;N;3;Kabel drei;;m;1;1;3000;;;;;;;;;;;;;;;;;;;;",
                                             "Z;N;2;01;3;CU;1;1;190;100;2400;1000;",
                                             "Z;N;3;01;3;CU;1;1;150;100;900;1000;"};
  for (TDnFormat v : {TDnFormat::dfDN5, TDnFormat::dfDN4}) {
    SCOPED_TRACE(v == TDnFormat::dfDN5 ? "version 5" : "version 4");
    TDnCatalog oldCat, newCat;
    Feed(oldCat, TDnFormat::dfDN5, oldLines);
    Feed(newCat, TDnFormat::dfDN5, newLines);
    QTemporaryDir dir;
    const QString oldPath = dir.filePath(QStringLiteral("old.zip"));
    TDnCheckReport rows;
    // Writes the old catalog in the version under test, so the metal data of that version is what
    // the change delivery must alter.
    ExportDatanorm(oldCat, AllOf(oldCat), true, oldPath, {v, TDnCodepage::cpUtf8}, &rows);
    ASSERT_TRUE(rows.empty()) << qPrintable(Print(rows));
    TDnCatalog oldRead;
    oldRead.LoadFiles({oldPath}, {});
    TDnMetall m;
    // Confirms that article 1 has metal data after reading back, so its absence after the merge
    // comes from the change delivery.
    ASSERT_TRUE(oldRead.Metall(*oldRead.FindArticle(u"1"), &m));
    ExportChangeDatanorm(oldRead, {oldPath}, newCat, dir.filePath(QStringLiteral("delta.zip")),
                         {v, TDnCodepage::cpUtf8}, &rows, nullptr);
    EXPECT_TRUE(rows.empty()) << qPrintable(Print(rows));
    // Loading the old delivery and then the change delivery into one catalog applies the changes
    // in order.
    TDnCatalog merged;
    merged.LoadFiles({oldPath}, {});
    merged.LoadFiles({dir.filePath(QStringLiteral("delta.zip"))}, {});
    EXPECT_FALSE(merged.Metall(*merged.FindArticle(u"1"), &m));
    ASSERT_TRUE(merged.Metall(*merged.FindArticle(u"2"), &m));
    // Article 2's metal base must be the value from its new Z record.
    EXPECT_DOUBLE_EQ(m.Basis, 190);
    EXPECT_DOUBLE_EQ(m.Gewicht * 1000 / m.Menge, 24);
  }
}

// A generated version 5 catalog of 600 articles and a newer one derived from it are turned into
// change deliveries in both versions.
TEST(DatanormChanges, GeneratedPairsOldThenChangeDeliveryGiveTheNewCatalog) {
#ifndef TESSARO_GEN_CATALOG
  GTEST_SKIP() << "the generator is not built";
#else
  // The script derives version 5 deliveries; the change delivery is written in both versions.
  {
    const int version = 5;
    QTemporaryDir dir;
    const QString oldDir = dir.filePath(QStringLiteral("alt")),
                  newDir = dir.filePath(QStringLiteral("neu"));
    if (!Generate(oldDir, version, "cp850", 600, 7)) return;
    QProcess derive;
    // Runs the deriving script with the system python; the test fails if it does not finish within
    // 60 seconds or exits with an error.
    derive.start(QStringLiteral("/usr/bin/python3"),
                 {kSource + QStringLiteral("/bench/gen/derive_catalog.py"), oldDir, newDir});
    ASSERT_TRUE(derive.waitForFinished(60000) && derive.exitCode() == 0)
        << derive.readAllStandardError().constData();
    // The newer delivery brings the same goods and discount groups.
    for (const char* name : {"DATANORM.WRG", "DATANORM.RAB"})
      QFile::copy(QDir(oldDir).filePath(QLatin1String(name)),
                  QDir(newDir).filePath(QLatin1String(name)));
    // Only the old files are passed along with the old catalog, as the change delivery is based on
    // them.
    const QStringList oldFiles = FilesIn(oldDir);
    TDnCatalog oldCat, newCat;
    oldCat.LoadFiles(oldFiles, {});
    newCat.LoadFiles(FilesIn(newDir), {});
    for (TDnFormat v : {TDnFormat::dfDN4, TDnFormat::dfDN5}) {
      TDnCheckReport rows;
      qsizetype deleted = 0;
      const qsizetype written = ExportChangeDatanorm(
          oldCat, oldFiles, newCat, dir.filePath(QStringLiteral("delta%1.zip").arg(int(v))),
          {v, TDnCodepage::cpDos850}, &rows, &deleted);
      // Of every hundred articles one is removed, one added, up to three changed (a price may
      // come out as it was).
      EXPECT_EQ(deleted, 6) << int(v);
      EXPECT_GE(written, 18) << int(v);
      EXPECT_LE(written, 24) << int(v);
      // Version 4 cannot hold everything: what it loses is reported.
      for (const TDnCheckRow& r : rows)
        EXPECT_TRUE(v == TDnFormat::dfDN4 ? r.Reason != CheckReasonDiffers()
                                          : r.Reason == CheckReasonCut(0))
            << int(v) << "\n"
            << qPrintable(Print({r}));
    }
  }
#endif
}

// --- report and targets --------------------------------------------------------------------

// --- long catalogs: records made in pieces, the check in runs ---------------------------------

/// A version-5 catalog of 20,000 articles "100000" … "119999": two text blocks named all
/// through it, pictures first named early, late and by no article, and a unit too long for
/// its field in the first, a middle and the last part.
void FillLong(TDnCatalog& cat) {
  // Header, text blocks B1 and B2 and pictures P1 to P4 come before the articles; P4 is named by
  // no article.
  QByteArray data =
      "V;050;A;20240713;EUR;Lang;;;;\r\n"
      "T;N;B1;1;1;Erste Zeile;\r\nT;N;B1;1;2;Zweite Zeile;\r\nT;N;B2;1;1;Andere;\r\n"
      "G;N;P1;;;bild1;jpg;\r\nG;N;P2;;;bild2;jpg;\r\nG;N;P3;;;bild3;png;\r\n"
      "G;N;P4;;;bild4;png;\r\n";
  // The articles that name a picture, by index; P1 is named both at the start and later, P2 by two
  // neighbours, P3 by the last article.
  const std::map<int, const char*> pictures{
      {0, "P1"}, {9000, "P1"}, {15000, "P2"}, {15001, "P2"}, {19999, "P3"}};
  for (int i = 0; i < 20000; ++i) {
    // Three articles, at the start, in the middle and near the end, get the unit "Stück", which is
    // too long for the unit field.
    const bool longUnit = i == 5 || i == 9000 || i == 17000;
    auto pic = pictures.find(i);
    // Article 100000 + i, price 100 + i % 977, a picture key from the map or none, and text block
    // B1, B2 or none by i % 3.
    data += QStringLiteral("A;N;%1;Rohr %2;;%3;1;1;%4;;10;1001;;;;;;;;%5;;;;%6;;;;;\r\n")
                .arg(QString::number(100000 + i), QString::number(i),
                     longUnit ? U("St\xC3\xBC"
                                  "ck")
                              : U("St"),
                     QString::number(100 + i % 977), pic != pictures.end() ? U(pic->second) : U(""),
                     i % 3 == 0   ? U("B1")
                     : i % 3 == 1 ? U("B2")
                                  : U(""))
                .toUtf8();
  }
  // The whole text is read at once as one UTF-8 DATANORM.001 source.
  cat.ReadSource(QStringLiteral("DATANORM.001"), data, {}, 0, 100, nullptr, TDnCodepage::cpUtf8);
  cat.FinishReading();
}

// Both a folder and a ZIP archive are written; their reports must match.
TEST(DatanormLong, PicturesFollowTheFirstArticleNamingThemAndEveryCutValueIsReported) {
  TDnCatalog cat;
  FillLong(cat);
  ASSERT_EQ(cat.Articles.size(), 20000);
  QStringList reports;  // the folder's and the archive's, which must agree
  for (const char* target : {"folder", "out.zip"}) {
    QTemporaryDir dir;
    TDnCheckReport rows;
    EXPECT_EQ(ExportDatanorm(cat, AllOf(cat), true, dir.filePath(U(target)),
                             {TDnFormat::dfDN5, TDnCodepage::cpDos850}, &rows),
              20000);
    // Only the cut units, each article's rows together and the articles in their order;
    // the blocks and pictures written before a run of the check are found in it.
    QStringList told;
    // Every row must be a cut; told gains a number only when it differs from the last one, so rows
    // of one article split apart would show that number twice.
    for (const TDnCheckRow& r : rows) {
      EXPECT_EQ(r.Reason, CheckReasonCut(0)) << qPrintable(Print({r}));
      if (told.isEmpty() || told.last() != r.ArtNr) told << r.ArtNr;
    }
    // Only the three articles with the long unit, in catalog order.
    EXPECT_EQ(told, (QStringList{U("100005"), U("109000"), U("117000")}))
        << qPrintable(Print(rows));
    reports << QString::fromUtf8(CheckReportCsv(rows));
    // The archive is not unpacked; only the folder's main file is checked line by line.
    if (QLatin1String(target) == QLatin1String("out.zip")) continue;
    QFile f(QDir(dir.filePath(U(target))).filePath(QStringLiteral("DATANORM.001")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = DecodeBytes(f.readAll(), TDnCodepage::cpDos850).split(U("\r\n"));
    // Finds the one line starting with the given text; a missing or repeated line fails the test.
    auto at = [&](const QString& start) {
      qsizetype found = -1;
      for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(start)) {
          EXPECT_EQ(found, -1) << "once only: " << qPrintable(start);
          found = i;
        }
      EXPECT_GE(found, 0) << qPrintable(start);
      return found;
    };
    // Each picture record follows the first article naming it: P1 after 100000, P2 after 115000,
    // P3 after 119999.
    EXPECT_EQ(at(U("G;N;P1;")), at(U("A;N;100000;")) + 1);
    EXPECT_EQ(at(U("G;N;P2;")), at(U("A;N;115000;")) + 1);
    EXPECT_EQ(at(U("G;N;P3;")), at(U("A;N;119999;")) + 1);
    // P4 is named by no article and comes after the last named picture.
    EXPECT_GT(at(U("G;N;P4;")), at(U("G;N;P3;")));
  }
  ASSERT_EQ(reports.size(), 2);
  EXPECT_EQ(reports[0], reports[1]);
}

TEST(DatanormReport, CsvHasBomHeaderAndQuotedValues) {
  // "a;b" is enclosed because of the delimiter and "a\"b" because of the quote, which is doubled.
  const QByteArray csv = CheckReportCsv(
      {TDnCheckRow{U("1"), U("Kurztext1"), U("gek\xC3\xBCrzt"), U("a;b"), U("a\"b")}});
  EXPECT_EQ(csv, QByteArray("\xEF\xBB\xBF"
                            "Artikelnummer;Spalte;Grund;Vorher;Nachher\r\n"
                            "1;Kurztext1;gek\xC3\xBCrzt;\"a;b\";\"a\"\"b\"\r\n"));
  // The count 1234 is written with '.' as the thousands separator.
  EXPECT_EQ(CheckSummary(1234, {}), U("gepr\xC3\xBC"
                                      "ft: 1.234 Artikel wieder eingelesen, keine Abweichung"));
}

// 3000 rows over four keys and three reasons, with null article numbers every seventh row and null
// before-values every fifth, must all come back exactly.
TEST(DatanormReport, KeepsEveryRowAsAddedAndAppendsAllButTheSkippedOne) {
  // Many rows over few keys and reasons, numbers and values often new: the texts kept once
  // must still give every row back as it was, empty fields as null strings.
  std::vector<TDnCheckRow> want;
  const QString keys[] = {U("ME"), U("MECode"), QString(), U("Kurztext1")};
  const QString reasons[] = {CheckReasonCut(0), CheckReasonDiffers(), CheckReasonRounded()};
  for (int i = 0; i < 3000; ++i)
    want.push_back(TDnCheckRow{i % 7 == 0 ? QString() : QString::number(i / 2), keys[i % 4],
                               reasons[i % 3],
                               i % 5 == 0 ? QString() : U("v;\"") + QString::number(i % 250),
                               QString::number(i % 250) + U("\r\n") + QString::number(i)});
  TDnCheckReport report;
  for (const TDnCheckRow& r : want) report.push_back(r);
  // Beside the values, null and empty strings must stay distinct, so isNull is compared too.
  auto same = [](const TDnCheckRow& x, const TDnCheckRow& y) {
    return x.ArtNr == y.ArtNr && x.Key == y.Key && x.Reason == y.Reason && x.Before == y.Before &&
           x.After == y.After && x.ArtNr.isNull() == y.ArtNr.isNull() &&
           x.Before.isNull() == y.Before.isNull();
  };
  ASSERT_EQ(report.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) ASSERT_TRUE(same(report[i], want[i])) << i;
  TDnCheckReport joined{want[0]};
  // Appending with 17 leaves out row 17: joined[1] is want[0], joined[17] is want[16] and
  // joined[18] is want[18].
  joined.Append(report, 17);
  ASSERT_EQ(joined.size(), want.size());
  EXPECT_TRUE(same(joined[0], want[0]));
  for (size_t i = 1; i < joined.size(); ++i)
    ASSERT_TRUE(same(joined[i], want[i <= 17 ? i - 1 : i])) << i;
  // The report's CSV is the rows' CSV, row by row.
  const qsizetype head = CheckReportCsv({}).size();
  QByteArray csv = CheckReportCsv({});
  for (const TDnCheckRow& r : want) csv += CheckReportCsv({r}).mid(head);
  EXPECT_EQ(CheckReportCsv(report), csv);
}

// Three targets below a plain file; each must fail with a German message, and the file and the
// directory must stay unchanged.
TEST(DatanormTarget, BadTargetsFailInGermanAndWriteNothing) {
  TDnCatalog cat;
  cat.LoadFiles(FilesIn(kSource + QStringLiteral("/examples/dn5")), {});
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("datei"));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("vorher");
  }
  // Default options; the delivery is built once and only SaveDelivery is tried with each target.
  const TDnDelivery d = WriteDelivery(cat, AllOf(cat), true, {});
  struct TCase {
    QString Target;
    const char* Message;
  };
  for (const TCase& c : {TCase{file, "ist eine Datei, kein Ordner"},
                         TCase{file + QStringLiteral("/unter"), "kann nicht angelegt werden"},
                         TCase{file + QStringLiteral("/x.zip"), "kann nicht geschrieben werden"}}) {
    try {
      SaveDelivery(d, c.Target);
      ADD_FAILURE() << "no error for " << qPrintable(c.Target);
    } catch (const TDnError& e) {
      EXPECT_TRUE(e.Message().contains(U(c.Message))) << qPrintable(e.Message());
    }
  }
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "vorher");
  // Only the original file remains, so no failed save created a folder or archive.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("datei")});
}

// Saving into a folder removes DATANORM.002 left by an earlier delivery but keeps an unrelated
// file, and returns the paths of the four files written.
TEST(DatanormTarget, FolderKeepsOtherFilesAndDropsAnEarlierDeliverysFiles) {
  TDnCatalog cat;
  cat.LoadFiles(FilesIn(kSource + QStringLiteral("/examples/dn5")), {});
  QTemporaryDir dir;
  for (const char* name : {"DATANORM.002", "liesmich.txt"}) {
    QFile f(dir.filePath(QLatin1String(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("A;N;alt;\r\n");
  }
  const QStringList paths = SaveDelivery(WriteDelivery(cat, AllOf(cat), true, {}), dir.path());
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("DATANORM.002"))));
  EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("liesmich.txt"))));
  EXPECT_EQ(paths.size(), 4);
}

TEST(DatanormTarget, FullDiskFailsInGermanAndLeavesTheEarlierDelivery) {
  // Mounting needs root; without it the test is skipped.
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  QTemporaryDir dir;
  const QString mount = dir.filePath(QStringLiteral("klein"));
  ASSERT_TRUE(QDir().mkpath(mount));
  QProcess m;
  m.start(QStringLiteral("mount"),
          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
           QStringLiteral("size=64k"), QStringLiteral("tmpfs"), mount});
  if (!m.waitForFinished(10000) || m.exitCode() != 0)
    GTEST_SKIP() << "no tmpfs: " << m.readAllStandardError().constData();
  // The destructor unmounts the file system on every way out of the test, including a failed
  // ASSERT.
  struct TUnmount {
    QString Dir;
    ~TUnmount() { QProcess::execute(QStringLiteral("umount"), {Dir}); }
  } unmount{mount};

  // An earlier delivery that a larger one is to replace.
  TDnCatalog small;
  Feed(small, TDnFormat::dfDN5, {"A;N;1;Rohr;;m;1;1;1000;;;;;;;;;;;;;;;;;;;"});
  TDnCheckReport rows;
  const QString folder = mount + QStringLiteral("/lieferung");
  const QString zip = mount + QStringLiteral("/lieferung.zip");
  // The small delivery written both as a folder and as an archive is the state that must survive.
  ExportDatanorm(small, AllOf(small), true, folder, {}, &rows);
  ExportDatanorm(small, AllOf(small), true, zip, {}, &rows);
  // Every file below the mount with its content as hex, sorted, so any added, removed or changed
  // byte shows up.
  auto snapshot = [&] {
    QStringList out;
    QDirIterator it(mount, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile f(path);
      EXPECT_TRUE(f.open(QIODevice::ReadOnly));
      out << path + QLatin1Char('=') + QString::fromLatin1(f.readAll().toHex());
    }
    out.sort();
    return out;
  };
  const QStringList before = snapshot();

  TDnCatalog big;
  // Texts that deflate does not make small: the archive must not fit either.
  std::vector<QByteArray> lines;
  // xor-shift steps give texts with little repetition, so compression cannot fit the archive into
  // the small file system either.
  quint64 x = 88172645463325252ULL;
  for (int i = 0; i < 6000; ++i) {
    QByteArray text;
    for (int k = 0; k < 2; ++k) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      text += QByteArray::number(x, 16);
    }
    lines.push_back(QByteArrayLiteral("A;N;") + QByteArray::number(100000 + i) + ';' +
                    text.left(40) + QByteArrayLiteral(";;m;1;1;1000;;;;;;;;;;;;;;;;;;;"));
  }
  std::vector<const char*> raw;
  for (const QByteArray& l : lines) raw.push_back(l.constData());
  Feed(big, TDnFormat::dfDN5, raw);
  // Each target must fail with a message that names the write and the lack of space, and the
  // snapshot must match the one taken before.
  for (const QString& target : {folder, zip}) {
    try {
      ExportDatanorm(big, AllOf(big), true, target, {}, &rows);
      ADD_FAILURE() << "no error for " << qPrintable(target);
    } catch (const TDnError& e) {
      EXPECT_TRUE(e.Message().contains(U("kann nicht geschrieben werden")))
          << qPrintable(e.Message());
      EXPECT_TRUE(e.Message().contains(U("nicht genug Platz"))) << qPrintable(e.Message());
    }
    EXPECT_EQ(snapshot(), before) << "nothing half-written, the earlier delivery kept";
  }
}
