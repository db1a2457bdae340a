// SPDX-License-Identifier: MIT
// The XLSX writer of the article export: the worksheet "Artikel" and, for more articles than one
// sheet holds, "Artikel 2" and so on, each a TDnSheetXml over its share of the articles, put
// together by WriteWorkbook. The rows are made on two producer threads, each deflating its own
// pieces, because a catalog's worksheet is long and making it costs about as much as deflating
// it.
#include "export/DnXlsxWriter.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "export/DnWorkbook.h"
#include "export/DnXlsxParts.h"
#include "infra/DnError.h"
#include "model/DnCatalog.h"

namespace {

/// The sheet at \a index of an article export: the articles [first, last).
class TArticleSheet final : public TDnSheetSource {
 public:
  TArticleSheet(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles,
                const TCsvOptions& opt, int index, size_t first, size_t last)
      : FXml(cat, articles, opt, first, last),
        FIndex(index),
        FFirst(first),
        FCount(last - first),
        FHeader(opt.Header) {}

  TDnWorkbookSheet Entry() const override {
    return {XlsxSheetName(FIndex), FHeader, FXml.LastLetters(), FXml.LastRow()};
  }
  size_t RowCount() const override { return FCount; }
  void Head(TDnXmlWriter& w) const override { FXml.Head(w); }
  void Rows(TDnXmlWriter& w, size_t from, size_t to) const override {
    FXml.Rows(w, FFirst + from, FFirst + to);
  }
  void Tail(TDnXmlWriter& w) const override { FXml.Tail(w); }
  bool RowsUtf8(TDnByteBuf& out, size_t from, size_t to) const override {
    FXml.RowsUtf8(out, FFirst + from, FFirst + to);
    return true;
  }
  // The catalog is touched by the producers alone until the sheet is done, and only read.
  bool OnPipeline() const override { return true; }
  bool ConcurrentRows() const override { return true; }

 private:
  TDnSheetXml FXml;
  int FIndex;
  size_t FFirst;
  size_t FCount;
  bool FHeader;
};

}  // namespace

void WriteXlsx(TDnCatalog& cat, const std::vector<const TDnArticle*>& articles,
               const QString& fileName, const TCsvOptions& opt, const TDnExportRun& run) {
  if (opt.Cols.empty()) throw TDnError(QStringLiteral("Keine Spalten ausgew\u00E4hlt."));
  // The Langtext fills the catalog's cache on first use; once filled, every value that the rows
  // need is only read, so two threads can make rows at the same time. A shared catalog caches
  // nothing and is only read anyway.
  if (!cat.IsShared() &&
      std::find(opt.Cols.begin(), opt.Cols.end(), TDnCol::dcLangtext) != opt.Cols.end())
    for (size_t i = 0; i < articles.size(); ++i) {
      if (i % 4096 == 0 && run.Cancel && run.Cancel->load(std::memory_order_relaxed))
        throw TDnCancelled();
      cat.Langtext(*articles[i]);
    }
  TDnWorkbook book;
  book.Title = QStringLiteral("DATANORM ") + cat.Lieferant + u' ' + cat.Datum;
  int index = 0;
  for (const auto& [first, last] : XlsxSheetRanges(articles.size(), opt.Header, run.SheetRows))
    book.Sheets.push_back(
        std::make_unique<TArticleSheet>(cat, articles, opt, index++, first, last));
  WriteWorkbook(book, fileName, run);
}
