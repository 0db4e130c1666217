#pragma once

#include "GitCore/git/Commit.h"
#include "GitCore/git/GitObject.h"
#include "GitCore/git/IndexEntry.h"
#include "GitCore/git/LibGitObject.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace vantry {

class Repository;
class Tree;

// A repository's index, or an in-memory index that no file backs (a merge of
// two commits). All Index values opened on one repository wrap libgit2's one
// index of it, so a read, an add or a write through one is seen through all;
// the repository lock is what keeps them consistent.
//
// The plain operations take the lock, the unlocked ones expect it held.
// Failures throw LibGitError where told.
class Index final : public GitObject<git_index> {
 public:
  Index(LibGitHandle<git_index> handle, std::shared_ptr<Repository> repository);

  QString name() const override;  // "[index]"
  std::shared_ptr<Repository> repository() const override { return m_repository; }
  std::optional<Commit> peeledCommit() const override;
  const LibGitObject<git_index>& libgitObject() const override { return m_libgitObject; }
  // The checksum, read under the lock.
  OID oid() const override { return checksum(); }

  // Re-reads the file: always with `force`, otherwise only when it changed
  // on disk. Throws.
  void read(bool force) const;
  void unlockedRead(bool force) const;

  // The checksum of the index file as last read or written.
  OID checksum() const;
  OID unlockedChecksum() const;

  // False also on a libgit2 error.
  bool hasConflicts() const;
  bool unlockedHasConflicts() const;

  size_t entryCount() const;
  size_t unlockedEntryCount() const;
  // None for a position past the end.
  std::optional<IndexEntry> unlockedEntry(size_t position) const;
  // The stage-0 entry of a path; none when there is none (a conflicted path
  // has none).
  std::optional<IndexEntry> entry(const QString& path) const;
  std::optional<IndexEntry> unlockedEntry(const QString& path) const;

  // The conflict stages of a path; none when it has none. Throws when the
  // path is not in the index at all.
  std::optional<ConflictEntries> conflictEntries(const QString& path) const;
  std::optional<ConflictEntries> unlockedConflictEntries(const QString& path) const;
  // Calls `body` once per conflicted path, sorted by path, with the lock
  // held on the calling thread: `body` must not wait for another thread that
  // needs this repository. Never fails (an iterator failure is logged).
  void forEachConflict(const std::function<void(const ConflictEntries&)>& body) const;
  void unlockedForEachConflict(const std::function<void(const ConflictEntries&)>& body) const;

  // Refreshes every tracked entry from the working tree and drops entries
  // whose files are gone; not written. Throws.
  void updateAll() const;
  void unlockedUpdateAll() const;
  // Throws, e.g. when another process holds the index lock file or for an
  // in-memory index.
  void unlockedWrite() const;
  // Writes the index as trees and answers the root tree. Throws.
  std::optional<Tree> unlockedWriteTree() const;

  // Stages the working-tree file at `path` (relative to the working
  // directory) at stage 0; its conflict stages become resolve-undo records.
  // Throws.
  void unlockedAdd(const QString& path) const;
  // Removes the stage-0 entry of `path`; its conflict stages become
  // resolve-undo records. Throws.
  void unlockedRemove(const QString& path) const;
  // Adds the present entries as stages 1, 2 and 3 of their path, replacing a
  // stage-0 entry. Throws.
  void unlockedAddConflict(const std::optional<IndexEntry>& ancestor, const std::optional<IndexEntry>& ours,
                           const std::optional<IndexEntry>& theirs) const;

  friend bool operator==(const Index& a, const Index& b) { return a.checksum() == b.checksum(); }

 private:
  LibGitObject<git_index> m_libgitObject;
  std::shared_ptr<Repository> m_repository;
};

inline size_t qHash(const Index& index, size_t seed = 0) { return index.hashValue(seed); }

}  // namespace vantry
