#pragma once
// SPDX-License-Identifier: MIT

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringView>

#include "export/DnColumns.h"
#include "logic/uSettings.h"

// The main window's remembered layout: its size, place and state, the splitter between table
// and detail pane, and the table's column widths. The settings keep what the window had; what
// comes back from there, possibly edited by hand or from another screen, is checked here first.

/// The window's size when none usable is kept, and the least size kept.
inline constexpr QSize kDefaultWindowSize(1280, 840);
inline constexpr QSize kMinWindowSize(480, 360);
/// The detail pane's height when none usable is kept; the least heights of the pane and of the
/// table above it.
inline constexpr int kDefaultDetailHeight = 220;
inline constexpr int kMinDetailHeight = 80;
inline constexpr int kMinTableHeight = 60;
/// The widths a table column can keep, in pixels.
inline constexpr int kMinColumnWidth = 20;
inline constexpr int kMaxColumnWidth = 3000;

/// The frame a window manager draws around the content (title bar above, borders), assumed
/// until the window is shown and its own frame is known.
inline constexpr QMargins kAssumedFrame(4, 30, 4, 4);

/// Where and how the main window opens.
struct TDnWindowPlacement {
  QSize Size = kDefaultWindowSize;  ///< of the window's content, without frame
  QPoint Pos;                       ///< of the frame's top left corner
  bool Centered = true;             ///< no usable position was kept: centred on the first screen
  bool Maximized = false;
  bool operator==(const TDnWindowPlacement&) const = default;
};

/// The placement the window fields of \a s give on screens with the available areas \a screens
/// (without panels; the first is the primary screen) for a window with the frame \a frame.
/// A size that was not kept or is smaller than kMinWindowSize gives the default size. A kept
/// position counts when the title bar could be grabbed there (at least 100 × 12 pixels of the
/// frame's top 24 rows on one screen); the window then stays on that screen, otherwise it is
/// centred on the first one. Either way the size is cut to what that screen's area holds with
/// the frame, and the frame is moved inside the area: never above or left of it, and as far
/// as it fits, not beyond its right or bottom edge. Without screens: the default, at 0,0.
TDnWindowPlacement SaneWindowPlacement(const TAppSettings& s, const QList<QRect>& screens,
                                       QMargins frame = kAssumedFrame);
/// The content rectangle of a shown window with content \a content and frame \a frame, cut
/// and moved as SaneWindowPlacement does so that the frame lies inside the available area of
/// the screen that holds most of it (the first screen when none does). \a content as it is
/// when it fits; unchanged without screens.
QRect FitWindowOnScreen(const QRect& content, QMargins frame, const QList<QRect>& screens);
/// Puts size, position and state of \a p into the window fields of *\a s; the caller saves.
/// The window passes where it is, so Centered does not count here.
void StoreWindowPlacement(const TDnWindowPlacement& p, TAppSettings* s);

/// The detail pane's height from the kept \a stored when it leaves both parts their least
/// height in a splitter \a splitterHeight high; otherwise kDefaultDetailHeight.
int SaneDetailHeight(int stored, int splitterHeight);

/// \a stored ("Key:width" pairs, comma-separated) in column order, without unknown keys and
/// without widths outside kMinColumnWidth to kMaxColumnWidth; for a key given twice the last
/// width counts.
QString SaneColumnWidths(QStringView stored);
/// The width of column \a c: its width in \a stored when that is sane, else the column's
/// default width.
int GridColumnWidth(QStringView stored, TDnCol c);
/// SaneColumnWidths(\a stored) with \a c at \a width; a width outside the limits drops \a c,
/// which then has its default width again.
QString WithColumnWidth(QStringView stored, TDnCol c, int width);
