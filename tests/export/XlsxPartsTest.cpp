// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <string>
#include <vector>

#include "export/DnXlsxParts.h"
#include "export/ExportFixture.h"
#include "infra/DnXmlWriter.h"
#include "model/DnCatalog.h"

namespace {

// tests/data/export/DATANORM.001 (DATANORM 5, UTF-8):
//   1001  Rohr 1/2" verzinkt | Länge 6 m, list price 12.50, group R10 (10 %), long text T1 of
//         three lines, the second indented
//   1002  Ventil ä ß € Ω, price unit 100, list price 1234.50, group R20 (multiplier 0.85)
//   1003  Schelle, verzinkt | 10-12 mm, net price 9.95

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
// Namespace of the spreadsheet main schema, the default namespace of the styles, workbook and
// worksheet roots.
const std::string kNsMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Namespace of the document relationships, used both for the r: prefix on roots and as the base of
// relationship Type values.
const std::string kNsDocRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Namespace of package relationship files; every .rels root uses it, and the core-properties
// relationship type is built on it.
const std::string kNsPkgRel = "http://schemas.openxmlformats.org/package/2006/relationships";

// Turns a generated part into std::string so that EXPECT_EQ can compare it with the literal
// expectations and print the difference.
std::string Str(const QByteArray& b) { return b.toStdString(); }

// Column letters count in bijective base 26 from position 0: 25 is Z, 26 rolls over to AA, 27 is
// AB, and 702 = 26 + 26*26 is the first three-letter position, AAA; 16383 gives XFD.
TEST(XlsxPartsTest, ColumnLetters) {
  const std::pair<int, const char*> cases[] = {{0, "A"},    {1, "B"},     {25, "Z"},     {26, "AA"},
                                               {27, "AB"},  {37, "AL"},   {51, "AZ"},    {52, "BA"},
                                               {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
  // The position is streamed into each failure message so that a wrong case can be identified.
  for (const auto& [position, letters] : cases)
    EXPECT_EQ(ColumnLetter(position).toStdString(), letters) << position;
}

TEST(XlsxPartsTest, ContentTypes) {
  // The declaration ends in CR LF, and the XML after it has no whitespace between elements; the
  // rels and generic xml extensions get defaults, and each other part gets its own override.
  EXPECT_EQ(
      Str(ContentTypesXml()),
      kDecl +
          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" "
          "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override PartName=\"/xl/workbook.xml\" "
          "ContentType=\"application/"
          "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
          "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
          "ContentType=\"application/"
          "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
          "<Override PartName=\"/xl/styles.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
          "<Override PartName=\"/docProps/core.xml\" "
          "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
          "</Types>");
}

TEST(XlsxPartsTest, PackageRels) {
  // The package root relates rId1 to the workbook and rId2 to the core properties, with targets
  // relative to the package root.
  EXPECT_EQ(Str(PackageRelsXml()), kDecl + "<Relationships xmlns=\"" + kNsPkgRel + "\">" +
                                       "<Relationship Id=\"rId1\" Type=\"" + kNsDocRel +
                                       "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                                       "<Relationship Id=\"rId2\" Type=\"" +
                                       kNsPkgRel +
                                       "/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
                                       "</Relationships>");
}

TEST(XlsxPartsTest, WorkbookRels) {
  // Targets here are relative to the xl folder, so the worksheet is worksheets/sheet1.xml, and the
  // styles take rId2 after the one sheet.
  EXPECT_EQ(Str(WorkbookRelsXml()), kDecl + "<Relationships xmlns=\"" + kNsPkgRel + "\">" +
                                        "<Relationship Id=\"rId1\" Type=\"" + kNsDocRel +
                                        "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                                        "<Relationship Id=\"rId2\" Type=\"" +
                                        kNsDocRel +
                                        "/styles\" Target=\"styles.xml\"/>"
                                        "</Relationships>");
}

TEST(XlsxPartsTest, Styles) {
  // The order of cellXfs fixes the s indices that the worksheet tests expect: 0 is plain, 1 is
  // bold on the solid fill for header cells, 2 is custom number format 164 for prices, and 3 is
  // top aligned with wrapping for long texts with line breaks.
  EXPECT_EQ(
      Str(StylesXml()),
      kDecl + "<styleSheet xmlns=\"" + kNsMain + "\">" +
          "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"#,##0.00##\"/></numFmts>"
          "<fonts count=\"2\">"
          "<font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
          "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
          "</fonts>"
          "<fills count=\"3\">"
          "<fill><patternFill patternType=\"none\"/></fill>"
          "<fill><patternFill patternType=\"gray125\"/></fill>"
          "<fill><patternFill patternType=\"solid\">"
          "<fgColor rgb=\"FFE7E6E6\"/><bgColor indexed=\"64\"/></patternFill></fill>"
          "</fills>"
          "<borders "
          "count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
          "<cellStyleXfs count=\"1\">"
          "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
          "</cellStyleXfs>"
          "<cellXfs count=\"4\">"
          "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
          "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"2\" borderId=\"0\" xfId=\"0\""
          " applyFont=\"1\" applyFill=\"1\"/>"
          "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\""
          " applyNumberFormat=\"1\"/>"
          "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
          "applyAlignment=\"1\"><alignment vertical=\"top\" wrapText=\"1\"/></xf>"
          "</cellXfs>"
          "<cellStyles count=\"1\"><cellStyle name=\"Standard\" xfId=\"0\" builtinId=\"0\"/>"
          "</cellStyles>"
          "</styleSheet>");
}

TEST(XlsxPartsTest, Core) {
  // A UTC time, so the created stamp ends in Z with no offset.
  const QDateTime time(QDate(2025, 2, 3), QTime(4, 5, 6), QTimeZone::utc());
  // The title carries &, < and > along with a non-ASCII letter; these come out as entities and
  // UTF-8, while the creator stays fixed whatever the title is.
  EXPECT_EQ(
      Str(CoreXml(QString::fromUtf16(u"DATANORM Muster & S\u00F6hne <GmbH> 03.02.2025"), time)),
      kDecl +
          "<cp:coreProperties "
          "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
          "core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
          "xmlns:dcterms=\"http://purl.org/dc/terms/\" "
          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
          "<dc:title>DATANORM Muster &amp; S\xC3\xB6hne &lt;GmbH&gt; 03.02.2025</dc:title>"
          "<dc:creator>Tessaro</dc:creator>"
          "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2025-02-03T04:05:06Z"
          "</dcterms:created></cp:coreProperties>");
}

TEST(XlsxPartsTest, Workbook) {
  // Every workbook shares this start: a single sheet named Artikel, related as rId1.
  const std::string start = kDecl + "<workbook xmlns=\"" + kNsMain + "\" xmlns:r=\"" + kNsDocRel +
                            "\"><bookViews><workbookView/></bookViews><sheets><sheet "
                            "name=\"Artikel\" sheetId=\"1\" r:id=\"rId1\"/></sheets>";
  // Header decides whether a filter is defined; Letters and LastRow give the lower right corner of
  // its range.
  struct TCase {
    bool Header;
    const char* Letters;
    qsizetype LastRow;
    std::string Names;
  };
  // The filter range always starts at $A$1, the header cell; the second case shows two-letter
  // columns and seven-digit rows in the same $-anchored form.
  const TCase cases[] = {
      {true, "H", 4,
       "<definedNames><definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" "
       "hidden=\"1\">Artikel!$A$1:$H$4</definedName></definedNames>"},
      {true, "AL", 1000001,
       "<definedNames><definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" "
       "hidden=\"1\">Artikel!$A$1:$AL$1000001</definedName></definedNames>"},
      // Without a header row there is no filter.
      {false, "H", 3, ""},
  };
  for (const TCase& c : cases) {
    // The trace names each case by its last column letters.
    SCOPED_TRACE(c.Letters);
    EXPECT_EQ(Str(WorkbookXml(c.Header, QString::fromLatin1(c.Letters), c.LastRow)),
              start + c.Names + "</workbook>");
  }
}

// Builds a worksheet from the fixture catalog through the sheet writer's piecewise interface,
// straight into an in-memory XML writer.
class XlsxSheetTest : public TExportFixture {
 protected:
  /// The worksheet with the rows cut into pieces at \a cuts.
  std::string Sheet(const std::vector<const TDnArticle*>& articles, const TCsvOptions& opt,
                    std::vector<size_t> cuts = {}) {
    // Head writes everything before the rows, each Rows call writes one half-open range of
    // articles, and Tail closes the sheet; they run in that order on one writer.
    const TDnSheetXml sheet(Cat, articles, opt);
    TDnXmlWriter w;
    sheet.Head(w);
    size_t from = 0;
    // The final cut at articles.size() makes the last piece reach the end, so with no cuts all
    // rows go in one call; cuts {0, 1, 1, 2} over three articles give the pieces [0,0), [0,1),
    // [1,1), [1,2) and [2,3).
    cuts.push_back(articles.size());
    for (size_t to : cuts) {
      sheet.Rows(w, from, to);
      from = to;
    }
    sheet.Tail(w);
    return w.Utf8().toStdString();
  }
};

// One fixed-width column element; min and max are the same one-based index.
std::string Col(int i, const char* width) {
  const std::string n = std::to_string(i);
  return "<col min=\"" + n + "\" max=\"" + n + "\" width=\"" + width + "\" customWidth=\"1\"/>";
}
// Splits a string such as "A1|Artikelnummer" at the bar into the reference A1 and the text; header
// cells use style 1 and carry no xml:space attribute.
std::string Head(const std::string& header) {
  return "<c r=\"" + header.substr(0, header.find('|')) + "\" s=\"1\" t=\"inlineStr\"><is><t>" +
         header.substr(header.find('|') + 1) + "</t></is></c>";
}
// Data text cells always preserve spaces; the style must be passed with its leading space, as "
// s=\"3\"", because it is pasted straight after the reference.
std::string Inline(const std::string& ref, const std::string& text, const char* style = "") {
  return "<c r=\"" + ref + "\"" + style + " t=\"inlineStr\"><is><t xml:space=\"preserve\">" + text +
         "</t></is></c>";
}

TEST_F(XlsxSheetTest, WorksheetWithHeaderNumbersPricesAndWrappedLongTexts) {
  TCsvOptions opt;
  // Six columns give A to F; with the header and three articles, both the dimension and the filter
  // run to F4.
  opt.Cols = {TDnCol::dcArtNr,      TDnCol::dcPE,     TDnCol::dcListenpreis,
              TDnCol::dcNettopreis, TDnCol::dcRabatt, TDnCol::dcLangtext};
  // Line breaks keep the long text's own newlines and indentation and put the cell on style 3.
  opt.LangMode = TLangtextMode::lmLineBreaks;
  // Cells without a value are left out. Article 1001 has no net price, so row 2 skips D2. 1002 has
  // no long text, so row 3 ends at E3. 1003 has only a net price, so row 4 has no C4 or E4. Prices
  // keep two decimals on style 2, the price unit is a plain number, and discount and multiplier
  // are text.
  const std::string expected =
      kDecl + "<worksheet xmlns=\"" + kNsMain + "\" xmlns:r=\"" + kNsDocRel + "\">" +
      "<dimension ref=\"A1:F4\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">"
      "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
      "<selection pane=\"bottomLeft\" activeCell=\"A2\" sqref=\"A2\"/></sheetView></sheetViews>"
      "<sheetFormatPr defaultRowHeight=\"15\"/><cols>" +
      Col(1, "18.5") + Col(2, "8.0") + Col(3, "14.8") + Col(4, "14.8") + Col(5, "16.9") +
      Col(6, "80.0") + "</cols><sheetData><row r=\"1\">" + Head("A1|Artikelnummer") +
      Head("B1|Preiseinheit") + Head("C1|Listenpreis") + Head("D1|Nettopreis") + Head("E1|Rabatt") +
      Head("F1|Langtext") + "</row><row r=\"2\">" + Inline("A2", "1001") +
      "<c r=\"B2\"><v>1</v></c><c r=\"C2\" s=\"2\"><v>12.50</v></c>" + Inline("E2", "10.00 %") +
      Inline("F2",
             "Erste Zeile des Langtexts\n  einger\xC3\xBC"
             "ckte zweite Zeile\ndritte Zeile",
             " s=\"3\"") +
      "</row><row r=\"3\">" + Inline("A3", "1002") +
      "<c r=\"B3\"><v>100</v></c><c r=\"C3\" s=\"2\"><v>1234.50</v></c>" + Inline("E3", "x 0.850") +
      "</row><row r=\"4\">" + Inline("A4", "1003") +
      "<c r=\"B4\"><v>1</v></c><c r=\"D4\" s=\"2\"><v>9.95</v></c></row></sheetData>"
      "<autoFilter ref=\"A1:F4\"/><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.78\" "
      "bottom=\"0.78\" header=\"0.3\" footer=\"0.3\"/></worksheet>";
  // Art looks up fixture articles by number, and the order of this vector is the row order.
  const std::vector<const TDnArticle*> all = {Art(u"1001"), Art(u"1002"), Art(u"1003")};
  EXPECT_EQ(Sheet(all, opt), expected);
  // Cut into pieces of rows, the worksheet stays the same.
  EXPECT_EQ(Sheet(all, opt, {1}), expected);
  // Empty and repeated cuts make calls to Rows over empty ranges, which must add nothing.
  EXPECT_EQ(Sheet(all, opt, {0, 1, 1, 2}), expected);
}

TEST_F(XlsxSheetTest, WorksheetWithoutHeaderPerUnitAndJoinedTexts) {
  TCsvOptions opt;
  // Without a header there is no frozen pane and no autoFilter, and the first article lands in row
  // 1.
  opt.Header = false;
  // Prices per unit divide by the price unit: 1002's list price of 1234.50 over a unit of 100
  // gives 12.345, and the unit is then shown as 1.
  opt.PricePerUnit = true;
  opt.Cols = {TDnCol::dcKurztext1, TDnCol::dcPE, TDnCol::dcListenpreis, TDnCol::dcGesamttext};
  // The quote in 1001's short text comes out as &quot;, and the full text joins the short text,
  // its second part and the long text lines with single spaces.
  const std::string expected =
      kDecl + "<worksheet xmlns=\"" + kNsMain + "\" xmlns:r=\"" + kNsDocRel + "\">" +
      "<dimension ref=\"A1:D2\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">"
      "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/><cols>" +
      Col(1, "40.0") + Col(2, "8.0") + Col(3, "14.8") + Col(4, "80.0") +
      "</cols><sheetData><row r=\"1\">" +
      Inline("A1", "Ventil \xC3\xA4 \xC3\x9F \xE2\x82\xAC \xCE\xA9") +
      "<c r=\"B1\"><v>1</v></c><c r=\"C1\" s=\"2\"><v>12.345</v></c>" +
      Inline("D1", "Ventil \xC3\xA4 \xC3\x9F \xE2\x82\xAC \xCE\xA9") + "</row><row r=\"2\">" +
      Inline("A2", "Rohr 1/2&quot; verzinkt") +
      "<c r=\"B2\"><v>1</v></c><c r=\"C2\" s=\"2\"><v>12.50</v></c>" +
      Inline("D2",
             "Rohr 1/2&quot; verzinkt L\xC3\xA4nge 6 m Erste Zeile des Langtexts einger\xC3\xBC"
             "ckte zweite Zeile dritte Zeile") +
      "</row></sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.78\" "
      "bottom=\"0.78\" header=\"0.3\" footer=\"0.3\"/></worksheet>";
  // Rows follow the vector, with 1002 before 1001, not the order of the article numbers.
  EXPECT_EQ(Sheet({Art(u"1002"), Art(u"1001")}, opt), expected);
}

TEST_F(XlsxSheetTest, CellTextsAreCutAtExcelsLimit) {
  const TDnArticle* a = Art(u"1003");
  // The text has one character less than the limit before the ampersand, then runs 1000 characters
  // past it.
  const QString text =
      QString(kXlsxMaxCellChars - 1, u'a') + QStringLiteral("&b") + QString(1000, u'c');
  // The const_casts put a text into the fixture's own article and pool that the reader would never
  // produce.
  const_cast<TDnArticle*>(a)->Kurztext1 = const_cast<TDnStrPool&>(Cat.Pool()).Add(text);
  TCsvOptions opt;
  opt.Header = false;
  opt.Cols = {TDnCol::dcKurztext1};
  const std::vector<const TDnArticle*> articles = {a};
  const TDnSheetXml sheet(Cat, articles, opt);
  TDnXmlWriter w;
  // Only Rows is called, so the output is the bare row element, without head or tail.
  sheet.Rows(w, 0, 1);
  // The cut counts characters before escaping: the max-1 letters plus the ampersand make exactly
  // kXlsxMaxCellChars, and the ampersand then expands to &amp;. EXPECT_TRUE keeps the long strings
  // out of the failure output.
  EXPECT_TRUE(w.Utf8().toStdString() ==
              "<row r=\"1\">" +
                  Inline("A1", std::string(size_t(kXlsxMaxCellChars) - 1, 'a') + "&amp;") +
                  "</row>");
}

}  // namespace
