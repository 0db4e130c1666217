#pragma once

#include "GitCore/git/AvatarInfo.h"
#include "GitCore/git/Repository.h"

#include <memory>

namespace vantry {

// The identity under which git would record new commits in a repository,
// read from its configuration each time it is asked, on any thread.
class UserAvatarInfo final : public SignatureAvatarInfo {
 public:
  explicit UserAvatarInfo(std::shared_ptr<Repository> repository) : m_repository(std::move(repository)) {}

  const std::shared_ptr<Repository>& repository() const { return m_repository; }

  std::optional<Signature> signature() const override;
  bool hasTooltip() const override { return m_repository != nullptr; }
  // Name and address on two lines, without the date.
  std::optional<QString> tooltip() const override;

 private:
  std::shared_ptr<Repository> m_repository;
};

}  // namespace vantry
