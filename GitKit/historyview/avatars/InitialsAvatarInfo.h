#pragma once

#include "GitCore/git/AvatarInfo.h"

namespace vantry {

// A plain copy of a description's texts, safe to read on any thread (a
// commit's description answers nothing off the main thread).
class InitialsAvatarInfo final : public AvatarInfo {
 public:
  InitialsAvatarInfo(bool hasTooltip, std::optional<QString> tooltip, std::optional<QString> email,
                     std::optional<QString> initials)
      : m_hasTooltip(hasTooltip),
        m_tooltip(std::move(tooltip)),
        m_email(std::move(email)),
        m_initials(std::move(initials)) {}

  bool hasTooltip() const override { return m_hasTooltip; }
  std::optional<QString> tooltip() const override { return m_tooltip; }
  std::optional<QString> email() const override { return m_email; }
  std::optional<QString> initials() const override { return m_initials; }

 private:
  bool m_hasTooltip;
  std::optional<QString> m_tooltip;
  std::optional<QString> m_email;
  std::optional<QString> m_initials;
};

}  // namespace vantry
