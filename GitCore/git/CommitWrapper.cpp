/*
 * Reads a commit's short name under the commit's lock and builds the wrapper's dispatch queue
 * once, however many threads ask for it first.
 */
#include "GitCore/git/CommitWrapper.h"

#include "GitCore/git/Repository.h"

namespace vantry {

CommitWrapper::CommitWrapper(Commit commit, bool isStash)
    : m_commit(std::move(commit)), m_isStash(isStash), m_serial(std::make_shared<Serial>()) {}

// Copies share one Serial and so one queue; the reference is valid only while one of them lives.
platform::DispatchQueue& CommitWrapper::serial() const {
  std::call_once(m_serial->once, [this] {
    m_serial->queue = std::make_unique<platform::DispatchQueue>(
        QStringLiteral("com.quendar.larkspan.CommitWrapper-internal"));
  });
  return *m_serial->queue;
}

QString CommitWrapper::shortName() const {
  return m_commit.withLock([this] { return m_commit.shortName(); });
}

}  // namespace vantry
