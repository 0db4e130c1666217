#pragma once

#include "GitCore/git/Commit.h"
#include "platform/DispatchQueue.h"

#include <QStringList>

#include <memory>
#include <mutex>

namespace vantry {

// A commit seen as an ordinary commit or as a stash commit, with a serial
// queue of its own ("com.quendar.larkspan.CommitWrapper-internal"). Equal
// and hashed by the commit alone.
class CommitWrapper final : public GitObject<git_commit> {
 public:
  CommitWrapper(Commit commit, bool isStash);

  const Commit& commit() const { return m_commit; }
  bool isStash() const { return m_isStash; }
  // The wrapper's own queue, shared by its copies. Its worker thread is
  // started on first use, since most wrappers never schedule work.
  platform::DispatchQueue& serial() const;

  QString shortName() const;

  QString name() const override { return shortName(); }
  std::shared_ptr<Repository> repository() const override { return m_commit.repository(); }
  std::optional<Commit> peeledCommit() const override { return m_commit; }
  const LibGitObject<git_commit>& libgitObject() const override { return m_commit.libgitObject(); }
  OID oid() const override { return m_commit.oid(); }

  friend bool operator==(const CommitWrapper& a, const CommitWrapper& b) { return a.m_commit == b.m_commit; }

 private:
  struct Serial {
    std::once_flag once;
    std::unique_ptr<platform::DispatchQueue> queue;
  };

  Commit m_commit;
  bool m_isStash;
  std::shared_ptr<Serial> m_serial;
};

inline size_t qHash(const CommitWrapper& wrapper, size_t seed = 0) { return qHash(wrapper.commit(), seed); }

}  // namespace vantry
