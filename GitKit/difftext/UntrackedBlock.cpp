/*
 * Supplies a fixed, unlocalised word to the inherited statusLine, with no detail after it.
 */
#include "GitKit/difftext/UntrackedBlock.h"

namespace vantry {

std::optional<platform::AttributedString> UntrackedBlock::statusText() const {
  return statusLine(QStringLiteral("untracked"));
}

}  // namespace vantry
