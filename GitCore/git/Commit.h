#pragma once

#include "GitCore/git/GitObject.h"
#include "GitCore/git/LibGitObject.h"
#include "GitCore/git/OID.h"
#include "GitCore/git/Signature.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vantry {

class CommitWrapper;
class Index;
class Repository;
class Tree;

// One commit of a repository, equal and hashed by its id (repositories are
// not compared). Copies share the libgit2 handle.
//
// message(), date(), author(), committer() and shortName() read immutable
// commit data and take no lock; the other operations take the repository
// lock, and the unlocked ones expect it held. Failures throw LibGitError.
class Commit final : public GitObject<git_commit> {
 public:
  Commit(LibGitHandle<git_commit> handle, std::shared_ptr<Repository> repository);

  QString name() const override;
  std::shared_ptr<Repository> repository() const override { return m_repository; }
  std::optional<Commit> peeledCommit() const override { return *this; }
  const LibGitObject<git_commit>& libgitObject() const override { return m_libgitObject; }
  OID oid() const override { return gitObjectId(m_libgitObject.object()); }

  // The full message, leading newlines skipped.
  QString message() const;
  // The committer time; the committer's time-zone offset is not applied.
  QDateTime date() const;
  std::optional<Signature> author() const;
  std::optional<Signature> committer() const;
  // "Commit: " and the first 7 digits of the id, localised.
  QString shortName() const;

  int parentCount() const;
  bool isMerge() const { return parentCount() >= 2; }
  // Every parent in order; a parent that cannot be read throws.
  QList<Commit> parents() const;
  // None when the commit has fewer parents. For a stash commit these are its
  // base, index and untracked-files commits.
  std::optional<Commit> firstParent() const { return parent(0); }
  std::optional<Commit> secondParent() const { return parent(1); }
  std::optional<Commit> thirdParent() const { return parent(2); }
  QList<OID> parentOIDs() const;
  // The root tree, without a path.
  Tree tree() const;
  // The id of the root tree; needs no lock (Tree.cpp).
  OID treeID() const;
  // Throws also when the two have no common ancestor.
  std::optional<Commit> mergeBase(const Commit& other) const;
  // The in-memory index of merging `other` (theirs) into this (ours).
  std::optional<Index> mergeIndex(const Commit& other) const;
  // Forces the commit's version of `paths` (all of it when empty) into the
  // working copy and the index.
  void checkout(const QStringList& paths) const;
  CommitWrapper wrap(bool isStash) const;

  int unlockedParentCount() const;
  Commit unlockedParent(int index) const;
  QList<OID> unlockedParentOIDs() const;
  Tree unlockedTree() const;
  std::optional<Commit> unlockedMergeBase(const Commit& other) const;
  std::optional<Index> unlockedMergeIndex(const Commit& other) const;

  friend bool operator==(const Commit& a, const Commit& b) { return a.oid() == b.oid(); }

 private:
  std::optional<Commit> parent(int index) const;

  LibGitObject<git_commit> m_libgitObject;
  std::shared_ptr<Repository> m_repository;
};

inline size_t qHash(const Commit& commit, size_t seed = 0) { return commit.hashValue(seed); }

}  // namespace vantry

template <>
struct std::hash<vantry::Commit> {
  size_t operator()(const vantry::Commit& commit) const noexcept {
    return std::hash<vantry::OID>()(commit.oid());
  }
};
