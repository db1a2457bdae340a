#pragma once
// SPDX-License-Identifier: MIT
// The window's colours in one place, as 0xAARRGGBB.

#include <QtGlobal>

/// The accent green: the line under the header, the logo's lifted tile, the progress frame.
constexpr quint32 kColorAccent = 0xFF529F35;
/// The logo's grey tiles and name, and the title.
constexpr quint32 kColorLogoGrey = 0xFF8C8F8B;
/// Secondary text: the file line, labels, the status line, the footer.
constexpr quint32 kColorDimText = 0xFF6B6B6B;
/// Text.
constexpr quint32 kColorText = 0xFF000000;
/// The window's background and the tool bar.
constexpr quint32 kColorWindow = 0xFFF7F7F7;
/// Header, detail pane, footer, progress panel and the table's rows.
constexpr quint32 kColorPanel = 0xFFFFFFFF;
/// The light green of the info bar and of the selected row.
constexpr quint32 kColorLightGreen = 0xFFE3F1DC;
/// Every second row of the table.
constexpr quint32 kColorAltRow = 0xFFF7F8F6;
/// The text of an article that a comparison's newer delivery no longer has.
constexpr quint32 kColorRemoved = 0xFF8C8C8C;
