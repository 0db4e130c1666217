/*
 * Clears placeholder stretches out of segment runs by walking the text and editing it in place.
 * Each edit shortens the range being worked on, so the new range is handed back and the walk by
 * type continues from its end.
 */
#include "Keel2Core/compare/Restitch.h"

#include "Keel2Core/compare/SegmentAttributes.h"

namespace vantry {

using platform::AttributedString;
using platform::AttributeValue;
using platform::TextRange;

TextRange restitchSegments(AttributedString& text, std::optional<TextRange> range) {
  TextRange current = clampedRange(range.value_or(TextRange{0, text.length()}), text.length());
  if (current.length <= 0) return current;
  for (qsizetype position = current.location; position < current.end() && position < text.length();) {
    TextRange empty;
    const AttributeValue value = text.attribute(emptySegmentKey(), position, &empty, current);
    if (value.isNull() || empty.isEmpty()) {
      position = std::max(empty.end(), position + 1);
      continue;
    }
    if (empty != current) {
      text.deleteCharacters(empty);
      current.length -= empty.length;
      // What followed the removed stretch now starts here, so it is examined next.
      position = empty.location;
      continue;
    }
    const auto segment = std::dynamic_pointer_cast<const Keel2Segment>(segmentAt(text, current.location));
    // A wholly placeholder run of one character is already a single line and stays as it is, as
    // does a run without a segment to pass on.
    if (current.length < 2 || !segment) {
      position = empty.end();
      continue;
    }
    platform::Attributes attributes{
        {emptySegmentKey(), AttributeValue::make(QStringLiteral("replacement empty segment"))},
        {keel2SegmentKey(), segment}};
    text.replaceCharacters(empty, AttributedString(QStringLiteral("\n"), attributes));
    current.length = 1;
    position = current.location + 1;
  }
  return current;
}

void restitchSegments(AttributedString& text, SegmentType ofType) {
  for (qsizetype position = 0; position < text.length();) {
    TextRange run;
    const auto segment = keel2SegmentAt(text, position, &run, {position, text.length() - position});
    // Taking the edited range matters: the old end would skip text that has moved forward.
    if (segment && segment->type() == ofType) run = restitchSegments(text, run);
    position = std::max(run.end(), position + 1);
  }
}

}  // namespace vantry
