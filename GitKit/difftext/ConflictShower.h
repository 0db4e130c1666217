#pragma once

namespace vantry {

// Takes the user to the list of conflicted files; the document of a
// repository window adopts it.
class ConflictShower {
 public:
  virtual ~ConflictShower() = default;

  virtual void showConflicts() = 0;
};

}  // namespace vantry
