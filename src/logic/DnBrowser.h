#pragma once
// SPDX-License-Identifier: MIT

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "export/DnColumns.h"
#include "infra/DnMemory.h"
#include "logic/DnDetailTexts.h"
#include "logic/DnLoad.h"
#include "logic/DnSearchTexts.h"
#include "logic/DnSortKeys.h"
#include "logic/DnTableView.h"
#include "model/DnCatalog.h"

/// A std::allocator for large arrays (DnAllocLarge): a vector of several MB gets its memory in
/// huge pages, so that filling it takes a few page faults instead of thousands.
template <typename T>
struct TDnLargeAllocator {
  using value_type = T;
  TDnLargeAllocator() = default;
  template <typename U>
  TDnLargeAllocator(const TDnLargeAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(DnAllocLarge(n * sizeof(T))); }
  void deallocate(T* p, size_t) { DnFreeLarge(p); }
  template <typename U>
  bool operator==(const TDnLargeAllocator<U>&) const {
    return true;
  }
};

/// Lowers the ASCII letters A–Z only.
QString AsciiLower(QStringView s);

/// One entry of the column chooser: a column with data, checked when the table shows it.
struct TDnColumnEntry {
  TDnCol Col;
  QString Text;  ///< the long name
  bool Checked = false;
};

/// What the main window holds for browsing, and everything it decides: the table's columns,
/// the filtered and sorted view, status, header and cell texts. The window only displays it.
/// Owns the catalog of the last successful load.
class TDnBrowser : public TDnTableView {
 public:
  /// Takes over a successful load: catalog, search texts, columns with data; unsorted.
  void TakeLoad(TDnLoadResult&& r);
  /// Takes the search texts of the catalog, for a load taken without them. Until then a
  /// search must not be filtered.
  void TakeSearchTexts(TDnSearchTexts&& texts) { FSearch = std::move(texts); }
  bool HasCatalog() const { return FCat != nullptr; }
  /// The loaded catalog; only while HasCatalog().
  TDnCatalog& Catalog() { return *FCat; }
  const TDnCatalog& Catalog() const { return *FCat; }
  /// The columns with data in the loaded catalog.
  TDnCols WithData() const { return FWithData; }
  /// Replaces the columns with data, for columns computed from settings (quote, markups).
  void SetWithData(TDnCols cols) { FWithData = cols; }

  /// Rebuilds the table's columns and the chooser entries from the stored column list
  /// \a gridCols: its columns with data, or the default set when none has data. The sort
  /// column keeps its place.
  void BuildColumns(const QString& gridCols);
  /// Shows every column, with or without data, in column order, and sorts by none; the
  /// chooser is left as it is. The command line's export sorts on this table.
  void ShowAllColumns();
  /// The chooser entry \a entry was clicked. Returns false (nothing changes) when it would
  /// leave no column; otherwise sets *newGridCols to the list to store, rebuilds the columns
  /// without sort indicator and keeps the rows' order.
  bool ToggleColumn(int entry, QString* newGridCols);
  /// The column chooser: every column with data, in column order.
  const std::vector<TDnColumnEntry>& ChooserEntries() const { return FChooserEntries; }

  /// Rebuilds the view from \a search (the edit's text) in catalog order, then sorts.
  /// \a beforeLongTexts is called before the Langtext search texts are built (once per load).
  void ApplyFilter(const QString& search, bool inLangtext,
                   const std::function<void()>& beforeLongTexts = {}) override;
  /// Sorts the view by the sort column, if any; equal rows keep their order.
  void ApplySort();
  /// A click on header \a col: sorts by it, or turns its direction; then filters again.
  void HeaderClick(int col, const QString& search, bool inLangtext,
                   const std::function<void()>& beforeLongTexts = {}) override;
  /// Makes table column \a col (-1 for none) the sort column, descending when \a desc. The
  /// view is sorted by the next ApplySort or ApplyFilter.
  void SetSort(int col, bool desc);
  /// SetSort on the table column that shows \a c. False, with nothing changed, when no
  /// column shows it.
  bool SortByColumn(TDnCol c, bool desc);
  /// The table column sorted by, -1 for none.
  int SortColumn() const { return FSortCol; }
  bool SortDescending() const { return FSortDesc; }
  /// Text columns sorted as German dictionaries do (ä = a, ö = o, ü = u, ß = ss, case
  /// ignored; texts equal so in the usual order). Off: by code unit after folding a–z to A–Z.
  /// Takes effect with the next sort.
  void SetGermanOrder(bool on);
  bool GermanOrder() const { return FGermanOrder; }
  /// The search treats ß as ss and ä, ö, ü as ae, oe, ue (FoldSpelling), in texts and words.
  /// Takes effect with the next filter.
  void SetSearchFolding(bool on);
  bool SearchFolding() const { return FSearchFolding; }
  /// The bytes the sort keys kept for the columns sorted so far take.
  qint64 SortKeyBytes() const { return FRanks.MemoryBytes(); }

  /// The articles the table shows, in display order; valid until the next filter, sort or
  /// load.
  std::span<const TDnArticle* const> View() const { return FView; }
  /// The search texts of the articles, in catalog order.
  const TDnSearchTexts& SearchTexts() const { return FSearch; }
  /// The search texts with the Langtexte, built on the first Langtext search of a load;
  /// empty before.
  const TDnSearchTexts& LongTextSearchTexts() const { return FSearchLang; }

  bool IsFiltered() const;
  const TDnArticle* ArticleAt(qsizetype row) const;
  qsizetype RowCount() const override { return qsizetype(FView.size()); }
  int ColumnCount() const override { return int(FGridCols.size()); }
  /// The column that table column \a col shows; 0 <= \a col < ColumnCount().
  TDnCol GridColumn(int col) const { return FGridCols[size_t(col)]; }
  /// The table's cell text (decimal comma, Langtext on one line).
  QString CellText(int col, qsizetype row) override;
  /// Header text with " ▲"/" ▼" on the sort column.
  QString HeaderText(int col) const override;
  bool IsNumericColumn(int col) const override;
  /// The browser shows the catalog's own articles only.
  bool IsRemoved(qsizetype) const override { return false; }
  /// The detail pane of the article in row \a row (DetailTexts).
  TDnDetailTexts Detail(qsizetype row) override;
  /// "%d Artikel", "%d von %d Artikeln angezeigt (Suche: "…")" or "" without catalog.
  QString StatusText() const override;
  QString ArticleNumber(qsizetype row) const override;
  int OwnColumns() const override { return 0; }
  /// The info line after a load, with "&" doubled for the label.
  QString InfoText() const {
    return FCat ? EscapeAmp(FInfo.isEmpty() ? InfoLine(*FCat) : FInfo) : QString();
  }
  /// The window caption: CaptionLine of the catalog, "Tessaro" without one.
  QString CaptionText() const;

 private:
  std::unique_ptr<TDnCatalog> FCat;
  /// Makes FView point to the articles of FViewIdx.
  void SyncView();
  /// Whether ApplySort would sort: a catalog and a valid sort column.
  bool IsSorted() const;

  std::vector<const TDnArticle*, TDnLargeAllocator<const TDnArticle*>> FView;
  std::vector<uint32_t> FViewIdx;  ///< the catalog index of each entry of FView
  QString FInfo;                   ///< InfoLine of the catalog as the load worked it out
  TDnSortRanks FRanks;
  bool FGermanOrder = false;
  bool FSearchFolding = false;
  TDnSearchTexts FSearch;
  TDnSearchTexts FSearchLang;
  bool FHaveSearchLang = false;
  TDnCols FWithData;
  std::vector<TDnCol> FGridCols;
  std::vector<TDnColumnEntry> FChooserEntries;
  int FSortCol = -1;
  bool FSortDesc = false;
  QString FLastSearch;  ///< the trimmed search text of the last filter run, as typed
};
