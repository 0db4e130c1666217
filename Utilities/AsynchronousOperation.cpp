/*
 * Derives the ready, executing and finished flags of an operation from one stored state. start()
 * moves the state to executing and calls execute(), and finish() later moves it on; each change
 * passes through setState(), which announces it under the one key that keysAffecting() ties the
 * three flags to.
 */
#include "Utilities/AsynchronousOperation.h"

#include <mutex>

namespace vantry {

namespace {
const QString& stateKey() {
  static const QString key = QStringLiteral("state");
  return key;
}
}  // namespace

std::optional<OperationState> OperationState::fromRaw(int raw) {
  switch (raw) {
    case ready:
    case executing:
    case finished:
      return OperationState(Value(raw));
    default:
      return std::nullopt;
  }
}

AsynchronousOperation::AsynchronousOperation() = default;

OperationState AsynchronousOperation::state() const {
  std::shared_lock lock(m_stateMutex);
  return m_rawState;
}

void AsynchronousOperation::setState(OperationState state) {
  // Both announcements are made outside the lock: an observer that reads state() in response would
  // deadlock on m_stateMutex, which is not recursive, if setState() still held it.
  willChangeValue(stateKey());
  {
    std::unique_lock lock(m_stateMutex);
    m_rawState = state;
  }
  didChangeValue(stateKey());
}

bool AsynchronousOperation::isReady() const {
  return state() == OperationState::ready && platform::Operation::isReady();
}

bool AsynchronousOperation::isExecuting() const { return state() == OperationState::executing; }

bool AsynchronousOperation::isFinished() const { return state() == OperationState::finished; }

bool AsynchronousOperation::isAsynchronous() const { return true; }

void AsynchronousOperation::start() {
  if (isCancelled()) {
    setState(OperationState::finished);
    return;
  }
  setState(OperationState::executing);
  execute();
}

void AsynchronousOperation::finish() { setState(OperationState::finished); }

QStringList AsynchronousOperation::keysAffecting(const QString& key) const {
  if (key == QLatin1String("isReady") || key == QLatin1String("isExecuting") ||
      key == QLatin1String("isFinished")) {
    return {stateKey()};
  }
  return platform::Operation::keysAffecting(key);
}

}  // namespace vantry
