/*
 * Builds the separator as a newline whose paragraph style sets the height of the gap; it carries
 * no delta value, so the delta look-ups step over it.
 */
#include "GitKit/difftext/FooterAttribute.h"

#include "GitKit/difftext/DiffTextAttributes.h"
#include "platform/ParagraphStyle.h"

namespace vantry {

platform::AttributedString footerString() {
  auto style = std::make_shared<platform::ParagraphStyle>();
  style->minimumLineHeight = kDeltaFooterHeight;
  return platform::AttributedString(
      QString(QLatin1Char('\n')),
      {{platform::AttributeKey::paragraphStyle(), platform::AttributeValue(style)},
       {footerAttribute(), platform::AttributeValue::make(FooterAttribute{})}});
}

}  // namespace vantry
