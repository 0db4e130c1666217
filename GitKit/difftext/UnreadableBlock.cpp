#include "GitKit/difftext/UnreadableBlock.h"

namespace vantry {

std::optional<platform::AttributedString> UnreadableBlock::statusText() const {
  return statusLine(QStringLiteral("unreadable"));
}

}  // namespace vantry
