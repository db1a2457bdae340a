// SPDX-License-Identifier: MIT
#include "logic/DnWindowLayout.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace {

/// The screen on which a window of frame width \a width with its frame at \a pos can be grabbed
/// by its title bar, the one showing most of it; -1 for none.
int TitleBarScreen(QPoint pos, int width, const QList<QRect>& screens) {
  // The title bar counts as the frame's top 24 rows from \a pos. For example, pos (-50, 10) and
  // width 800 on a screen at 0,0 of 1920 × 1080 show 750 × 24 pixels there, which is enough.
  const QRect titleBar(pos, QSize(width, 24));
  // A screen must show some width to win. Because the comparison is strict, a tie keeps the
  // earlier screen.
  int best = -1, bestSeen = 0;
  for (int i = 0; i < screens.size(); ++i) {
    const QRect seen = titleBar.intersected(screens[i]);
    // Both limits must hold on one screen: a title bar split 60 and 60 pixels across two screens
    // counts on neither.
    if (seen.width() >= 100 && seen.height() >= 12 && seen.width() > bestSeen) {
      best = i;
      bestSeen = seen.width();
    }
  }
  return best;
}

/// \a size cut to what \a area holds with \a frame around it.
QSize LimitedSize(QSize size, QMargins frame, const QRect& area) {
  // The two sides are cut separately: an area of 1920 × 1040 with the frame (4, 30, 4, 4) holds at
  // most 1912 × 1006. expandedTo keeps each side at least 1 even when the frame alone is larger
  // than the area.
  return size.boundedTo(area.size().shrunkBy(frame)).expandedTo(QSize(1, 1));
}

/// The frame position nearest to \a pos for a frame of \a outer inside \a area; a frame larger
/// than the area sits at its top left corner.
QPoint Inside(QPoint pos, QSize outer, const QRect& area) {
  // min pulls the right edge inside first, and max then lets the left edge win. For an area 1920
  // wide at x 0 and a frame 1928 wide, min gives -8 and max gives 0.
  const int x =
      std::max(area.left(), std::min(pos.x(), area.left() + area.width() - outer.width()));
  const int y =
      std::max(area.top(), std::min(pos.y(), area.top() + area.height() - outer.height()));
  return {x, y};
}

/// One width per column, 0 where none is kept.
using TWidths = std::array<int, kDnColCount>;

bool SaneWidth(int w) { return w >= kMinColumnWidth && w <= kMaxColumnWidth; }

TWidths ParseWidths(QStringView stored) {
  TWidths widths{};
  // Pairs without a colon or with an unknown key are skipped, and their columns keep 0.
  for (QStringView pair : stored.split(u',', Qt::SkipEmptyParts)) {
    const qsizetype colon = pair.indexOf(u':');
    if (colon < 0) continue;
    TDnCol c;
    if (!TryParseColumnKey(pair.first(colon), &c)) continue;
    bool ok = false;
    const int w = pair.sliced(colon + 1).trimmed().toInt(&ok);
    // A later pair of the same key overwrites an earlier one, even with 0: "K:50,K:x" leaves 0 for
    // K.
    widths[size_t(c)] = ok && SaneWidth(w) ? w : 0;
  }
  return widths;
}

QString WidthsText(const TWidths& widths) {
  QStringList pairs;
  // The loop follows the column order, whatever order the stored text had.
  for (int i = 0; i < kDnColCount; ++i)
    if (widths[size_t(i)] > 0)
      pairs << ColumnKey(TDnCol(i)) + QLatin1Char(':') + QString::number(widths[size_t(i)]);
  return pairs.join(QLatin1Char(','));
}

}  // namespace

TDnWindowPlacement SaneWindowPlacement(const TAppSettings& s, const QList<QRect>& screens,
                                       QMargins frame) {
  TDnWindowPlacement p;
  p.Maximized = s.WinMaximized;
  if (screens.isEmpty()) return p;
  const QSize kept(s.WinWidth, s.WinHeight);
  // Either side below the minimum discards both the kept size and the kept position (at stays -1).
  const bool sizeKept =
      kept.width() >= kMinWindowSize.width() && kept.height() >= kMinWindowSize.height();
  const QPoint pos(s.WinX, s.WinY);
  const int at =
      sizeKept ? TitleBarScreen(pos, kept.width() + frame.left() + frame.right(), screens) : -1;
  const QRect& area = screens[at < 0 ? 0 : at];
  p.Size = LimitedSize(sizeKept ? kept : kDefaultWindowSize, frame, area);
  const QSize outer = p.Size.grownBy(frame);
  p.Centered = at < 0;
  // The centred position also passes through Inside, so a window larger than the area still sits
  // at the area's top left.
  p.Pos = Inside(p.Centered ? area.topLeft() + QPoint((area.width() - outer.width()) / 2,
                                                      (area.height() - outer.height()) / 2)
                            : pos,
                 outer, area);
  return p;
}

QRect FitWindowOnScreen(const QRect& content, QMargins frame, const QList<QRect>& screens) {
  if (screens.isEmpty()) return content;
  const QRect outer = content.marginsAdded(frame);
  int at = 0;
  qint64 most = 0;
  for (int i = 0; i < screens.size(); ++i) {
    const QRect seen = outer.intersected(screens[i]);
    // Overlap is measured in 64 bits, so that huge rectangles cannot overflow. With no overlap
    // anywhere, at stays 0.
    const qint64 area = seen.isEmpty() ? 0 : qint64(seen.width()) * seen.height();
    if (area > most) {
      most = area;
      at = i;
    }
  }
  const QRect& area = screens[at];
  const QSize size = LimitedSize(content.size(), frame, area);
  const QPoint framePos = Inside(outer.topLeft(), size.grownBy(frame), area);
  // The frame position is turned back into the content's position by adding the frame's left and
  // top margins.
  return QRect(framePos + QPoint(frame.left(), frame.top()), size);
}

void StoreWindowPlacement(const TDnWindowPlacement& p, TAppSettings* s) {
  s->WinWidth = p.Size.width();
  s->WinHeight = p.Size.height();
  s->WinX = p.Pos.x();
  s->WinY = p.Pos.y();
  s->WinMaximized = p.Maximized;
}

int SaneDetailHeight(int stored, int splitterHeight) {
  // When the splitter is too low for both minima, every stored value gives the default. With a
  // splitter 130 high the upper bound is 70, which is below 80.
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
  // A width outside the limits stores 0, which WidthsText leaves out.
  widths[size_t(c)] = SaneWidth(width) ? width : 0;
  return WidthsText(widths);
}
