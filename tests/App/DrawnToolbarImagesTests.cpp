/*
 * Paints toolbar images into memory and checks the pixels, without comparing them to stored
 * pictures. A helper finds the columns that a colour covers, which tells where each part of an
 * image was drawn. The other tests check the drawing functions' return values and the size of a
 * navigation icon.
 */
#include "Keel2Kit/compare/DrawnToolbarImages.h"

#include "UtilityKit/KitColors.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace vantry;

namespace {

QImage canvas() {
  QImage image(toolbarImages::kToolbarImageSize, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, so it must be cleared before columnsOf() can tell drawn
  // from empty.
  image.fill(Qt::transparent);
  return image;
}

// The columns that hold a visible pixel close to `colour`.
std::pair<int, int> columnsOf(const QImage& image, const QColor& colour) {
  // These start values leave left greater than right when nothing matches, which the tests'
  // ASSERT_LE catches.
  int left = image.width();
  int right = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (pixel.alpha() < 128) continue;
      // The three channel differences are added up: 20 in each makes 60 and still matches, 61 in
      // total doesn't. This lets slightly blended edge pixels count.
      if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
              std::abs(pixel.blue() - colour.blue()) >
          60)
        continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  }
  return {left, right};
}

}  // namespace

TEST(DrawnToolbarImages, ConflictArrowAndMarkMeetAtTheCentre) {
  QImage image = canvas();
  QPainter painter(&image);
  ASSERT_TRUE(toolbarImages::drawConflictArrow(painter, QStringLiteral("arrow.up"), QRectF(image.rect())));
  // Painting has to be finished before the image is read.
  painter.end();
  const int centre = image.width() / 2;
  const auto [markLeft, markRight] = columnsOf(image, KitColors::conflict(false));
  ASSERT_LE(markLeft, markRight) << "the conflict mark is drawn";
  // The mark must stay in the right half and the arrow in the left, so the two can't overlap.
  EXPECT_GE(markLeft, centre);
  QColor label = platform::ui::SystemColors::color(platform::ui::SystemColor::label, false);
  label.setAlpha(255);
  const auto [arrowLeft, arrowRight] = columnsOf(image, label);
  ASSERT_LE(arrowLeft, arrowRight) << "the arrow is drawn";
  EXPECT_LT(arrowRight, centre);
}

TEST(DrawnToolbarImages, AnswersWhetherEverythingWasDrawn) {
  QImage image = canvas();
  QPainter painter(&image);
  EXPECT_TRUE(toolbarImages::drawArrowRight(painter, false, QRectF(image.rect())));
  EXPECT_TRUE(toolbarImages::drawArrowLeft(painter, true, QRectF(image.rect())));
  EXPECT_FALSE(
      toolbarImages::drawCenteredArrow(painter, QStringLiteral("no.such.symbol"), QRectF(image.rect())));
}

TEST(DrawnToolbarImages, NavigationImagesPaintAtTheirSize) {
  const QIcon up = toolbarImages::navUpToolbarImage();
  // Asking for more room must not scale the icon up.
  EXPECT_EQ(up.actualSize(QSize(100, 100)), toolbarImages::kToolbarImageSize);
  const QImage picture = up.pixmap(toolbarImages::kToolbarImageSize).toImage();
  bool drawn = false;
  for (int y = 0; y < picture.height() && !drawn; ++y)
    for (int x = 0; x < picture.width() && !drawn; ++x) drawn = picture.pixelColor(x, y).alpha() > 0;
  EXPECT_TRUE(drawn);
}
