// SPDX-License-Identifier: MIT
#include "export/DnXlsxParts.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>

#include "export/DnCellBytes.h"
#include "export/DnNumbers.h"
#include "infra/DnXmlWriter.h"
#include "model/DnCatalog.h"

namespace {

// These are the namespaces of the worksheet and workbook parts (the default and the r prefix) and
// of the relationship parts.
constexpr QStringView kNsMain = u"http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr QStringView kNsDocRel =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr QStringView kNsPkgRel = u"http://schemas.openxmlformats.org/package/2006/relationships";

/// Whether the text of a numeric column's cell "reads as a number with a decimal point", that
/// is, as a decimal number whose separator, if it has one, is a point: an optional minus,
/// digits, and optionally a point followed by digits. With the invariant format CellValue writes
/// prices ("1234.50") and price units ("1", "100") this way, so both become numbers. A discount
/// text never qualifies ("10.00 %", "x 0.850"); the worksheet leaves dcRabatt out anyway.
bool IsPlainNumber(QStringView s) {
  // Worked cases: "1234.50" and "-3" pass. "12.", ".5", "-", "1e5", "1,5" and an empty text fail,
  // because the integer part needs a digit and a point needs digits after it.
  qsizetype i = 0;
  const qsizetype n = s.size();
  if (i < n && s[i] == u'-') ++i;
  const qsizetype intStart = i;
  while (i < n && s[i] >= u'0' && s[i] <= u'9') ++i;
  if (i == intStart) return false;
  if (i == n) return true;
  if (s[i] != u'.') return false;
  const qsizetype fracStart = ++i;
  while (i < n && s[i] >= u'0' && s[i] <= u'9') ++i;
  return i > fracStart && i == n;
}

/// The column width: the table width in Excel's character units, Langtexte wide, all clamped.
QString ColumnWidthText(TDnCol c) {
  // The long text columns are 80 wide. Other columns take ColumnWidth divided by 6.5, clamped to 8
  // to 80: a width of 130 gives 20.0, and one of 26 gives 4, which becomes 8.0.
  double w =
      (c == TDnCol::dcLangtext || c == TDnCol::dcGesamttext) ? 80.0 : double(ColumnWidth(c)) / 6.5;
  w = std::clamp(w, 8.0, 80.0);
  return QString::number(w, 'f', 1);
}

/// A cell reference: column letters and row number, built without touching the heap.
class TCellRef {
 public:
  // The letters come first, and the row number is cut when both together exceed 32 units. The
  // QStringView it converts to points into FUnits, so it is valid only while the TCellRef lives;
  // here it is always a temporary inside one attribute list.
  TCellRef(QStringView letters, QStringView row) {
    const qsizetype n = std::min(letters.size() + row.size(), qsizetype(std::size(FUnits)));
    const qsizetype l = std::min(letters.size(), n);
    memcpy(FUnits, letters.data(), size_t(l) * sizeof(char16_t));
    memcpy(FUnits + l, row.data(), size_t(n - l) * sizeof(char16_t));
    FSize = n;
  }
  operator QStringView() const { return QStringView(FUnits, FSize); }

 private:
  char16_t FUnits[32];  // three letters and a 64-bit row number fit many times
  qsizetype FSize;
};

// Each TDnSheetXml takes the next value with ++, so the first sheet gets 1. A fresh per-thread
// worker in RowsUtf8 starts at 0, so it never matches a sheet and builds its encoder on first use.
std::atomic<uint64_t> gSheetXmlId{0};

/// The relationships part with the single relationships \a rels of (id, type, target).
QByteArray RelsXml(std::initializer_list<std::array<QStringView, 3>> rels) {
  TDnXmlWriter w;
  w.Declaration().Start(u"Relationships", {{u"xmlns", kNsPkgRel}});
  for (const auto& [id, type, target] : rels)
    w.Empty(u"Relationship", {{u"Id", id}, {u"Type", type}, {u"Target", target}});
  w.End(u"Relationships");
  return w.Utf8();
}

}  // namespace

// This is bijective base 26 from a 0-based position, taking one off before each remainder. 0 gives
// A and 25 gives Z; 26 gives AA (27 → 26 → A, then 1 → 0 → A); 701 gives ZZ. A negative position
// gives an empty text.
QString ColumnLetter(int position) {
  QString out;
  for (int n = position + 1; n > 0; n /= 26) {
    --n;
    out.prepend(QChar(u'A' + n % 26));
  }
  return out;
}

// --- fixed members -------------------------------------------------------------------------

QByteArray ContentTypesXml(int sheets) {
  TDnXmlWriter w;
  w.Declaration().Start(
      u"Types", {{u"xmlns", u"http://schemas.openxmlformats.org/package/2006/content-types"}});
  w.Empty(u"Default",
          {{u"Extension", u"rels"},
           {u"ContentType", u"application/vnd.openxmlformats-package.relationships+xml"}});
  w.Empty(u"Default", {{u"Extension", u"xml"}, {u"ContentType", u"application/xml"}});
  w.Empty(u"Override",
          {{u"PartName", u"/xl/workbook.xml"},
           {u"ContentType",
            u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"}});
  // Worksheets are numbered from 1, the same numbers the relationships, the workbook's r:id values
  // and the sheetN.xml member names use.
  for (int i = 1; i <= sheets; ++i)
    w.Empty(u"Override",
            {{u"PartName", QStringLiteral("/xl/worksheets/sheet%1.xml").arg(i)},
             {u"ContentType",
              u"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"}});
  const std::pair<QStringView, QStringView> overrides[] = {
      {u"/xl/styles.xml",
       u"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"},
      {u"/docProps/core.xml", u"application/vnd.openxmlformats-package.core-properties+xml"},
  };
  for (const auto& [part, type] : overrides)
    w.Empty(u"Override", {{u"PartName", part}, {u"ContentType", type}});
  w.End(u"Types");
  return w.Utf8();
}

QByteArray PackageRelsXml() {
  const QString officeDocument = kNsDocRel.toString() + QStringLiteral("/officeDocument");
  const QString coreProperties = kNsPkgRel.toString() + QStringLiteral("/metadata/core-properties");
  return RelsXml({{u"rId1", officeDocument, u"xl/workbook.xml"},
                  {u"rId2", coreProperties, u"docProps/core.xml"}});
}

QByteArray WorkbookRelsXml(int sheets) {
  const QString worksheet = kNsDocRel.toString() + QStringLiteral("/worksheet");
  const QString styles = kNsDocRel.toString() + QStringLiteral("/styles");
  TDnXmlWriter w;
  w.Declaration().Start(u"Relationships", {{u"xmlns", kNsPkgRel}});
  // Sheet i gets relationship rId i, and the styles part follows as rId sheets + 1. WorkbookXml
  // points the sheet at 0-based position i to rId i + 1, so the two numberings must stay in step.
  for (int i = 1; i <= sheets; ++i)
    w.Empty(u"Relationship", {{u"Id", QStringLiteral("rId%1").arg(i)},
                              {u"Type", worksheet},
                              {u"Target", QStringLiteral("worksheets/sheet%1.xml").arg(i)}});
  w.Empty(u"Relationship", {{u"Id", QStringLiteral("rId%1").arg(sheets + 1)},
                            {u"Type", styles},
                            {u"Target", u"styles.xml"}});
  w.End(u"Relationships");
  return w.Utf8();
}

QByteArray StylesXml(bool percent) {
  TDnXmlWriter w;
  w.Declaration().Start(u"styleSheet", {{u"xmlns", kNsMain}});
  // Custom number formats start at id 164. This format always shows two decimals and up to two
  // more, with grouping: 1234.5 shows as 1,234.50 and 1234.5678 as 1,234.5678.
  w.Start(u"numFmts", {{u"count", u"1"}})
      .Empty(u"numFmt", {{u"numFmtId", u"164"}, {u"formatCode", u"#,##0.00##"}})
      .End(u"numFmts");
  w.Start(u"fonts", {{u"count", u"2"}});
  for (bool bold : {false, true}) {
    w.Start(u"font");
    if (bold) w.Empty(u"b");
    w.Empty(u"sz", {{u"val", u"11"}})
        .Empty(u"name", {{u"val", u"Calibri"}})
        .Empty(u"family", {{u"val", u"2"}})
        .End(u"font");
  }
  w.End(u"fonts");
  // Fill 2, the gray solid fill, belongs to the header style. The none and gray125 fills take
  // indices 0 and 1, where spreadsheet applications expect them.
  w.Start(u"fills", {{u"count", u"3"}});
  for (QStringView pattern : {u"none", u"gray125"})
    w.Start(u"fill").Empty(u"patternFill", {{u"patternType", pattern}}).End(u"fill");
  w.Start(u"fill")
      .Start(u"patternFill", {{u"patternType", u"solid"}})
      .Empty(u"fgColor", {{u"rgb", u"FFE7E6E6"}})
      .Empty(u"bgColor", {{u"indexed", u"64"}})
      .End(u"patternFill")
      .End(u"fill");
  w.End(u"fills");
  w.Start(u"borders", {{u"count", u"1"}}).Start(u"border");
  for (QStringView side : {u"left", u"right", u"top", u"bottom", u"diagonal"}) w.Empty(side);
  w.End(u"border").End(u"borders");
  w.Start(u"cellStyleXfs", {{u"count", u"1"}})
      .Empty(u"xf",
             {{u"numFmtId", u"0"}, {u"fontId", u"0"}, {u"fillId", u"0"}, {u"borderId", u"0"}})
      .End(u"cellStyleXfs");
  // The order of the xf elements fixes the s numbers the sheet writers use: 0 default, 1 bold
  // header on gray, 2 price format 164, 3 top-aligned wrapped text, 4 built-in percent format 10.
  // Style 4 exists only with percent, and count must match the elements written.
  w.Start(u"cellXfs", {{u"count", percent ? u"5" : u"4"}});
  w.Empty(u"xf", {{u"numFmtId", u"0"},
                  {u"fontId", u"0"},
                  {u"fillId", u"0"},
                  {u"borderId", u"0"},
                  {u"xfId", u"0"}});
  w.Empty(u"xf", {{u"numFmtId", u"0"},
                  {u"fontId", u"1"},
                  {u"fillId", u"2"},
                  {u"borderId", u"0"},
                  {u"xfId", u"0"},
                  {u"applyFont", u"1"},
                  {u"applyFill", u"1"}});
  w.Empty(u"xf", {{u"numFmtId", u"164"},
                  {u"fontId", u"0"},
                  {u"fillId", u"0"},
                  {u"borderId", u"0"},
                  {u"xfId", u"0"},
                  {u"applyNumberFormat", u"1"}});
  w.Start(u"xf", {{u"numFmtId", u"0"},
                  {u"fontId", u"0"},
                  {u"fillId", u"0"},
                  {u"borderId", u"0"},
                  {u"xfId", u"0"},
                  {u"applyAlignment", u"1"}})
      .Empty(u"alignment", {{u"vertical", u"top"}, {u"wrapText", u"1"}})
      .End(u"xf");
  if (percent)
    w.Empty(u"xf", {{u"numFmtId", u"10"},
                    {u"fontId", u"0"},
                    {u"fillId", u"0"},
                    {u"borderId", u"0"},
                    {u"xfId", u"0"},
                    {u"applyNumberFormat", u"1"}});
  w.End(u"cellXfs");
  w.Start(u"cellStyles", {{u"count", u"1"}})
      .Empty(u"cellStyle", {{u"name", u"Standard"}, {u"xfId", u"0"}, {u"builtinId", u"0"}})
      .End(u"cellStyles");
  w.End(u"styleSheet");
  return w.Utf8();
}

QByteArray CoreXml(const QString& title, const QDateTime& nowUtc) {
  TDnXmlWriter w;
  w.Declaration().Start(
      u"cp:coreProperties",
      {{u"xmlns:cp", u"http://schemas.openxmlformats.org/package/2006/metadata/core-properties"},
       {u"xmlns:dc", u"http://purl.org/dc/elements/1.1/"},
       {u"xmlns:dcterms", u"http://purl.org/dc/terms/"},
       {u"xmlns:xsi", u"http://www.w3.org/2001/XMLSchema-instance"}});
  // The title is cut like a cell's text.
  w.Start(u"dc:title").Text(title, kXlsxMaxCellChars).End(u"dc:title");
  // The creator is a fixed text. The created time is formatted from nowUtc with a literal Z, so
  // the caller must pass a UTC time.
  w.Element(u"dc:creator", u"Tessaro");
  w.Element(u"dcterms:created", nowUtc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")),
            {{u"xsi:type", u"dcterms:W3CDTF"}});
  w.End(u"cp:coreProperties");
  return w.Utf8();
}

QByteArray WorkbookXml(const std::vector<TDnWorkbookSheet>& sheets) {
  TDnXmlWriter w;
  w.Declaration().Start(u"workbook", {{u"xmlns", kNsMain}, {u"xmlns:r", kNsDocRel}});
  w.Start(u"bookViews").Empty(u"workbookView").End(u"bookViews");
  w.Start(u"sheets");
  // sheetId and r:id both come from the 1-based position.
  for (size_t i = 0; i < sheets.size(); ++i) {
    const QString n = QString::number(i + 1);
    w.Empty(u"sheet",
            {{u"name", sheets[i].Name}, {u"sheetId", n}, {u"r:id", QStringLiteral("rId") + n}});
  }
  w.End(u"sheets");
  if (std::any_of(sheets.begin(), sheets.end(),
                  [](const TDnWorkbookSheet& s) { return s.Filter; })) {
    // Each sheet's filter is a name of its own, local to the sheet. A sheet name with a blank
    // is quoted in a reference.
    w.Start(u"definedNames");
    for (size_t i = 0; i < sheets.size(); ++i) {
      const TDnWorkbookSheet& sheet = sheets[i];
      if (!sheet.Filter) continue;
      // Example: a sheet named Preise 2 with last letters F and last row 1001 gives 'Preise
      // 2'!$A$1:$F$1001. localSheetId is the 0-based position, unlike sheetId.
      const QString sheetRef = sheet.Name.contains(u' ') ? u'\'' + sheet.Name + u'\'' : sheet.Name;
      const QString range = sheetRef + QStringLiteral("!$A$1:$") + sheet.LastLetters + u'$' +
                            QString::number(sheet.LastRow);
      w.Element(u"definedName", range,
                {{u"name", u"_xlnm._FilterDatabase"},
                 {u"localSheetId", QString::number(i)},
                 {u"hidden", u"1"}});
    }
    w.End(u"definedNames");
  }
  w.End(u"workbook");
  return w.Utf8();
}

QByteArray WorkbookXml(bool header, const QString& lastLetters, qsizetype lastRow,
                       const QString& sheetName) {
  // This is the single-sheet form: the header flag also serves as the sheet's filter flag.
  return WorkbookXml({TDnWorkbookSheet{sheetName, header, lastLetters, lastRow}});
}

// --- worksheet -----------------------------------------------------------------------------

TDnSheetXml::TDnSheetXml(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles,
                         const TCsvOptions& opt, size_t first, size_t last)
    : FCat(cat),
      FArticles(articles),
      FOpt(opt),
      FFirst(std::min(first, articles.size())),
      FId(++gSheetXmlId) {
  // first is clamped to the article count and last into [FFirst, count], so a reversed or
  // oversized range gives an empty sheet: first 5 and last 3 give no rows.
  last = std::clamp(last, FFirst, articles.size());
  const bool lineBreaks = opt.LangMode == TLangtextMode::lmLineBreaks;
  FLetters.reserve(opt.Cols.size());
  FPlan.reserve(opt.Cols.size());
  for (size_t i = 0; i < opt.Cols.size(); ++i) {
    const TDnCol c = opt.Cols[i];
    FLetters.push_back(ColumnLetter(int(i)));
    // The same letters are kept as bytes for RowsUtf8, which writes UTF-8 without a QString.
    FLetterBytes.push_back(FLetters.back().toStdString());
    // Each column's plan marks it numeric except dcRabatt, marks it as a price or not, and marks
    // it wrapped only for the long text columns when LangMode asks for line breaks.
    FPlan.push_back({c, NumericCols.Has(c) && c != TDnCol::dcRabatt, PriceCols.Has(c),
                     lineBreaks && (c == TDnCol::dcLangtext || c == TDnCol::dcGesamttext)});
  }
  // 1000 articles with a header give last row 1001, and an empty sheet still ends at row 1.
  FLastRow = std::max<qsizetype>(1, qsizetype(last - FFirst) + (opt.Header ? 1 : 0));
  FRange = QStringLiteral("A1:") + LastLetters() + QString::number(FLastRow);
}

void XlsxSheetHead(TDnXmlWriter& w, const QString& range, bool selected, bool header,
                   const std::vector<QString>& widths, const std::vector<QString>& headers,
                   const std::vector<QString>& letters) {
  w.Declaration().Start(u"worksheet", {{u"xmlns", kNsMain}, {u"xmlns:r", kNsDocRel}});
  w.Empty(u"dimension", {{u"ref", range}});
  // Only one sheet may be selected: several selected sheets would open as a group, in which
  // every edit changes all of them.
  if (selected)
    w.Start(u"sheetViews").Start(u"sheetView", {{u"tabSelected", u"1"}, {u"workbookViewId", u"0"}});
  else
    w.Start(u"sheetViews").Start(u"sheetView", {{u"workbookViewId", u"0"}});
  if (header)
    w.Empty(u"pane", {{u"ySplit", u"1"},
                      {u"topLeftCell", u"A2"},
                      {u"activePane", u"bottomLeft"},
                      {u"state", u"frozen"}})
        .Empty(u"selection", {{u"pane", u"bottomLeft"}, {u"activeCell", u"A2"}, {u"sqref", u"A2"}});
  w.End(u"sheetView").End(u"sheetViews");
  w.Empty(u"sheetFormatPr", {{u"defaultRowHeight", u"15"}});
  if (!widths.empty()) {
    w.Start(u"cols");
    for (size_t i = 0; i < widths.size(); ++i) {
      const QString pos = QString::number(i + 1);
      w.Empty(u"col",
              {{u"min", pos}, {u"max", pos}, {u"width", widths[i]}, {u"customWidth", u"1"}});
    }
    w.End(u"cols");
  }
  // sheetData stays open for the rows and XlsxSheetTail closes it, so head, rows and tail must go
  // in that order into one stream.
  w.Start(u"sheetData");
  if (!header) return;
  w.Start(u"row", {{u"r", u"1"}});
  // letters must hold at least as many entries as headers, because both are indexed by i.
  for (size_t i = 0; i < headers.size(); ++i)
    w.Start(u"c", {{u"r", TCellRef(letters[i], u"1")}, {u"s", u"1"}, {u"t", u"inlineStr"}})
        .Start(u"is")
        .Start(u"t")
        .Text(headers[i], kXlsxMaxCellChars)
        .End(u"t")
        .End(u"is")
        .End(u"c");
  w.End(u"row");
}

void XlsxSheetTail(TDnXmlWriter& w, const QString& range, bool filter) {
  w.End(u"sheetData");
  if (filter) w.Empty(u"autoFilter", {{u"ref", range}});
  w.Empty(u"pageMargins", {{u"left", u"0.7"},
                           {u"right", u"0.7"},
                           {u"top", u"0.78"},
                           {u"bottom", u"0.78"},
                           {u"header", u"0.3"},
                           {u"footer", u"0.3"}});
  w.End(u"worksheet");
}

void TDnSheetXml::Head(TDnXmlWriter& w) const {
  std::vector<QString> widths, headers;
  for (const TColPlan& p : FPlan) {
    widths.push_back(ColumnWidthText(p.Col));
    QString name = LongName(p.Col);
    // With PricePerUnit, the price column headers get " je ME" appended, because CellValue is then
    // given the same flag.
    if (FOpt.PricePerUnit && PriceCols.Has(p.Col)) name += QStringLiteral(" je ME");
    headers.push_back(name);
  }
  // Only the sheet that starts at article 0 is marked selected, so when XlsxSheetRanges splits the
  // articles, only the first sheet is selected.
  XlsxSheetHead(w, FRange, FFirst == 0, FOpt.Header, widths, headers, FLetters);
}

void TDnSheetXml::Rows(TDnXmlWriter& w, size_t from, size_t to) const {
  const qsizetype firstRow = FOpt.Header ? 2 : 1;
  for (size_t k = from; k < to; ++k) {
    const TDnArticle& a = *FArticles[k];
    // k is a position in the whole article list, and the row number subtracts FFirst, so each
    // sheet's rows restart after its own header: with a header, article FFirst is row 2.
    const QString rowText = QString::number(firstRow + qsizetype(k - FFirst));
    w.Start(u"row", {{u"r", rowText}});
    for (size_t i = 0; i < FPlan.size(); ++i) {
      const TColPlan& p = FPlan[i];
      // Values come in the invariant format, so their decimal sign is the point IsPlainNumber
      // requires; an empty value writes no cell.
      const QString value =
          CellValue(FCat, a, p.Col, kNumFmtInvariant, FOpt.PricePerUnit, FOpt.LangMode);
      if (value.isEmpty()) continue;
      const TCellRef ref(FLetters[i], rowText);
      // A numeric column whose text is not a plain number falls back to a text cell.
      if (p.Numeric && IsPlainNumber(value)) {
        if (p.Price)
          w.Start(u"c", {{u"r", ref}, {u"s", u"2"}});
        else
          w.Start(u"c", {{u"r", ref}});
        w.Element(u"v", value);
      } else {
        if (p.Wrap)
          w.Start(u"c", {{u"r", ref}, {u"s", u"3"}, {u"t", u"inlineStr"}});
        else
          w.Start(u"c", {{u"r", ref}, {u"t", u"inlineStr"}});
        w.Start(u"is")
            .Start(u"t", {{u"xml:space", u"preserve"}})
            .Text(value, kXlsxMaxCellChars)
            .End(u"t")
            .End(u"is");
      }
      w.End(u"c");
    }
    w.End(u"row");
  }
}

// Each thread keeps one TWorker. Its TDnCellBytes is rebuilt only when the thread moves to a sheet
// with another FId, because the encoder is built from this sheet's catalog and options.
void TDnSheetXml::RowsUtf8(TDnByteBuf& out, size_t from, size_t to) const {
  struct TWorker {
    uint64_t Sheet = 0;
    std::unique_ptr<TDnCellBytes> Cells;
    TDnByteBuf Number;
  };
  thread_local TWorker w;
  if (w.Sheet != FId) {
    w.Cells = std::make_unique<TDnCellBytes>(FCat, TDnCellCoding::ccXml, kNumFmtInvariant,
                                             FOpt.PricePerUnit, FOpt.LangMode);
    w.Sheet = FId;
  }
  const qsizetype firstRow = FOpt.Header ? 2 : 1;
  // Twenty-four characters hold any 64-bit integer in decimal, which needs at most 20 including a
  // sign.
  char row[24];
  for (size_t k = from; k < to; ++k) {
    const TDnArticle& a = *FArticles[k];
    const size_t rowLen =
        size_t(std::to_chars(row, row + sizeof row, firstRow + qsizetype(k - FFirst)).ptr - row);
    out.Put("<row r=\"");
    out.Put(row, rowLen);
    out.Put("\">");
    for (size_t i = 0; i < FPlan.size(); ++i) {
      const TColPlan& p = FPlan[i];
      const std::string& letters = FLetterBytes[i];
      // A numeric value is first encoded into the worker's Number buffer. If nothing is appended,
      // the cell is skipped; a plain number becomes a v cell, with style 2 for prices; anything
      // else falls through to a text cell that reuses those bytes.
      if (p.Numeric) {
        TDnByteBuf& v = w.Number;
        v.Clear();
        if (!w.Cells->Append(v, a, p.Col)) continue;
        if (IsPlainNumberBytes(v.Data(), v.Size())) {
          out.Put("<c r=\"");
          out.Put(letters.data(), letters.size());
          out.Put(row, rowLen);
          if (p.Price)
            out.Put("\" s=\"2\"><v>");
          else
            out.Put("\"><v>");
          out.Put(v.Data(), v.Size());
          out.Put("</v></c>");
          continue;
        }
      }
      // A text cell: the value goes in behind the opening tags, which go again if it is empty.
      const size_t start = out.Size();
      out.Put("<c r=\"");
      out.Put(letters.data(), letters.size());
      out.Put(row, rowLen);
      if (p.Wrap)
        out.Put("\" s=\"3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">");
      else
        out.Put("\" t=\"inlineStr\"><is><t xml:space=\"preserve\">");
      // The numeric fallback already has its bytes, coded with ccXml, so they are copied rather
      // than encoded again.
      if (p.Numeric) {
        out.Put(w.Number.Data(), w.Number.Size());
      } else if (!w.Cells->Append(out, a, p.Col)) {
        // Truncating back to start removes the opening tags again, so an empty value leaves no
        // cell behind.
        out.Truncate(start);
        continue;
      }
      out.Put("</t></is></c>");
    }
    out.Put("</row>");
  }
}

// The tail closes what Head opened, and the filter follows the header option, so a sheet without a
// header row gets no filter.
void TDnSheetXml::Tail(TDnXmlWriter& w) const { XlsxSheetTail(w, FRange, FOpt.Header); }
