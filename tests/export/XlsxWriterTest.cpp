// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <zip.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <string>
#include <vector>

#include "TestFileSizeLimit.h"
#include "TestZip.h"
#include "export/DnExport.h"
#include "export/DnXlsxWriter.h"
#include "export/ExportFixture.h"
#include "infra/DnError.h"
#include "model/DnCatalog.h"

namespace {

// tests/data/export/DATANORM.001 (DATANORM 5, UTF-8), supplier "Muster & Söhne GmbH":
//   1001  Rohr 1/2" verzinkt | Länge 6 m, list price 12.50, group R10 (10 %), EAN with a
//         leading zero, long text T1 of three lines, the second indented, maker Muster & Söhne
//   1002  Ventil ä ß € Ω, price unit 100, list price 1234.50, group R20 (multiplier 0.85)
//   1003  Schelle, verzinkt | 10-12 mm, net price 9.95
// The expected members of the workbook written by GoldenPackage.
const char kGolden[] = TESSARO_SOURCE_DIR "/tests/golden/export/xlsx/";

// The XML declaration that every part begins with, CR LF included.
const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
// Start of every worksheet, up to the end of the root element's namespaces.
const char kSheetStart[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
// Last element of every worksheet together with the closing root tag.
const char kMargins[] =
    "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.78\" bottom=\"0.78\" header=\"0.3\" "
    "footer=\"0.3\"/></worksheet>";
// Member names in the order the package writes them; the tests index into this order, with the
// first worksheet at position 6.
const char* const kMemberNames[] = {
    "[Content_Types].xml",        "_rels/.rels",   "docProps/core.xml",       "xl/workbook.xml",
    "xl/_rels/workbook.xml.rels", "xl/styles.xml", "xl/worksheets/sheet1.xml"};

/// The <sheetData> element of a worksheet.
std::string SheetData(const std::string& sheet) {
  const size_t b = sheet.find("<sheetData>");
  const size_t e = sheet.find("</sheetData>");
  // Without both tags the whole sheet is returned, so a comparison fails while showing the full
  // text.
  if (b == std::string::npos || e == std::string::npos) return sheet;
  // e points at the start of the closing tag, and 12 is the length of "</sheetData>", so the cut
  // keeps that tag.
  return sheet.substr(b, e + 12 - b);
}

std::string ReadFile(const QString& path) {
  QFile f(path);
  // A file that cannot be opened is reported and reads as an empty string.
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  return f.readAll().toStdString();
}

// A text cell without a style attribute, with spaces preserved.
std::string Inline(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + text +
         "</t></is></c>";
}

class XlsxWriterTest : public TExportFixture {
 protected:
  /// Gives a stored text of \a a a value that the reader would never deliver.
  void SetText(TDnStr TDnArticle::*field, const TDnArticle* a, const char16_t* text) {
    // The const_casts reach through the fixture's catalog, and the new value stays for the rest of
    // the test.
    const_cast<TDnArticle*>(a)->*field = const_cast<TDnStrPool&>(Cat.Pool()).Add(QStringView(text));
  }

  std::vector<TZipMember> Write(const TCsvOptions& opt,
                                const std::vector<const TDnArticle*>& articles) {
    // Each call writes the same out.xlsx in the fixture folder, replacing whatever an earlier call
    // left there.
    const QString path = Path(QStringLiteral("out.xlsx"));
    WriteXlsx(Cat, articles, path, opt);
    return ReadZip(path);
  }
  std::string Sheet(const TCsvOptions& opt, const std::vector<const TDnArticle*>& articles) {
    return MemberData(Write(opt, articles), "xl/worksheets/sheet1.xml");
  }

  QStringList Entries() const {
    // Hidden entries are listed too, so a leftover scratch file whose name starts with a dot would
    // still show.
    return QDir(FDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }
};

TEST_F(XlsxWriterTest, GoldenPackage) {
  TCsvOptions opt;
  opt.Cols = {TDnCol::dcArtNr,  TDnCol::dcKurztext1, TDnCol::dcPE,       TDnCol::dcListenpreis,
              TDnCol::dcRabatt, TDnCol::dcEAN,       TDnCol::dcLangtext, TDnCol::dcHersteller};
  // The stamp has one-second resolution, so a second of margin on each side keeps a write that
  // crosses a second boundary inside the window.
  const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
  const std::vector<TZipMember> package = Write(opt, All());
  const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);

  ASSERT_EQ(package.size(), std::size(kMemberNames));
  for (size_t i = 0; i < package.size(); ++i) {
    const TZipMember& m = package[i];
    SCOPED_TRACE(m.Name);
    EXPECT_EQ(m.Name, kMemberNames[i]);
    // Every member is deflated; none is stored.
    EXPECT_EQ(m.Method, ZIP_CM_DEFLATE);
    std::string data = m.Data;
    if (m.Name == "docProps/core.xml") {
      const std::string open = "<dcterms:created xsi:type=\"dcterms:W3CDTF\">";
      const size_t at = data.find(open);
      ASSERT_NE(at, std::string::npos);
      // The stamp is the 20 characters of a form like 2025-02-03T04:05:06Z.
      const QString stamp = QString::fromStdString(data.substr(at + open.size(), 20));
      const QDateTime created = QDateTime::fromString(stamp, Qt::ISODate);
      // A trailing Z parses to a UTC time spec, so an offset or a local time fails here.
      EXPECT_TRUE(created.isValid() && created.timeSpec() == Qt::UTC) << stamp.toStdString();
      EXPECT_TRUE(before <= created && created <= after) << stamp.toStdString();
      // The checked stamp is masked with a fixed text of the same length so that the member can
      // match its golden file byte for byte.
      data.replace(at + open.size(), 20, "0000-00-00T00:00:00Z");
    }
    // Each golden file sits under the same relative name as its member, subfolders included.
    EXPECT_EQ(data, ReadFile(QString::fromUtf8(kGolden) + QString::fromStdString(m.Name)));
  }
}

TEST_F(XlsxWriterTest, MembersUseClassicZipHeaders) {
  // No ZIP64 records where the sizes fit: version 2.0 and no extra fields, both in the local
  // headers and in the central directory.
  TCsvOptions opt;
  opt.Cols = {TDnCol::dcArtNr, TDnCol::dcKurztext1};
  // 3000 copies of one article make the worksheet large enough that it is not a trivial member.
  Write(opt, std::vector<const TDnArticle*>(3000, Art(u"1002")));
  // The archive is read as raw bytes so that the record headers can be checked directly.
  const std::string zip = ReadFile(Path(QStringLiteral("out.xlsx")));
  auto u16 = [&](size_t at) {
    // ZIP fields are little endian: the low byte comes first.
    return unsigned(uint8_t(zip[at])) | unsigned(uint8_t(zip[at + 1])) << 8;
  };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  ASSERT_GT(zip.size(), 22u);
  // The end of central directory record is 22 bytes long when there is no comment, so it starts
  // exactly 22 bytes before the end of the file.
  const size_t eocd = zip.size() - 22;  // no archive comment
  ASSERT_EQ(zip.compare(eocd, 4, "PK\x05\x06"), 0);
  EXPECT_EQ(zip.find("PK\x06\x06"), std::string::npos);  // no ZIP64 end record
  // Offset 16 of that record holds the start of the central directory, and offset 10 holds the
  // total entry count, which must be the 7 members.
  size_t cd = u32(eocd + 16);
  ASSERT_EQ(u16(eocd + 10), 7u);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(kMemberNames[i]);
    // Central directory header fields are the version needed at 6, the method at 10, the extra
    // length at 30 and the local header offset at 42.
    ASSERT_EQ(zip.compare(cd, 4, "PK\x01\x02"), 0);
    EXPECT_EQ(u16(cd + 6), 20u);  // version needed
    EXPECT_EQ(u16(cd + 10), 8u);  // deflate
    EXPECT_EQ(u16(cd + 30), 0u);  // extra field length
    const size_t local = u32(cd + 42);
    // In the local header, the version sits at 4, the compressed size at 18, the name length at
    // 26, the extra length at 28 and the name itself at 30.
    ASSERT_EQ(zip.compare(local, 4, "PK\x03\x04"), 0);
    EXPECT_EQ(u16(local + 4), 20u);
    EXPECT_EQ(u16(local + 28), 0u);
    // Matching compressed sizes show that the local header already holds the final size.
    EXPECT_EQ(u32(local + 18), u32(cd + 20));  // compressed size as in the directory
    EXPECT_EQ(zip.compare(local + 30, u16(local + 26), kMemberNames[i]), 0);
    // The next directory entry follows the 46 fixed bytes plus the name, the extra field and the
    // comment.
    cd += 46 + u16(cd + 28) + u16(cd + 30) + u16(cd + 32);
  }
}

TEST_F(XlsxWriterTest, SheetWithoutHeaderStartsWithTheFirstArticle) {
  TCsvOptions opt;
  opt.Header = false;
  opt.Cols = {TDnCol::dcArtNr, TDnCol::dcListenpreis};
  const std::vector<TZipMember> package = Write(opt, All());
  // Without a header there is no pane and no autoFilter, and the first article is in row 1; 1003
  // has no list price, so row 3 holds only A3.
  EXPECT_EQ(MemberData(package, "xl/worksheets/sheet1.xml"),
            std::string(kSheetStart) +
                "<dimension ref=\"A1:B3\"/><sheetViews><sheetView tabSelected=\"1\" "
                "workbookViewId=\"0\"></sheetView></sheetViews><sheetFormatPr "
                "defaultRowHeight=\"15\"/><cols><col min=\"1\" max=\"1\" width=\"18.5\" "
                "customWidth=\"1\"/><col min=\"2\" max=\"2\" width=\"14.8\" customWidth=\"1\"/>"
                "</cols><sheetData><row r=\"1\">" +
                Inline("A1", "1001") + "<c r=\"B1\" s=\"2\"><v>12.50</v></c></row><row r=\"2\">" +
                Inline("A2", "1002") + "<c r=\"B2\" s=\"2\"><v>1234.50</v></c></row><row r=\"3\">" +
                Inline("A3", "1003") + "</row></sheetData>" + kMargins);
  // Without a header the workbook has no definedNames element at all.
  EXPECT_EQ(MemberData(package, "xl/workbook.xml"),
            std::string(kDecl) +
                "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                "<bookViews><workbookView/></bookViews><sheets><sheet name=\"Artikel\" "
                "sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
}

TEST_F(XlsxWriterTest, NoArticlesKeepRowOne) {
  struct TCase {
    bool Header;
    std::string SheetData;
    bool Filter;
  };
  // Even with no articles the dimension stays A1:B1; with a header, row 1 is the header and the
  // filter covers only that row, while without one sheetData is empty.
  const TCase cases[] = {
      {true,
       "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t>Artikelnummer</t></is>"
       "</c><c r=\"B1\" s=\"1\" t=\"inlineStr\"><is><t>Listenpreis</t></is></c></row></sheetData>",
       true},
      {false, "<sheetData></sheetData>", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Header);
    TCsvOptions opt;
    opt.Header = c.Header;
    opt.Cols = {TDnCol::dcArtNr, TDnCol::dcListenpreis};
    const std::vector<TZipMember> package = Write(opt, {});
    const std::string sheet = MemberData(package, "xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.find("<dimension ref=\"A1:B1\"/>"), std::string::npos);
    EXPECT_EQ(SheetData(sheet), c.SheetData);
    EXPECT_EQ(sheet.find("<autoFilter ref=\"A1:B1\"/>") != std::string::npos, c.Filter);
    // A frozen pane appears only when there is a header row to freeze.
    EXPECT_EQ(sheet.find("<pane ") != std::string::npos, c.Header);
    EXPECT_EQ(MemberData(package, "xl/workbook.xml").find("Artikel!$A$1:$B$1</definedName>") !=
                  std::string::npos,
              c.Filter);
  }
}

TEST_F(XlsxWriterTest, AllColumnsEndAtAR) {
  TCsvOptions opt;
  // Casting every index below kDnColCount selects each column once, in declaration order.
  for (int i = 0; i < kDnColCount; ++i) opt.Cols.push_back(TDnCol(i));
  const std::vector<TZipMember> package = Write(opt, {Art(u"1001")});
  const std::string sheet = MemberData(package, "xl/worksheets/sheet1.xml");
  // With one article under the header, row 2 is the last; AR is column 44, that is, the 26 single
  // letters plus AA to AR.
  EXPECT_NE(sheet.find("<dimension ref=\"A1:AR2\"/>"), std::string::npos);
  EXPECT_NE(
      sheet.find("<c r=\"AL1\" s=\"1\" t=\"inlineStr\"><is><t>Textkennzeichen</t></is></c>"
                 "<c r=\"AM1\" s=\"1\" t=\"inlineStr\"><is><t>Staffelpreise</t></is></c>"
                 "<c r=\"AN1\" s=\"1\" t=\"inlineStr\"><is><t>Zu-/Abschl\xC3\xA4ge</t></is></c>"
                 "<c r=\"AO1\" s=\"1\" t=\"inlineStr\"><is><t>Metallgewicht (kg)</t></is></c>"
                 "<c r=\"AP1\" s=\"1\" t=\"inlineStr\"><is><t>Metallbasis (\xE2\x82\xAC/100 "
                 "kg)</t></is></c>"
                 "<c r=\"AQ1\" s=\"1\" t=\"inlineStr\"><is><t>Metallzuschlag</t></is></c>"
                 "<c r=\"AR1\" s=\"1\" t=\"inlineStr\"><is><t>Verkaufspreis (VK)</t></is></c>"
                 "</row>"),
      std::string::npos);
  EXPECT_NE(sheet.find("<autoFilter ref=\"A1:AR2\"/>"), std::string::npos);
  EXPECT_NE(MemberData(package, "xl/workbook.xml").find(">Artikel!$A$1:$AR$2</definedName>"),
            std::string::npos);

  // The widths by ordinal: the table width / 6.5, long texts 80, within 8..80.
  const char* const widths[] = {
      "18.5", "40.0", "40.0", "66.2", "80.0", "80.0", "8.0",  "9.2",  "8.0",  "14.8", "14.8",
      "14.8", "23.1", "11.7", "24.6", "16.9", "16.3", "8.6",  "27.7", "8.6",  "30.8", "21.5",
      "18.5", "21.5", "21.5", "21.5", "13.8", "18.5", "13.8", "18.5", "12.3", "12.3", "15.4",
      "10.8", "15.4", "21.5", "16.9", "10.8", "40.0", "33.8", "12.3", "13.8", "14.8", "14.8"};
  // The static_assert ties the list to kDnColCount, so adding a column stops the build until a
  // width is given for it.
  static_assert(std::size(widths) == size_t(kDnColCount), "one width per column");
  std::string cols = "<cols>";
  for (int i = 0; i < kDnColCount; ++i)
    cols += "<col min=\"" + std::to_string(i + 1) + "\" max=\"" + std::to_string(i + 1) +
            "\" width=\"" + widths[i] + "\" customWidth=\"1\"/>";
  EXPECT_NE(sheet.find(cols + "</cols>"), std::string::npos);
}

TEST_F(XlsxWriterTest, CellKindsAndStyles) {
  struct TCase {
    const char* Name;
    TDnCol Col;
    const char16_t* ArtNr;
    bool PerUnit;
    TLangtextMode Mode;
    std::string Row;  // row 2 without its row element
  };
  // Each case exports one column for one article; with the header in row 1, the article is always
  // row 2, and an empty Row means the row element holds no cell.
  const TCase cases[] = {
      {"EAN with a leading zero stays text", TDnCol::dcEAN, u"1001", false, TLangtextMode::lmJoin,
       Inline("A2", "0401234567890")},
      {"price unit is a number without style", TDnCol::dcPE, u"1002", false, TLangtextMode::lmJoin,
       "<c r=\"A2\"><v>100</v></c>"},
      {"price unit with prices per unit", TDnCol::dcPE, u"1002", true, TLangtextMode::lmJoin,
       "<c r=\"A2\"><v>1</v></c>"},
      {"price per unit", TDnCol::dcListenpreis, u"1002", true, TLangtextMode::lmJoin,
       "<c r=\"A2\" s=\"2\"><v>12.345</v></c>"},
      {"net price", TDnCol::dcNettopreis, u"1003", false, TLangtextMode::lmJoin,
       "<c r=\"A2\" s=\"2\"><v>9.95</v></c>"},
      {"no price, no cell", TDnCol::dcNettopreis, u"1001", false, TLangtextMode::lmJoin, ""},
      {"discount with a point is text", TDnCol::dcRabatt, u"1001", false, TLangtextMode::lmJoin,
       Inline("A2", "10.00 %")},
      {"multiplier is text", TDnCol::dcRabatt, u"1002", false, TLangtextMode::lmJoin,
       Inline("A2", "x 0.850")},
      {"article number of digits stays text", TDnCol::dcArtNr, u"1003", false,
       TLangtextMode::lmJoin, Inline("A2", "1003")},
      {"long text with line breaks wraps", TDnCol::dcLangtext, u"1001", false,
       TLangtextMode::lmLineBreaks,
       "<c r=\"A2\" s=\"3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Erste Zeile des "
       "Langtexts\n  einger\xC3\xBC"
       "ckte zweite Zeile\ndritte Zeile</t></is></c>"},
      {"full text with line breaks wraps", TDnCol::dcGesamttext, u"1003", false,
       TLangtextMode::lmLineBreaks,
       "<c r=\"A2\" s=\"3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Schelle, verzinkt "
       "10-12 mm</t></is></c>"},
      {"joined long text does not", TDnCol::dcLangtext, u"1001", false, TLangtextMode::lmJoin,
       Inline("A2",
              "Erste Zeile des Langtexts einger\xC3\xBC"
              "ckte zweite Zeile dritte Zeile")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCsvOptions opt;
    opt.Cols = {c.Col};
    opt.PricePerUnit = c.PerUnit;
    opt.LangMode = c.Mode;
    const std::string data = SheetData(Sheet(opt, {Art(c.ArtNr)}));
    // Starting from row 2 skips the header, whose text varies with the column.
    const size_t row2 = data.find("<row r=\"2\">");
    ASSERT_NE(row2, std::string::npos);
    EXPECT_EQ(data.substr(row2), "<row r=\"2\">" + c.Row + "</row></sheetData>");
  }
}

TEST(XlsxStepsTest, PriceZeroStepsStayOutAndQuantitiesAreGrouped) {
  // tests/data/steps/: the shape of a real roofing catalog, with filler steps of price 0; the
  // workbook writes numbers in texts with a decimal point, so quantities group with commas.
  TDnCatalog cat;
  // This test uses a catalog of its own, loaded from the steps data rather than from the fixture.
  cat.LoadFiles({QStringLiteral(TESSARO_SOURCE_DIR "/tests/data/steps/DATANORM.001")}, {});
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TCsvOptions opt;
  opt.Cols = {TDnCol::dcStaffelpreise, TDnCol::dcZuAbschlag};
  opt.Header = false;
  std::vector<const TDnArticle*> all;
  // All articles in catalog order, one row each.
  for (const TDnArticle& a : cat.Articles) all.push_back(&a);
  const QString path = dir.filePath(QStringLiteral("out.xlsx"));
  WriteXlsx(cat, all, path, opt);
  // Row 2 stays as an empty row element instead of being dropped, so later rows keep their
  // article's position; quantities take a comma as the thousands separator, as in 1,500.
  EXPECT_EQ(SheetData(MemberData(ReadZip(path), "xl/worksheets/sheet1.xml")),
            "<sheetData><row r=\"1\">" +
                Inline("A1", "ab 750 m\xC2\xB2: 3.99 \xC2\xB7 ab 1,500 m\xC2\xB2: 3.68") +
                "</row><row r=\"2\"></row><row r=\"3\">" +
                Inline("A3", "ab 1,800 m\xC2\xB2: 7.45") + "</row><row r=\"4\">" +
                Inline("B4",
                       "\xE2\x88\x92"
                       "5.00 % auf Listenpreis ab 1,000 St\xC3\xBC"
                       "ck") +
                "</row></sheetData>");
}

TEST_F(XlsxWriterTest, PricesPerUnitRenamePriceHeaders) {
  TCsvOptions opt;
  opt.PricePerUnit = true;
  opt.Cols = {TDnCol::dcPE, TDnCol::dcUVP, TDnCol::dcEK, TDnCol::dcRabatt};
  // With no articles only the header row is written; the price headers gain the suffix je ME,
  // while price unit and discount keep their names.
  EXPECT_EQ(SheetData(Sheet(opt, {})),
            "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t>Preiseinheit</t>"
            "</is></c><c r=\"B1\" s=\"1\" t=\"inlineStr\"><is><t>Preisempfehlung (UVP) je ME</t>"
            "</is></c><c r=\"C1\" s=\"1\" t=\"inlineStr\"><is><t>Einkaufspreis (berechnet) je ME"
            "</t></is></c><c r=\"D1\" s=\"1\" t=\"inlineStr\"><is><t>Rabatt</t></is></c></row>"
            "</sheetData>");
}

TEST_F(XlsxWriterTest, SpacesStayAndCarriageReturnsGo) {
  const TDnArticle* a = Art(u"1003");
  // A value of nothing but spaces, which must still come out as a cell with its spaces.
  SetText(&TDnArticle::HerstTyp, a, u"   ");
  // A long text as a catalog with CR LF inside its lines would give it.
  SetText(&TDnArticle::LangCache, a, u"Zeile 1\r\nZeile 2");
  // LangDone is set so that, as the expected output shows, the long text written is the one stored
  // in LangCache here.
  const_cast<TDnArticle*>(a)->LangDone = true;
  TCsvOptions opt;
  opt.Header = false;
  opt.Cols = {TDnCol::dcLangtext, TDnCol::dcHerstTyp};
  opt.LangMode = TLangtextMode::lmLineBreaks;
  // With line breaks, the CR is dropped and the LF kept, on style 3; when joined, the break
  // becomes one space.
  EXPECT_EQ(SheetData(Sheet(opt, {a})),
            "<sheetData><row r=\"1\"><c r=\"A1\" s=\"3\" t=\"inlineStr\"><is><t "
            "xml:space=\"preserve\">Zeile 1\nZeile 2</t></is></c>" +
                Inline("B1", "   ") + "</row></sheetData>");
  opt.LangMode = TLangtextMode::lmJoin;
  EXPECT_EQ(SheetData(Sheet(opt, {a})), "<sheetData><row r=\"1\">" +
                                            Inline("A1", "Zeile 1 Zeile 2") + Inline("B1", "   ") +
                                            "</row></sheetData>");
}

TEST_F(XlsxWriterTest, LargeSheetComesOutCompleteAndInOrder) {
  // Several megabytes of XML: many pieces pass between the two threads.
  std::vector<const TDnArticle*> articles;
  std::string expected = "<sheetData>";
  for (int i = 0; i < 40000; ++i) {
    // The three fixture articles repeat in turn, so a row written out of order differs from the
    // expected one.
    const TDnArticle* a = All()[size_t(i % 3)];
    articles.push_back(a);
    const std::string row = std::to_string(i + 1);
    // The expected B cell exists only when the article has a second short text, since empty values
    // leave no cell.
    expected +=
        "<row r=\"" + row + "\">" + Inline("A" + row, Cat.Str(a->ArtNr).toStdString()) +
        (a->Kurztext2.IsEmpty() ? "" : Inline("B" + row, Cat.Str(a->Kurztext2).toStdString())) +
        "</row>";
  }
  expected += "</sheetData>";
  TCsvOptions opt;
  opt.Header = false;
  opt.Cols = {TDnCol::dcArtNr, TDnCol::dcKurztext2};
  const std::string sheet = Sheet(opt, articles);
  // 40000 rows without a header end at row 40000.
  EXPECT_NE(sheet.find("<dimension ref=\"A1:B40000\"/>"), std::string::npos);
  EXPECT_TRUE(SheetData(sheet) == expected);  // not printed: megabytes
}

TEST_F(XlsxWriterTest, ReplacesAnExistingWorkbookCompletely) {
  TCsvOptions opt;
  for (int i = 0; i < kDnColCount; ++i) opt.Cols.push_back(TDnCol(i));
  // A first, much larger workbook with every column and 2000 rows fills out.xlsx before the small
  // one replaces it.
  Write(opt, std::vector<const TDnArticle*>(2000, Art(u"1001")));
  opt.Header = false;
  opt.Cols = {TDnCol::dcArtNr};
  const std::vector<TZipMember> package = Write(opt, {Art(u"1003")});
  // The second package has exactly the 7 members of a single-sheet export, with nothing kept from
  // the first.
  ASSERT_EQ(package.size(), 7u);
  EXPECT_EQ(SheetData(package[6].Data),
            "<sheetData><row r=\"1\">" + Inline("A1", "1003") + "</row></sheetData>");
  // Only the target remains in the folder, so no scratch or backup file is left behind.
  EXPECT_EQ(Entries(), QStringList{QStringLiteral("out.xlsx")});
}

class XlsxFailureTest : public XlsxWriterTest {
 protected:
  // Each failure test starts with out.xlsx holding the three bytes alt, so a check can show that a
  // failed write left it untouched.
  void SetUp() override {
    XlsxWriterTest::SetUp();
    QFile old(Path(QStringLiteral("out.xlsx")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("alt");
  }
  /// The message of the TDnError that \a f throws.
  template <typename F>
  QString ErrorOf(F&& f) {
    try {
      f();
    } catch (const TDnError& e) {
      return e.Message();
    }
    // Reached only when no TDnError was thrown; no real message is this text, so the comparison
    // fails with something readable.
    return QStringLiteral("(kein Fehler)");
  }
  // The writer's wording for a path that cannot be written, with the reason appended.
  QString CannotWrite(const QString& path, const QString& reason) const {
    return QStringLiteral("Die Datei \u201E%1\u201C kann nicht geschrieben werden: %2")
        .arg(path, reason);
  }
  // Checks that the old contents are still there and that the folder holds only out.xlsx plus the
  // named extra files.
  void ExpectOldFileOnly(const QStringList& others = {}) {
    EXPECT_EQ(ReadFile(Path(QStringLiteral("out.xlsx"))), "alt");
    QStringList expected = others;
    expected << QStringLiteral("out.xlsx");
    // The expected list is sorted so that the comparison does not depend on the order in which
    // names were added.
    expected.sort();
    EXPECT_EQ(Entries(), expected);
  }
};

TEST_F(XlsxFailureTest, NoColumnsIsRejectedBeforeTheFileIsTouched) {
  // Default options select no columns.
  TCsvOptions opt;
  EXPECT_EQ(ErrorOf([&] { WriteXlsx(Cat, All(), Path(QStringLiteral("out.xlsx")), opt); }),
            QStringLiteral("Keine Spalten ausgew\u00E4hlt."));
  ExpectOldFileOnly();
}

TEST_F(XlsxFailureTest, FolderThatIsAFile) {
  TCsvOptions opt;
  opt.Cols = {TDnCol::dcArtNr};
  // The target's parent is out.xlsx, an existing file, so there is no folder to write into.
  const QString target = Path(QStringLiteral("out.xlsx/neu.xlsx"));
  EXPECT_EQ(
      ErrorOf([&] { WriteXlsx(Cat, All(), target, opt); }),
      CannotWrite(
          target,
          QStringLiteral("\u201E%1\u201C ist kein Ordner.").arg(Path(QStringLiteral("out.xlsx")))));
  ExpectOldFileOnly();
}

TEST_F(XlsxFailureTest, FailedWritesKeepThePreviousFileAndLeaveNothingBehind) {
  TCsvOptions opt;
  opt.Cols = {TDnCol::dcArtNr, TDnCol::dcKurztext1, TDnCol::dcPE, TDnCol::dcListenpreis};
  // 30000 rows keep the package well above the small limits below.
  const std::vector<const TDnArticle*> articles(30000, Art(u"1001"));
  const QString probe = Path(QStringLiteral("probe.xlsx"));
  // A probe written without a limit measures how large the finished package becomes.
  WriteXlsx(Cat, articles, probe, opt);
  const rlim_t size = rlim_t(QFileInfo(probe).size());
  ASSERT_GT(size, 4096u);
  const QString tooBig =
      QStringLiteral("Die Datei \u00FCberschreitet die zul\u00E4ssige Dateigr\u00F6\u00DFe.");
  const QString target = Path(QStringLiteral("out.xlsx"));

  // The compressed worksheet fits, the package does not.
  {
    // At 500 bytes under the package size, the worksheet scratch output still fits but the final
    // package does not, and the error names only the target; the limit object lives only inside
    // the braces.
    TFileSizeLimit limit(size - 500);
    EXPECT_EQ(ErrorOf([&] { WriteXlsx(Cat, articles, target, opt); }), CannotWrite(target, tooBig));
  }
  // The probe file is expected to remain beside the old out.xlsx.
  ExpectOldFileOnly({QStringLiteral("probe.xlsx")});

  // Not even the compressed worksheet fits: the scratch file fails while the XML is produced.
  {
    // At 1024 bytes even the scratch file fails, and the message names the temporary folder, in
    // native separators, together with the size reason.
    TFileSizeLimit limit(1024);
    EXPECT_EQ(
        ErrorOf([&] { WriteXlsx(Cat, articles, target, opt); }),
        CannotWrite(target, QStringLiteral("Fehler bei der tempor\u00E4ren Datei in \u201E%1\u201C "
                                           "\u2013 %2")
                                .arg(QDir::toNativeSeparators(QDir::tempPath()), tooBig)));
  }
  ExpectOldFileOnly({QStringLiteral("probe.xlsx")});
}

TEST_F(XlsxWriterTest, ExportArticlesRunsTheChosenWriter) {
  TCsvOptions opt;
  opt.Cols = {TDnCol::dcArtNr};
  opt.Header = false;
  const QString path = Path(QStringLiteral("export.dat"));
  opt.FileFormat = TExportFormat::efCsv;
  // CSV output starts with a UTF-8 byte order mark and ends each row with CR LF.
  ExportArticles(Cat, {Art(u"1002")}, path, opt);
  EXPECT_EQ(ReadFile(path),
            "\xEF\xBB\xBF"
            "1002\r\n");
  // The same path with the xlsx format now receives a workbook, so the format option alone picks
  // the writer.
  opt.FileFormat = TExportFormat::efXlsx;
  ExportArticles(Cat, {Art(u"1002")}, path, opt);
  EXPECT_EQ(SheetData(MemberData(ReadZip(path), "xl/worksheets/sheet1.xml")),
            "<sheetData><row r=\"1\">" + Inline("A1", "1002") + "</row></sheetData>");
}

}  // namespace

namespace {

/// The worksheet members of \a package in order.
std::vector<std::string> Sheets(const std::vector<TZipMember>& package) {
  std::vector<std::string> out;
  for (const TZipMember& m : package)
    if (m.Name.rfind("xl/worksheets/", 0) == 0) out.push_back(m.Data);
  return out;
}

/// \a sheet as the first sheet of a workbook writes it: the selected one.
std::string AsSelected(std::string sheet) {
  // Later sheets are written without tabSelected; inserting it lets them be compared with a
  // single-sheet export, whose one sheet is always selected.
  const std::string view = "<sheetView workbookViewId=\"0\">";
  const size_t at = sheet.find(view);
  if (at != std::string::npos)
    sheet.replace(at, view.size(), "<sheetView tabSelected=\"1\" workbookViewId=\"0\">");
  return sheet;
}

}  // namespace

TEST_F(XlsxWriterTest, ArticlesBeyondTheRowLimitGoOnFurtherSheets) {
  struct TCase {
    const char* Name;
    size_t Articles;
    bool Header;
    qint64 SheetRows;
    std::vector<size_t> PerSheet;  // articles on each sheet
  };
  // SheetRows counts rows with the header included: with a header and 3 rows, each sheet takes 2
  // articles, so 7 articles give 2, 2, 2, 1, and 4 articles fill two sheets exactly with no empty
  // third.
  const TCase cases[] = {
      {"header row on every sheet", 7, true, 3, {2, 2, 2, 1}},
      {"exactly full: no empty sheet after", 4, true, 3, {2, 2}},
      {"one article more than fits", 5, true, 5, {4, 1}},
      {"without header every row is an article", 7, false, 3, {3, 3, 1}},
      {"fits: one sheet", 4, true, 5, {4}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Different articles in turn, so that a row on the wrong sheet shows.
    std::vector<const TDnArticle*> articles;
    for (size_t i = 0; i < c.Articles; ++i) articles.push_back(All()[i % 3]);
    TCsvOptions opt;
    opt.Header = c.Header;
    opt.Cols = {TDnCol::dcArtNr, TDnCol::dcListenpreis};
    TDnExportRun run;
    // The row limit is set on the run instead of the spreadsheet maximum, so small counts already
    // split.
    run.SheetRows = c.SheetRows;
    const QString path = Path(QStringLiteral("out.xlsx"));
    WriteXlsx(Cat, articles, path, opt, run);
    const std::vector<TZipMember> package = ReadZip(path);
    const std::vector<std::string> sheets = Sheets(package);
    ASSERT_EQ(sheets.size(), c.PerSheet.size());
    // XlsxSheetCount must predict the same number of sheets that the writer produced.
    EXPECT_EQ(XlsxSheetCount(qint64(c.Articles), c.Header, c.SheetRows), qint64(c.PerSheet.size()));

    // Each sheet reads as the one sheet of an export of just its articles, the same header,
    // widths, frozen pane and filter included; only the first is selected.
    std::string workbookSheets, filters, types, rels;
    size_t first = 0;
    for (size_t s = 0; s < sheets.size(); ++s) {
      SCOPED_TRACE(s);
      const std::vector<const TDnArticle*> own(articles.begin() + qsizetype(first),
                                               articles.begin() + qsizetype(first + c.PerSheet[s]));
      // Worksheets follow the six fixed members and are numbered from sheet1.
      EXPECT_EQ(package[6 + s].Name, "xl/worksheets/sheet" + std::to_string(s + 1) + ".xml");
      EXPECT_EQ(s == 0 ? sheets[s] : AsSelected(sheets[s]), Sheet(opt, own));
      EXPECT_EQ(sheets[s].find("tabSelected") != std::string::npos, s == 0);
      first += c.PerSheet[s];

      const std::string n = std::to_string(s + 1);
      // Later sheets are named Artikel 2, Artikel 3 and so on; those names contain a space, so
      // references to them are quoted.
      const std::string name = s == 0 ? "Artikel" : "Artikel " + n;
      const std::string ref = s == 0 ? name : "'" + name + "'";
      workbookSheets +=
          "<sheet name=\"" + name + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
      // localSheetId is zero-based while sheetId and rId are one-based; each filter reaches the
      // sheet's article count plus one row for the header.
      filters += "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"" + std::to_string(s) +
                 "\" hidden=\"1\">" + ref + "!$A$1:$B$" +
                 std::to_string(c.PerSheet[s] + (c.Header ? 1 : 0)) + "</definedName>";
      types += "<Override PartName=\"/xl/worksheets/sheet" + n +
               ".xml\" ContentType=\"application/"
               "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
      rels += "<Relationship Id=\"rId" + n +
              "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
              "worksheet\" Target=\"worksheets/sheet" +
              n + ".xml\"/>";
    }
    // Together the sheets hold every article exactly once, in order.
    EXPECT_EQ(first, c.Articles);
    EXPECT_EQ(MemberData(package, "xl/workbook.xml"),
              std::string(kDecl) +
                  "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                  "relationships\"><bookViews><workbookView/></bookViews><sheets>" +
                  workbookSheets + "</sheets>" +
                  (c.Header ? "<definedNames>" + filters + "</definedNames>" : "") + "</workbook>");
    // The worksheet overrides come together, directly before the styles override.
    EXPECT_NE(
        MemberData(package, "[Content_Types].xml").find(types + "<Override PartName=\"/xl/styles"),
        std::string::npos);
    // The styles take the relationship id after the last sheet, that is, the number of sheets plus
    // one.
    const std::string n = std::to_string(sheets.size() + 1);
    EXPECT_NE(MemberData(package, "xl/_rels/workbook.xml.rels")
                  .find(rels + "<Relationship Id=\"rId" + n +
                        "\" Type=\"http://schemas."
                        "openxmlformats.org/officeDocument/2006/relationships/styles\" "
                        "Target=\"styles.xml\"/></Relationships>"),
              std::string::npos);
  }
}
