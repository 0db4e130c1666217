#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

namespace vantry {

class Index;
class Repository;

// Another process (git, most likely) holds the index lock file: it is
// changing the index at this moment.
class IndexLockedError : public std::runtime_error {
 public:
  explicit IndexLockedError(const QString& lockPath);
  const QString& lockPath() const { return m_lockPath; }

 private:
  QString m_lockPath;
};

// A change of the repository's index made the way git makes one: the lock
// file "index.lock" is taken first, the index is read afresh from disk under
// it, changed, written into the lock file and renamed over the index. No
// copy read before the lock is ever written back, and a change never
// overwrites one that git made meanwhile.
//
// While `change` runs the repository's own index is the transaction's, so
// every libgit2 call on the repository (add by path, checkout) sees it;
// afterwards the repository's index object is back and re-read. Expects the
// repository lock held.
class IndexTransaction {
 public:
  // `change` answers whether the index is to be written; when it answers
  // false or throws, the lock is released and the index file is left as it
  // was. Throws IndexLockedError when the lock is held elsewhere for longer
  // than a moment (nothing is called then), LibGitError for the index, and whatever `change`
  // throws.
  static void unlockedRun(const Repository& repository,
                          const std::function<bool(const Index& index)>& change);
};

}  // namespace vantry
