#pragma once

#include "GitCore/git/LibGitObject.h"
#include "GitCore/git/OID.h"

#include <QString>

#include <memory>
#include <optional>

namespace vantry {

class Repository;
class Commit;

// What every wrapper of a libgit2 object offers: how it is shown, the
// repository it was read from (held strongly, so the repository outlives
// it), the commit it leads to, and a lock section on that repository.
class GitObjectProtocol {
 public:
  virtual ~GitObjectProtocol() = default;

  virtual QString name() const = 0;
  virtual std::shared_ptr<Repository> repository() const = 0;
  // Throws LibGitError where the wrapper's own comment says so.
  virtual std::optional<Commit> peeledCommit() const = 0;

  // Runs `body` under the lock of repository(); see Repository::withLock.
  template <class F>
  auto withLock(F&& body) const;

 protected:
  GitObjectProtocol() = default;
  GitObjectProtocol(const GitObjectProtocol&) = default;
  GitObjectProtocol& operator=(const GitObjectProtocol&) = default;
};

// A wrapper that owns a libgit2 pointer of type T.
template <class T>
class BaseReferenceProtocol : public GitObjectProtocol {
 public:
  virtual const LibGitObject<T>& libgitObject() const = 0;

 protected:
  BaseReferenceProtocol() = default;
  BaseReferenceProtocol(const BaseReferenceProtocol&) = default;
  BaseReferenceProtocol& operator=(const BaseReferenceProtocol&) = default;
};

// A wrapper with an object id; it hashes by that id.
template <class T>
class GitObject : public BaseReferenceProtocol<T> {
 public:
  virtual OID oid() const = 0;
  size_t hashValue(size_t seed = 0) const { return qHash(oid(), seed); }

 protected:
  GitObject() = default;
  GitObject(const GitObject&) = default;
  GitObject& operator=(const GitObject&) = default;
};

// The id of a pointer that is a git object (commit, tree, blob, tag).
// Needs no lock: an object's id never changes.
template <class T>
OID gitObjectId(const T* object) {
  return OID(*git_object_id(reinterpret_cast<const git_object*>(object)));
}

// Peels a git object that is not a commit (tree, blob, annotated tag) to its
// commit with git_object_peel, under the lock of `repository`. Throws
// LibGitError when libgit2 cannot; none when it gives no object.
std::optional<Commit> peelToCommit(const std::shared_ptr<Repository>& repository, const git_object* object);

}  // namespace vantry
