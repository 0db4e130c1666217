/*
 * Turns one unit of work's state changes into key notifications that drive whatever waits on it.
 * start() sets the flags between willChangeValue() and didChangeValue(); a did call that affects
 * "isFinished" also runs the completion block and wakes waiters. A dependent observes "isFinished"
 * on its dependency and answers by reporting its own "isReady", so readiness travels along a
 * chain. Dependencies, observers and completion have a mutex each, and observers are called with
 * none of them held.
 */
#include "platform/Operation.h"

#include <QtGlobal>

#include <algorithm>
#include <optional>
#include <utility>

namespace platform {

namespace {
const QString& readyKey() {
  static const QString key = QStringLiteral("isReady");
  return key;
}
const QString& executingKey() {
  static const QString key = QStringLiteral("isExecuting");
  return key;
}
const QString& finishedKey() {
  static const QString key = QStringLiteral("isFinished");
  return key;
}
const QString& cancelledKey() {
  static const QString key = QStringLiteral("isCancelled");
  return key;
}
}  // namespace

// Shared by the observer list and the snapshots that notify() takes, so an entry removed during a
// notification stays alive, and `active` tells the running loop to skip it.
struct Operation::ObserverEntry {
  ObserverEntry(ObserverId entryId, QString entryKey, Observer entryObserver)
      : id(entryId), key(std::move(entryKey)), observer(std::move(entryObserver)) {}
  const ObserverId id;
  const QString key;
  const Observer observer;
  std::atomic<bool> active{true};
};

Operation::Operation() = default;

// A dependency can outlive this object, and its observer list would otherwise keep an entry that
// has nothing left to tell.
Operation::~Operation() {
  for (const Dependency& dependency : m_dependencies) {
    dependency.operation->removeObserver(dependency.observer);
  }
}

void Operation::start() {
  if (m_started.exchange(true)) qFatal("An operation was started twice.");
  if (!isCancelled()) {
    if (!isReady()) qFatal("An operation was started before it was ready.");
    willChangeValue(executingKey());
    m_executing = true;
    didChangeValue(executingKey());
  }
  // Marks the operation finished also when main() throws, so that waiters and
  // the queue holding it are released.
  struct FinishOnExit {
    Operation* operation;
    ~FinishOnExit() {
      // False when the operation was cancelled before it began: it then goes straight to finished
      // and reports no "isExecuting" change.
      const bool wasExecuting = operation->m_executing;
      if (wasExecuting) operation->willChangeValue(executingKey());
      operation->willChangeValue(finishedKey());
      operation->m_executing = false;
      operation->m_finished = true;
      if (wasExecuting) operation->didChangeValue(executingKey());
      operation->didChangeValue(finishedKey());
    }
  } finishOnExit{this};
  // Asked again because cancel() may have come from another thread, or from an "isExecuting"
  // observer, since the first check.
  if (!isCancelled()) main();
}

void Operation::main() {}

void Operation::cancel() {
  if (isCancelled()) return;
  willChangeValue(cancelledKey());
  // isReady() turns true on cancelling even while dependencies are pending, so this key is
  // reported too; a queue relies on it to start the operation.
  willChangeValue(readyKey());
  m_cancelled = true;
  didChangeValue(cancelledKey());
  didChangeValue(readyKey());
}

bool Operation::isReady() const {
  if (isCancelled()) return true;
  // True without dependencies. dependencies() returns a copy, so isFinished(), which a subclass
  // may override, runs without m_dependencyMutex held.
  return std::ranges::all_of(dependencies(), [](const auto& dependency) { return dependency->isFinished(); });
}

bool Operation::isExecuting() const { return m_executing; }

bool Operation::isFinished() const { return m_finished; }

bool Operation::isCancelled() const { return m_cancelled; }

bool Operation::isAsynchronous() const { return false; }

void Operation::waitUntilFinished() {
  std::unique_lock lock(m_finishMutex);
  m_finishedCondition.wait(lock, [this] { return isFinished(); });
}

void Operation::setCompletionBlock(std::function<void()> block) {
  std::lock_guard lock(m_finishMutex);
  m_completionBlock = std::move(block);
}

void Operation::addDependency(std::shared_ptr<Operation> operation) {
  if (!operation) return;
  if (operation.get() == this) qFatal("An operation cannot depend on itself.");
  willChangeValue(readyKey());
  // Weak, because this operation owns the dependency, which owns the observer; a strong pointer
  // would close a cycle.
  std::weak_ptr<Operation> weakSelf = weak_from_this();
  const ObserverId observer = operation->addObserver(finishedKey(), [weakSelf](KeyChange change) {
    if (change != KeyChange::didChange) return;
    if (auto self = weakSelf.lock()) self->dependencyDidChange();
  });
  {
    std::lock_guard lock(m_dependencyMutex);
    m_dependencies.push_back({std::move(operation), observer});
  }
  // Comes after the entry is stored, so observers that now ask isReady() also get the right answer
  // for a dependency that has already finished.
  didChangeValue(readyKey());
}

void Operation::removeDependency(const std::shared_ptr<Operation>& operation) {
  std::optional<Dependency> removed;
  {
    std::lock_guard lock(m_dependencyMutex);
    auto found = std::ranges::find_if(
        m_dependencies, [&](const Dependency& dependency) { return dependency.operation == operation; });
    if (found == m_dependencies.end()) return;
    removed = std::move(*found);
    m_dependencies.erase(found);
  }
  removed->operation->removeObserver(removed->observer);
  willChangeValue(readyKey());
  didChangeValue(readyKey());
}

std::vector<std::shared_ptr<Operation>> Operation::dependencies() const {
  std::lock_guard lock(m_dependencyMutex);
  std::vector<std::shared_ptr<Operation>> result;
  result.reserve(m_dependencies.size());
  for (const Dependency& dependency : m_dependencies) result.push_back(dependency.operation);
  return result;
}

Operation::ObserverId Operation::addObserver(const QString& key, Observer observer) {
  std::lock_guard lock(m_observerMutex);
  const ObserverId id = m_nextObserverId++;
  m_observers.push_back(std::make_shared<ObserverEntry>(id, key, std::move(observer)));
  return id;
}

void Operation::removeObserver(ObserverId id) {
  std::lock_guard lock(m_observerMutex);
  auto found = std::ranges::find_if(m_observers, [id](const auto& entry) { return entry->id == id; });
  if (found == m_observers.end()) return;
  (*found)->active = false;
  m_observers.erase(found);
}

QStringList Operation::keysAffecting(const QString&) const { return {}; }

void Operation::willChangeValue(const QString& key) { notify(key, KeyChange::willChange); }

void Operation::didChangeValue(const QString& key) {
  notify(key, KeyChange::didChange);
  // Holds as well for a key that keysAffecting() names for "isFinished", so a subclass with a
  // state key of its own still releases its waiters.
  if (affects(finishedKey(), key)) didFinishIfNeeded();
}

void Operation::notify(const QString& key, KeyChange change) {
  // Observers run without the lock held: they may add or remove observers.
  std::vector<std::shared_ptr<ObserverEntry>> observers;
  {
    std::lock_guard lock(m_observerMutex);
    observers = m_observers;
  }
  for (const auto& entry : observers) {
    if (entry->active && affects(entry->key, key)) entry->observer(change);
  }
}

bool Operation::affects(const QString& key, const QString& changedKey) const {
  // Looks one level deep: if a is affected by b and b by c, a change of c reaches a only when
  // keysAffecting(a) names c too.
  return key == changedKey || keysAffecting(key).contains(changedKey);
}

void Operation::didFinishIfNeeded() {
  if (!isFinished()) return;
  std::function<void()> completion;
  {
    std::lock_guard lock(m_finishMutex);
    // Emptied under the lock, so a repeated finish report finds no block to run.
    completion = std::exchange(m_completionBlock, nullptr);
  }
  if (completion) completion();
  // m_finished is set without this mutex. Taking it here keeps the wake-up from falling between a
  // waiter's test and its sleep, where it would be lost.
  std::lock_guard lock(m_finishMutex);
  m_finishedCondition.notify_all();
}

void Operation::dependencyDidChange() {
  willChangeValue(readyKey());
  didChangeValue(readyKey());
}

}  // namespace platform
