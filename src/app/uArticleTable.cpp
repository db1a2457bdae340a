// SPDX-License-Identifier: MIT
// The article table: a model that asks the browsing logic for every cell, and the cell drawing.
#include "app/uArticleTable.h"

#include <QPainter>
#include <QTableView>

#include "app/uDnMain.h"
#include "logic/DnBrowser.h"

TArticleModel::TArticleModel(TDnBrowser* browser, QObject* parent)
    : QAbstractTableModel(parent), FBrowser(browser) {}

int TArticleModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return int(Comparing() ? FCompare->RowCount() : FBrowser->RowCount());
}

int TArticleModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return Comparing() ? FCompare->ColumnCount() : FBrowser->ColumnCount();
}

QVariant TArticleModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  const bool cmp = Comparing();
  if (role == Qt::DisplayRole) {
    ++CellRequests;
    return cmp ? FCompare->CellText(index.column(), index.row())
               : FBrowser->CellText(index.column(), index.row());
  }
  if (role == Qt::TextAlignmentRole) {
    const bool num =
        cmp ? FCompare->IsNumericColumn(index.column()) : FBrowser->IsNumericColumn(index.column());
    return int((num ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  }
  // Removed articles of a comparison are shown, but grey.
  if (role == Qt::ForegroundRole && cmp && FCompare->IsRemoved(index.row()))
    return QColor(0x8C, 0x8C, 0x8C);
  return QVariant();
}

QVariant TArticleModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  return Comparing() ? FCompare->HeaderText(section) : FBrowser->HeaderText(section);
}

void TArticleModel::Reset(const std::function<void()>& change) {
  beginResetModel();
  change();
  endResetModel();
}

void TArticleModel::HeadersChanged() {
  if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

TCellDelegate::TCellDelegate(TDnBrowser* browser, QTableView* table)
    : QStyledItemDelegate(table), FBrowser(browser), FTable(table) {}

void TCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
  const int row = index.row();
  const bool selected = FTable->currentIndex().isValid() && FTable->currentIndex().row() == row;
  const QColor fill = selected ? QColor(0xE3, 0xF1, 0xDC)
                               : (row % 2 == 1 ? QColor(0xF7, 0xF8, 0xF6) : QColor(Qt::white));
  painter->fillRect(option.rect, fill);
  const QString text = index.data(Qt::DisplayRole).toString();
  if (text.isEmpty()) return;
  QFont font = option.font;
  font.setPixelSize(13);
  font.setBold(false);
  painter->save();
  painter->setFont(font);
  const QVariant colour = index.data(Qt::ForegroundRole);
  painter->setPen(colour.isValid() ? colour.value<QColor>() : QColor(Qt::black));
  const QRect r = option.rect.adjusted(6, 0, -6, 0);
  const Qt::Alignment align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
  // One line; what does not fit is cut at the cell's edge.
  painter->setClipRect(option.rect);
  painter->drawText(r, int(align | Qt::TextSingleLine), text);
  painter->restore();
}
