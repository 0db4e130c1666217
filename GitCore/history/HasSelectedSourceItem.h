#pragma once

#include "GitCore/repository/SelectedSourceItem.h"

#include <optional>

namespace vantry {

// The owner of the commit lists, through which a list reads what the
// history currently shows. Main thread.
class HasSelectedSourceItem {
 public:
  virtual ~HasSelectedSourceItem() = default;
  virtual std::optional<SelectedSourceItem> selectedSourceItem() const = 0;
};

}  // namespace vantry
