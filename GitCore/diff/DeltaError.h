#pragma once

#include <exception>

namespace vantry {

// libgit2 produced no patch for a delta.
class DeltaError : public std::exception {
 public:
  enum class Kind { nilPatch };
  static DeltaError nilPatch() { return DeltaError(); }
  Kind kind() const { return Kind::nilPatch; }
  const char* what() const noexcept override { return "DeltaError.nilPatch"; }
};

}  // namespace vantry
