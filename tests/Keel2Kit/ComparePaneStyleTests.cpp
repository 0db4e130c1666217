/*
 * Checks the colours of the compare panes for every theme in light and dark, in two opposing ways.
 * One test demands enough contrast between page, band, word mark and text for each segment type.
 * The other limits how far the adjusted colours may stray from their family's base shades, so
 * contrast cannot be won by changing hue. Both go through the list that `everyThemeAndAppearance`
 * builds, and colours are rounded or blended as they would be painted before contrast is measured.
 */
#include "Keel2Kit/compare/ComparePaneStyle.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "UtilityKit/ContrastFloor.h"
#include "platform/ui/appearance/SystemColors.h"
#include "themes/MetaTheme.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace vantry;
using platform::ui::SystemColor;
using platform::ui::SystemColors;

// A colour as a painter holds it: 8 bits a channel.
QColor painted(const QColor& colour) {
  // Converts to RGB first, since a colour may be held in another model, then rebuilds it from
  // whole channel values. The result is opaque, as alpha is not carried over.
  const QColor rgb = colour.toRgb();
  return QColor(rgb.red(), rgb.green(), rgb.blue());
}

// A word mark as the layout manager paints it over what lies below.
QColor markOver(const QColor& mark, const QColor& below) {
  // Both inputs and the blend are rounded to 8 bits, so a ratio close to its floor is judged on
  // the colour that reaches the screen.
  return painted(paintedOver(painted(mark), 0.8, painted(below)));
}

double hueDegreesApart(const QColor& a, const QColor& b) {
  // Hue is a circle, so the shorter way round counts: 350 and 10 degrees differ by 340 one way and
  // are 20 apart. Qt gives greys a hue of -1, which makes two greys 0 apart.
  const double d = std::abs(a.toHsl().hslHueF() - b.toHsl().hslHueF()) * 360;
  return std::min(d, 360 - d);
}

struct Family {
  const char* name;
  SegmentType type;
};

const std::vector<Family> kFamilies = {
    {"context", SegmentType::context},           {"insertion", SegmentType::insertion},
    {"removal", SegmentType::removal},           {"conflict", SegmentType::conflict},
    {"modification", SegmentType::modification}, {"unmatched", SegmentType::unmatched}};

// Every shipped theme in its appearance, with the system text colour that
// a theme without a foreground leaves in place.
struct Styled {
  std::string name;
  bool dark;
  PaneStyle style;
  std::vector<QColor> texts;
};

std::vector<Styled> everyThemeAndAppearance() {
  std::vector<Styled> all;
  for (bool dark : {false, true}) {
    for (MetaTheme meta : kAllMetaThemes) {
      const Theme* theme = themeFor(meta, dark);
      Styled styled{rawValue(meta).toStdString() + (dark ? " dark" : " light"),
                    dark,
                    comparePaneStyle(dark, theme),
                    {}};
      // The style's own text colour comes first and is there even when no theme is found; a theme
      // then adds the colours it uses for text.
      styled.texts.push_back(styled.style.text);
      if (theme) {
        const std::vector<QColor> own = theme->textColours();
        styled.texts.insert(styled.texts.end(), own.begin(), own.end());
      }
      all.push_back(std::move(styled));
    }
  }
  return all;
}

TEST(ComparePaneStyleTest, EveryTextColourReadsOnEveryBandAndMark) {
  for (const Styled& styled : everyThemeAndAppearance()) {
    const QColor page = painted(styled.style.textBackground);
    for (const Family& family : kFamilies) {
      SCOPED_TRACE(styled.name + ", " + family.name);
      const PaneShades& shades = styled.style.shadesOf(family.type);
      const bool hasBand = family.type != SegmentType::context;
      // Context has no band, so the page takes its place; its marks are then measured against the
      // page in both blends.
      const QColor band = hasBand ? painted(shades.faintFillColor) : page;
      if (hasBand) {
        EXPECT_GE(contrastRatio(band, page), 1.25) << "band on page";
      }
      // A mark can lie on a band or directly on the page, and the same mark blends to a different
      // colour on each, so text is checked on both.
      const QColor onBand = markOver(shades.strongColor, band);
      const QColor onPage = markOver(shades.strongColor, page);
      EXPECT_GE(contrastRatio(onBand, band), 1.15) << "mark on band";
      for (const QColor& text : styled.texts) {
        // Names the text colour in the trace, as one theme may bring many and the family alone
        // would not tell which one failed.
        SCOPED_TRACE(text.name().toStdString());
        EXPECT_GE(contrastRatio(text, band), 3.0) << "text on band";
        EXPECT_GE(contrastRatio(text, onBand), 3.0) << "text on a mark on the band";
        EXPECT_GE(contrastRatio(text, onPage), 3.0) << "text on a mark on the page";
      }
    }
  }
}

TEST(ComparePaneStyleTest, BandsAndMarksKeepTheirFamiliesHues) {
  for (const Styled& styled : everyThemeAndAppearance()) {
    for (const Family& family : kFamilies) {
      SCOPED_TRACE(styled.name + ", " + family.name);
      const Colourway way = colourwayOf(family.type);
      const PaneShades& shades = styled.style.shadesOf(family.type);
      const QColor strong = ColourwayShades::strongColor(way, styled.dark);
      // Hue and saturation are held to the base shade while lightness is not compared, which
      // leaves lightness free to be moved for contrast.
      EXPECT_LE(hueDegreesApart(shades.strongColor, strong), 2.0);
      EXPECT_NEAR(shades.strongColor.toHsl().hslSaturationF(), strong.toHsl().hslSaturationF(), 0.02);
      // Context is checked for its mark only; the band and the other shades below are not compared
      // for it.
      if (family.type == SegmentType::context) continue;
      const QColor faint = ColourwayShades::faintFillColor(way, styled.dark);
      EXPECT_LE(hueDegreesApart(shades.faintFillColor, faint), 2.0);
      EXPECT_NEAR(shades.faintFillColor.toHsl().hslSaturationF(), faint.toHsl().hslSaturationF(), 0.02);
      // The shades nothing is read on are the families' own.
      EXPECT_EQ(shades.color, ColourwayShades::color(way, styled.dark));
      // These are compared exactly, unlike the mark and the band, which may differ from their base
      // within the tolerances above.
      EXPECT_EQ(shades.fillColor, ColourwayShades::fillColor(way, styled.dark));
      EXPECT_EQ(shades.selectedFillColor, ColourwayShades::selectedFillColor(way, styled.dark));
      EXPECT_EQ(shades.borderColor, ColourwayShades::borderColor(way, styled.dark));
    }
  }
}

}  // namespace
