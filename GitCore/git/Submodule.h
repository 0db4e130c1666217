#pragma once

#include "GitCore/git/Commit.h"
#include "GitCore/git/GitObject.h"
#include "GitCore/git/GitOptionSet.h"
#include "GitCore/git/LibGitObject.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace vantry {

class Repository;

// One submodule of a repository. Copies share the handle. Equal when names
// and paths are equal; hashed by name, then path.
class Submodule final : public GitObject<git_submodule> {
 public:
  // libgit2's submodule status flags, bit for bit.
  class Status : public GitOptionSet<Status, git_submodule_status_t> {
   public:
    using GitOptionSet::GitOptionSet;

    static const Status inHead, inIndex, inConfig, inWorkdir, indexAdded, indexDeleted, indexModified,
        workdirUninitialized, workdirAdded, workdirDeleted, workdirModified, workdirIndexModified,
        workdirWorkdirModified, workdirUntracked;
  };

  Submodule(LibGitHandle<git_submodule> handle, std::shared_ptr<Repository> repository);

  // git_submodule_name under the lock.
  QString name() const override;
  std::shared_ptr<Repository> repository() const override { return m_repository; }
  // A submodule handle is no git object: no commit.
  std::optional<Commit> peeledCommit() const override { return std::nullopt; }
  const LibGitObject<git_submodule>& libgitObject() const override { return m_libgitObject; }
  // A submodule handle is no git object: always zero.
  OID oid() const override;

  // Relative to the working directory of repository(); under the lock.
  QString path() const;
  QString unlockedName() const;
  QString unlockedPath() const;

  // The status flags libgit2's git_submodule_status gives with its ignore
  // rule `ignore` (a git_submodule_ignore_t; -1 applies the submodule's own
  // rule), but with the submodule's repository opened by Repository::make, so
  // that its objects go through the checked reader too; nested submodules
  // count as changes of the work tree. Throws LibGitError, also when the
  // submodule's repository cannot be read (a damaged object). Inside the
  // lock.
  Status unlockedStatus(std::int64_t ignore) const;

  friend bool operator==(const Submodule& a, const Submodule& b);

 private:
  LibGitObject<git_submodule> m_libgitObject;
  std::shared_ptr<Repository> m_repository;
};

size_t qHash(const Submodule& submodule, size_t seed = 0);

inline constexpr Submodule::Status Submodule::Status::inHead(GIT_SUBMODULE_STATUS_IN_HEAD);
inline constexpr Submodule::Status Submodule::Status::inIndex(GIT_SUBMODULE_STATUS_IN_INDEX);
inline constexpr Submodule::Status Submodule::Status::inConfig(GIT_SUBMODULE_STATUS_IN_CONFIG);
inline constexpr Submodule::Status Submodule::Status::inWorkdir(GIT_SUBMODULE_STATUS_IN_WD);
inline constexpr Submodule::Status Submodule::Status::indexAdded(GIT_SUBMODULE_STATUS_INDEX_ADDED);
inline constexpr Submodule::Status Submodule::Status::indexDeleted(GIT_SUBMODULE_STATUS_INDEX_DELETED);
inline constexpr Submodule::Status Submodule::Status::indexModified(GIT_SUBMODULE_STATUS_INDEX_MODIFIED);
inline constexpr Submodule::Status Submodule::Status::workdirUninitialized(
    GIT_SUBMODULE_STATUS_WD_UNINITIALIZED);
inline constexpr Submodule::Status Submodule::Status::workdirAdded(GIT_SUBMODULE_STATUS_WD_ADDED);
inline constexpr Submodule::Status Submodule::Status::workdirDeleted(GIT_SUBMODULE_STATUS_WD_DELETED);
inline constexpr Submodule::Status Submodule::Status::workdirModified(GIT_SUBMODULE_STATUS_WD_MODIFIED);
inline constexpr Submodule::Status Submodule::Status::workdirIndexModified(
    GIT_SUBMODULE_STATUS_WD_INDEX_MODIFIED);
inline constexpr Submodule::Status Submodule::Status::workdirWorkdirModified(
    GIT_SUBMODULE_STATUS_WD_WD_MODIFIED);
inline constexpr Submodule::Status Submodule::Status::workdirUntracked(GIT_SUBMODULE_STATUS_WD_UNTRACKED);

}  // namespace vantry
