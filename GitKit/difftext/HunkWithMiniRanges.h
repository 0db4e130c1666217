#pragma once

#include "GitCore/diff/Hunk.h"
#include "GitKit/difftext/LineWithMiniRanges.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vantry {

// A caller's test, asked between units of long work: true when the work is
// no longer wanted.
using IsCancelled = std::function<bool()>;

// A hunk and its lines, each with its changed-word ranges; the value the
// built text keeps over a hunk's lines.
struct HunkWithMiniRanges {
  Hunk hunk;
  std::vector<std::shared_ptr<LineWithMiniRanges>> linesWithMiniRanges;

  // Every hunk with its lines' ranges, in order.
  static std::vector<HunkWithMiniRanges> make(const std::vector<Hunk>& hunks, const IsCancelled& isCancelled);
  // The lines of `hunk` with their ranges; empty when cancelled on the way.
  static std::vector<std::shared_ptr<LineWithMiniRanges>> linesWithRanges(const Hunk& hunk,
                                                                          const IsCancelled& isCancelled);

  using LineList = std::vector<std::shared_ptr<LineWithMiniRanges>>;
  // The change blocks whose removed and added lines pair one to one: each
  // (removed lines, added lines), of equal non-zero length, in order.
  static std::vector<std::pair<LineList, LineList>> changedLinePairs(const LineList& lines);
};

// The characters a changed-word range marks in a line's text (its content
// and then a newline): the range itself, or for an empty range the one
// whole character at its place (the newline at the end of the content).
platform::TextRange miniDiffMarkRange(const QString& content, platform::TextRange range);

}  // namespace vantry
