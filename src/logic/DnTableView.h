#pragma once
// SPDX-License-Identifier: MIT

#include <QString>
#include <QtGlobal>
#include <functional>
#include <vector>

#include "logic/DnDetailTexts.h"

/// What the window's article table shows, whichever view is current: the catalog's articles
/// (TDnBrowser) or the comparison with an older delivery (TDnCompareView). The table model, the
/// cell drawing and the window ask the current view through this alone.
class TDnTableView {
 public:
  virtual ~TDnTableView() = default;

  virtual qsizetype RowCount() const = 0;
  virtual int ColumnCount() const = 0;
  /// Header text of column \a col, with " ▲"/" ▼" on the sort column; empty outside.
  virtual QString HeaderText(int col) const = 0;
  /// The text of the cell in column \a col, row \a row; empty outside.
  virtual QString CellText(int col, qsizetype row) = 0;
  /// Whether column \a col holds numbers (drawn right-aligned).
  virtual bool IsNumericColumn(int col) const = 0;
  /// Whether row \a row shows an article that the catalog no longer has (drawn grey).
  virtual bool IsRemoved(qsizetype row) const = 0;
  /// The detail pane's texts for row \a row; empty texts outside.
  virtual TDnDetailTexts Detail(qsizetype row) = 0;
  /// The article number of row \a row, whether a column shows it or not; empty outside.
  virtual QString ArticleNumber(qsizetype row) const = 0;
  /// The status line under the table.
  virtual QString StatusText() const = 0;
  /// How many columns of its own the view shows before the browser's columns, whose widths
  /// the user sets and the settings keep.
  virtual int OwnColumns() const = 0;
  /// Rebuilds the rows from \a search (the edit's text; \a inLangtext: the Langtexte too),
  /// then sorts. \a beforeLongTexts is called before long-running preparations, if any.
  virtual void ApplyFilter(const QString& search, bool inLangtext,
                           const std::function<void()>& beforeLongTexts = {}) = 0;
  /// A click on header \a col: sorts by it, or turns its direction; then filters again.
  virtual void HeaderClick(int col, const QString& search, bool inLangtext,
                           const std::function<void()>& beforeLongTexts = {}) = 0;

 protected:
  TDnTableView() = default;
  TDnTableView(const TDnTableView&) = default;
  TDnTableView& operator=(const TDnTableView&) = default;
};

/// Rows \a rows of \a view as a spreadsheet takes them from the clipboard: a header line, then
/// one line per row, the cells as the table shows them separated by tabs (a tab or line break
/// inside a cell becomes a blank), each line ending in a line break.
QString RowsAsText(TDnTableView& view, const std::vector<qsizetype>& rows);
/// The article numbers of rows \a rows of \a view, one per line.
QString ArticleNumbersAsText(const TDnTableView& view, const std::vector<qsizetype>& rows);
