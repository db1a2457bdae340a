#pragma once
// SPDX-License-Identifier: MIT

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <functional>

#include "logic/DnBrowser.h"
#include "logic/DnCompareView.h"

class QTableView;

/// The table's rows and columns, asked from the browsing logic, or from the comparison while
/// one is active; holds no data of its own.
class TArticleModel : public QAbstractTableModel {
 public:
  explicit TArticleModel(TDnBrowser* browser, QObject* parent = nullptr);
  /// The comparison to ask while it is active.
  void SetCompare(TDnCompareView* compare) { FCompare = compare; }
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void Reset(const std::function<void()>& change);
  void HeadersChanged();
  /// How many cell texts the table asked for (for the scrolling benchmark).
  mutable qint64 CellRequests = 0;

 private:
  bool Comparing() const { return FCompare && FCompare->IsActive(); }
  TDnBrowser* FBrowser;
  TDnCompareView* FCompare = nullptr;
};

/// Draws the table's cells: row colours, insets, the model's alignment and text colour.
class TCellDelegate : public QStyledItemDelegate {
 public:
  TCellDelegate(TDnBrowser* browser, QTableView* table);
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  TDnBrowser* FBrowser;
  QTableView* FTable;
};
