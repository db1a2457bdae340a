#pragma once
// SPDX-License-Identifier: MIT

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <vector>

#include "logic/DnTableView.h"

class QTableView;
class QTimer;

/// The table's rows and columns, asked from the current view (the browser, or the comparison
/// while one is shown); holds no data of its own.
class TArticleModel : public QAbstractTableModel {
 public:
  explicit TArticleModel(TDnTableView* view, QObject* parent = nullptr);
  /// Shows \a view from now on; call inside Reset.
  void SetView(TDnTableView* view) { FView = view; }
  TDnTableView& View() const { return *FView; }
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  /// Calls \a change between the start and the end of a model reset. Of a long view the table
  /// gets at once as many rows as it has held before, and at least kRowStep; the others come
  /// in steps, one each time the event loop comes round, each about as long as kStepMs. The
  /// views keep their room for rows they have held, so those come back cheaply; rows beyond
  /// cost them about a tenth of a microsecond each, and a million of them at once would keep
  /// the window from answering for a noticeable while.
  void Reset(const std::function<void()>& change);
  void HeadersChanged();
  static constexpr int kRowStep = 100000;
  static constexpr int kStepMs = 25;
  /// Whether rows of the view are still to come into the table.
  bool IsFilling() const { return FShown < ViewRows(); }
  /// Calls \a then once every row of the view is in the table: at once when they all are.
  void WhenFilled(std::function<void()> then);
  /// How many cell texts the table asked for (for the scrolling benchmark).
  mutable qint64 CellRequests = 0;

 private:
  int ViewRows() const { return int(FView->RowCount()); }
  /// Adds the next step of rows.
  void AddRows();
  /// Plans the next step, or, when all rows are in, makes the calls waiting for that.
  void Continue();
  TDnTableView* FView;
  int FShown = 0;            ///< rows of the view the table has so far
  int FHeld = 0;             ///< the most rows the table has had
  int FStepRows = kRowStep;  ///< rows of the next step
  qint64 FStepNs = 0;        ///< how long the steps of this filling took so far
  qint64 FStepDone = 0;      ///< and how many rows they added
  QTimer* FStep;
  std::vector<std::function<void()>> FWhenFilled;
};

/// Draws the table's cells: row colours (selected rows highlighted), insets, the model's
/// alignment and text colour. A text too long for its cell is cut at its end with "…", and
/// its tool tip shows it whole; so do the cells of the view's own columns (the comparison's
/// "Änderung").
class TCellDelegate : public QStyledItemDelegate {
 public:
  /// \a table: the table whose selection and view count, also when drawing for another one.
  explicit TCellDelegate(QTableView* table);
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;
  /// The font the cells are drawn in.
  static QFont CellFont(const QFont& base);

 private:
  QTableView* FTable;
};

/// The leading columns of \a table, up to the article number, kept in view on its left edge
/// while the table is scrolled to the right: a second view over the same model and selection,
/// laid over the table. Follows the table's rows, column widths and model resets.
class TFrozenColumns : public QTableView {
 public:
  explicit TFrozenColumns(QTableView* table);
  /// Shows the table's first \a count columns (0: none, the view hidden).
  void SetCount(int count);
  int Count() const { return FCount; }
  /// Lays the view over the table's leading columns again.
  void Place();

 protected:
  /// Follows the table's visible area, which changes after the table's own size.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTableView* FTable;
  /// The table's viewport, whose size the overlay follows. Kept, because the filter still sees
  /// the viewport's last events while the table is being destroyed.
  QWidget* FViewport;
  int FCount = 0;
};
