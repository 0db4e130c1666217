#include "GitKit/difftext/ModeChangeBlock.h"

#include "platform/ui/Localized.h"

#include <utility>

namespace vantry {

namespace {

// Git writes modes as six octal digits (100644, 040000).
QString octalMode(std::int64_t mode) { return QStringLiteral("%1").arg(mode, 6, 8, QLatin1Char('0')); }

bool hasKnownModes(const LiteDelta& delta) {
  return delta.oldFile && delta.newFile && delta.oldFile->mode > 0 && delta.newFile->mode > 0;
}

}  // namespace

ModeChangeBlock::ModeChangeBlock(std::shared_ptr<const Delta> delta) : m_delta(std::move(delta)) {}

bool ModeChangeBlock::hasModeChange(const LiteDelta& delta) {
  return hasKnownModes(delta) && delta.oldFile->mode != delta.newFile->mode;
}

std::optional<platform::AttributedString> ModeChangeBlock::statusText() const {
  if (!hasKnownModes(*m_delta)) return std::nullopt;
  // The lead-in is lower case on purpose: it is drawn in small capitals.
  const QString lead = platform::ui::L("diff.status.mode-changed", "mode changed:");
  return statusLine(lead, QLatin1Char(' ') + octalMode(m_delta->oldFile->mode) + QStringLiteral(" \u2192 ") +
                              octalMode(m_delta->newFile->mode));
}

}  // namespace vantry
