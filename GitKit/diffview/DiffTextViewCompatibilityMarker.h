#pragma once

namespace vantry {

// Marks a diff text view among text views, for code that must tell one from
// the others by the focus widget alone (the commit search's key routing).
class DiffTextViewCompatibilityMarker {
 public:
  virtual ~DiffTextViewCompatibilityMarker() = default;
};

}  // namespace vantry
