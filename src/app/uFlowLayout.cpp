// SPDX-License-Identifier: MIT
#include "app/uFlowLayout.h"

#include <QWidget>
#include <algorithm>

TFlowLayout::TFlowLayout(QWidget* parent, int rowHeight, int spacing)
    : QLayout(parent), FRowHeight(rowHeight), FSpacing(spacing) {}

// The layout owns its items, so the destructor deletes each one still held. takeAt(0) returns null
// once the list is empty, which ends the loop.
TFlowLayout::~TFlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void TFlowLayout::addItem(QLayoutItem* item) { FItems.append(item); }

int TFlowLayout::count() const { return int(FItems.size()); }

QLayoutItem* TFlowLayout::itemAt(int index) const {
  // An index outside the list gives nullptr rather than failing, so callers can walk the items
  // until they get null.
  return index >= 0 && index < FItems.size() ? FItems[index] : nullptr;
}

QLayoutItem* TFlowLayout::takeAt(int index) {
  // The item is removed from the list and from the layout's ownership, so the caller must delete
  // it.
  return index >= 0 && index < FItems.size() ? FItems.takeAt(index) : nullptr;
}

// With no expanding orientations, the layout never claims more space than its hints in either
// direction.
Qt::Orientations TFlowLayout::expandingDirections() const { return {}; }

bool TFlowLayout::hasHeightForWidth() const { return true; }

// Runs the row breaking without placing anything. The zero height does not matter, since only the
// width decides where rows wrap.
int TFlowLayout::heightForWidth(int width) const { return DoLayout(QRect(0, 0, width, 0), false); }

QSize TFlowLayout::minimumSize() const {
  // As wide as the widest item: everything else can go onto rows of its own.
  QSize size(0, FRowHeight);
  // Empty items are counted here too, unlike in sizeHint and DoLayout, and the height is never
  // below FRowHeight.
  for (const QLayoutItem* item : FItems) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TFlowLayout::sizeHint() const {
  // Everything on one row.
  int width = 0;
  for (const QLayoutItem* item : FItems) {
    if (item->isEmpty()) continue;
    if (width > 0) width += FSpacing;
    width += item->sizeHint().width();
  }
  const QMargins m = contentsMargins();
  // At QWIDGETSIZE_MAX width nothing wraps, so the height is that of a single row, plus the
  // margins.
  return QSize(width + m.left() + m.right(), DoLayout(QRect(0, 0, QWIDGETSIZE_MAX, 0), false));
}

void TFlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  // Computes the rows again for the final rectangle and moves every visible item. The returned
  // height is not needed here.
  DoLayout(rect, true);
}

int TFlowLayout::DoLayout(const QRect& rect, bool apply) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  // Rows first, then each row's items centred in it.
  struct TRow {
    int First, End, Height;
  };
  QList<TRow> rows;
  int x = 0;
  for (int i = 0; i < FItems.size(); ++i) {
    const QLayoutItem* item = FItems[i];
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    // A new row starts only when the current one already holds an item (x > 0). An item wider than
    // the whole area therefore gets a row of its own instead of leaving an empty row before it.
    // For example, with width 100, spacing 4, x = 60 and a 40 wide item: 60 + 4 + 40 = 104 > 100,
    // so it wraps.
    const bool wrap = !rows.isEmpty() && x > 0 && x + FSpacing + hint.width() > area.width();
    if (rows.isEmpty() || wrap) {
      // A row keeps the half-open index range [First, End) into FItems. Empty items inside that
      // range are skipped again when placing. The row height starts at FRowHeight or more.
      rows.append(TRow{i, i + 1, std::max(FRowHeight, hint.height())});
      x = hint.width();
    } else {
      TRow& row = rows.last();
      row.End = i + 1;
      row.Height = std::max(row.Height, hint.height());
      x += FSpacing + hint.width();
    }
  }
  int y = area.top();
  for (const TRow& row : rows) {
    if (apply) {
      int left = area.left();
      for (int i = row.First; i < row.End; ++i) {
        QLayoutItem* item = FItems[i];
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // Centres the item vertically in its row. A row 32 high and a hint 24 high give an offset
        // of 4; odd differences round down.
        item->setGeometry(QRect(QPoint(left, y + (row.Height - hint.height()) / 2), hint));
        left += hint.width() + FSpacing;
      }
    }
    // Rows are stacked with no spacing between them; FSpacing only separates items within a row.
    y += row.Height;
  }
  const QMargins m = contentsMargins();
  // With no visible items, y stays at area.top(), so the result is FRowHeight plus the vertical
  // margins.
  return std::max(FRowHeight, y - area.top()) + m.top() + m.bottom();
}
