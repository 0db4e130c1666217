#pragma once

#include "GitKit/difftext/HeaderView.h"

namespace vantry {

// The file header of a commit's diff text: a HeaderView of its own kind,
// so that the commit diff's headers can be told from the working copy's.
class CommitHeaderView : public HeaderView {
  Q_OBJECT

 public:
  CommitHeaderView() = default;
};

}  // namespace vantry
