#pragma once
// SPDX-License-Identifier: MIT

#include <QList>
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

/// Where and how the main window opens.
struct TDnWindowPlacement {
  QSize Size = kDefaultWindowSize;  ///< of the window's content, without frame
  QPoint Pos;                       ///< of the frame's top left corner, unless Centered
  bool Centered = true;             ///< no usable position: centred on the primary screen
  bool Maximized = false;
  bool operator==(const TDnWindowPlacement&) const = default;
};

/// The placement the window fields of \a s give on screens with the available areas \a screens.
/// A size that was not kept, is smaller than kMinWindowSize or larger than every screen gives
/// the default size, centred; a position from which the title bar would not be on a screen (at
/// least 100 × 12 pixels of the frame's top 24 rows on one of them) gives Centered.
TDnWindowPlacement SaneWindowPlacement(const TAppSettings& s, const QList<QRect>& screens);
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
