#pragma once

#include "GitKit/difftext/DeltaRangeCaching.h"
#include "GitKit/difftext/DiffTextUpdateAction.h"

namespace platform::ui {
class TextStorage;
}

namespace vantry {

// The edits of the repository window's diff text: a run of delta texts,
// each the "deltaAndHeader" run of its delta, with exactly one footer
// between two of them and nothing before the first or after the last.
// Main thread, where the storage lives.

// Applies `action` to `storage` as one editing batch and records the moved
// delta's range in `ranges`. An insert whose after-delta `ranges` cannot
// find goes to the front; a delete or replace of a delta it cannot find
// changes nothing.
void applyUpdateAction(platform::ui::TextStorage& storage, const DiffTextUpdateAction& action,
                       DeltaRangeCaching& ranges);

// Restores the separators within two characters either side of the edited
// stretch (`location`, `length`): removes what stands before the first delta
// or after the last, collapses several separators into one and puts one
// between two delta texts that touch.
void repairFooters(platform::ui::TextStorage& storage, qsizetype location, qsizetype length);

}  // namespace vantry
