#pragma once

namespace vantry {

// The unit that the overlay views of the diff text address now, from the
// modifier keys held over the focused diff text view and from whether the
// selection touches changed lines. The diff text view answers it; the block
// decorators, below the view in the module order, only read it.
enum class DiffTextSelectionMode { none, line, hunk, file };

}  // namespace vantry
