/*
 * Finds the segment a step lands on by probing segment indexes one at a time through Segments,
 * which looks each one up in the pane's text. Two shared loops, forward and backward, take a
 * predicate for what to stop at and what to report at an end; the exported functions just fill
 * these in. Nothing is kept between steps, so the caller passes the current index each time.
 */
#include "Keel2Kit/model/ChangeNavigation.h"

#include "Keel2Core/compare/SegmentAttributes.h"

namespace vantry::changeNavigation {

std::optional<SegmentType> Segments::typeOf(std::int64_t index) const {
  if (!m_text) {
    return std::nullopt;
  }
  const std::optional<platform::TextRange> run = rangeOfSegmentIndex(*m_text, index);
  // A run that is empty or reaches outside the text counts as no run, so the lookup below starts
  // at a valid position.
  if (!run || run->length <= 0 || run->location < 0 || run->location + run->length > m_text->length()) {
    return std::nullopt;
  }
  const std::shared_ptr<const Segment> segment = segmentAt(*m_text, run->location);
  if (!segment) {
    return std::nullopt;
  }
  return segment->type();
}

std::int64_t Segments::lastIndex() const {
  if (!m_text || m_text->length() == 0) {
    return 0;
  }
  return segmentIndexAt(*m_text, m_text->length() - 1);
}

namespace {

bool isChange(SegmentType type) { return type != SegmentType::context; }
bool isConflict(SegmentType type) { return type == SegmentType::conflict; }

// Forward from `after`: the first wanted segment before the first index no
// run carries. Restarts once from segment 0 when wrapping.
template <typename Wanted>
Step forward(const Segments& segments, std::int64_t after, bool wrap, Wanted wanted, FileChange atEnd) {
  Step step;
  for (bool restarted = false;;) {
    std::int64_t n = after + 1;
    for (std::optional<SegmentType> type; (type = segments.typeOf(n)); ++n) {
      if (wanted(*type)) {
        step.selected = n;
        return step;
      }
    }
    // Tested before wrapping or changing files: when no run follows segment 0, the step stays
    // empty instead of announcing either.
    if (n <= 1) {
      return step;
    }
    if (!wrap) {
      step.fileChange = atEnd;
      return step;
    }
    if (restarted) {
      return step;
    }
    restarted = true;
    step.loop = Loop::toTop;
    // The next pass starts at segment 0. With changes at 1 and 3 of segments 0 to 4, a wrapping
    // step after 3 passes 4, finds no run for 5, restarts and selects 1 with Loop::toTop.
    after = -1;
  }
}

// Backward from `before`, passing over indexes no run carries. Restarts
// once from past the last segment when wrapping.
template <typename Wanted>
Step backward(const Segments& segments, std::int64_t before, bool wrap, Wanted wanted, FileChange atStart) {
  Step step;
  for (bool restarted = false;;) {
    for (std::int64_t p = before - 1; p >= 0; --p) {
      const std::optional<SegmentType> type = segments.typeOf(p);
      if (type && wanted(*type)) {
        step.selected = p;
        return step;
      }
    }
    const std::int64_t last = segments.lastIndex();
    if (!wrap) {
      step.fileChange = atStart;
      return step;
    }
    if (!segments.hasText() || last <= 0 || restarted) {
      return step;
    }
    restarted = true;
    step.loop = Loop::toBottom;
    // One past the last index, because the loop starts at before - 1 and the last segment must be
    // examined too.
    before = last + 1;
  }
}

}  // namespace

Step nextChange(const Segments& segments, std::int64_t after, bool wrap) {
  return forward(segments, after, wrap, isChange, FileChange::next);
}

Step previousChange(const Segments& segments, std::int64_t before, bool wrap) {
  return backward(segments, before, wrap, isChange, FileChange::previous);
}

Step lastChange(const Segments& segments) {
  const std::int64_t last = segments.lastIndex();
  // A text with nothing beyond segment 0 gives an empty step, whatever the type of that segment.
  if (last < 1) {
    return {};
  }
  return previousChange(segments, last + 1, true);
}

// Wrapping is fixed here, so a lone conflict that is already selected is found again, with
// Loop::toTop set.
Step nextConflict(const Segments& segments, std::int64_t after) {
  return forward(segments, after, true, isConflict, FileChange::none);
}

Step previousConflict(const Segments& segments, std::int64_t before) {
  return backward(segments, before, true, isConflict, FileChange::none);
}

}  // namespace vantry::changeNavigation
