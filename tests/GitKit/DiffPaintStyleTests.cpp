/*
 * Measures the contrast and hue of the diff's added and removed colours for each theme in
 * kAllMetaThemes, in light and dark. Colours are stacked as they appear on screen: page, then
 * band, then word mark, then text. Each layer is rounded to 8 bits before its ratio to the one
 * beneath is taken, so the floors hold for the displayed colours.
 */
#include "GitKit/diffview/DiffPaintStyle.h"
#include "UtilityKit/Colourway.h"
#include "UtilityKit/ContrastFloor.h"
#include "platform/ui/appearance/SystemColors.h"
#include "themes/MetaTheme.h"

#include <gtest/gtest.h>

#include <string>

using namespace vantry;

namespace {

// A colour as a painter holds it: 8 bits a channel.
QColor painted(const QColor& colour) {
  // QColor stores more than 8 bits a channel, and the integer getters round that away. Alpha is
  // dropped too, so the result is opaque.
  const QColor rgb = colour.toRgb();
  return QColor(rgb.red(), rgb.green(), rgb.blue());
}

double hueDegreesApart(const QColor& a, const QColor& b) {
  // Hue is a circle, so the shorter way round counts: 0.99 and 0.01 lie 352.8 degrees apart one
  // way and 7.2 the other, and 7.2 is returned.
  const double d = std::abs(a.toHsl().hslHueF() - b.toHsl().hslHueF()) * 360;
  return std::min(d, 360 - d);
}

}  // namespace

TEST(DiffPaintStyleTest, EveryTextColourReadsOnEveryBandAndMark) {
  for (bool dark : {false, true}) {
    for (MetaTheme meta : kAllMetaThemes) {
      const Theme* theme = themeFor(meta, dark);
      const DiffPaintStyle style = diffPaintStyle(dark, theme);
      // The theme can be null; then the system text colour is the only one tested.
      std::vector<QColor> texts = {platform::ui::SystemColors::color(platform::ui::SystemColor::text, dark)};
      if (theme) {
        const std::vector<QColor> own = theme->textColours();
        texts.insert(texts.end(), own.begin(), own.end());
      }
      const QColor page = painted(style.textBackground);
      struct Family {
        const char* name;
        const DiffBandShades& shades;
        Colourway way;
      };
      for (const Family& family : {Family{"added", style.added, Colourway::green},
                                   Family{"removed", style.removed, Colourway::red}}) {
        SCOPED_TRACE(rawValue(meta).toStdString() + (dark ? " dark, " : " light, ") + family.name);
        const QColor band = painted(family.shades.faintFill);
        // The mark is translucent, so its visible colour depends on the band and must be blended
        // before it is measured.
        const QColor mark =
            painted(paintedOver(painted(family.shades.strong), DiffPaintStyle::kWordMarkOpacity, band));
        // Fills only have to be told apart from what lies behind them, so their floors are far
        // below the 3.0 asked of text.
        EXPECT_GE(contrastRatio(band, page), 1.25) << "band on page";
        EXPECT_GE(contrastRatio(mark, band), 1.15) << "mark on band";
        for (const QColor& text : texts) {
          SCOPED_TRACE(text.name().toStdString());
          EXPECT_GE(contrastRatio(text, band), 3.0) << "text on band";
          EXPECT_GE(contrastRatio(text, mark), 3.0) << "text on a mark";
        }
        // The shades keep their family's hue.
        EXPECT_LE(hueDegreesApart(family.shades.faintFill, ColourwayShades::faintFillColor(family.way, dark)),
                  2.0);
        EXPECT_LE(hueDegreesApart(family.shades.strong, ColourwayShades::strongColor(family.way, dark)), 2.0);
      }
    }
  }
}
