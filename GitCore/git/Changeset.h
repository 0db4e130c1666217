#pragma once

#include "GitCore/git/Commit.h"

#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace vantry {

class Blob;
class Repository;

// What a diff view shows: all working-copy changes, one commit, one stash,
// the unstaged or the staged changes.
//
// Working-copy changesets are equal when their repositories' URLs are; commit
// and stash changesets when their commits are, a commit never equal to a
// stash of the same commit (they hash alike).
class Changeset {
 public:
  enum class Kind { localCombined, commit, stash, unstaged, staged };

  static Changeset localCombined(std::shared_ptr<Repository> repository) {
    return Changeset(Kind::localCombined, std::move(repository));
  }
  static Changeset forCommit(Commit commit) { return Changeset(Kind::commit, std::move(commit)); }
  static Changeset stash(Commit commit) { return Changeset(Kind::stash, std::move(commit)); }
  static Changeset unstaged(std::shared_ptr<Repository> repository) {
    return Changeset(Kind::unstaged, std::move(repository));
  }
  static Changeset staged(std::shared_ptr<Repository> repository) {
    return Changeset(Kind::staged, std::move(repository));
  }

  Kind kind() const { return m_kind; }
  // The commit of a commit or stash changeset; none for the others.
  std::optional<Commit> commit() const;
  // The repository of a working-copy changeset; null for the others.
  std::shared_ptr<Repository> workingCopyRepository() const;
  bool isCommitOrStash() const { return m_kind == Kind::commit || m_kind == Kind::stash; }

  // "Workspace", "Stash", "Unstaged Changes", "Staged Changes" (localised),
  // or the first 7 digits of the commit's id.
  QString title() const;

  // The file at a repository-relative path: from the commit's tree, or the
  // working-copy file stored as a blob; none for the other kinds and for
  // every failure.
  std::optional<Blob> blob(const QString& path) const;

  friend bool operator==(const Changeset& a, const Changeset& b);

 private:
  Changeset(Kind kind, std::variant<std::shared_ptr<Repository>, Commit> payload)
      : m_kind(kind), m_payload(std::move(payload)) {}

  Kind m_kind;
  std::variant<std::shared_ptr<Repository>, Commit> m_payload;
};

size_t qHash(const Changeset& changeset, size_t seed = 0);

}  // namespace vantry
