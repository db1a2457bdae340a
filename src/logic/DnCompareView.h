#pragma once
// SPDX-License-Identifier: MIT

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <vector>

#include "logic/DnBrowser.h"
#include "logic/DnCompare.h"
#include "logic/DnDetailTexts.h"
#include "logic/DnLoad.h"
#include "logic/DnTableView.h"
#include "model/DnCatalog.h"

/// What the window's selector limits the comparison table to.
enum class TDnCmpShow : uint8_t { shAll, shChanged, shNew, shRemoved, shPrices };
/// The selector's entries in the order of TDnCmpShow: "alle", "geändert", "neu", "entfernt",
/// "Preisänderungen".
QStringList CmpShowTexts();
/// The filter of a selector entry; "alle" is every article of both deliveries.
TDnCmpFilter CmpShowFilter(TDnCmpShow show);

/// A comparison worked out away from the window (TDnCompareView::Prepare), ready to be shown.
/// Owns the older delivery; refers to the newer catalog it was made with.
struct TDnPreparedCompare {
  TDnLoadResult Older;
  QString OlderName;
  QStringList OlderFiles;  ///< the files the older delivery was read from, as the load read them
  TDnComparison Cmp;
};

/// What the window shows while it compares its catalog with an older delivery: the table of
/// the selected rows (the "Änderung" column first, then the browser's columns), search and sort
/// on that view, status and detail texts, and the rows to export. The window only displays it.
/// Owns the older catalog; the browser's catalog (the newer delivery) must stay while active.
class TDnCompareView : public TDnTableView {
 public:
  /// The heavy work of Start: compares \a newer with \a older (a successful load, taken over),
  /// named \a olderName in the status line. Fit for a worker thread while nothing else changes
  /// \a newer, the other threads only reading it with the catalog shared (TDnCatalog::SetShared).
  /// Throws TDnCancelled once \a cancel (if given) is set.
  static TDnPreparedCompare Prepare(TDnCatalog& newer, TDnLoadResult&& older,
                                    const QString& olderName,
                                    const std::atomic<bool>* cancel = nullptr);
  /// Shows \a prepared, made with the catalog of \a browser: every article of both, unsorted.
  void Start(TDnBrowser* browser, TDnPreparedCompare&& prepared);
  /// Ends the comparison and frees the older catalog.
  void Stop();
  bool IsActive() const { return FBrowser != nullptr; }
  const TDnComparison& Comparison() const { return FCmp; }
  /// The older delivery's catalog and the files it was read from (TDnPreparedCompare's
  /// OlderFiles); only while active.
  TDnCatalog& OlderCatalog() { return *FOlder.Cat; }
  const QStringList& OlderFiles() const { return FOlderFiles; }

  /// Limits the rows to \a show; the next ApplyFilter uses it.
  void SetShow(TDnCmpShow show) { FShow = show; }
  TDnCmpShow Show() const { return FShow; }
  /// Rebuilds the rows from the selector and \a search (as the browser searches, on the newer
  /// article, or the older one for a removed row), then sorts.
  void ApplyFilter(const QString& search, bool inLangtext,
                   const std::function<void()>& beforeLongTexts = {}) override;
  /// A click on header \a col: sorts by it, or turns its direction; then filters again.
  /// Nothing happens for a column outside.
  void HeaderClick(int col, const QString& search, bool inLangtext,
                   const std::function<void()>& beforeLongTexts = {}) override;
  int SortColumn() const { return FSortCol; }

  /// Column 0 is "Änderung", column c > 0 the browser's column c - 1.
  int ColumnCount() const override;
  QString HeaderText(int col) const override;
  bool IsNumericColumn(int col) const override;
  qsizetype RowCount() const override { return qsizetype(FView.size()); }
  /// The "Änderung" column.
  int OwnColumns() const override { return 1; }
  /// The comparison row shown in table row \a row, null outside.
  const TDnCmpRow* RowAt(qsizetype row) const;
  QString CellText(int col, qsizetype row) override;
  /// Whether table row \a row shows a removed article (drawn grey).
  bool IsRemoved(qsizetype row) const override;
  /// "Vergleich mit …: 3 neu, 3 entfernt, 13 geändert · 19 Zeilen angezeigt".
  QString StatusText() const override;
  /// The newer number of a renamed article.
  QString ArticleNumber(qsizetype row) const override;
  /// The detail pane of table row \a row: head and info as the plain view shows the article
  /// (the older one for a removed row); the memo first lists every changed field with its old
  /// and new value, then the article's texts. Empty texts outside.
  TDnDetailTexts Detail(qsizetype row) override;
  /// The rows an export writes: those shown, in display order.
  std::vector<const TDnCmpRow*> ExportRows() const { return FView; }
  /// The fields an export shows columns for: those the selector looks at.
  uint32_t ExportFields() const { return CmpShowFilter(FShow).ChangedFields; }

 private:
  TDnCatalog& CatalogOf(const TDnCmpRow& r) const;
  const TDnArticle& ArticleOf(const TDnCmpRow& r) const { return r.New ? *r.New : *r.Old; }
  void Sort();

  TDnBrowser* FBrowser = nullptr;
  TDnLoadResult FOlder;
  QString FOlderName;
  QStringList FOlderFiles;
  TDnComparison FCmp;
  TDnCmpShow FShow = TDnCmpShow::shAll;
  std::vector<const TDnCmpRow*> FView;
  int FSortCol = -1;
  bool FSortDesc = false;
};
