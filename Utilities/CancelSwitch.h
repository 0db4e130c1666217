#pragma once

#include <functional>

namespace vantry {

// What a block polls to learn that it should stop early.
struct CancelSwitch {
  explicit CancelSwitch(std::function<bool()> shouldCancel);

  // Answers false every time.
  static CancelSwitch never();
  // Answers, when asked, whether the task running on the asking thread has
  // been cancelled; false on a thread outside any task.
  static CancelSwitch taskBased();

  std::function<bool()> shouldCancel;
};

}  // namespace vantry
