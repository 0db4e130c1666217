/*
 * Cuts one text into context and non-context components, evens out the ends of three such lists,
 * and writes components as segment runs. Padding needs all three lists at once, since a list is
 * only extended when another one begins or ends differently. Each builder keeps its own growing
 * text and context counter.
 */
#include "Keel2Core/merge/SideBuilder.h"

#include "Keel2Core/compare/Keel2Segment.h"
#include "Keel2Core/compare/SegmentAttributes.h"

#include <algorithm>
#include <array>

namespace vantry::sidebuilder {

using platform::AttributedString;
using platform::TextRange;

namespace {

// A position between two code units of one surrogate pair is no position of
// the text.
bool isBoundary(const QString& text, qsizetype position) {
  if (position < 0 || position > text.size()) return false;
  if (position == 0 || position == text.size()) return true;
  return !(text[position - 1].isHighSurrogate() && text[position].isLowSurrogate());
}

// The start is checked before the end, and a negative length is refused, so a range that passes
// can be sliced without splitting a character.
bool isValidRange(const QString& text, TextRange range) {
  return range.length >= 0 && isBoundary(text, range.location) && isBoundary(text, range.end());
}

using Lists = std::array<std::vector<Component>*, 3>;

bool anyStartsWithNonContext(const Lists& lists) {
  return std::any_of(lists.begin(), lists.end(),
                     [](const auto* list) { return !list->empty() && !list->front().isContext(); });
}

bool anyEndsWithNonContext(const Lists& lists) {
  return std::any_of(lists.begin(), lists.end(),
                     [](const auto* list) { return !list->empty() && !list->back().isContext(); });
}

}  // namespace

void Builder::appendContext(const Component& component) {
  // Counting before use makes the first context run -1 rather than 0.
  ++m_contextCount;
  m_attributedString->append(makeSegmentRun(component.slice().text(), -m_contextCount, SegmentType::context));
}

void Builder::appendNonContext(const TextSlice& slice) {
  m_attributedString->append(
      slice.isEmpty() ? makePlaceholderLine(-1, SegmentType::unmatched, QStringLiteral("empty component"))
                      : makeSegmentRun(slice.text(), -1, SegmentType::unmatched));
}

// For "abcdef" with ranges {1, 2} and {3, 1} the result is non-context "a", context "bc", an empty
// component, context "d" and non-context "ef". An empty text without ranges gives an empty list.
std::vector<Component> makeComponents(const std::vector<TextRange>& contextRanges, const QString& text) {
  std::vector<Component> result;
  qsizetype cursor = 0;
  for (const TextRange& range : contextRanges) {
    if (!isValidRange(text, range)) continue;
    if (cursor < range.location) {
      result.push_back(Component::nonContext(TextSlice(text, cursor, range.location)));
    } else if (!result.empty() && result.back().isContext()) {
      result.push_back(Component::empty());
    }
    result.push_back(Component::context(TextSlice(text, range.location, range.end())));
    cursor = range.end();
  }
  if (cursor < text.size()) result.push_back(Component::nonContext(TextSlice(text, cursor, text.size())));
  return result;
}

void padComponentEnds(std::vector<Component>& left, std::vector<Component>& middle,
                      std::vector<Component>& right) {
  const Lists lists{&left, &middle, &right};
  if (anyStartsWithNonContext(lists)) {
    for (std::vector<Component>* list : lists) {
      if (!list->empty() && list->front().isContext()) list->insert(list->begin(), Component::empty());
    }
  }
  // Inserting at the front leaves the last component of a non-empty list as it was, so this test
  // is independent of the step above. A list holding a single context component can be padded at
  // both ends.
  if (anyEndsWithNonContext(lists)) {
    for (std::vector<Component>* list : lists) {
      if (!list->empty() && list->back().isContext()) list->push_back(Component::empty());
    }
  }
}

}  // namespace vantry::sidebuilder
