#pragma once

#include "GitCore/git/AvatarInfo.h"
#include "GitCore/git/Commit.h"

#include <optional>

namespace vantry {

// Which signature of a commit an avatar stands for. `combined` is the person
// who wrote the change, with the committer named in the tooltip as well.
enum class AvatarType { author, committer, combined };

// The author, the committer or both of one commit. Everything is read from
// the commit when asked; the signatures only on the main thread, so off it
// every member but the combined tooltip answers nothing.
class CommitAvatarInfo final : public SignatureAvatarInfo {
 public:
  CommitAvatarInfo(AvatarType type, std::optional<Commit> commit)
      : m_type(type), m_commit(std::move(commit)) {}

  AvatarType type() const { return m_type; }
  const std::optional<Commit>& commit() const { return m_commit; }

  std::optional<Signature> signature() const override;
  std::optional<QString> tooltip() const override;

 private:
  // Both sections when author and committer differ; read on any thread.
  QString combinedTooltip() const;

  AvatarType m_type;
  std::optional<Commit> m_commit;
};

}  // namespace vantry
