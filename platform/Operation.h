#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class OperationQueue;

// One unit of work with ready, executing, finished and cancelled flags.
//
// A plain operation runs `main()` inside `start()` and is finished when
// `main()` returns. A subclass whose work ends later than `start()` returns
// overrides `start()`, `isExecuting()`, `isFinished()` and
// `isAsynchronous()`, and reports each change of its flags through the
// change notifications below.
//
// An operation is ready when all of its dependencies have finished, or once
// it is cancelled (so that a queue can start it and let it finish without
// running its work).
//
// Observers watch one key: "isReady", "isExecuting", "isFinished",
// "isCancelled", or a key a subclass declares. They are called on the thread
// that makes the change, before it ("willChange") and after it
// ("didChange"). A key is also reported when one of the keys that
// `keysAffecting` names for it changes.
//
// Operations are held by std::shared_ptr: a dependent learns that its
// dependency finished only when the dependent is owned that way.
class Operation : public std::enable_shared_from_this<Operation> {
 public:
  enum class KeyChange { willChange, didChange };
  using Observer = std::function<void(KeyChange)>;
  using ObserverId = std::uint64_t;

  Operation();
  virtual ~Operation();
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  // Runs the operation on the calling thread. When it was cancelled, it
  // becomes finished without running `main()`. Starting an operation that is
  // not ready, or one that has started before, is a programming error.
  virtual void start();
  // The work of a plain operation; the default does nothing.
  virtual void main();
  // Sets the cancelled flag. The work is not interrupted: it polls
  // `isCancelled()` to end early.
  virtual void cancel();

  virtual bool isReady() const;
  virtual bool isExecuting() const;
  virtual bool isFinished() const;
  bool isCancelled() const;
  virtual bool isAsynchronous() const;

  // Blocks the calling thread until the operation is finished.
  void waitUntilFinished();

  // Runs once, on the thread that finishes the operation, after its
  // observers have been told; it is released after it ran.
  void setCompletionBlock(std::function<void()> block);

  // The operation stays unready until `operation` has finished. Dependencies
  // are held strongly; they must not form a cycle.
  void addDependency(std::shared_ptr<Operation> operation);
  void removeDependency(const std::shared_ptr<Operation>& operation);
  std::vector<std::shared_ptr<Operation>> dependencies() const;

  ObserverId addObserver(const QString& key, Observer observer);
  // After this returns the observer is not called again, except by a
  // notification that another thread had already begun.
  void removeObserver(ObserverId id);

 protected:
  // The keys whose changes also change `key`.
  virtual QStringList keysAffecting(const QString& key) const;
  void willChangeValue(const QString& key);
  void didChangeValue(const QString& key);

 private:
  struct ObserverEntry;
  struct Dependency {
    std::shared_ptr<Operation> operation;
    ObserverId observer;
  };
  friend class OperationQueue;

  void notify(const QString& key, KeyChange change);
  bool affects(const QString& key, const QString& changedKey) const;
  void didFinishIfNeeded();
  void dependencyDidChange();

  std::atomic<bool> m_executing{false};
  std::atomic<bool> m_finished{false};
  std::atomic<bool> m_cancelled{false};
  std::atomic<bool> m_started{false};
  // Set by the queue that holds the operation; an operation joins one queue once.
  std::atomic<bool> m_enqueued{false};

  mutable std::mutex m_dependencyMutex;
  std::vector<Dependency> m_dependencies;

  std::mutex m_observerMutex;
  std::vector<std::shared_ptr<ObserverEntry>> m_observers;
  ObserverId m_nextObserverId = 1;

  std::mutex m_finishMutex;
  std::condition_variable m_finishedCondition;
  std::function<void()> m_completionBlock;
};

}  // namespace platform
