/*
 * Builds each key once, on the first call, so a static initialiser in another file can ask for one
 * whatever the initialisation order.
 */
#include "platform/ui/text/TextAttributes.h"

#include <QString>

namespace platform::ui {

AttributeKey fontAttribute() {
  static const AttributeKey key(QStringLiteral("font"));
  return key;
}

AttributeKey foregroundColorAttribute() {
  static const AttributeKey key(QStringLiteral("foregroundColor"));
  return key;
}

AttributeKey backgroundColorAttribute() {
  static const AttributeKey key(QStringLiteral("backgroundColor"));
  return key;
}

}  // namespace platform::ui
