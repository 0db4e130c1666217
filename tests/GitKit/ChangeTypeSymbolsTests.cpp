/*
 * Checks how the kinds of change in a diff are labelled, coloured and drawn. One table fixes the
 * label, symbol name and colour of each kind, and other tests look at the pixmaps handed out for
 * those symbols. The drawing tests paint into an off-screen image, let `inkOf` pick out the
 * strongest pixel and compare it with the expected colour through `near`. The last test covers the
 * conflict symbol, whose shadow depends on the appearance and on highlighting.
 */
#include "GitKit/document/ChangeSymbols.h"
#include "GitKit/document/ConflictSymbol.h"
#include "GitKit/document/DeltaTypeImage.h"
#include "GitKit/document/DeltaTypeStyle.h"
#include "UtilityKit/KitColors.h"
#include "platform/ui/appearance/SystemColors.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace vantry;
using namespace Qt::StringLiterals;

namespace {

// The colour of the most opaque pixel of a symbol drawn alone.
QColor inkOf(const std::function<void(QPainter&, const QRectF&)>& draw) {
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the pixels are read back.
    QPainter painter(&image);
    draw(painter, QRectF(0, 0, 32, 32));
  }
  QColor best(Qt::transparent);
  // Antialiased edges are only partly opaque, so the most opaque pixel is the one closest to the
  // pure drawing colour. The strict comparison keeps the first of equally opaque pixels. If
  // nothing was drawn, `best` stays transparent, and a caller can test for alpha 0.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (pixel.alpha() > best.alpha()) best = pixel;
    }
  return best;
}

// Allows each channel to be off by up to 3, because premultiplied storage and blending round the
// values: 200 matches 203 but not 204. Alpha is not compared.
bool near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
         std::abs(a.blue() - b.blue()) <= 3;
}

}  // namespace

TEST(DeltaTypeStyle, LabelsSymbolsAndColours) {
  using platform::ui::SystemColor;
  using platform::ui::SystemColors;
  struct Case {
    DeltaType type;
    QString label;
    // No value means that the kind has no named symbol.
    std::optional<QString> symbol;
    QColor color;
  };
  // QColor's equality includes alpha, so a kind without a colour has to answer exactly this one.
  const QColor clear(Qt::transparent);
  const std::vector<Case> cases = {
      {DeltaType::unmodified, u"Unmodified"_s, std::nullopt, clear},
      {DeltaType::added, u"Added"_s, u"plus"_s, KitColors::added()},
      {DeltaType::deleted, u"Deleted"_s, u"minus"_s, KitColors::commitA()},
      {DeltaType::modified, u"Modified"_s, std::nullopt, clear},
      {DeltaType::renamed, u"Renamed"_s, u"arrow.backward"_s, KitColors::commitB()},
      {DeltaType::copied, u"Copied"_s, u"rectangle.portrait.on.rectangle.portrait.angled.fill"_s,
       KitColors::commitB()},
      {DeltaType::ignored, u"Ignored"_s, std::nullopt, SystemColors::color(SystemColor::secondaryLabel)},
      {DeltaType::untracked, u"Untracked"_s, u"plus"_s, KitColors::added()},
      {DeltaType::typeChange, u"Type Changed"_s, u"t.square.fill"_s,
       SystemColors::color(SystemColor::secondaryLabel)},
      {DeltaType::unreadable, u"Unreadable"_s, u"exclamationmark.square.fill"_s,
       SystemColors::color(SystemColor::systemRed)},
      {DeltaType::conflicted, u"Conflicted"_s, std::nullopt, KitColors::conflict()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label.toStdString());
    EXPECT_EQ(DeltaTypeStyle::shortLabel(c.type), c.label);
    EXPECT_EQ(DeltaTypeImage::helpText(c.type), c.label);
    EXPECT_EQ(DeltaTypeStyle::symbolName(c.type), c.symbol);
    EXPECT_EQ(DeltaTypeStyle::symbolColor(c.type), c.color);
    // Every symbol named has a picture to draw.
    if (c.symbol) {
      EXPECT_FALSE(ChangeSymbols::icon(*c.symbol).isNull());
    }
  }
}

TEST(DeltaTypeImage, ImagesAreMadeOncePerSymbol) {
  // `conflicted` has no pixmap here, yet the next test expects it to draw a symbol: a null image
  // does not by itself mean that nothing is painted.
  for (DeltaType none :
       {DeltaType::modified, DeltaType::unmodified, DeltaType::ignored, DeltaType::conflicted})
    EXPECT_TRUE(DeltaTypeImage::image(none).isNull());
  const QPixmap added = DeltaTypeImage::image(DeltaType::added);
  ASSERT_FALSE(added.isNull());
  EXPECT_EQ(DeltaTypeImage::image(DeltaType::added).cacheKey(), added.cacheKey());
  // Added and untracked share the "plus" symbol and its colour, so they have to share one pixmap
  // too. Equal cache keys show that it is the same pixmap and not a second one that looks alike.
  EXPECT_EQ(DeltaTypeImage::image(DeltaType::untracked).cacheKey(), added.cacheKey());
  EXPECT_NE(DeltaTypeImage::image(DeltaType::deleted).cacheKey(), added.cacheKey());
}

TEST(DeltaTypeImage, DrawsInTheKindsColourOrSecondaryWhenHighlighted) {
  const QColor secondary = platform::ui::SystemColors::color(platform::ui::SystemColor::secondaryLabel);
  const auto ink = [](DeltaType type, bool highlighted) {
    return inkOf([&](QPainter& p, const QRectF& r) { DeltaTypeImage::paint(p, r, type, highlighted); });
  };
  EXPECT_TRUE(near(ink(DeltaType::deleted, false), KitColors::commitA()));
  EXPECT_TRUE(near(ink(DeltaType::deleted, true), secondary));
  EXPECT_TRUE(near(ink(DeltaType::conflicted, false), KitColors::conflict()));
  // Nothing painted leaves the image as it was filled, so the strongest pixel still has alpha 0.
  EXPECT_EQ(ink(DeltaType::modified, false).alpha(), 0);
  EXPECT_FALSE(DeltaTypeImage::drawsSymbol(DeltaType::modified));
  EXPECT_TRUE(DeltaTypeImage::drawsSymbol(DeltaType::conflicted));
  EXPECT_TRUE(DeltaTypeImage::size(DeltaType::modified, QFont()).isEmpty());
}

TEST(ConflictSymbol, ShadowOnlyInTheLightAppearanceUnlessHighlighted) {
  struct Case {
    const char* name;
    bool dark, highlighted;
    double alpha;
  };
  for (const Case& c : std::vector<Case>{{"light", false, false, 0.625},
                                         {"light, highlighted", false, true, 0},
                                         {"dark", true, false, 0},
                                         {"dark, highlighted", true, true, 0}}) {
    SCOPED_TRACE(c.name);
    const ConflictSymbol::Shadow shadow = ConflictSymbol::shadow(c.dark, c.highlighted);
    // QColor stores alpha as an integer, so 0.625 does not come back exactly; hence the tolerance.
    EXPECT_NEAR(shadow.color.alphaF(), c.alpha, 0.01);
    EXPECT_EQ(shadow.offset, QPointF(0, 0.05));
    // The radius drops to 0 together with the alpha, while the offset stays the same in all four
    // cases.
    EXPECT_EQ(shadow.radius, c.alpha > 0 ? 0.25 : 0.0);
  }
  EXPECT_EQ(ConflictSymbol::color(false), KitColors::conflict());
}
