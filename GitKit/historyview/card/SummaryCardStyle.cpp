/*
 * Derives the card's fonts from the font a widget already has, and colours its text through the
 * palette with the system's label colours. The font functions return a font for the caller to set,
 * while the colour functions change the widget at once.
 */
#include "GitKit/historyview/card/SummaryCardStyle.h"

#include "platform/ui/appearance/SystemColors.h"
#include "themes/FontManager.h"

#include <QWidget>

namespace vantry::summaryCard {

using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

// The platform's sizes are 13 (body), 12 (callout) and 11 (ids) points:
// kept as ratios of whatever the body font is here.
constexpr double kCalloutRatio = 12.0 / 13.0;
constexpr double kIdRatio = 11.0 / 13.0;

void setTextColour(QWidget* widget, SystemColor name) {
  QPalette palette = widget->palette();
  const QColor colour = SystemColors::color(name);
  // Which role a widget paints its text with depends on its kind, so one call has to cover labels,
  // buttons and text fields.
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::ButtonText, colour);
  palette.setColor(QPalette::Text, colour);
  widget->setPalette(palette);
}

}  // namespace

QFont headlineFont(const QWidget* widget) {
  QFont font = widget->font();
  font.setBold(true);
  return font;
}

QFont calloutFont(const QWidget* widget) {
  QFont font = widget->font();
  // A 13 point body font gives 12 points here.
  font.setPointSizeF(font.pointSizeF() * kCalloutRatio);
  return font;
}

QFont idFont(const QWidget* widget) { return systemMonospacedFont(widget->font().pointSizeF() * kIdRatio); }

void setSecondaryText(QWidget* widget) { setTextColour(widget, SystemColor::secondaryLabel); }
void setTertiaryText(QWidget* widget) { setTextColour(widget, SystemColor::tertiaryLabel); }

}  // namespace vantry::summaryCard
