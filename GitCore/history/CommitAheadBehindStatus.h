#pragma once

namespace vantry {

// The mark of a history row against the selected local branch's tracked
// branch: on the local branch only, on the tracked branch only, or neither.
enum class CommitAheadBehindStatus { ahead, behind, neither };

}  // namespace vantry
