#pragma once

#include "GitKit/difftext/HeaderView.h"

namespace vantry {

// The file header of the working copy's diff text: a HeaderView of its own
// kind, so that the working copy's headers can be told from a commit's.
class LocalChangesHeaderView : public HeaderView {
  Q_OBJECT

 public:
  LocalChangesHeaderView() = default;
};

}  // namespace vantry
