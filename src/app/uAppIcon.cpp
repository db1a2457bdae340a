// SPDX-License-Identifier: MIT
// The program's icon, cut from the logo: the PNG files of the installed icon theme, the window
// icon of a program run from its build folder, and the reference for the SVG icon.
#include "app/uAppIcon.h"

#include <QPainter>
#include <QPixmap>

#include "app/uDnMain.h"

QRectF LogoMarkRect(qreal logoHeight) {
  // DrawLogo: tiles of 0.36 h with gaps of 0.08 h, from x = 2 and y = 0.12 h, the top right
  // tile lifted by one gap.
  return QRectF(2, 0.04 * logoHeight, 0.8 * logoHeight, 0.88 * logoHeight);
}

QImage DrawAppIcon(int size) {
  // Drawn four times larger and scaled down: the edges come out smooth at 16 px, and placing
  // the mark on whole pixels of the large drawing moves it by a sixteenth of a pixel at most.
  const int height = 4 * size;
  // Wide enough for the name to fit at its first size; only the mark is used.
  const QPixmap logo = DrawLogo(QSize(3 * height, height));
  const QRectF mark = LogoMarkRect(height);
  const qreal dpr = logo.devicePixelRatio();
  QImage big(QSize(height, height) * dpr, QImage::Format_ARGB32_Premultiplied);
  big.fill(Qt::transparent);
  {
    QPainter p(&big);
    // In the pixels of the logo's pixmap, which has twice as many as the logo's size.
    const QPoint shift = ((QPointF(height / 2.0, height / 2.0) - mark.center()) * dpr).toPoint();
    const QRectF markPixels(mark.topLeft() * dpr, mark.size() * dpr);
    p.setClipRect(markPixels.adjusted(-2, -2, 2, 2).translated(shift));
    p.drawPixmap(QRect(shift, logo.size()), logo);
  }
  return big.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_ARGB32);
}

QIcon AppIcon() {
  const QString name = QStringLiteral(TESSARO_APP_ID);
  if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
  QIcon drawn;
  for (int size : {16, 24, 32, 48, 64}) drawn.addPixmap(QPixmap::fromImage(DrawAppIcon(size)));
  return drawn;
}
