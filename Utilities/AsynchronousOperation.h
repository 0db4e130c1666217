#pragma once

#include "platform/Operation.h"

#include <optional>
#include <shared_mutex>

namespace vantry {

// The life of an AsynchronousOperation: ready, then executing, then finished
// (or straight from ready to finished when cancelled before it starts).
class OperationState {
 public:
  enum Value : int { ready = 0, executing = 1, finished = 2 };

  constexpr OperationState(Value value) : m_value(value) {}
  // Accepts the raw values 0 to 2 only.
  static std::optional<OperationState> fromRaw(int raw);

  constexpr int rawValue() const { return m_value; }
  constexpr Value value() const { return m_value; }
  friend constexpr bool operator==(OperationState, OperationState) = default;

 private:
  Value m_value;
};

// An operation whose work ends after `start()` has returned: `execute()`
// begins the work, and the subclass calls `finish()` when it is done, from any
// thread. A queue keeps the operation's slot until then.
//
// Its flags follow one observable key, "state": observers of "isReady",
// "isExecuting" and "isFinished" are told whenever "state" changes.
class AsynchronousOperation : public platform::Operation {
 public:
  AsynchronousOperation();

  OperationState state() const;

  bool isReady() const override;
  bool isExecuting() const override;
  bool isFinished() const override;
  bool isAsynchronous() const override;

  // Finishes at once when cancelled; otherwise moves to executing and calls
  // `execute()` on the calling thread.
  void start() override;
  void finish();

 protected:
  // Begins the work. It may return before the work is done.
  virtual void execute() = 0;

  // Posts the change of "state" on the calling thread, before and after the
  // stored value changes.
  void setState(OperationState state);
  QStringList keysAffecting(const QString& key) const override;

 private:
  // Reads share the lock; a write holds it alone, waiting for running reads.
  mutable std::shared_mutex m_stateMutex;
  OperationState m_rawState = OperationState::ready;
};

}  // namespace vantry
