// SPDX-License-Identifier: MIT
// The program's icon: cut from the logo at the right place, centred at every installed size,
// and the SVG icon of the installed icon theme is the same picture as the drawn one.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>

#include "app/uAppIcon.h"
#include "app/uDnMain.h"

namespace {

/// Whether any pixel of \a image inside \a rect (in pixels, clipped to the image) is visible.
bool AnyVisible(const QImage& image, const QRect& rect) {
  const QRect r = rect.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) return true;
  return false;
}

/// The smallest rectangle that holds every pixel of \a image with at least a quarter coverage.
QRect Covered(const QImage& image) {
  QRect r;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) >= 64) r |= QRect(x, y, 1, 1);
  return r;
}

QImage SvgIcon(int size) {
  QSvgRenderer svg(QStringLiteral(TESSARO_SOURCE_DIR "/dist/linux/tessaro.svg"));
  EXPECT_TRUE(svg.isValid());
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  svg.render(&p);
  return image;
}

class LogoMarkTest : public testing::TestWithParam<int> {};

// LogoMarkRect repeats DrawLogo's proportions: the mark must reach every edge of it and leave
// the clear band between the mark and the name empty, or the icon no longer shows the logo.
TEST_P(LogoMarkTest, MarkRectIsTheLogosMark) {
  const int height = GetParam();
  const QPixmap logo = DrawLogo(QSize(3 * height, height));
  const QImage image = logo.toImage().convertToFormat(QImage::Format_ARGB32);
  const qreal dpr = logo.devicePixelRatio();
  const QRectF markF = LogoMarkRect(height);
  const QRect mark(
      QPoint(int(std::floor(markF.left() * dpr)), int(std::floor(markF.top() * dpr))),
      QPoint(int(std::ceil(markF.right() * dpr)) - 1, int(std::ceil(markF.bottom() * dpr)) - 1));
  const int band = int(0.04 * height * dpr);  // half the gap between mark and name
  EXPECT_FALSE(AnyVisible(image, QRect(0, 0, mark.left() - 1, image.height())));
  EXPECT_FALSE(AnyVisible(image, QRect(mark.right() + 2, 0, band, image.height())));
  EXPECT_FALSE(AnyVisible(image, QRect(mark.left(), 0, mark.width(), mark.top() - 1)));
  EXPECT_FALSE(AnyVisible(image, QRect(mark.left(), mark.bottom() + 2, mark.width(), height)));
  // Each edge touches the drawing one pixel in from it.
  EXPECT_TRUE(AnyVisible(image, QRect(mark.left() + 1, mark.top(), 1, mark.height())));
  EXPECT_TRUE(AnyVisible(image, QRect(mark.right() - 1, mark.top(), 1, mark.height())));
  EXPECT_TRUE(AnyVisible(image, QRect(mark.left(), mark.top() + 1, mark.width(), 1)));
  EXPECT_TRUE(AnyVisible(image, QRect(mark.left(), mark.bottom() - 1, mark.width(), 1)));
}

INSTANTIATE_TEST_SUITE_P(LogoHeights, LogoMarkTest, testing::Values(16, 54, 100, 256));

class AppIconTest : public testing::TestWithParam<int> {};

// At every size of the icon theme: the mark, 0.8 × 0.88 of the square, in the middle.
TEST_P(AppIconTest, MarkIsCentred) {
  const int size = GetParam();
  const QImage icon = DrawAppIcon(size);
  ASSERT_EQ(icon.size(), QSize(size, size));
  const QRect r = Covered(icon);
  EXPECT_NEAR(r.width(), 0.8 * size, 1.5);
  EXPECT_NEAR(r.height(), 0.88 * size, 1.5);
  EXPECT_LE(std::abs(r.left() - (size - 1 - r.right())), 1) << "size " << size;
  EXPECT_LE(std::abs(r.top() - (size - 1 - r.bottom())), 1) << "size " << size;
}

INSTANTIATE_TEST_SUITE_P(ThemeSizes, AppIconTest,
                         testing::Values(16, 22, 24, 32, 48, 64, 128, 256));

class SvgIconTest : public testing::TestWithParam<int> {};

// The SVG is a hand-made copy of the drawing. Rendered large, it must match the drawn icon but
// for the anti-aliased edges, and the tiles' colours exactly.
TEST_P(SvgIconTest, IsTheDrawnIcon) {
  const int size = GetParam();
  const QImage fromSvg = SvgIcon(size);
  const QImage drawn = DrawAppIcon(size).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  ASSERT_EQ(drawn.size(), fromSvg.size());
  // Premultiplied, so that the colour of a nearly transparent edge pixel counts little.
  double sum = 0;
  int far = 0;  // pixels that differ by more than an edge's shading
  for (int y = 0; y < size; ++y) {
    const auto* rowA = reinterpret_cast<const QRgb*>(fromSvg.constScanLine(y));
    const auto* rowB = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
    for (int x = 0; x < size; ++x) {
      const QRgb a = rowA[x], b = rowB[x];
      const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
      sum += d;
      if (d > 64) ++far;
    }
  }
  EXPECT_LT(sum / (size * size), 0.8);
  EXPECT_EQ(far, 0);
  // The middle of each tile: at (28, 32), (72, 24), (28, 76) and (72, 76) of 100.
  for (const QPointF& at : {QPointF(28, 32), QPointF(72, 24), QPointF(28, 76), QPointF(72, 76)}) {
    const QPoint px = (at * size / 100).toPoint();
    EXPECT_EQ(QColor(drawn.pixel(px)).name(), QColor(fromSvg.pixel(px)).name()) << "at " << at.x();
  }
}

INSTANTIATE_TEST_SUITE_P(LargeSizes, SvgIconTest, testing::Values(128, 256));

}  // namespace
