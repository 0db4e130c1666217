#pragma once

#include "GitCore/git/Commit.h"
#include "GitCore/git/GitObject.h"
#include "GitCore/git/LibGitObject.h"
#include "GitCore/git/ReflogEntry.h"

#include <QString>

#include <memory>
#include <optional>

namespace vantry {

class Repository;

// The reflog of one reference, a snapshot read at one moment. Copies share
// the handle; two reflogs are equal when they share it.
class Reflog final : public GitObject<git_reflog> {
 public:
  Reflog(LibGitHandle<git_reflog> handle, std::shared_ptr<Repository> repository);

  QString name() const override;  // "reflog"
  std::shared_ptr<Repository> repository() const override { return m_repository; }
  std::optional<Commit> peeledCommit() const override;
  const LibGitObject<git_reflog>& libgitObject() const override { return m_libgitObject; }
  // A reflog is no git object: always zero.
  OID oid() const override;

  // Entry 0 is the newest; none past the oldest. Takes the lock.
  std::optional<ReflogEntry> entry(size_t index) const;
  // The message of the newest entry; none for an empty reflog or an entry
  // without message. newestMessage takes the lock.
  std::optional<QString> unlockedNewestMessage() const;
  std::optional<QString> newestMessage() const;

  friend bool operator==(const Reflog& a, const Reflog& b) { return a.m_libgitObject == b.m_libgitObject; }

 private:
  LibGitObject<git_reflog> m_libgitObject;
  std::shared_ptr<Repository> m_repository;
};

}  // namespace vantry
