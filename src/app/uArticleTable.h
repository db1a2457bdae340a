#pragma once
// SPDX-License-Identifier: MIT

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <functional>

#include "logic/DnTableView.h"

class QTableView;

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
  void Reset(const std::function<void()>& change);
  void HeadersChanged();
  /// How many cell texts the table asked for (for the scrolling benchmark).
  mutable qint64 CellRequests = 0;

 private:
  TDnTableView* FView;
};

/// Draws the table's cells: row colours, insets, the model's alignment and text colour.
class TCellDelegate : public QStyledItemDelegate {
 public:
  explicit TCellDelegate(QTableView* table);
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  QTableView* FTable;
};
