#pragma once

#include "GitCore/git/Commit.h"
#include "GitCore/git/GitObject.h"
#include "GitCore/git/LibGitObject.h"
#include "GitCore/git/OID.h"

#include <QString>

#include <memory>
#include <optional>

namespace vantry {

class Reflog;
class Repository;

// One libgit2 reference, direct or symbolic. Copies share the handle.
// Equal and hashed by the text of oid() alone, so two branches at one commit
// are equal, and so are all symbolic references (whose oid() is zero).
//
// Every operation takes the repository lock itself; the lock is recursive,
// so they may also be called from inside a lock section. Failures throw
// LibGitError. The name and the target never change for a handle: they are
// read once, when the reference is made, so that comparing and hashing
// references (the main thread compares published states) never waits for
// the lock.
class Reference final : public GitObject<git_reference> {
 public:
  Reference(LibGitHandle<git_reference> handle, std::shared_ptr<Repository> repository);

  // The full name ("refs/heads/main", "HEAD"). This is also the name the
  // object protocol shows; shortName() is the display label.
  QString name() const override { return m_name; }
  std::shared_ptr<Repository> repository() const override { return m_repository; }
  std::optional<Commit> peeledCommit() const override { return commit(); }
  const LibGitObject<git_reference>& libgitObject() const override { return m_libgitObject; }
  // The direct target; zero for a symbolic reference.
  OID oid() const override { return m_target; }

  // "main" for refs/heads/main, "origin/main" for refs/remotes/origin/main.
  // Throws for a reference that is no branch.
  QString branchName() const;
  // True for local and remote-tracking branches.
  bool isBranch() const;
  bool isRemote() const;
  // "Ref: " and the first 7 digits of oid(), localised.
  QString shortName() const;

  // The commit the reference leads to. peelToCommit is the body of commit.
  std::optional<Commit> peelToCommit() const;
  std::optional<Commit> commit() const;

  // Moves a direct reference to `oid`, logging `message` in its reflog; the
  // result owns libgit2's new handle. libgit2 refuses a symbolic reference.
  std::optional<Reference> setTarget(const OID& oid, const QString& message) const;

  // The reference's reflog as read now; none (logged) when it cannot be read.
  std::optional<Reflog> unlockedReflog() const;

  friend bool operator==(const Reference& a, const Reference& b) { return a.oid() == b.oid(); }

 private:
  LibGitObject<git_reference> m_libgitObject;
  std::shared_ptr<Repository> m_repository;
  QString m_name;
  OID m_target;
};

inline size_t qHash(const Reference& reference, size_t seed = 0) { return reference.hashValue(seed); }

}  // namespace vantry

template <>
struct std::hash<vantry::Reference> {
  size_t operator()(const vantry::Reference& reference) const noexcept {
    return std::hash<vantry::OID>()(reference.oid());
  }
};
