// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "TestFileSizeLimit.h"
#include "export/DnCsvWriter.h"
#include "export/DnExport.h"
#include "export/ExportFixture.h"
#include "infra/DnError.h"
#include "model/DnCatalog.h"

namespace {

// tests/data/export/DATANORM.001 (DATANORM 5, UTF-8):
//   1001  Rohr 1/2" verzinkt | Länge 6 m, list price 12.50, group R10 (10 %), EAN with a
//         leading zero, long text T1 of three lines, the second indented
//   1002  Ventil ä ß € Ω, price unit 100, list price 1234.50, group R20 (multiplier 0.85)
//   1003  Schelle, verzinkt | 10-12 mm, net price 9.95

std::string Bytes(const QByteArray& b) { return b.toStdString(); }

// Fixture on top of TExportFixture, from which these tests use Cat, Art(), All(), Path() and FDir;
// every call to Write targets the same out.csv, so a later call in one test replaces the file an
// earlier call wrote.
class CsvWriterTest : public TExportFixture {
 protected:
  /// Writes \a articles with \a opt and returns the file's bytes.
  QByteArray Write(const TCsvOptions& opt, const std::vector<const TDnArticle*>& articles) {
    // Reading the file back right after WriteCsv means the comparison sees exactly the bytes on
    // disk, including any BOM and the CR LF line ends.
    const QString path = Path(QStringLiteral("out.csv"));
    WriteCsv(Cat, articles, path, opt);
    QFile f(path);
    // EXPECT rather than ASSERT because gtest's ASSERT macros need a void function; if opening
    // fails, readAll gives empty bytes and the caller's comparison fails as well.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }

  // Hidden entries are listed too, so a temporary or backup file that the writer leaves next to
  // out.csv would show up in the tests that compare this list.
  QStringList Entries() const {
    return QDir(FDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }
};

// Table of the enclosing rule: a field gets double quotes when it holds the given delimiter, a
// double quote, CR or LF, or starts or ends with a space, and inner quotes are doubled; e.g.
// "12,50" is enclosed with ',' but left bare with ';'.
TEST(CsvFieldTest, EnclosesOnlyWhenNeeded) {
  struct TCase {
    const char16_t* Text;
    char16_t Delimiter;
    const char16_t* Expected;
  };
  const TCase cases[] = {
      {u"Rohr", u';', u"Rohr"},
      {u"", u';', u""},
      {u"a;b", u';', u"\"a;b\""},
      {u"a;b", u',', u"a;b"},
      {u"12,50", u',', u"\"12,50\""},
      {u"12,50", u';', u"12,50"},
      {u"a\tb", u'\t', u"\"a\tb\""},
      {u"Rohr 1/2\" lang", u';', u"\"Rohr 1/2\"\" lang\""},
      {u"\"\"", u';', u"\"\"\"\"\"\""},
      {u"a\nb", u';', u"\"a\nb\""},
      {u"a\rb", u';', u"\"a\rb\""},
      {u" a", u';', u"\" a\""},
      {u"a ", u';', u"\"a \""},
      {u" ", u';', u"\" \""},
      {u"a  b", u';', u"a  b"},
      // Only the space counts at the ends, not other blanks.
      {u"\ta", u';', u"\ta"},
  };
  // Each row is converted from char16_t literals so that tabs, CR and LF reach CsvField unchanged.
  for (const TCase& c : cases) {
    const QString text = QString::fromUtf16(c.Text);
    // Naming the input text in the trace shows which row failed, because the loop reports every
    // failure under the same test name.
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(CsvField(text, QChar(c.Delimiter)), QString::fromUtf16(c.Expected));
  }
}

// Same three articles and seven columns in four delimiter, decimal and encoding combinations; an
// article without a value, such as the net price of 1002, gives an empty cell, and the discount
// shows as "10,00 %" or as a multiplier "x 0,850".
TEST_F(CsvWriterTest, WritesHeaderAndRowsByteForByte) {
  struct TCase {
    const char* Name;
    QChar Delimiter;
    bool DecimalComma;
    TCsvEncoding Encoding;
    const char* Expected;
  };
  // The rows come in the order given, not in catalog order.
  const TCase cases[] = {
      {"semicolon, decimal comma", u';', true, TCsvEncoding::ceUtf8Bom,
       "\xEF\xBB\xBF"
       "Artikelnummer;Kurztext 1;Kurztext 2;Listenpreis;Nettopreis;Rabatt;EAN/GTIN\r\n"
       "1002;Ventil \xC3\xA4 \xC3\x9F \xE2\x82\xAC \xCE\xA9;;1234,50;;x 0,850;\r\n"
       "1003;Schelle, verzinkt;10-12 mm;;9,95;;\r\n"
       "1001;\"Rohr 1/2\"\" verzinkt\";L\xC3\xA4nge 6 m;12,50;;10,00 %;0401234567890\r\n"},
      // Every price with a decimal comma is enclosed, and so is the short text with a comma.
      {"comma, decimal comma", u',', true, TCsvEncoding::ceUtf8,
       "Artikelnummer,Kurztext 1,Kurztext 2,Listenpreis,Nettopreis,Rabatt,EAN/GTIN\r\n"
       "1002,Ventil \xC3\xA4 \xC3\x9F \xE2\x82\xAC \xCE\xA9,,\"1234,50\",,\"x 0,850\",\r\n"
       "1003,\"Schelle, verzinkt\",10-12 mm,,\"9,95\",,\r\n"
       "1001,\"Rohr 1/2\"\" verzinkt\",L\xC3\xA4nge 6 m,\"12,50\",,\"10,00 %\",0401234567890\r\n"},
      {"comma, decimal point", u',', false, TCsvEncoding::ceUtf8,
       "Artikelnummer,Kurztext 1,Kurztext 2,Listenpreis,Nettopreis,Rabatt,EAN/GTIN\r\n"
       "1002,Ventil \xC3\xA4 \xC3\x9F \xE2\x82\xAC \xCE\xA9,,1234.50,,x 0.850,\r\n"
       "1003,\"Schelle, verzinkt\",10-12 mm,,9.95,,\r\n"
       "1001,\"Rohr 1/2\"\" verzinkt\",L\xC3\xA4nge 6 m,12.50,,10.00 %,0401234567890\r\n"},
      {"tab, Windows-1252", u'\t', true, TCsvEncoding::ceWin1252,
       "Artikelnummer\tKurztext 1\tKurztext 2\tListenpreis\tNettopreis\tRabatt\tEAN/GTIN\r\n"
       "1002\tVentil \xE4 \xDF \x80 ?\t\t1234,50\t\tx 0,850\t\r\n"
       "1003\tSchelle, verzinkt\t10-12 mm\t\t9,95\t\t\r\n"
       "1001\t\"Rohr 1/2\"\" verzinkt\"\tL\xE4nge 6 m\t12,50\t\t10,00 %\t0401234567890\r\n"},
  };
  // Options are built fresh for each case, so no delimiter or encoding setting carries over from
  // the previous row.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCsvOptions opt;
    opt.FileFormat = TExportFormat::efCsv;
    opt.Cols = {TDnCol::dcArtNr,       TDnCol::dcKurztext1,  TDnCol::dcKurztext2,
                TDnCol::dcListenpreis, TDnCol::dcNettopreis, TDnCol::dcRabatt,
                TDnCol::dcEAN};
    opt.Delimiter = c.Delimiter;
    opt.DecimalComma = c.DecimalComma;
    opt.Encoding = c.Encoding;
    // The order 1002, 1003, 1001 differs from catalog order on purpose; the expected rows follow
    // it, which shows the writer keeps the caller's order.
    EXPECT_EQ(Bytes(Write(opt, {Art(u"1002"), Art(u"1003"), Art(u"1001")})), c.Expected);
  }
}

// Uses a catalog of its own instead of the fixture: the Staffelpreise cell joins steps as "ab
// <quantity> <unit>: <price>", skips steps of price 0 (2OM450P stays empty), and groups quantities
// with '.' under a decimal comma and ',' under a decimal point.
TEST(CsvStepsTest, PriceZeroStepsStayOutAndQuantitiesAreGrouped) {
  // tests/data/steps/: the shape of a real roofing catalog, with filler steps of price 0.
  TDnCatalog cat;
  // The path is built from the source directory macro, so the test finds its data wherever the
  // build directory is.
  cat.LoadFiles({QStringLiteral(TESSARO_SOURCE_DIR "/tests/data/steps/DATANORM.001")}, {});
  QTemporaryDir dir;
  // Stops the test before writing if the temporary directory could not be created.
  ASSERT_TRUE(dir.isValid());
  const struct {
    const char* Name;
    bool DecimalComma;
    const char* Expected;
  } cases[] = {
      {"decimal comma", true,
       "Artikelnummer;Staffelpreise;Zu-/Abschl\xC3\xA4ge\r\n"
       "2OM330P;ab 750 m\xC2\xB2: 3,99 \xC2\xB7 ab 1.500 m\xC2\xB2: 3,68;\r\n"
       "2OM450P;;\r\n"
       "2OM520P;ab 1.800 m\xC2\xB2: 7,45;\r\n"
       "2OM600P;;\xE2\x88\x92"
       "5,00 % auf Listenpreis ab 1.000 St\xC3\xBC"
       "ck\r\n"},
      {"decimal point", false,
       "Artikelnummer;Staffelpreise;Zu-/Abschl\xC3\xA4ge\r\n"
       "2OM330P;ab 750 m\xC2\xB2: 3.99 \xC2\xB7 ab 1,500 m\xC2\xB2: 3.68;\r\n"
       "2OM450P;;\r\n"
       "2OM520P;ab 1,800 m\xC2\xB2: 7.45;\r\n"
       "2OM600P;;\xE2\x88\x92"
       "5.00 % auf Listenpreis ab 1,000 St\xC3\xBC"
       "ck\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TCsvOptions opt;
    opt.FileFormat = TExportFormat::efCsv;
    opt.Cols = {TDnCol::dcArtNr, TDnCol::dcStaffelpreise, TDnCol::dcZuAbschlag};
    opt.DecimalComma = c.DecimalComma;
    opt.Encoding = TCsvEncoding::ceUtf8;
    // Every article of the loaded catalog is passed in catalog order, so the expected rows follow
    // the file.
    std::vector<const TDnArticle*> all;
    for (const TDnArticle& a : cat.Articles) all.push_back(&a);
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    // WriteCsv runs once per case into the same file, so the second case also checks that the
    // first output is replaced.
    WriteCsv(cat, all, path, opt);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(Bytes(f.readAll()), c.Expected);
  }
}

// Only the short text of 1002 is written, without a header, so the bytes show the encoding alone:
// a BOM only for ceUtf8Bom, and under Windows-1252 a '?' where a character has no byte.
TEST_F(CsvWriterTest, EncodesUmlautsEuroAndOmegaPerCharacterSet) {
  struct TCase {
    TCsvEncoding Encoding;
    const char* Expected;
  };
  const TCase cases[] = {
      {TCsvEncoding::ceUtf8Bom, "\xEF\xBB\xBFVentil \xC3\xA4 \xC3\x9F \xE2\x82\xAC \xCE\xA9\r\n"},
      {TCsvEncoding::ceUtf8, "Ventil \xC3\xA4 \xC3\x9F \xE2\x82\xAC \xCE\xA9\r\n"},
      // One byte per character; Ω is not in Windows-1252.
      {TCsvEncoding::ceWin1252, "Ventil \xE4 \xDF \x80 ?\r\n"},
  };
  for (const TCase& c : cases) {
    // The encoding is traced as its integer value so a failing case can be told apart.
    SCOPED_TRACE(int(c.Encoding));
    TCsvOptions opt;
    opt.Cols = {TDnCol::dcKurztext1};
    opt.Header = false;
    opt.Encoding = c.Encoding;
    EXPECT_EQ(Bytes(Write(opt, {Art(u"1002")})), c.Expected);
  }
}

// With no articles, the BOM still comes first under ceUtf8Bom even without a header, and plain
// UTF-8 without a header gives an empty file; the umlaut in the second header shows how the header
// is encoded.
TEST_F(CsvWriterTest, NoArticlesGiveHeaderOrNothing) {
  struct TCase {
    bool Header;
    TCsvEncoding Encoding;
    const char* Expected;
  };
  const TCase cases[] = {
      {true, TCsvEncoding::ceUtf8Bom,
       "\xEF\xBB\xBF"
       "Artikelnummer;K\xC3\xBCrzel Alternativ-Nr.\r\n"},
      {true, TCsvEncoding::ceWin1252, "Artikelnummer;K\xFCrzel Alternativ-Nr.\r\n"},
      {false, TCsvEncoding::ceUtf8Bom, "\xEF\xBB\xBF"},
      {false, TCsvEncoding::ceUtf8, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Header << " " << int(c.Encoding));
    TCsvOptions opt;
    opt.Cols = {TDnCol::dcArtNr, TDnCol::dcAltKurz};
    opt.Header = c.Header;
    opt.Encoding = c.Encoding;
    EXPECT_EQ(Bytes(Write(opt, {})), c.Expected);
  }
}

// With PricePerUnit, the four price headers get " je ME" and the price-unit column shows 1; the
// discount column keeps its name and value.
TEST_F(CsvWriterTest, PricesPerUnitRenamePriceHeadersAndSetUnitToOne) {
  TCsvOptions opt;
  opt.Encoding = TCsvEncoding::ceUtf8;
  opt.PricePerUnit = true;
  opt.Cols = {TDnCol::dcPE,  TDnCol::dcListenpreis, TDnCol::dcNettopreis,
              TDnCol::dcUVP, TDnCol::dcEK,          TDnCol::dcRabatt};
  EXPECT_EQ(Bytes(Write(opt, {})),
            "Preiseinheit;Listenpreis je ME;Nettopreis je ME;Preisempfehlung (UVP) je ME;"
            "Einkaufspreis (berechnet) je ME;Rabatt\r\n");

  // 1234.50 for 100 units is 12.345 for one; the discount is not divided.
  opt.Header = false;
  // Drops the UVP and EK columns for the rows check, so only the list price, net price and
  // discount show how prices are divided.
  opt.Cols = {TDnCol::dcPE, TDnCol::dcListenpreis, TDnCol::dcNettopreis, TDnCol::dcRabatt};
  // All() gives 1001, 1002, 1003; 1002's list price 1234.50 over a price unit of 100 comes out as
  // 12,345, with a third decimal, while 12.50 keeps two.
  EXPECT_EQ(Bytes(Write(opt, All())),
            "1;12,50;;10,00 %\r\n"
            "1;12,345;;x 0,850\r\n"
            "1;;9,95;\r\n");
  // Turning the option off again gives the stored price unit 100 and the undivided price for the
  // same article.
  opt.PricePerUnit = false;
  EXPECT_EQ(Bytes(Write(opt, {Art(u"1002")})), "100;1234,50;;x 0,850\r\n");
}

// Langtext holds only the long-text lines and Gesamttext the short texts followed by the long
// text, so the two columns show the two line-break rules side by side.
TEST_F(CsvWriterTest, LongTextLayouts) {
  TCsvOptions opt;
  opt.Encoding = TCsvEncoding::ceUtf8;
  opt.Header = false;
  opt.Cols = {TDnCol::dcArtNr, TDnCol::dcLangtext, TDnCol::dcGesamttext};

  // Line breaks: CR LF inside the long text, single LF inside the full text.
  opt.LangMode = TLangtextMode::lmLineBreaks;
  // Both fields are enclosed because they contain line breaks; the two leading spaces of the
  // second long-text line are kept as they are.
  EXPECT_EQ(Bytes(Write(opt, {Art(u"1001")})),
            "1001;\"Erste Zeile des Langtexts\r\n  einger\xC3\xBC"
            "ckte zweite Zeile\r\n"
            "dritte Zeile\";\"Rohr 1/2\"\" verzinkt L\xC3\xA4nge 6 m\nErste Zeile des Langtexts\n"
            "  einger\xC3\xBC"
            "ckte zweite Zeile\ndritte Zeile\"\r\n");

  // Joined: one line each; only the inch mark still encloses the full text.
  opt.LangMode = TLangtextMode::lmJoin;
  // When joined, lines are separated by single spaces and the indent no longer shows; Langtext
  // needs no quotes, but Gesamttext still holds the inch mark from the short text.
  EXPECT_EQ(Bytes(Write(opt, {Art(u"1001")})),
            "1001;Erste Zeile des Langtexts einger\xC3\xBC"
            "ckte zweite Zeile dritte Zeile;"
            "\"Rohr 1/2\"\" verzinkt L\xC3\xA4nge 6 m Erste Zeile des Langtexts einger\xC3\xBC"
            "ckte zweite Zeile dritte Zeile\"\r\n");
}

// Default options with an empty column list write a BOM, an empty header line and one empty line
// per article: four CR LF for three articles.
TEST_F(CsvWriterTest, NoColumnsGiveOneEmptyLinePerRow) {
  TCsvOptions opt;
  EXPECT_EQ(Bytes(Write(opt, All())), "\xEF\xBB\xBF\r\n\r\n\r\n\r\n");
}

// Builds the expected text as it builds the input, so any lost, repeated or reordered row shows as
// a byte difference.
TEST_F(CsvWriterTest, ManyRowsComeOutCompleteAndInOrder) {
  // Far more rows than one block or one encoded piece holds.
  std::vector<const TDnArticle*> articles;
  std::string expected =
      "\xEF\xBB\xBF"
      "Artikelnummer;Preiseinheit\r\n";
  for (int i = 0; i < 20000; ++i) {
    // Cycles through the three articles; i % 3 == 1 picks 1002, whose price unit is 100, the
    // others have 1.
    const TDnArticle* a = All()[size_t(i % 3)];
    articles.push_back(a);
    // Cat.Str turns the article's stored number back into text for the expected line.
    expected += Cat.Str(a->ArtNr).toStdString() + (i % 3 == 1 ? ";100\r\n" : ";1\r\n");
  }
  TCsvOptions opt;
  opt.Cols = {TDnCol::dcArtNr, TDnCol::dcPE};
  EXPECT_EQ(Bytes(Write(opt, articles)), expected);
}

// A long file of 500 rows is followed by a one-line write; the bytes and the directory listing
// show that nothing of the longer file remains and no extra file is left.
TEST_F(CsvWriterTest, ReplacesAnExistingFileCompletely) {
  TCsvOptions opt;
  opt.Cols = {TDnCol::dcArtNr, TDnCol::dcKurztext1, TDnCol::dcKurztext2};
  Write(opt, std::vector<const TDnArticle*>(500, Art(u"1001")));
  opt.Header = false;
  opt.Cols = {TDnCol::dcArtNr};
  // The BOM is still written with the header turned off, because the encoding setting was left at
  // its default.
  EXPECT_EQ(Bytes(Write(opt, {Art(u"1003")})),
            "\xEF\xBB\xBF"
            "1003\r\n");
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("out.csv")});
}

// Four targets that cannot take the file; each message names the target and the reason, and
// afterwards the directory is as it was before.
TEST_F(CsvWriterTest, UnwritableTargetsNameTheFileAndTheReason) {
  // An empty plain file used both as a parent "directory" and to confirm it is left alone.
  QFile plain(Path(QStringLiteral("datei.txt")));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("ordner")));
  struct TCase {
    QString Target;
    QString Reason;
  };
  // A missing parent folder, a parent that is a file, a target that is an existing folder, and an
  // empty name.
  const TCase cases[] = {
      {Path(QStringLiteral("fehlt/out.csv")), QStringLiteral("Der Ordner existiert nicht.")},
      {Path(QStringLiteral("datei.txt/out.csv")),
       QStringLiteral("\u201E%1\u201C ist kein Ordner.").arg(Path(QStringLiteral("datei.txt")))},
      {Path(QStringLiteral("ordner")),
       QStringLiteral("Unter diesem Namen gibt es bereits einen Ordner.")},
      {QString(), QStringLiteral("Kein Dateiname angegeben.")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Target.toStdString());
    TCsvOptions opt;
    opt.Cols = {TDnCol::dcArtNr};
    // ADD_FAILURE marks a case where WriteCsv returned instead of throwing.
    try {
      WriteCsv(Cat, All(), c.Target, opt);
      ADD_FAILURE() << "no error";
    } catch (const TDnError& e) {
      // The message joins the target path and the reason in a fixed German sentence.
      EXPECT_EQ(e.Message(),
                QStringLiteral("Die Datei \u201E%1\u201C kann nicht geschrieben werden: %2")
                    .arg(c.Target, c.Reason));
    }
  }
  // Only the two entries made above remain, so no failed attempt created a file or folder.
  EXPECT_EQ(Entries(), (QStringList{QStringLiteral("datei.txt"), QStringLiteral("ordner")}));
  EXPECT_TRUE(QDir(Path(QStringLiteral("ordner"))).isEmpty());
}

// The write is made to fail part way through; the earlier content must survive and no partial or
// temporary file may remain.
TEST_F(CsvWriterTest, FailedWriteKeepsThePreviousFileAndLeavesNothingBehind) {
  const QString path = Path(QStringLiteral("out.csv"));
  {
    // The inner block closes the old file before the export starts.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("alt\r\n");
  }
  TCsvOptions opt;
  opt.Cols = {TDnCol::dcArtNr, TDnCol::dcKurztext1, TDnCol::dcKurztext2, TDnCol::dcEAN};
  try {
    // The limit object lives to the end of the try block, so it is in force during the WriteCsv
    // call below and is gone before the old file is read back.
    TFileSizeLimit limit(64 * 1024);  // the export below is about 1 MB
    // 20000 rows of 1001 with four columns, far beyond the 64 KiB limit.
    WriteCsv(Cat, std::vector<const TDnArticle*>(20000, Art(u"1001")), path, opt);
    ADD_FAILURE() << "no error";
  } catch (const TDnError& e) {
    EXPECT_EQ(e.Message(),
              QStringLiteral("Die Datei \u201E%1\u201C kann nicht geschrieben werden: Die Datei "
                             "\u00FCberschreitet die zul\u00E4ssige Dateigr\u00F6\u00DFe.")
                  .arg(path));
  }
  // The old content read back byte for byte shows that the target was not truncated or replaced.
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("alt\r\n"));
  // Only out.csv remains, so nothing half-written was left beside it.
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("out.csv")});
}

}  // namespace
