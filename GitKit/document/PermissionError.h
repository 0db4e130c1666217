#pragma once

#include "platform/ui/document/DocumentError.h"

namespace vantry {

// A repository folder the document cannot reach: no folder was given, or
// its index exists and cannot be read.
class PermissionError : public platform::ui::DocumentError {
 public:
  PermissionError();
};

}  // namespace vantry
