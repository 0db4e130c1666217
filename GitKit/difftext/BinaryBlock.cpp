#include "GitKit/difftext/BinaryBlock.h"

#include "platform/ui/Localized.h"

namespace vantry {

std::optional<platform::AttributedString> BinaryBlock::statusText() const {
  // Lower case: drawn in small capitals.
  if (m_isTooLarge) return statusLine(platform::ui::L("diff.status.tooLarge", "too large to show"));
  return statusLine(platform::ui::L("diff.status.binary", "binary"));
}

}  // namespace vantry
