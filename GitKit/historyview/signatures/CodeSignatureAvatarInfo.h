#pragma once

#include "GitCore/git/AvatarInfo.h"
#include "GitCore/git/CodeSignatureStatus.h"

#include <optional>

namespace vantry {

// The owner of a signing key as an avatar: the e-mail address and the
// initials of the key's user id. Unsigned and no status have neither.
class CodeSignatureAvatarInfo final : public AvatarInfo {
 public:
  explicit CodeSignatureAvatarInfo(std::optional<CodeSignatureStatus> status) : m_status(std::move(status)) {}

  const std::optional<CodeSignatureStatus>& status() const { return m_status; }

  bool hasTooltip() const override { return false; }
  std::optional<QString> tooltip() const override { return std::nullopt; }
  std::optional<QString> email() const override;
  // None without a name or when the name gives no initials.
  std::optional<QString> initials() const override;

 private:
  const CodeSigningKeyInfo* details() const;

  std::optional<CodeSignatureStatus> m_status;
};

}  // namespace vantry
