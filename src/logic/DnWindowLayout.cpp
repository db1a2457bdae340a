// SPDX-License-Identifier: MIT
#include "logic/DnWindowLayout.h"

#include <QStringList>
#include <array>

namespace {

/// Whether a window of \a size with its frame at \a pos can be grabbed by its title bar on one
/// of \a screens.
bool TitleBarOnScreen(QPoint pos, QSize size, const QList<QRect>& screens) {
  const QRect titleBar(pos, QSize(size.width(), 24));
  for (const QRect& screen : screens) {
    const QRect seen = titleBar.intersected(screen);
    if (seen.width() >= 100 && seen.height() >= 12) return true;
  }
  return false;
}

bool FitsOnAScreen(QSize size, const QList<QRect>& screens) {
  for (const QRect& screen : screens)
    if (size.width() <= screen.width() && size.height() <= screen.height()) return true;
  return false;
}

/// One width per column, 0 where none is kept.
using TWidths = std::array<int, kDnColCount>;

bool SaneWidth(int w) { return w >= kMinColumnWidth && w <= kMaxColumnWidth; }

TWidths ParseWidths(QStringView stored) {
  TWidths widths{};
  for (QStringView pair : stored.split(u',', Qt::SkipEmptyParts)) {
    const qsizetype colon = pair.indexOf(u':');
    if (colon < 0) continue;
    TDnCol c;
    if (!TryParseColumnKey(pair.first(colon), &c)) continue;
    bool ok = false;
    const int w = pair.sliced(colon + 1).trimmed().toInt(&ok);
    widths[size_t(c)] = ok && SaneWidth(w) ? w : 0;
  }
  return widths;
}

QString WidthsText(const TWidths& widths) {
  QStringList pairs;
  for (int i = 0; i < kDnColCount; ++i)
    if (widths[size_t(i)] > 0)
      pairs << ColumnKey(TDnCol(i)) + QLatin1Char(':') + QString::number(widths[size_t(i)]);
  return pairs.join(QLatin1Char(','));
}

}  // namespace

TDnWindowPlacement SaneWindowPlacement(const TAppSettings& s, const QList<QRect>& screens) {
  TDnWindowPlacement p;
  p.Maximized = s.WinMaximized;
  const QSize size(s.WinWidth, s.WinHeight);
  if (size.width() < kMinWindowSize.width() || size.height() < kMinWindowSize.height() ||
      !FitsOnAScreen(size, screens))
    return p;
  p.Size = size;
  const QPoint pos(s.WinX, s.WinY);
  if (TitleBarOnScreen(pos, size, screens)) {
    p.Pos = pos;
    p.Centered = false;
  }
  return p;
}

void StoreWindowPlacement(const TDnWindowPlacement& p, TAppSettings* s) {
  s->WinWidth = p.Size.width();
  s->WinHeight = p.Size.height();
  s->WinX = p.Pos.x();
  s->WinY = p.Pos.y();
  s->WinMaximized = p.Maximized;
}

int SaneDetailHeight(int stored, int splitterHeight) {
  if (stored >= kMinDetailHeight && stored <= splitterHeight - kMinTableHeight) return stored;
  return kDefaultDetailHeight;
}

QString SaneColumnWidths(QStringView stored) { return WidthsText(ParseWidths(stored)); }

int GridColumnWidth(QStringView stored, TDnCol c) {
  const int w = ParseWidths(stored)[size_t(c)];
  return w > 0 ? w : int(ColumnWidth(c));
}

QString WithColumnWidth(QStringView stored, TDnCol c, int width) {
  TWidths widths = ParseWidths(stored);
  widths[size_t(c)] = SaneWidth(width) ? width : 0;
  return WidthsText(widths);
}
