/*
 * Hands out the two attribute keys, each built on its first call and shared from then on, so
 * setters and readers agree.
 */
#include "Keel2Kit/model/PaneAttributes.h"

namespace vantry {

platform::AttributeKey keel2HighlightKey() {
  static const platform::AttributeKey key(
      QStringLiteral("com.quendar.vantryUtilities.Keel2HighlightAttribute"));
  return key;
}

platform::AttributeKey keel2EmptyHighlightKey() {
  static const platform::AttributeKey key(
      QStringLiteral("com.quendar.vantryUtilities.Keel2EmptyHighlightAttribute"));
  return key;
}

}  // namespace vantry
