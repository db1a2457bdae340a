// SPDX-License-Identifier: MIT
// The article table: a model that asks the current view for every cell, and the cell drawing.
#include "app/uArticleTable.h"

#include <QColor>
#include <QPainter>
#include <QTableView>

#include "app/uColors.h"

TArticleModel::TArticleModel(TDnTableView* view, QObject* parent)
    : QAbstractTableModel(parent), FView(view) {}

int TArticleModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return int(FView->RowCount());
}

int TArticleModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return FView->ColumnCount();
}

QVariant TArticleModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  if (role == Qt::DisplayRole) {
    ++CellRequests;
    return FView->CellText(index.column(), index.row());
  }
  if (role == Qt::TextAlignmentRole)
    return int((FView->IsNumericColumn(index.column()) ? Qt::AlignRight : Qt::AlignLeft) |
               Qt::AlignVCenter);
  // Removed articles of a comparison are shown, but grey.
  if (role == Qt::ForegroundRole && FView->IsRemoved(index.row()))
    return QColor::fromRgba(kColorRemoved);
  return QVariant();
}

QVariant TArticleModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  return FView->HeaderText(section);
}

void TArticleModel::Reset(const std::function<void()>& change) {
  beginResetModel();
  change();
  endResetModel();
}

void TArticleModel::HeadersChanged() {
  if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

TCellDelegate::TCellDelegate(QTableView* table) : QStyledItemDelegate(table), FTable(table) {}

void TCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
  const int row = index.row();
  const bool selected = FTable->currentIndex().isValid() && FTable->currentIndex().row() == row;
  const QColor fill =
      QColor::fromRgba(selected ? kColorLightGreen : (row % 2 == 1 ? kColorAltRow : kColorPanel));
  painter->fillRect(option.rect, fill);
  const QString text = index.data(Qt::DisplayRole).toString();
  if (text.isEmpty()) return;
  QFont font = option.font;
  font.setPixelSize(13);
  font.setBold(false);
  painter->save();
  painter->setFont(font);
  const QVariant colour = index.data(Qt::ForegroundRole);
  painter->setPen(colour.isValid() ? colour.value<QColor>() : QColor::fromRgba(kColorText));
  const QRect r = option.rect.adjusted(6, 0, -6, 0);
  const Qt::Alignment align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
  // One line; what does not fit is cut at the cell's edge.
  painter->setClipRect(option.rect);
  painter->drawText(r, int(align | Qt::TextSingleLine), text);
  painter->restore();
}
