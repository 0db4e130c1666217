#pragma once

#include "GitCore/git/Commit.h"
#include "GitCore/git/GitObject.h"
#include "GitCore/git/LibGitObject.h"

#include <QString>

#include <memory>
#include <optional>

namespace vantry {

class Repository;

// The rebase in progress as libgit2 read it when it was opened; open a new
// one for fresh values. Two rebases are equal when they share the handle.
class Rebase final : public GitObject<git_rebase> {
 public:
  Rebase(LibGitHandle<git_rebase> handle, std::shared_ptr<Repository> repository);

  QString name() const override;  // "Rebasing…", localised
  std::shared_ptr<Repository> repository() const override { return m_repository; }
  std::optional<Commit> peeledCommit() const override;
  const LibGitObject<git_rebase>& libgitObject() const override { return m_libgitObject; }
  // A rebase is no git object: always zero.
  OID oid() const override;

  // The branch being rebased ("refs/heads/feature"); none for a detached HEAD.
  std::optional<QString> origHeadName() const;
  std::optional<QString> unlockedOrigHeadName() const;
  // What it is rebased onto; none when libgit2 has no name.
  std::optional<QString> ontoName() const;
  std::optional<QString> unlockedOntoName() const;
  int operationCount() const;
  int unlockedOperationCount() const;
  // The operation in progress; -1 before the first has been applied.
  int currentOperationIndex() const;
  int unlockedCurrentOperationIndex() const;

  friend bool operator==(const Rebase& a, const Rebase& b) { return a.m_libgitObject == b.m_libgitObject; }

 private:
  LibGitObject<git_rebase> m_libgitObject;
  std::shared_ptr<Repository> m_repository;
};

}  // namespace vantry
