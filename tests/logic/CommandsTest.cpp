// SPDX-License-Identifier: MIT
// The commands the window and tessaro-cli share: the file set of a load, the export options
// and their settings, the columns, articles and target of an export, the export itself and the
// texts of the commands.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "TestCatalog.h"
#include "TestOptions.h"
#include "infra/DnError.h"
#include "logic/DnBrowser.h"
#include "logic/DnCommands.h"
#include "logic/DnLoad.h"
#include "model/DnCatalog.h"

namespace {

using C = TDnCol;
using TColList = std::vector<TDnCol>;

TEST(CommandsTest, ProposedExportName) {
  // One row per name: supplier and date as UTF-8 text, the chosen format that gives the extension,
  // and the whole file name expected.
  struct {
    const char* Lieferant;
    const char* Datum;
    TExportFormat Fmt;
    const char* Expected;
  } cases[] = {
      {"Muster GmbH", "31.01.2024", TExportFormat::efXlsx, "Muster GmbH 31-01-2024.xlsx"},
      // Each of the nine characters becomes one blank; runs are not collapsed.
      {"A\\B/C:D*E?F\"G<H>I|J", "", TExportFormat::efCsv, "A B C D E F G H I J .csv"},
      {"Firma: Nord", "2024", TExportFormat::efCsv, "Firma  Nord 2024.csv"},
      {"", "", TExportFormat::efCsv, "Datanorm .csv"},
      {"  ***  ", "01.02.2025", TExportFormat::efXlsx, "Datanorm 01-02-2025.xlsx"},
      // Cut to 50 characters first, then trimmed.
      {"12345678901234567890123456789012345678901234567 9X", "", TExportFormat::efCsv,
       "12345678901234567890123456789012345678901234567 9X .csv"},
      {"1234567890123456789012345678901234567890123456789 Rest", "", TExportFormat::efCsv,
       "1234567890123456789012345678901234567890123456789 .csv"},
      {"Gro\xC3\x9Fhandel", "15.01.2025", TExportFormat::efXlsx,
       "Gro\xC3\x9Fhandel 15-01-2025.xlsx"},
  };
  // The supplier alone labels a failing case. The last case starts with "Gro", so it is told apart
  // only by the bytes that follow.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Lieferant);
    // Both sides go through fromUtf8, so the two bytes of ß compare as one character and not as
    // Latin-1 pairs.
    EXPECT_EQ(ProposedExportName(QString::fromUtf8(c.Lieferant), QString::fromUtf8(c.Datum), c.Fmt),
              QString::fromUtf8(c.Expected));
  }
}

// ReadLogText ends every line with CRLF. A non-empty second argument is put first as "Vorlauf: "
// plus a blank line. The result is capped at 4000 characters, and a cut text gets CRLF and an
// ellipsis added after the cut.
TEST(CommandsTest, ReadLogText) {
  EXPECT_EQ(ReadLogText({QStringLiteral("a"), QStringLiteral("b")}, QString()),
            QStringLiteral("a\r\nb\r\n"));
  EXPECT_EQ(ReadLogText({QStringLiteral("a")}, QStringLiteral("Kopf \u00B7 Text")),
            QStringLiteral("Vorlauf: Kopf \u00B7 Text\r\n\r\na\r\n"));
  // 4000 characters are shown whole; one more is cut with an ellipsis on its own line.
  const QString line(3998, u'x');
  // 3998 x plus CRLF is exactly 4000 characters, so nothing is cut.
  EXPECT_EQ(ReadLogText({line}, QString()).size(), 4000);
  const QStringList longer{QString(3999, u'y')};
  // 3999 y plus CRLF is 4001. The cut at 4000 keeps the lone "\r", and CRLF and "…" follow it,
  // 4003 characters in all.
  EXPECT_EQ(ReadLogText(longer, QString()),
            QString(3999, u'y') + QStringLiteral("\r") + QStringLiteral("\r\n\u2026"));
  QStringList many;
  // The numbers are padded to three digits, so each line is "Zeile NNN" plus CRLF, 11 characters.
  for (int i = 0; i < 500; ++i) many << QStringLiteral("Zeile %1").arg(i, 3, 10, QLatin1Char('0'));
  const QString text = ReadLogText(many, QStringLiteral("Info"));
  // 17 characters of header plus 500 lines of 11 give 5517, over the cap. That is 4000 kept plus
  // CRLF and ellipsis, which is 4003.
  EXPECT_EQ(text.size(), 4003);
  EXPECT_TRUE(text.startsWith(QStringLiteral("Vorlauf: Info\r\n\r\nZeile 000\r\n")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n\u2026")));
}

// The message texts put a fixed German lead line before the detail. Counts are grouped with a dot
// for thousands, and the verb is singular only for exactly one article.
TEST(CommandsTest, FailureAndSuccessTexts) {
  EXPECT_EQ(LoadFailureText(QStringLiteral("Die Datei wurde nicht gefunden.")),
            U("Die Datei konnte nicht gelesen werden:\nDie Datei wurde nicht gefunden."));
  EXPECT_EQ(WriteFailureText(DnOutOfMemoryText()),
            U("Die Datei konnte nicht geschrieben werden:\nNicht genug Arbeitsspeicher."));
  // The "%1" inside the path comes back unchanged, so the path is not put through a second
  // placeholder pass.
  EXPECT_EQ(ExportDoneText(1234, QStringLiteral("/tmp/Preise %1.csv")),
            U("1.234 Artikel wurden exportiert:\n/tmp/Preise %1.csv"));
  EXPECT_EQ(ExportDoneText(0, QStringLiteral("a.xlsx")), U("0 Artikel wurden exportiert:\na.xlsx"));
  EXPECT_EQ(ExportDoneText(1, QStringLiteral("a.xlsx")), U("1 Artikel wurde exportiert:\na.xlsx"));
  // The bool tells whether the target existed before: true reads "unverändert", false reads "wurde
  // nicht angelegt".
  EXPECT_EQ(ExportCancelledText(QStringLiteral("Preise.xlsx"), true),
            U("Export abgebrochen, die Datei \u201EPreise.xlsx\u201C ist unver\u00E4ndert."));
  EXPECT_EQ(ExportCancelledText(QStringLiteral("Preise.xlsx"), false),
            U("Export abgebrochen, die Datei \u201EPreise.xlsx\u201C wurde nicht angelegt."));
}

// --- the file set of a load ------------------------------------------------------------------

TEST(CommandsTest, FilesToLoadAddsRelatedFilesOnlyForOneFile) {
  // Every file lives in a temporary folder that is deleted when the case ends.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The lambda writes the bytes under the given name in the temporary folder and returns the full
  // path that the calls below expect. The file is closed when f leaves scope.
  auto write = [&](const char* name, const QByteArray& data) {
    QFile f(dir.filePath(U(name)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    return f.fileName();
  };
  // An article file and a price file with the same numeric suffix, each holding only a V header.
  // The pair is what the related lookup is expected to join.
  const QString norm = write("DATANORM.001", "V;050;;20240131;EUR;Katalog\r\n");
  const QString preis = write("DATPREIS.001", "V;050;;20240131;EUR;Preise\r\n");
  // A text file with no catalog records is used to show that related files are looked up only for
  // catalog files.
  const QString other = write("LIESMICH.TXT", "Hallo\r\n");
  // Each case gives the names picked, the flag for adding related files, and the list FilesToLoad
  // should return.
  struct {
    const char* Name;
    QStringList Files;
    bool Related;
    QStringList Expected;
  } cases[] = {
      {"one file, related", {norm}, true, {norm, preis}},
      {"one file, not related", {norm}, false, {norm}},
      {"two files are taken as given", {preis, other}, true, {preis, other}},
      {"a file that is no catalog stays alone", {other}, true, {other}},
      {"no file", {}, true, {}},
  };
  // Related files are added only when exactly one file is given and the flag is set. Two or more
  // files, or an empty list, come back as they are.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(FilesToLoad(c.Files, c.Related), c.Expected);
  }
  // LoadFileSet reads the same set.
  TDnLoadResult r = LoadFileSet({norm}, true, nullptr);
  // An empty Err means success. The message is printed so a failure shows why.
  ASSERT_TRUE(r.Err.isEmpty()) << r.Err.toStdString();
  // Sources has one entry per file read. The related price file comes second, after the named
  // file.
  ASSERT_EQ(r.Cat->Sources.size(), 2);
  EXPECT_EQ(r.Cat->Sources[1].Name, U("DATPREIS.001"));
  // Without the related flag only the named file is read.
  EXPECT_EQ(LoadFileSet({norm}, false, nullptr).Cat->Sources.size(), 1);
}

// A set fails only if none of its files holds a record.
TEST(CommandsTest, LoadFileSetFailsOnlyWhenNoFileOfTheSetHoldsRecords) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto write = [&](const char* name, const QByteArray& data) {
    QFile f(dir.filePath(U(name)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    return f.fileName();
  };
  // A damaged article file among its related files: the price file still holds records.
  const QString norm = write("DATANORM.001", "Kein Katalog\r\n");
  // This price file has a header and one P record, so the set has data though the file the user
  // named is damaged.
  write("DATPREIS.001", "V;050;;20240131;EUR;Preise\r\nP;1;1;;100\r\n");
  const QString notes = write("LIESMICH.TXT", "Hallo\r\n");
  // The damaged file is named; with related set, its price file is pulled in and supplies the
  // records.
  TDnLoadResult r = LoadFileSet({norm}, true, nullptr);
  // No error is reported, and both files still count as sources.
  EXPECT_EQ(r.Err, QString());
  ASSERT_NE(r.Cat, nullptr);
  EXPECT_EQ(r.Cat->Sources.size(), 2);
  // Alone, or as the only file of a set, it fails.
  for (bool related : {false, true}) {
    SCOPED_TRACE(related);
    // The text file gives a null catalog whether or not related files are looked up, because none
    // exist for it.
    r = LoadFileSet({notes}, related, nullptr);
    EXPECT_EQ(r.Cat, nullptr);
    // The message names the file with the platform's separators, inside German quotes, after the
    // lead line from LoadFailureText.
    EXPECT_EQ(LoadFailureText(r.Err),
              U("Die Datei konnte nicht gelesen werden:\nDie Datei „%1“ enthält keine "
                "DATANORM-Sätze.")
                  .arg(QDir::toNativeSeparators(notes)));
  }
}

// --- the window's command line ------------------------------------------------------------------

TEST(CommandsTest, StartArgsSortOutHelpFilesAndMissingNames) {
  // Names are tested against the file system, so a real file, a missing name and a folder are
  // needed.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("DATANORM.001"));
  {
    // The scope closes the empty file before ParseStartArgs checks it.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const QString missing = dir.filePath(QStringLiteral("fehlt.001"));
  // A folder is no file to load, so it ends up among the missing names.
  const QString folder = dir.path();
  // Each case gives the arguments, whether help was asked for, the files found in order, and the
  // names not found in order.
  struct {
    const char* Name;
    QStringList Args;
    bool Help;
    QStringList Files;
    QStringList Missing;
  } cases[] = {
      {"nothing", {}, false, {}, {}},
      {"a file", {file}, false, {file}, {}},
      {"missing names keep their order", {missing, file, folder}, false, {file}, {missing, folder}},
      {"help", {QStringLiteral("--help")}, true, {}, {}},
      {"short help among files", {file, QStringLiteral("-h")}, true, {file}, {}},
      {"an unknown option is no file", {QStringLiteral("--hilfe")}, false, {}, {U("--hilfe")}},
  };
  // --help and -h set Help without dropping the files next to them. Any other word with leading
  // dashes is reported as missing, not taken as a file.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TDnStartArgs a = ParseStartArgs(c.Args);
    EXPECT_EQ(a.Help, c.Help);
    EXPECT_EQ(a.Files, c.Files);
    EXPECT_EQ(a.Missing, c.Missing);
  }
  // One missing name follows "Nicht gefunden: " alone; more names are joined with ", ".
  EXPECT_EQ(MissingFilesText({QStringLiteral("/daten/DATANORM.001")}),
            U("Nicht gefunden: /daten/DATANORM.001"));
  EXPECT_EQ(MissingFilesText({QStringLiteral("a.001"), QStringLiteral("/b/c d.zip")}),
            U("Nicht gefunden: a.001, /b/c d.zip"));
  // The help text begins with the usage line and a blank line.
  EXPECT_TRUE(StartHelpText().startsWith(U("Aufruf: tessaro [DATEI...]\n\n")));
}

// --- export options and the settings ------------------------------------------------------------

struct TStoreCase {
  // The options put into StoreExportOptions.
  TCsvOptions Opt;
  // the numbers the settings keep
  const char* Cols;
  // The box indices kept in the settings for delimiter, character set, long-text mode and file
  // format.
  int Delimiter, Encoding, LangMode, Format;
};

// Builds export options field by field. Fields it does not set keep the values of a default-built
// TCsvOptions.
TCsvOptions Options(TExportFormat fmt, TColList cols, char16_t delimiter, bool decimalComma,
                    bool header, TLangtextMode lang, TCsvEncoding enc, bool perUnit) {
  TCsvOptions o;
  o.FileFormat = fmt;
  o.Cols = std::move(cols);
  o.Delimiter = delimiter;
  o.DecimalComma = decimalComma;
  o.Header = header;
  o.LangMode = lang;
  o.Encoding = enc;
  o.PricePerUnit = perUnit;
  return o;
}

// The cases show the mapping into settings numbers. Delimiter ';' ',' tab are 0 1 2; UTF-8 with
// BOM, UTF-8 and Windows-1252 are 0 1 2; lmJoin and lmLineBreaks are 0 1; XLSX and CSV are 0 1.
// Columns are joined by commas under their key names.
TEST(CommandsTest, ExportOptionsSurviveTheSettings) {
  using F = TExportFormat;
  using E = TCsvEncoding;
  using L = TLangtextMode;
  // The defaults map to all zeros and an empty column list: XLSX, ';', UTF-8 with BOM, joined long
  // text.
  const std::vector<TStoreCase> cases = {
      {TCsvOptions::Default(), "", 0, 0, 0, 0},
      {Options(F::efCsv, {C::dcEK, C::dcArtNr}, u',', false, false, L::lmLineBreaks, E::ceWin1252,
               true),
       "EK,ArtNr", 1, 2, 1, 1},
      {Options(F::efXlsx, {C::dcKurztext}, u'\t', true, true, L::lmJoin, E::ceUtf8, false),
       "Kurztext", 2, 1, 0, 0},
      {Options(F::efCsv, {C::dcTextkz, C::dcArtNr, C::dcBild}, u';', false, true, L::lmJoin,
               E::ceUtf8Bom, true),
       "Textkz,ArtNr,Bild", 0, 0, 0, 1},
  };
  for (const TStoreCase& c : cases) {
    SCOPED_TRACE(c.Cols);
    TAppSettings s;
    // Each case starts from a fresh TAppSettings, so only what StoreExportOptions writes differs
    // from the defaults.
    StoreExportOptions(c.Opt, &s);
    EXPECT_EQ(s.CsvCols, U(c.Cols));
    EXPECT_EQ(s.CsvDelimiter, c.Delimiter);
    EXPECT_EQ(s.CsvDecimalComma, c.Opt.DecimalComma);
    EXPECT_EQ(s.CsvEncoding, c.Encoding);
    EXPECT_EQ(s.CsvLangMode, c.LangMode);
    EXPECT_EQ(s.CsvHeader, c.Opt.Header);
    EXPECT_EQ(s.CsvPerUnit, c.Opt.PricePerUnit);
    EXPECT_EQ(s.ExportFormat, c.Format);
    // Reading the numbers back has to give the options that were stored, field for field.
    ExpectOptions(ExportOptionsFromSettings(s), c.Opt);
    // Storing leaves the other fields alone.
    EXPECT_EQ(s.GridCols, QString());
    // GridCols empty and LoadRelated true are the settings defaults, which show the store left
    // them untouched.
    EXPECT_TRUE(s.LoadRelated);
  }
}

// A hand-set settings record, the box indices the dialog gets from it, and the options it should
// read as.
struct TStoredCase {
  int Format, Delimiter;
  bool DecimalComma;
  int Encoding, LangMode;
  // the entries the dialog's boxes are given, and the options they read as
  TDnExportEntries Entries;
  TExportFormat WantFormat;
  char16_t WantDelimiter;
  TCsvEncoding WantEncoding;
  TLangtextMode WantLang;
};

// The settings numbers are read for two uses: box entries for the dialog and options for an
// export.
TEST(CommandsTest, StoredNumbersOutsideTheirBoxReadAsTheFirstEntry) {
  using F = TExportFormat;
  using E = TCsvEncoding;
  using L = TLangtextMode;
  // Decimal is entry 0 for a decimal comma and 1 for a point. Delimiter, encoding and long-text
  // mode pass their number through as an entry even when it is out of range. The options read any
  // out-of-range number as the first value.
  const std::vector<TStoredCase> cases = {
      {0, 0, true, 0, 0, {0, 0, 0, 0, 0}, F::efXlsx, u';', E::ceUtf8Bom, L::lmJoin},
      {1, 2, false, 2, 1, {1, 2, 1, 2, 1}, F::efCsv, u'\t', E::ceWin1252, L::lmLineBreaks},
      {1, 1, true, 1, 0, {1, 1, 0, 1, 0}, F::efCsv, u',', E::ceUtf8, L::lmJoin},
      // Hand-edited: only 1 is CSV; the others keep their number and select the first entry.
      {5, 7, true, -1, 9, {0, 7, 0, -1, 9}, F::efXlsx, u';', E::ceUtf8Bom, L::lmJoin},
      {-1, -1, false, 3, 2, {0, -1, 1, 3, 2}, F::efXlsx, u';', E::ceUtf8Bom, L::lmJoin},
      {4, 3, true, 255, -2, {0, 3, 0, 255, -2}, F::efXlsx, u';', E::ceUtf8Bom, L::lmJoin},
      // A DATANORM version keeps its entry; as spreadsheet options it reads as XLSX.
      {2, 1, true, 2, 1, {2, 1, 0, 2, 1}, F::efXlsx, u',', E::ceWin1252, L::lmLineBreaks},
      {3, 0, false, 0, 0, {3, 0, 1, 0, 0}, F::efXlsx, u';', E::ceUtf8Bom, L::lmJoin},
  };
  for (const TStoredCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.Format << ", delimiter " << c.Delimiter
                                    << ", encoding " << c.Encoding << ", long text " << c.LangMode);
    TAppSettings s;
    s.ExportFormat = c.Format;
    s.CsvDelimiter = c.Delimiter;
    s.CsvDecimalComma = c.DecimalComma;
    s.CsvEncoding = c.Encoding;
    s.CsvLangMode = c.LangMode;
    s.CsvHeader = false;
    s.CsvPerUnit = true;
    // Keys are matched without case or surrounding blanks, "Unbekannt" is dropped and the repeated
    // EK stays. That gives Bild, EK, EK in every case.
    s.CsvCols = QStringLiteral("Bild, ek ,Unbekannt,EK");
    const TDnExportEntries e = ExportEntriesFromSettings(s);
    EXPECT_EQ(e.Format, c.Entries.Format);
    EXPECT_EQ(e.Delimiter, c.Entries.Delimiter);
    EXPECT_EQ(e.Decimal, c.Entries.Decimal);
    EXPECT_EQ(e.Encoding, c.Entries.Encoding);
    EXPECT_EQ(e.LangMode, c.Entries.LangMode);
    // Header and per-unit come straight from the settings, false and true here, whatever the other
    // numbers are.
    const TCsvOptions want = Options(c.WantFormat, {C::dcBild, C::dcEK, C::dcEK}, c.WantDelimiter,
                                     c.DecimalComma, false, c.WantLang, c.WantEncoding, true);
    ExpectOptions(ExportOptionsFromSettings(s), want);
  }
}

// DatanormOfEntries gives delivery options only for format entries 2 (version 5) and 3 (version
// 4). Any other entry is no delivery and gives nullopt.
TEST(CommandsTest, DatanormEntriesAskForADelivery) {
  const struct {
    int Format, Encoding;
    // nullopt means the entries ask for a spreadsheet, not a delivery.
    std::optional<TDnDatanormOptions> Want;
  } cases[] = {
      {0, 0, std::nullopt},
      {1, 2, std::nullopt},
      {4, 0, std::nullopt},
      {-1, 1, std::nullopt},
      {2, 0, TDnDatanormOptions{TDnFormat::dfDN5, TDnCodepage::cpDos850}},
      {2, 1, TDnDatanormOptions{TDnFormat::dfDN5, TDnCodepage::cpWin1252}},
      {3, 2, TDnDatanormOptions{TDnFormat::dfDN4, TDnCodepage::cpUtf8}},
      // A character set outside its box is CP850, the delivery's default.
      {3, 3, TDnDatanormOptions{TDnFormat::dfDN4, TDnCodepage::cpDos850}},
      {3, -1, TDnDatanormOptions{TDnFormat::dfDN4, TDnCodepage::cpDos850}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.Format << ", encoding " << c.Encoding);
    // The presence of a value must match first; the fields are compared only when both have one.
    const std::optional<TDnDatanormOptions> got = DatanormOfEntries(c.Format, c.Encoding);
    ASSERT_EQ(got.has_value(), c.Want.has_value());
    if (!got) continue;
    EXPECT_EQ(got->Version, c.Want->Version);
    EXPECT_EQ(got->Codepage, c.Want->Codepage);
  }
}

// DatanormTargetName adds ".zip" unless the last name already ends in .zip, in any case. Dots in
// folder names do not count.
TEST(CommandsTest, DeliveryNamesEndInZip) {
  const struct {
    const char* Name;
    const char* Want;
  } cases[] = {
      {"/tmp/Lieferung", "/tmp/Lieferung.zip"},
      {"/tmp/Lieferung.zip", "/tmp/Lieferung.zip"},
      {"/tmp/Lieferung.ZIP", "/tmp/Lieferung.ZIP"},
      // Any other suffix would name a folder to the writer.
      {"/tmp/Lieferung.001", "/tmp/Lieferung.001.zip"},
      {"/tmp/a.zip.d/Lieferung", "/tmp/a.zip.d/Lieferung.zip"},
  };
  // The name is put in the message itself, because a loop without SCOPED_TRACE would not say which
  // case failed.
  for (const auto& c : cases)
    EXPECT_EQ(DatanormTargetName(QString::fromUtf8(c.Name)), QString::fromUtf8(c.Want)) << c.Name;
  // The proposed delivery name is built like an export name: ':' becomes a blank, the date gets
  // dashes, and an empty supplier becomes "Datanorm". The extension is always .zip.
  EXPECT_EQ(ProposedDatanormName(QStringLiteral("Muster: GmbH"), QStringLiteral("31.01.2024")),
            QStringLiteral("Muster  GmbH 31-01-2024.zip"));
  EXPECT_EQ(ProposedDatanormName(QString(), QStringLiteral("01.02.2024")),
            QStringLiteral("Datanorm 01-02-2024.zip"));
}

TEST(CommandsTest, FinishTextAndReportTextOfADelivery) {
  // Only Written and Checked are set at first, so no deleted line and no deviation list should
  // appear.
  TDnDatanormOutcome out;
  out.Written = 1234;
  out.Checked = 1234;
  // With no deviation rows the check line ends in "keine Abweichung".
  EXPECT_EQ(DatanormFinishText(out, QStringLiteral("/tmp/L.zip")),
            QStringLiteral("1.234 Artikel als DATANORM-Lieferung geschrieben:\n/tmp/L.zip\n\n"
                           "gepr\u00FCft: 1.234 Artikel wieder eingelesen, keine Abweichung"));
  // Deleted adds its own line after the path. The count of deviations comes from the size of Rows,
  // here 2.
  out.Deleted = 2;
  out.Checked = 1300;
  // Each row holds article number, column, reason, before and after. The tab and CRLF in the
  // values show how control characters are flattened.
  out.Rows = {{QStringLiteral("4711"), QStringLiteral("Kurztext1"), QStringLiteral("gek\u00FCrzt"),
               QStringLiteral("a\tb"), QStringLiteral("a")},
              {QStringLiteral("4712"), QStringLiteral("Listenpreis"), QStringLiteral("gerundet"),
               QStringLiteral("1,005"), QStringLiteral("1,01\r\nx")}};
  const QString text = DatanormFinishText(out, QStringLiteral("/tmp/L.zip"));
  EXPECT_TRUE(text.startsWith(
      QStringLiteral("1.234 Artikel als DATANORM-Lieferung geschrieben:\n/tmp/L.zip\n"
                     "2 Artikel zum L\u00F6schen gemeldet\n\n"
                     "gepr\u00FCft: 1.300 Artikel wieder eingelesen, 2 Abweichungen:")))
      << qPrintable(text);

  // Below the total the text counts articles. At the total it says the delivery is being saved and
  // checked.
  EXPECT_EQ(DatanormProgressText(999, 1234),
            QStringLiteral("Exportiere 999 von 1.234 Artikeln \u2026"));
  EXPECT_EQ(DatanormProgressText(1234, 1234),
            QStringLiteral("Lieferung wird gespeichert und gepr\u00FCft \u2026"));

  // The report is tab-separated, with this head line first.
  const QString head = QStringLiteral("Artikelnummer\tSpalte\tGrund\tVorher\tNachher");
  // Each tab or CR or LF in a value becomes one blank. "1,01\r\nx" becomes "1,01  x" with two
  // blanks, so a value cannot split a cell or a line.
  EXPECT_EQ(CheckReportText(out.Rows, 10),
            head + QStringLiteral("\n4711\tKurztext1\tgek\u00FCrzt\ta b\ta"
                                  "\n4712\tListenpreis\tgerundet\t1,005\t1,01  x"));
  // With a limit of 1 only the first row is listed. The rest is counted in one "… und N weitere
  // Zeilen" line, here N = 2 − 1 = 1.
  EXPECT_EQ(CheckReportText(out.Rows, 1),
            head + QStringLiteral("\n4711\tKurztext1\tgek\u00FCrzt\ta b\ta"
                                  "\n\u2026 und 1 weitere Zeilen im gespeicherten Bericht"));
  // No rows gives the head line alone, with no newline after it.
  EXPECT_EQ(CheckReportText({}, 10), head);
}

// DelimiterEntry maps ';' ',' tab to 0 1 2 and every other character to -1. StoreExportOptions
// stores that entry when no entry is passed.
TEST(CommandsTest, DelimiterIsStoredAsItsEntry) {
  const struct {
    char16_t Delimiter;
    int Entry;
  } entries[] = {{u';', 0}, {u',', 1}, {u'\t', 2}, {u'|', -1}, {u' ', -1}};
  // The int cast makes the trace print the code of the delimiter, so tab and blank can be read.
  for (const auto& c : entries) {
    SCOPED_TRACE(int(c.Delimiter));
    EXPECT_EQ(DelimiterEntry(c.Delimiter), c.Entry);
    TCsvOptions opt;
    opt.Delimiter = c.Delimiter;
    TAppSettings s;
    StoreExportOptions(opt, &s);
    EXPECT_EQ(s.CsvDelimiter, c.Entry);
  }
  // The dialog passes its box's entry, which wins, -1 for none included.
  for (int entry : {-1, 0, 2, 5}) {
    SCOPED_TRACE(entry);
    TCsvOptions opt;
    opt.Delimiter = u',';
    TAppSettings s;
    StoreExportOptions(opt, &s, entry);
    EXPECT_EQ(s.CsvDelimiter, entry);
  }
}

// --- columns ------------------------------------------------------------------------------------

const TDnCols kWithData{C::dcArtNr,       C::dcKurztext1, C::dcKurztext2, C::dcKurztext,
                        C::dcListenpreis, C::dcEK,        C::dcEAN};

// DefaultExportColumns takes the columns with data without the joined short text dcKurztext. It
// still keeps Kurztext1 and Kurztext2.
TEST(CommandsTest, DefaultExportColumnsAreThoseWithDataButTheJoinedShortText) {
  const struct {
    const char* Name;
    TDnCols WithData;
    TDnCols Expected;
  } cases[] = {
      {"ordinary catalog",
       kWithData,
       {C::dcArtNr, C::dcKurztext1, C::dcKurztext2, C::dcListenpreis, C::dcEK, C::dcEAN}},
      {"joined short text only", {C::dcKurztext}, {}},
      {"nothing with data", {}, {}},
      {"no short text at all", {C::dcArtNr, C::dcBild}, {C::dcArtNr, C::dcBild}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(DefaultExportColumns(c.WithData), c.Expected);
  }
}

// StoredExportColumns builds the dialog's column list from the stored checked list and the
// unticked list. Order holds the known keys of the stored list, then those of the unticked list
// not already listed. Checked is the stored columns with data, plus the default columns the
// unticked list does not name.
TEST(CommandsTest, StoredColumnsKeepTheirPlaceButOnlyThoseWithDataStayChecked) {
  const TDnCols defaults = DefaultExportColumns(kWithData);
  // The defaults plus the joined short text, for the case that stores it.
  TDnCols defaultsAndJoined = defaults;
  defaultsAndJoined.Include(C::dcKurztext);
  const struct {
    const char* Stored;
    const char* Unticked;
    // Order may list columns without data; Checked never holds one.
    TColList Order;
    TDnCols Checked;
  } cases[] = {
      {"", "", {}, defaults},
      {"EK,ArtNr",
       "Kurztext1,Kurztext2,Listenpreis,EAN",
       {C::dcEK, C::dcArtNr, C::dcKurztext1, C::dcKurztext2, C::dcListenpreis, C::dcEAN},
       {C::dcEK, C::dcArtNr}},
      // Columns with data that neither list names were never decided on: checked by default.
      {"EK,ArtNr",
       "EAN",
       {C::dcEK, C::dcArtNr, C::dcEAN},
       {C::dcEK, C::dcArtNr, C::dcKurztext1, C::dcKurztext2, C::dcListenpreis}},
      // A file from before the unticked list: every unnamed column with data is checked.
      {"EK,ArtNr", "", {C::dcEK, C::dcArtNr}, defaults},
      // Without data a column keeps its place but is not checked.
      {"Bild,EK",
       "Kurztext1,Kurztext2,ArtNr,Listenpreis,EAN",
       {C::dcBild, C::dcEK, C::dcKurztext1, C::dcKurztext2, C::dcArtNr, C::dcListenpreis, C::dcEAN},
       {C::dcEK}},
      // None of the stored ones with data: the default columns but those unticked.
      {"Bild,Textkz", "", {C::dcBild, C::dcTextkz}, defaults},
      {"Bild,Textkz",
       "EAN",
       {C::dcBild, C::dcTextkz, C::dcEAN},
       {C::dcArtNr, C::dcKurztext1, C::dcKurztext2, C::dcListenpreis, C::dcEK}},
      // Unticked without data: it keeps its place, and stays unchecked once it has data.
      {"", "Bild", {C::dcBild}, defaults},
      // The joined short text, stored, stays checked.
      {"Kurztext", "", {C::dcKurztext}, defaultsAndJoined},
      // In both lists: checked counts.
      {"EK",
       "EK,EAN",
       {C::dcEK, C::dcEAN},
       {C::dcEK, C::dcArtNr, C::dcKurztext1, C::dcKurztext2, C::dcListenpreis}},
      // Keys without case and blanks; unknown pieces and prefixes dropped, repeats kept.
      {" ean ,Unbekannt,,dcEK,EAN", "", {C::dcEAN, C::dcEAN}, defaults},
      {"Unbekannt", "Unsinn", {}, defaults},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Stored) + " / " + c.Unticked);
    // kWithData is the catalog's columns with data for every case.
    const TDnExportColumns cols = StoredExportColumns(U(c.Stored), U(c.Unticked), kWithData);
    EXPECT_EQ(cols.Order, c.Order);
    EXPECT_EQ(cols.Checked, c.Checked);
  }
  // Without an unticked list, as before.
  EXPECT_EQ(StoredExportColumns(U("EK"), kWithData).Checked, defaults);
}

// The maker columns of a version-5 catalog, unchecked in the dialog only because a version-4
// catalog had no data for them, are checked again; what the user unchecked by hand stays so.
TEST(CommandsTest, ColumnsUncheckedForWantOfDataAreNotKeptAsTheUsersChoice) {
  // A version-4 catalog lacks data in the maker columns that the version-5 catalog has.
  const TDnCols dn4{C::dcArtNr, C::dcKurztext1, C::dcListenpreis, C::dcEAN};
  // The maker columns Hersteller, HerstArtNr and HerstTyp have data only in this catalog.
  const TDnCols dn5{C::dcArtNr,      C::dcKurztext1,  C::dcListenpreis, C::dcEAN,
                    C::dcHersteller, C::dcHerstArtNr, C::dcHerstTyp};
  // Fresh settings hold empty column lists, so the first dialog shows the defaults checked.
  TAppSettings s;
  // First export, of the version-4 catalog: all columns listed, EAN unchecked by hand.
  TDnExportColumns cols = StoredExportColumns(s.CsvCols, s.CsvColsOff, dn4);
  // The dialog is taken to list every column, in index order.
  std::vector<TDnCol> listed;
  for (int i = 0; i < kDnColCount; ++i) listed.push_back(TDnCol(i));
  TDnCols checked = cols.Checked;
  checked.Exclude(C::dcEAN);
  // StoreExportColumns writes the checked columns with data to CsvCols and the unchecked ones with
  // data to CsvColsOff. Columns without data in this catalog go in neither list here.
  StoreExportColumns(listed, checked, dn4, &s);
  EXPECT_EQ(s.CsvCols, U("ArtNr,Kurztext1,Listenpreis"));
  EXPECT_EQ(s.CsvColsOff, U("EAN"));
  // Then the version-5 catalog: the maker columns are checked, EAN is not.
  cols = StoredExportColumns(s.CsvCols, s.CsvColsOff, dn5);
  // The maker columns are in neither stored list, so as defaults with data they are checked. EAN
  // stays off because it is in the unticked list.
  EXPECT_EQ(cols.Checked, (TDnCols{C::dcArtNr, C::dcKurztext1, C::dcListenpreis, C::dcHersteller,
                                   C::dcHerstArtNr, C::dcHerstTyp}));
  // The user unchecks the maker's type there and exports.
  checked = cols.Checked;
  // Unchecking a column that has data puts it in CsvColsOff next to EAN.
  checked.Exclude(C::dcHerstTyp);
  StoreExportColumns(listed, checked, dn5, &s);
  EXPECT_EQ(s.CsvCols, U("ArtNr,Kurztext1,Listenpreis,Hersteller,HerstArtNr"));
  EXPECT_EQ(s.CsvColsOff, U("EAN,HerstTyp"));
  // Back to version 4: the maker columns have no data and show unchecked; exporting there
  // keeps them as they were.
  cols = StoredExportColumns(s.CsvCols, s.CsvColsOff, dn4);
  // Without data the maker columns are unchecked in the dialog, but that is not a choice by the
  // user.
  EXPECT_EQ(cols.Checked, (TDnCols{C::dcArtNr, C::dcKurztext1, C::dcListenpreis}));
  // Exporting the version-4 catalog with that state does not move the maker columns. The lists
  // stay as they were, which keeps the earlier choice for the next version-5 catalog.
  StoreExportColumns(listed, cols.Checked, dn4, &s);
  EXPECT_EQ(s.CsvCols, U("ArtNr,Kurztext1,Listenpreis,Hersteller,HerstArtNr"));
  EXPECT_EQ(s.CsvColsOff, U("EAN,HerstTyp"));
  // HerstTyp stays off and the other maker columns stay on, as chosen under version 5.
  EXPECT_EQ(
      StoredExportColumns(s.CsvCols, s.CsvColsOff, dn5).Checked,
      (TDnCols{C::dcArtNr, C::dcKurztext1, C::dcListenpreis, C::dcHersteller, C::dcHerstArtNr}));
}

// --- target names ------------------------------------------------------------------------------

TEST(CommandsTest, TargetNameGetsTheExtensionOnlyWithoutSuffix) {
  using F = TExportFormat;
  const struct {
    const char* Name;
    F Fmt;
    const char* Target;
    // ExportFormatOfName gives CSV only for a .csv suffix in any case; every other name reads as
    // XLSX.
    F FormatOfName;
  } cases[] = {
      {"Preise", F::efCsv, "Preise.csv", F::efXlsx},
      {"Preise", F::efXlsx, "Preise.xlsx", F::efXlsx},
      {"/tmp/aus.gabe/Preise", F::efXlsx, "/tmp/aus.gabe/Preise.xlsx", F::efXlsx},
      {"Preise.csv", F::efXlsx, "Preise.csv", F::efCsv},
      {"Preise.CSV", F::efXlsx, "Preise.CSV", F::efCsv},
      {"Preise.xlsx", F::efCsv, "Preise.xlsx", F::efXlsx},
      {"Preise.txt", F::efCsv, "Preise.txt", F::efXlsx},
      {"Stand 01.02.2025", F::efCsv, "Stand 01.02.2025", F::efXlsx},
      {"archiv.csv.bak", F::efCsv, "archiv.csv.bak", F::efXlsx},
      {"/tmp/daten.csv/Preise", F::efCsv, "/tmp/daten.csv/Preise.csv", F::efXlsx},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ExportTargetName(U(c.Name), c.Fmt), U(c.Target));
    // The formats are compared as int so a failure prints numbers.
    EXPECT_EQ(int(ExportFormatOfName(U(c.Name))), int(c.FormatOfName));
  }
}

// --- articles and the export ------------------------------------------------------------------

/// A DATANORM 5 article with a number, a short text and a list price.
QString Article(const char* nr, const char* text, const char* price) {
  return Rec({{1, "A"}, {2, "N"}, {3, nr}, {4, text}, {7, "1"}, {9, price}});
}

// The fixture builds a five-article catalog and hands it to a browser. Its grid columns are
// article number then list price, so sort column 1 sorts by price.
class CommandsBrowserTest : public ::testing::Test {
 protected:
  // Each record is parsed as version 5 into a fresh catalog; all five share one source record.
  void SetUp() override {
    TDnLoadResult r;
    r.Cat = std::make_unique<TDnCatalog>();
    TDnSourceInfo src;
    for (const QString& line :
         {Article("1001", "Rohr kurz", "30,00"), Article("1002", "Muffe", "10,00"),
          Article("1003", "Rohr lang", "20,00"), Article("1004", "Rohrbogen", "40,00"),
          Article("1005", "Kappe", "5,00")})
      r.Cat->ParseRecord(TDnFormat::dfDN5, line, src);
    // The search texts and the columns with data are filled before TakeLoad, which moves the load
    // into the browser.
    r.Texts = BuildSearchTexts(*r.Cat);
    r.WithData = ColumnsWithData(*r.Cat);
    B.TakeLoad(std::move(r));
    // Column 0 is ArtNr and column 1 is Listenpreis, in the order of this list.
    B.BuildColumns(QStringLiteral("ArtNr,Listenpreis"));
  }
  // Turns an article list into its article numbers, read through the browser's catalog strings, so
  // lists compare as text.
  QStringList Numbers(const std::vector<const TDnArticle*>& articles) const {
    QStringList out;
    for (const TDnArticle* a : articles) out << B.Catalog().Str(a->ArtNr);
    return out;
  }
  TDnBrowser B;
};

// ExportArticleList with true gives the shown rows in display order. With false it gives every
// article in catalog order, whatever the filter or sort.
TEST_F(CommandsBrowserTest, ArticlesAreAllInCatalogOrderOrTheViewInDisplayOrder) {
  const QStringList all{U("1001"), U("1002"), U("1003"), U("1004"), U("1005")};
  const struct {
    const char* Search;
    int SortCol;  // -1: none
    bool Desc;
    QStringList Shown;
    const char* FilterInfo;
  } cases[] = {
      {"", -1, false, all, ""},
      {"", 1, false, {U("1005"), U("1002"), U("1003"), U("1001"), U("1004")}, ""},
      {"rohr", -1, false, {U("1001"), U("1003"), U("1004")}, "3 von 5"},
      {"rohr", 1, true, {U("1004"), U("1001"), U("1003")}, "3 von 5"},
      {"nirgends", -1, false, {}, "0 von 5"},
  };
  // B keeps its state between cases, so every case sets both sort and filter anew.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "\"" << c.Search << "\" sorted by " << c.SortCol);
    B.SetSort(c.SortCol, c.Desc);
    B.ApplyFilter(U(c.Search), false);
    EXPECT_EQ(Numbers(ExportArticleList(B, true)), c.Shown);
    EXPECT_EQ(Numbers(ExportArticleList(B, false)), all);
    // The filter note is "N von M" only while a search narrows the view; sorting alone leaves it
    // empty.
    EXPECT_EQ(ExportFilterInfo(B), U(c.FilterInfo));
  }
}

/// CSV of the article numbers only, without header, in UTF-8.
TCsvOptions ArtNrCsv() {
  // Starting from the defaults keeps every field not set here at its default.
  TCsvOptions opt = TCsvOptions::Default();
  opt.FileFormat = TExportFormat::efCsv;
  opt.Cols = {C::dcArtNr};
  opt.Header = false;
  opt.Encoding = TCsvEncoding::ceUtf8;
  return opt;
}

// The view is sorted by price descending and filtered to "Rohr" for both cases below.
TEST_F(CommandsBrowserTest, ExportToFileWritesTheChosenArticles) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("artikel.csv"));
  const TCsvOptions opt = ArtNrCsv();
  B.SetSort(1, true);
  B.ApplyFilter(QStringLiteral("rohr"), false);
  const struct {
    bool OnlyShown;
    qsizetype Count;
    const char* Content;
  } cases[] = {
      {true, 3, "1004\r\n1001\r\n1003\r\n"},
      {false, 5, "1001\r\n1002\r\n1003\r\n1004\r\n1005\r\n"},
  };
  // Both cases write the same path, so the second export replaces the first file.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.OnlyShown);
    // Each article line ends in CRLF. The shown rows are 1004, 1001, 1003 by price; all rows are
    // in catalog order.
    const TDnExportResult r = ExportToFile(B, file, opt, c.OnlyShown);
    EXPECT_EQ(r.Err, QString());
    EXPECT_EQ(r.Count, c.Count);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(c.Content));
  }
  // A failure is reported, not thrown, and the written file stays.
  const QString bad = dir.filePath(QStringLiteral("fehlt/artikel.csv"));
  // The folder does not exist, so the write fails before any row: Count is 0, and Err names the
  // path with the platform's separators.
  const TDnExportResult r = ExportToFile(B, bad, opt, false);
  EXPECT_EQ(r.Count, 0);
  EXPECT_EQ(r.Err, QStringLiteral("Die Datei \u201E%1\u201C kann nicht geschrieben werden: Der "
                                  "Ordner existiert nicht.")
                       .arg(QDir::toNativeSeparators(bad)));
  // The file from the second case still holds all five rows, so the failed write did not touch it.
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("1001\r\n1002\r\n1003\r\n1004\r\n1005\r\n"));
}

// The fixture sets no sort, so the filtered view is in catalog order.
TEST_F(CommandsBrowserTest, JobTakesTheListWhenMadeAndRunsCancelledOrNot) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("artikel.csv"));
  const TCsvOptions opt = ArtNrCsv();
  B.ApplyFilter(QStringLiteral("rohr"), false);
  // The job takes the shown list and its count when it is made.
  const TDnExportJob job = ArticleExportJob(B, file, opt, true);
  EXPECT_EQ(job.Count, 3);
  EXPECT_EQ(job.FileName, file);
  // The view changes after the job was made: the job writes what was shown then.
  B.ApplyFilter(QString(), false);

  // A cancel flag already set makes the run stop before writing. Cancelled is set, with no error,
  // a count of 0 and no file created.
  std::atomic<bool> cancel{true};
  TDnExportRun run;
  run.Cancel = &cancel;
  TDnExportResult r = RunExportJob(job, run);
  EXPECT_TRUE(r.Cancelled);
  EXPECT_EQ(r.Err, QString());
  EXPECT_EQ(r.Count, 0);
  EXPECT_FALSE(QFileInfo::exists(file));

  cancel = false;
  qint64 last = -1;
  // Progress always gets the job's total of 3, and the last call reports all 3 done.
  run.Progress = [&last](qint64 done, qint64 total) {
    EXPECT_EQ(total, 3);
    last = done;
  };
  r = RunExportJob(job, run);
  EXPECT_FALSE(r.Cancelled);
  EXPECT_EQ(r.Err, QString());
  EXPECT_EQ(r.Count, 3);
  EXPECT_EQ(last, 3);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The file holds the three "Rohr" articles of the job, not the five of the changed view.
  EXPECT_EQ(f.readAll(), QByteArray("1001\r\n1003\r\n1004\r\n"));
}

// ExportSizeNote counts the rows as articles plus one for a header. Up to 1,048,576 rows it gives
// no note.
TEST(CommandsTest, ExportSizeNoteTellsOfSheetsAndOfRowsExcelDoesNotOpen) {
  using F = TExportFormat;
  const struct {
    F Fmt;
    qsizetype Count;
    bool Header;
    const char* Note;
  } cases[] = {
      {F::efXlsx, 1048575, true, ""},
      {F::efXlsx, 1048576, false, ""},
      {F::efXlsx, 1048576, true,
       "Die Artikel stehen auf 2 Tabellenbl\u00E4ttern (\u201EArtikel\u201C bis \u201EArtikel "
       "2\u201C), weil ein Blatt in Excel h\u00F6chstens 1.048.576 Zeilen hat."},
      {F::efXlsx, 3000000, true,
       "Die Artikel stehen auf 3 Tabellenbl\u00E4ttern (\u201EArtikel\u201C bis \u201EArtikel "
       "3\u201C), weil ein Blatt in Excel h\u00F6chstens 1.048.576 Zeilen hat."},
      {F::efCsv, 1048575, true, ""},
      {F::efCsv, 1048576, false, ""},
      {F::efCsv, 1048576, true,
       "Hinweis: Die Datei hat 1.048.577 Zeilen. Excel \u00F6ffnet davon nur die ersten "
       "1.048.576, die \u00FCbrigen 1 fehlen dort."},
      {F::efCsv, 1100000, true,
       "Hinweis: Die Datei hat 1.100.001 Zeilen. Excel \u00F6ffnet davon nur die ersten "
       "1.048.576, die \u00FCbrigen 51.425 fehlen dort."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.Fmt) << " " << c.Count << " " << c.Header);
    EXPECT_EQ(ExportSizeNote(c.Fmt, c.Count, c.Header), QString::fromUtf8(c.Note));
  }
  // Both progress texts group with dots and end in an ellipsis. Only the noun differs: Artikeln or
  // Änderungen.
  EXPECT_EQ(ExportProgressText(1024, 1100000),
            QStringLiteral("Exportiere 1.024 von 1.100.000 Artikeln \u2026"));
  EXPECT_EQ(ChangeExportProgressText(0, 2500),
            QStringLiteral("Exportiere 0 von 2.500 \u00C4nderungen \u2026"));
}

}  // namespace

// AddRecentFiles puts a set at the front and keeps at most eight. After nine single files,
// /k/1.001 has dropped off and /k/2.001 is last.
TEST(CommandsTest, RecentFilesNewestFirstWithoutDuplicatesAtMostEight) {
  QList<QStringList> recent;
  for (int i = 1; i <= 9; ++i) AddRecentFiles(&recent, {QStringLiteral("/k/%1.001").arg(i)});
  ASSERT_EQ(recent.size(), 8);
  EXPECT_EQ(recent.first(), QStringList{QStringLiteral("/k/9.001")});
  EXPECT_EQ(recent.last(), QStringList{QStringLiteral("/k/2.001")});
  // Opened again: moves to the front, once.
  AddRecentFiles(&recent, {QStringLiteral("/k/5.001")});
  EXPECT_EQ(recent.size(), 8);
  EXPECT_EQ(recent.first(), QStringList{QStringLiteral("/k/5.001")});
  EXPECT_EQ(recent.count(QStringList{QStringLiteral("/k/5.001")}), 1);
  // A set is one entry, distinct from its first file alone.
  AddRecentFiles(&recent, {QStringLiteral("/k/5.001"), QStringLiteral("/k/5.RAB")});
  EXPECT_EQ(recent.first(), (QStringList{QStringLiteral("/k/5.001"), QStringLiteral("/k/5.RAB")}));
  EXPECT_EQ(recent[1], QStringList{QStringLiteral("/k/5.001")});
  // Taken out again: only that set.
  RemoveRecentFiles(&recent, {QStringLiteral("/k/5.001"), QStringLiteral("/k/5.RAB")});
  EXPECT_EQ(recent.first(), QStringList{QStringLiteral("/k/5.001")});
  EXPECT_EQ(recent.size(), 7);
}

TEST(CommandsTest, RecentFilesRefuseNamesTheSettingsFileCannotKeep) {
  // A '|', a line break, a CR, a leading or trailing blank, or an empty name each make the set
  // refused.
  for (const char* bad :
       {"/k/a|b.001", "/k/zwei\nzeilen.001", "/k/cr\r.001", " /k/blank.001", "/k/blank.001 ", ""}) {
    SCOPED_TRACE(bad);
    QList<QStringList> recent{{QStringLiteral("/k/alt.001")}};
    // One bad name refuses the whole set, the good file too, and the list stays as it was.
    AddRecentFiles(&recent, {QStringLiteral("/k/gut.001"), QString::fromUtf8(bad)});
    EXPECT_EQ(recent, (QList<QStringList>{{QStringLiteral("/k/alt.001")}}));
  }
}

// RecentFilesText shows the first file of a set, with "(+N weitere)" for the others.
TEST(CommandsTest, RecentFilesMenuText) {
  const struct {
    QStringList Files;
    const char* Text;
  } cases[] = {
      {{QStringLiteral("/k/DATANORM.001")}, "/k/DATANORM.001"},
      {{QStringLiteral("/k/M&M/DATANORM.001"), QStringLiteral("/k/M&M/DATANORM.RAB"),
        QStringLiteral("/k/M&M/DATPREIS.001")},
       "/k/M&&M/DATANORM.001 (+2 weitere)"},
      {{}, ""},
  };
  // An empty set gives empty text.
  for (const auto& c : cases) EXPECT_EQ(RecentFilesText(c.Files), QString::fromUtf8(c.Text));
}
