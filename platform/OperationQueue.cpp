/*
 * Starts queued operations on a thread pool while limiting how many are in progress.
 * addOperation() puts observers on the operation and hands it to the state, which keeps its
 * entries and running count behind one mutex. A new entry, a new limit or a reported change leads
 * to takeStartable(), which claims slots under the mutex; dispatch() passes the claimed operations
 * to the pool once it is released. A finish frees a slot, so one completion brings on the next
 * start.
 */
#include "platform/OperationQueue.h"

#include <QThread>
#include <QThreadPool>
#include <QtGlobal>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace platform {

namespace {
// With an ideal thread count of 8, -1 gives 8, while 0 stays 0 and 3 stays 3.
int effectiveCount(int count) { return count < 0 ? std::max(1, QThread::idealThreadCount()) : count; }

// Called on a worker thread of the queue. An exception that leaves an
// operation has no caller to reach, so it stops the program with its message.
void runOperation(const std::shared_ptr<Operation>& operation) {
  try {
    operation->start();
  } catch (const std::exception& error) {
    qFatal("An operation ended with an uncaught exception: %s", error.what());
  } catch (...) {
    qFatal("An operation ended with an uncaught exception.");
  }
}
}  // namespace

// The mutex is not recursive, and a started operation reports back through operationDidChange(),
// so starting happens after unlocking. isReady() and isFinished() are called with the mutex held:
// an override of either must not call into the queue.
class OperationQueue::State {
 public:
  State() { m_pool.setMaxThreadCount(std::max(1, effectiveCount(m_maxCount))); }

  int maxCount() const {
    std::lock_guard lock(m_mutex);
    return m_maxCount;
  }

  void setMaxCount(int count) {
    std::vector<std::shared_ptr<Operation>> startable;
    {
      std::lock_guard lock(m_mutex);
      m_maxCount = count < 0 ? kDefaultMaxConcurrentOperationCount : count;
      // The pool keeps one thread even for a limit of 0; it is takeStartable() that then holds
      // operations back.
      m_pool.setMaxThreadCount(std::max(1, effectiveCount(m_maxCount)));
      startable = takeStartable();
    }
    dispatch(startable);
  }

  void add(std::shared_ptr<Operation> operation, Operation::ObserverId readyObserver,
           Operation::ObserverId finishedObserver) {
    std::vector<std::shared_ptr<Operation>> startable;
    {
      std::lock_guard lock(m_mutex);
      m_entries.push_back({std::move(operation), false, readyObserver, finishedObserver});
      // An operation that was ready before it was added has no change to report, so the scan has
      // to happen here as well.
      startable = takeStartable();
    }
    dispatch(startable);
  }

  // Told by an operation of the queue, on the thread that changed it, that
  // its readiness or its finished flag changed.
  void operationDidChange(Operation* operation) {
    std::vector<std::shared_ptr<Operation>> startable;
    std::optional<Entry> left;
    {
      std::lock_guard lock(m_mutex);
      // The pointer is only compared, not followed, until an entry matches. A second finish report
      // finds no entry and so cannot free a second slot.
      auto found = std::ranges::find_if(
          m_entries, [&](const Entry& entry) { return entry.operation.get() == operation; });
      if (found != m_entries.end() && found->operation->isFinished()) {
        // An operation that finished without being started by this queue has claimed no slot.
        if (found->started) --m_running;
        // Moved out so that the observers are removed, and perhaps the last reference dropped,
        // after the mutex is released.
        left = std::move(*found);
        m_entries.erase(found);
        if (m_entries.empty()) m_emptyCondition.notify_all();
      }
      startable = takeStartable();
    }
    if (left) {
      left->operation->removeObserver(left->readyObserver);
      left->operation->removeObserver(left->finishedObserver);
    }
    dispatch(startable);
  }

  std::vector<std::shared_ptr<Operation>> operations() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::shared_ptr<Operation>> result;
    result.reserve(m_entries.size());
    for (const Entry& entry : m_entries) result.push_back(entry.operation);
    return result;
  }

  std::shared_ptr<Operation> lastOperation() const {
    std::lock_guard lock(m_mutex);
    return m_entries.empty() ? nullptr : m_entries.back().operation;
  }

  int operationCount() const {
    std::lock_guard lock(m_mutex);
    return int(m_entries.size());
  }

  void waitUntilEmpty() {
    std::unique_lock lock(m_mutex);
    m_emptyCondition.wait(lock, [this] { return m_entries.empty(); });
  }

  void waitForWorkers() { m_pool.waitForDone(); }

 private:
  struct Entry {
    std::shared_ptr<Operation> operation;
    bool started;
    Operation::ObserverId readyObserver;
    Operation::ObserverId finishedObserver;
  };

  // Called with the mutex held: claims slots for the ready operations, first
  // added first.
  std::vector<std::shared_ptr<Operation>> takeStartable() {
    std::vector<std::shared_ptr<Operation>> startable;
    const int slots = effectiveCount(m_maxCount);
    for (Entry& entry : m_entries) {
      // With a limit of 2 and one running, three ready entries yield one start. After the limit is
      // lowered below m_running, nothing is interrupted; new starts wait until enough operations
      // have finished.
      if (m_running >= slots) break;
      // An unready entry is passed over, so later ones may overtake it.
      if (entry.started || !entry.operation->isReady()) continue;
      entry.started = true;
      ++m_running;
      startable.push_back(entry.operation);
    }
    return startable;
  }

  void dispatch(const std::vector<std::shared_ptr<Operation>>& startable) {
    // The captured copy keeps the operation alive until start() returns, since its entry can leave
    // the list while start() is still running.
    for (const auto& operation : startable) m_pool.start([operation] { runOperation(operation); });
  }

  mutable std::mutex m_mutex;
  std::condition_variable m_emptyCondition;
  std::deque<Entry> m_entries;  // in the order of adding; most leave from the front
  int m_running = 0;            // operations started and not yet finished
  int m_maxCount = kDefaultMaxConcurrentOperationCount;
  QThreadPool m_pool;
};

OperationQueue::OperationQueue() : m_state(std::make_shared<State>()) {}

OperationQueue::~OperationQueue() {
  // Waiting for the pool alone would not do: an unready operation, or an asynchronous one whose
  // start() has returned, occupies no worker.
  m_state->waitUntilEmpty();
  // A worker may still be returning from an operation that has finished.
  m_state->waitForWorkers();
}

int OperationQueue::maxConcurrentOperationCount() const { return m_state->maxCount(); }

void OperationQueue::setMaxConcurrentOperationCount(int count) { m_state->setMaxCount(count); }

void OperationQueue::addOperation(std::shared_ptr<Operation> operation) {
  if (!operation) return;
  if (operation->m_enqueued.exchange(true)) qFatal("An operation was added to a queue twice.");
  if (operation->isExecuting() || operation->isFinished()) {
    qFatal("A running or finished operation cannot be added to a queue.");
  }
  // The observers hold the state weakly: a late notification from an
  // operation that outlives the queue finds nothing to do.
  std::weak_ptr<State> weakState = m_state;
  // A shared pointer in the observer would make the operation own itself.
  Operation* raw = operation.get();
  auto onChange = [weakState, raw](Operation::KeyChange change) {
    if (change != Operation::KeyChange::didChange) return;
    if (auto state = weakState.lock()) state->operationDidChange(raw);
  };
  // Observing begins before the entry exists: a readiness change in between is picked up by the
  // scan in add(), whereas in the opposite order it could be missed.
  const auto readyObserver = operation->addObserver(QStringLiteral("isReady"), onChange);
  const auto finishedObserver = operation->addObserver(QStringLiteral("isFinished"), onChange);
  m_state->add(std::move(operation), readyObserver, finishedObserver);
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const { return m_state->operations(); }

int OperationQueue::operationCount() const { return m_state->operationCount(); }

std::shared_ptr<Operation> OperationQueue::lastOperation() const { return m_state->lastOperation(); }

void OperationQueue::cancelAllOperations() {
  // Loops over a copy, because cancel() reports "isReady", which can start operations and change
  // the list meanwhile.
  for (const auto& operation : m_state->operations()) operation->cancel();
}

void OperationQueue::waitUntilAllOperationsAreFinished() { m_state->waitUntilEmpty(); }

}  // namespace platform
