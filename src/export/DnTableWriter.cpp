// SPDX-License-Identifier: MIT
// Writing a plain table (the comparison's change table) as XLSX or CSV, with the members and
// the look of the article export.
//
// The rows are made in the calling thread piece by piece while libzip deflates them (XLSX) or
// while they are written (CSV); a change table is short next to a catalog, so one thread does.
#include <QDateTime>
#include <algorithm>
#include <ctime>

#include "export/DnTable.h"
#include "export/DnXlsxParts.h"
#include "infra/DnError.h"
#include "infra/DnTargetFile.h"
#include "infra/DnXmlWriter.h"
#include "infra/DnZipWriter.h"
#include "model/DnCodepage.h"

namespace {

// Rows per piece of the worksheet: each call of the scratch archive's producer hands out at most
// this many rows of XML, so a long table is never held whole.
constexpr size_t kPieceRows = 1024;
constexpr QStringView kNsMain = u"http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr QStringView kNsDocRel =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships";

/// Number text for a number cell: the shortest text that reads back as \a v.
QString XlsxNumber(double v) { return QString::number(v, 'g', 17); }

/// The worksheet, made in pieces: the head, the rows [from, to), the tail.
class TTableSheet {
 public:
  // Each header gets one letter from ColumnLetter, and with no headers column A is still there, so
  // the range and LastLetters always name a column. The last row counts the header row: 300 rows
  // with a header and three headers give 301 and the range A1:C301, and zero rows without a header
  // still give row 1.
  TTableSheet(const TDnTable& t, bool header) : FT(t), FHeader(header) {
    for (size_t i = 0; i < t.Headers.size(); ++i) FLetters.push_back(ColumnLetter(int(i)));
    if (FLetters.empty()) FLetters.push_back(QStringLiteral("A"));
    FLastRow = std::max<qsizetype>(1, qsizetype(t.RowCount) + (header ? 1 : 0));
    FRange = QStringLiteral("A1:") + FLetters.back() + QString::number(FLastRow);
  }
  const QString& LastLetters() const { return FLetters.back(); }
  qsizetype LastRow() const { return FLastRow; }

  // The head is left open inside sheetData, with the header row in it if there is one, so Rows and
  // Tail must follow it into the same stream.
  void Head(TDnXmlWriter& w) const {
    w.Declaration().Start(u"worksheet", {{u"xmlns", kNsMain}, {u"xmlns:r", kNsDocRel}});
    w.Empty(u"dimension", {{u"ref", FRange}});
    w.Start(u"sheetViews").Start(u"sheetView", {{u"tabSelected", u"1"}, {u"workbookViewId", u"0"}});
    if (FHeader)
      w.Empty(u"pane", {{u"ySplit", u"1"},
                        {u"topLeftCell", u"A2"},
                        {u"activePane", u"bottomLeft"},
                        {u"state", u"frozen"}})
          .Empty(u"selection",
                 {{u"pane", u"bottomLeft"}, {u"activeCell", u"A2"}, {u"sqref", u"A2"}});
    w.End(u"sheetView").End(u"sheetViews");
    w.Empty(u"sheetFormatPr", {{u"defaultRowHeight", u"15"}});
    if (!FT.Headers.empty()) {
      w.Start(u"cols");
      for (size_t i = 0; i < FT.Headers.size(); ++i) {
        const QString pos = QString::number(i + 1);
        // A given width is clamped to 6 to 80 characters, and a column missing from Widths gets
        // 12: 3 becomes 6.0, 200 becomes 80.0.
        const double width = i < FT.Widths.size() ? std::clamp(FT.Widths[i], 6.0, 80.0) : 12.0;
        w.Empty(u"col", {{u"min", pos},
                         {u"max", pos},
                         {u"width", QString::number(width, 'f', 1)},
                         {u"customWidth", u"1"}});
      }
      w.End(u"cols");
    }
    w.Start(u"sheetData");
    if (!FHeader) return;
    w.Start(u"row", {{u"r", u"1"}});
    // Header cells take cell format 1 of StylesXml, the bold font on the gray fill, and are cut to
    // kXlsxMaxCellChars.
    for (size_t i = 0; i < FT.Headers.size(); ++i)
      w.Start(u"c", {{u"r", FLetters[i] + u'1'}, {u"s", u"1"}, {u"t", u"inlineStr"}})
          .Start(u"is")
          .Start(u"t")
          .Text(FT.Headers[i], kXlsxMaxCellChars)
          .End(u"t")
          .End(u"is")
          .End(u"c");
    w.End(u"row");
  }

  // Each row starts from empty cells before Row fills them, so cells it leaves alone stay out of
  // the sheet. With a header, table row 0 becomes row 2 (A2, B2 …), and cells beyond the header
  // count are skipped.
  void Rows(TDnXmlWriter& w, size_t from, size_t to) const {
    const qsizetype firstRow = FHeader ? 2 : 1;
    std::vector<TDnTableCell> cells;
    for (size_t k = from; k < to; ++k) {
      cells.assign(FT.Headers.size(), TDnTableCell());
      FT.Row(k, &cells);
      const QString rowText = QString::number(firstRow + qsizetype(k));
      w.Start(u"row", {{u"r", rowText}});
      for (size_t i = 0; i < cells.size() && i < FLetters.size(); ++i) {
        const TDnTableCell& c = cells[i];
        const QString ref = FLetters[i] + rowText;
        using K = TDnTableCell::TKind;
        switch (c.Kind) {
          // An empty cell writes no c element at all, and an empty text cell is treated the same
          // way.
          case K::tkEmpty:
            continue;
          case K::tkText:
            if (c.Text.isEmpty()) continue;
            w.Start(u"c", {{u"r", ref}, {u"t", u"inlineStr"}})
                .Start(u"is")
                .Start(u"t", {{u"xml:space", u"preserve"}})
                .Text(c.Text, kXlsxMaxCellChars)
                .End(u"t")
                .End(u"is");
            break;
          case K::tkNumber:
            w.Start(u"c", {{u"r", ref}}).Element(u"v", XlsxNumber(c.Number));
            break;
          case K::tkPrice:
            // Style 2 is number format 164: thousands grouping with two to four decimals.
            w.Start(u"c", {{u"r", ref}, {u"s", u"2"}}).Element(u"v", XlsxNumber(c.Number));
            break;
          case K::tkPercent:
            // Style 4 exists because StylesXml(true) is written for this package. The cell holds
            // the fraction, so 4.2 is stored as 0.042 and the percent format displays it as a
            // percentage.
            w.Start(u"c", {{u"r", ref}, {u"s", u"4"}}).Element(u"v", XlsxNumber(c.Number / 100.0));
            break;
        }
        w.End(u"c");
      }
      w.End(u"row");
    }
  }

  void Tail(TDnXmlWriter& w) const {
    w.End(u"sheetData");
    // The filter covers the dimension range, header row included; without headers there is nothing
    // to filter.
    if (FHeader && !FT.Headers.empty()) w.Empty(u"autoFilter", {{u"ref", FRange}});
    w.Empty(u"pageMargins", {{u"left", u"0.7"},
                             {u"right", u"0.7"},
                             {u"top", u"0.78"},
                             {u"bottom", u"0.78"},
                             {u"header", u"0.3"},
                             {u"footer", u"0.3"}});
    w.End(u"worksheet");
  }

 private:
  const TDnTable& FT;
  bool FHeader;
  std::vector<QString> FLetters;
  qsizetype FLastRow = 1;
  QString FRange;
};

void WriteTableXlsx(const TDnTable& t, const QString& fileName, const TCsvOptions& opt) {
  const TTableSheet sheet(t, opt.Header);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  TDnTargetFile target(fileName);
  // As in the article export: the worksheet is deflated into a scratch archive first, so that
  // the package gets classic headers with known sizes.
  TDnZipScratch scratch(fileName);
  // Piece 0 is the head, pieces 1 to rowPieces are the rows, and rowPieces + 1 is the tail. For
  // 2500 rows, rowPieces is 3: pieces 1 to 3 hold rows 0–1023, 1024–2047 and 2048–2499, piece 4 is
  // the tail, and the next call returns false.
  const size_t rowPieces = (t.RowCount + kPieceRows - 1) / kPieceRows;
  size_t piece = 0;
  TDnXmlWriter xml;
  scratch.Begin("xl/worksheets/sheet1.xml", time_t(now.toSecsSinceEpoch()), [&](QByteArray* out) {
    // Returning false ends the member; every earlier call puts exactly one piece into *out.
    if (piece > rowPieces + 1) return false;
    xml.Clear();
    if (piece == 0) {
      sheet.Head(xml);
    } else if (piece <= rowPieces) {
      const size_t from = (piece - 1) * kPieceRows;
      sheet.Rows(xml, from, std::min(t.RowCount, from + kPieceRows));
    } else {
      sheet.Tail(xml);
    }
    ++piece;
    *out = xml.Utf8();
    return true;
  });
  scratch.Finish();
  // The package is written into the target only after the worksheet is complete in the scratch
  // archive, and the worksheet is added last as a copy of its compressed bytes.
  TDnZipWriter package(target);
  package.AddDeflated("[Content_Types].xml", ContentTypesXml());
  package.AddDeflated("_rels/.rels", PackageRelsXml());
  package.AddDeflated("docProps/core.xml", CoreXml(t.Title, now));
  package.AddDeflated("xl/workbook.xml",
                      WorkbookXml(opt.Header, sheet.LastLetters(), sheet.LastRow(), t.SheetName));
  package.AddDeflated("xl/_rels/workbook.xml.rels", WorkbookRelsXml());
  package.AddDeflated("xl/styles.xml", StylesXml(true));
  package.AddCopy("xl/worksheets/sheet1.xml", scratch);
  package.Close();
}

void WriteTableCsv(const TDnTable& t, const QString& fileName, const TCsvOptions& opt) {
  const TDnNumFmt fmt{opt.DecimalComma ? u',' : u'.', QChar()};
  TDnTargetFile file(fileName);
  // The byte order mark goes out before any text and only for the UTF-8-with-BOM choice. Each
  // later chunk is encoded on its own, in Windows-1252 or UTF-8.
  if (opt.Encoding == TCsvEncoding::ceUtf8Bom) file.Write("\xEF\xBB\xBF", 3);
  auto write = [&](const QString& text) {
    const QByteArray b =
        opt.Encoding == TCsvEncoding::ceWin1252 ? EncodeWin1252(text) : text.toUtf8();
    file.Write(b.constData(), b.size());
  };
  QString text;
  if (opt.Header) {
    for (size_t i = 0; i < t.Headers.size(); ++i) {
      if (i > 0) text += opt.Delimiter;
      text += CsvField(t.Headers[i], opt.Delimiter);
    }
    text += u"\r\n";
  }
  std::vector<TDnTableCell> cells;
  for (size_t r = 0; r < t.RowCount; ++r) {
    // As in the worksheet, each row starts from empty cells. Every cell left in the vector is
    // written, separated by Delimiter, and the line ends in CRLF.
    cells.assign(t.Headers.size(), TDnTableCell());
    t.Row(r, &cells);
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) text += opt.Delimiter;
      const TDnTableCell& c = cells[i];
      using K = TDnTableCell::TKind;
      switch (c.Kind) {
        case K::tkEmpty:
          break;
        case K::tkText:
          text += CsvField(c.Text, opt.Delimiter);
          break;
        case K::tkNumber:
          text += FormatDecimal(c.Number, 0, 6, fmt);
          break;
        case K::tkPrice:
          text += FormatPrice(c.Number, fmt);
          break;
        // Unlike the XLSX cell, the value is not divided by 100: 4.2 goes out as 4.2, formatted by
        // FormatDecimal.
        case K::tkPercent:
          text += FormatDecimal(c.Number, 2, 2, fmt);
          break;
      }
    }
    text += u"\r\n";
    // Text is flushed once it passes 1 << 20 UTF-16 units (1048576), so memory stays bounded for
    // any row count. The remainder is written after the loop.
    if (text.size() > (qsizetype(1) << 20)) {
      write(text);
      text.resize(0);
    }
  }
  write(text);
  // Commit is reached only when every row was written; an exception thrown earlier skips it.
  file.Commit();
}

}  // namespace

void WriteTable(const TDnTable& table, const QString& fileName, const TCsvOptions& opt) {
  if (opt.FileFormat == TExportFormat::efCsv)
    WriteTableCsv(table, fileName, opt);
  else
    WriteTableXlsx(table, fileName, opt);
}
