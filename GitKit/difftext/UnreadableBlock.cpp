#include "GitKit/difftext/UnreadableBlock.h"

#include "platform/ui/Localized.h"

namespace vantry {

std::optional<platform::AttributedString> UnreadableBlock::statusText() const {
  // Lower case: drawn in small capitals.
  const QString lead = platform::ui::L("diff.status.unreadable", "unreadable");
  return statusLine(lead, m_reason.isEmpty() ? QString() : QStringLiteral("  ") + m_reason);
}

}  // namespace vantry
