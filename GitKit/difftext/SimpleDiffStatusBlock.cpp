/*
 * Gives status blocks their common size and fonts, and joins a lead-in and a detail into one
 * attributed line. Subclasses override statusText() and call statusLine(); the base has no text.
 */
#include "GitKit/difftext/SimpleDiffStatusBlock.h"

#include "platform/ui/text/TextAttributes.h"

#include <QGuiApplication>

namespace vantry {

SimpleDiffStatusBlock::SimpleDiffStatusBlock() {
  setContentWidth(100, ValueType::absolute);
  setHeight(10);
  setPadding(10);
}

std::optional<platform::AttributedString> SimpleDiffStatusBlock::statusText() const { return std::nullopt; }

QFont SimpleDiffStatusBlock::mediumStatusFont() {
  QFont font = QGuiApplication::font();
  font.setPointSizeF(14);
  font.setWeight(QFont::Medium);
  return font;
}

const QFont& SimpleDiffStatusBlock::smallCapsStatusFont() {
  // The application font is read at the first call only, whereas mediumStatusFont() reads it each
  // time.
  static const QFont font = [] {
    QFont smallCaps = mediumStatusFont();
    smallCaps.setCapitalization(QFont::SmallCaps);
    return smallCaps;
  }();
  return font;
}

platform::AttributedString SimpleDiffStatusBlock::statusLine(const QString& lead, const QString& rest) {
  const platform::AttributeKey font = platform::ui::fontAttribute();
  // Each part carries its own font, so the small capitals end where `rest` begins.
  platform::AttributedString line(lead, {{font, platform::AttributeValue::make(smallCapsStatusFont())}});
  if (!rest.isEmpty())
    line.append(
        platform::AttributedString(rest, {{font, platform::AttributeValue::make(mediumStatusFont())}}));
  return line;
}

}  // namespace vantry
