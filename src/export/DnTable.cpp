// SPDX-License-Identifier: MIT
// Writing a plain table (the comparison's change table) as XLSX or CSV, with the members and
// the look of the article export.
//
// The rows are made in the calling thread piece by piece while libzip deflates them (XLSX, put
// together by WriteWorkbook) or while they are written (CSV); a change table is short next to a
// catalog, so one thread does.
#include "export/DnTable.h"

#include <algorithm>
#include <memory>

#include "export/DnCsvWriter.h"
#include "export/DnNumbers.h"
#include "export/DnWorkbook.h"
#include "export/DnXlsxParts.h"
#include "infra/DnError.h"
#include "infra/DnTargetFile.h"
#include "infra/DnXmlWriter.h"
#include "model/DnCodepage.h"

namespace {

/// Number text for a number cell: the shortest text that reads back as \a v.
QString XlsxNumber(double v) { return QString::number(v, 'g', 17); }

/// The sheet at \a index of a table: the table rows [first, last), made in the calling thread.
/// The sheet of the first rows is the one selected when the workbook opens.
class TTableSheet final : public TDnSheetSource {
 public:
  TTableSheet(const TDnTable& t, bool header, int index, size_t first, size_t last)
      : FT(t), FHeader(header), FIndex(index), FFirst(first), FCount(last - first) {
    for (size_t i = 0; i < t.Headers.size(); ++i) FLetters.push_back(ColumnLetter(int(i)));
    if (FLetters.empty()) FLetters.push_back(QStringLiteral("A"));
    FLastRow = std::max<qsizetype>(1, qsizetype(FCount) + (header ? 1 : 0));
    FRange = QStringLiteral("A1:") + FLetters.back() + QString::number(FLastRow);
  }

  TDnWorkbookSheet Entry() const override {
    const QString name =
        FIndex == 0 ? FT.SheetName : FT.SheetName + u' ' + QString::number(FIndex + 1);
    return {name, FHeader, FLetters.back(), FLastRow};
  }
  size_t RowCount() const override { return FCount; }

  void Head(TDnXmlWriter& w) const override {
    std::vector<QString> widths;
    for (size_t i = 0; i < FT.Headers.size(); ++i) {
      const double width = i < FT.Widths.size() ? std::clamp(FT.Widths[i], 6.0, 80.0) : 12.0;
      widths.push_back(QString::number(width, 'f', 1));
    }
    XlsxSheetHead(w, FRange, FFirst == 0, FHeader, widths, FT.Headers, FLetters);
  }

  void Rows(TDnXmlWriter& w, size_t from, size_t to) const override {
    const qsizetype firstRow = FHeader ? 2 : 1;
    std::vector<TDnTableCell> cells;
    for (size_t k = from; k < to; ++k) {
      cells.assign(FT.Headers.size(), TDnTableCell());
      FT.Row(FFirst + k, &cells);
      const QString rowText = QString::number(firstRow + qsizetype(k));
      w.Start(u"row", {{u"r", rowText}});
      for (size_t i = 0; i < cells.size() && i < FLetters.size(); ++i) {
        const TDnTableCell& c = cells[i];
        const QString ref = FLetters[i] + rowText;
        using K = TDnTableCell::TKind;
        switch (c.Kind) {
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
            w.Start(u"c", {{u"r", ref}, {u"s", u"2"}}).Element(u"v", XlsxNumber(c.Number));
            break;
          case K::tkPercent:
            w.Start(u"c", {{u"r", ref}, {u"s", u"4"}}).Element(u"v", XlsxNumber(c.Number / 100.0));
            break;
        }
        w.End(u"c");
      }
      w.End(u"row");
    }
  }

  void Tail(TDnXmlWriter& w) const override {
    XlsxSheetTail(w, FRange, FHeader && !FT.Headers.empty());
  }
  // A change table is short next to a catalog, and its rows may read what the caller reads.
  bool OnPipeline() const override { return false; }

 private:
  const TDnTable& FT;
  bool FHeader;
  int FIndex;
  size_t FFirst;
  size_t FCount;
  std::vector<QString> FLetters;
  qsizetype FLastRow = 1;
  QString FRange;
};

void CheckCancel(const TDnExportRun& run) {
  if (run.Cancel && run.Cancel->load(std::memory_order_relaxed)) throw TDnCancelled();
}

void WriteTableXlsx(const TDnTable& t, const QString& fileName, const TCsvOptions& opt,
                    const TDnExportRun& run) {
  TDnWorkbook book;
  book.Title = t.Title;
  book.PercentStyle = true;
  int index = 0;
  for (const auto& [first, last] : XlsxSheetRanges(t.RowCount, opt.Header, run.SheetRows))
    book.Sheets.push_back(std::make_unique<TTableSheet>(t, opt.Header, index++, first, last));
  WriteWorkbook(book, fileName, run);
}

void WriteTableCsv(const TDnTable& t, const QString& fileName, const TCsvOptions& opt,
                   const TDnExportRun& run) {
  CheckCancel(run);
  const TDnNumFmt fmt{opt.DecimalComma ? u',' : u'.', QChar()};
  TDnTargetFile file(fileName);
  file.SetCancel(run.Cancel);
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
        case K::tkPercent:
          text += FormatDecimal(c.Number, 2, 2, fmt);
          break;
      }
    }
    text += u"\r\n";
    if (text.size() > (qsizetype(1) << 20)) {
      write(text);
      text.resize(0);
    }
    if ((r + 1) % 2048 == 0) {
      CheckCancel(run);
      if (run.Progress && r + 1 < t.RowCount) run.Progress(qint64(r + 1), qint64(t.RowCount));
    }
  }
  write(text);
  if (run.Progress) run.Progress(qint64(t.RowCount), qint64(t.RowCount));
  file.Commit();
}

}  // namespace

void WriteTable(const TDnTable& table, const QString& fileName, const TCsvOptions& opt,
                const TDnExportRun& run) {
  if (opt.FileFormat == TExportFormat::efCsv)
    WriteTableCsv(table, fileName, opt, run);
  else
    WriteTableXlsx(table, fileName, opt, run);
}
