/*
 * Makes the two attribute keys under which a token and its tooltip are stored, each once, on first
 * use.
 */
#include "GitKit/search/Attachment.h"

namespace vantry {

platform::AttributeKey Attachment::attachmentKey() {
  static const platform::AttributeKey key(QStringLiteral("NSAttachment"));
  return key;
}

platform::AttributeKey Attachment::toolTipKey() {
  static const platform::AttributeKey key(QStringLiteral("NSToolTip"));
  return key;
}

}  // namespace vantry
