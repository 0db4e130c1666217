/*
 * Finds the runs of one attribute key around a position in an attributed string, and grows ranges
 * to the runs they meet. The line, hunk and delta look-ups differ in the key and bound they hand
 * to shared helpers: runAt() answers for the position itself, previousRange() walks towards the
 * start and nextAttributeRange() towards the end. Both walks first leave the run they start in,
 * then cross stretches without a value one at a time. No state is kept between calls.
 */
#include "GitKit/difftext/DiffTextRanges.h"

#include "GitKit/difftext/DiffTextAttributes.h"

#include <algorithm>

namespace vantry {

namespace {

using platform::AttributedString;
using platform::AttributeKey;
using platform::TextRange;

// The run of `key` holding `at` within the whole text; none outside the
// text or where the character has no value.
std::optional<TextRange> runAt(const AttributedString& text, qsizetype at, AttributeKey key) {
  if (text.isEmpty() || at < 0 || at >= text.length()) return std::nullopt;
  TextRange run;
  if (!text.attribute(key, at, &run, {0, text.length()})) return std::nullopt;
  return run;
}

// Starts at the front of the run holding `before`, so that run is never its own answer. With runs
// {0, 4} and {6, 4} and `before` 8, the walk starts at 6, finds no value in {4, 2}, moves to 4 and
// answers {0, 4}. Each stretch holds the character before `start`, so `start` shrinks every round
// and the loop ends.
std::optional<TextRange> previousRange(const AttributedString& text, qsizetype before, AttributeKey key,
                                       qsizetype bound) {
  if (before < 0 || before > bound) return std::nullopt;
  const auto current = runAt(text, before, key);
  qsizetype start = current ? current->location : before;
  while (start > 0) {
    TextRange stretch;
    if (text.attribute(key, start - 1, &stretch, {0, start})) return stretch;
    start = stretch.location;
  }
  return std::nullopt;
}

// Half the work of an expansion: the run of `key` holding `index`, within
// `limit`, when it has a value `matching` accepts and is not empty.
std::optional<TextRange> acceptedRun(const AttributedString& text, qsizetype index, TextRange limit,
                                     AttributeKey key,
                                     const std::function<bool(const platform::AttributeValue&)>& matching) {
  TextRange found;
  const platform::AttributeValue value = text.attribute(key, index, &found, limit);
  if (!value || found.isEmpty()) return std::nullopt;
  if (matching && !matching(value)) return std::nullopt;
  return found;
}

// The smallest range covering both, including a gap between them: {2, 3} and {5, 4} give {2, 7}.
TextRange joined(TextRange range, TextRange run) {
  const qsizetype start = std::min(range.location, run.location);
  return {start, std::max(range.end(), run.end()) - start};
}

}  // namespace

std::optional<TextRange> diffLineRange(const AttributedString& text, qsizetype at) {
  return runAt(text, at, diffLineAttribute());
}

// The bound is the length itself, so the end of the text is a valid start: at length 10, `before`
// 10 lies in no run and the walk begins with character 9. The hunk and delta versions stop at
// length - 1 and answer none there.
std::optional<TextRange> previousDiffLineRange(const AttributedString& text, qsizetype before) {
  return previousRange(text, before, diffLineAttribute(), text.length());
}

std::optional<TextRange> nextDiffLineRange(const AttributedString& text, qsizetype after) {
  return nextAttributeRange(text, after, diffLineRange, diffLineAttribute());
}

std::optional<TextRange> diffHunkRange(const AttributedString& text, qsizetype at) {
  return runAt(text, at, diffHunkAttribute());
}

std::optional<TextRange> previousDiffHunkRange(const AttributedString& text, qsizetype before) {
  return previousRange(text, before, diffHunkAttribute(), text.length() - 1);
}

std::optional<TextRange> nextDiffHunkRange(const AttributedString& text, qsizetype after) {
  return nextAttributeRange(text, after, diffHunkRange, diffHunkAttribute());
}

std::optional<TextRange> diffDeltaRange(const AttributedString& text, qsizetype at) {
  return runAt(text, at, deltaAttribute());
}

std::optional<TextRange> previousDiffDeltaRange(const AttributedString& text, qsizetype before) {
  return previousRange(text, before, deltaAttribute(), text.length() - 1);
}

std::optional<TextRange> nextDiffDeltaRange(const AttributedString& text, qsizetype after) {
  return nextAttributeRange(text, after, diffDeltaRange, deltaAttribute());
}

// The search window opens at `position`, so a run found when `after` lies in none is never
// reported from before `after`. `rangeAt` decides what is skipped first; `key` decides what counts
// as a find.
std::optional<TextRange> nextAttributeRange(const AttributedString& text, qsizetype after,
                                            const RangeAt& rangeAt, AttributeKey key) {
  if (after < 0 || after >= text.length()) return std::nullopt;
  const auto current = rangeAt(text, after);
  qsizetype position = current ? current->end() : after;
  while (position < text.length()) {
    TextRange stretch;
    if (text.attribute(key, position, &stretch, {position, text.length() - position})) return stretch;
    position = stretch.end();
  }
  return std::nullopt;
}

TextRange rangeExpanded(const AttributedString& text, TextRange range, AttributeKey key) {
  if (range.length <= 0) return range;
  if (const auto start = acceptedRun(text, range.location, {0, range.location}, key, nullptr))
    range = joined(range, *start);
  // The character just past the range is read, so a run starting there is taken in: when the range
  // is {2, 3}, `end` is 5 and a run {5, 4} makes it {2, 7}.
  const qsizetype end = range.location + range.length;
  if (end < text.length()) {
    if (const auto after = acceptedRun(text, end, {end, text.length() - end}, key, nullptr))
      range = joined(range, *after);
  }
  return range;
}

TextRange rangeExpanded(const AttributedString& text, TextRange range, AttributeKey key,
                        const std::function<bool(const platform::AttributeValue&)>& matching) {
  if (range.length <= 0) return range;
  const qsizetype end = range.end();
  if (const auto start = acceptedRun(text, range.location, {0, range.location}, key, matching))
    range = joined(range, *start);
  if (end > 0) {
    // Here the range's own last character is read: for {2, 3} that is 4, so a run ending at 5 adds
    // nothing and one starting at 5 stays out.
    const qsizetype last = end - 1;
    if (const auto run = acceptedRun(text, last, {last, text.length() - last}, key, matching))
      range = joined(range, *run);
  }
  return range;
}

}  // namespace vantry
