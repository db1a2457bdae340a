#pragma once
// SPDX-License-Identifier: MIT

#include <QIcon>
#include <QImage>
#include <QRectF>

/// Where DrawLogo puts its mark (the four tiles, without the name) in a logo \a logoHeight
/// pixels high, in the logo's own coordinates.
QRectF LogoMarkRect(qreal logoHeight);
/// The program's icon, \a size × \a size pixels: the logo's mark as DrawLogo draws it, centred
/// on a transparent square. dist/linux/tessaro.svg is the same picture as a vector drawing.
QImage DrawAppIcon(int size);
/// The icon of the desktop's icon theme when the program is installed, else the drawn one.
QIcon AppIcon();
