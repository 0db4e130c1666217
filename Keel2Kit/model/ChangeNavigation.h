#pragma once

#include "Keel2Core/compare/SegmentType.h"
#include "platform/AttributedString.h"

#include <cstdint>
#include <optional>

namespace vantry {

// Steps from change to change (or conflict to conflict) along a pane's
// segment indexes. A step either selects a segment, wraps around to the
// other end (announced by the loop display), or hands over to the next or
// previous file. It restarts from the other end at most once, so a text
// with nothing to select ends the step instead of looping.
namespace changeNavigation {

enum class FileChange { none, next, previous };
enum class Loop { none, toTop, toBottom };

struct Step {
  std::optional<std::int64_t> selected;  // the segment index to select
  Loop loop = Loop::none;
  FileChange fileChange = FileChange::none;
  friend bool operator==(const Step&, const Step&) = default;
};

// What a step reads of the pane's text: the type of the segment whose run
// is `index` (none when no run carries it), and the index of the segment
// at the text's last character (0 for an empty text).
class Segments {
 public:
  explicit Segments(const platform::AttributedString* text) : m_text(text) {}
  std::optional<SegmentType> typeOf(std::int64_t index) const;
  std::int64_t lastIndex() const;
  bool hasText() const { return m_text != nullptr; }

 private:
  const platform::AttributedString* m_text;
};

// `wrap` false hands over to another file at the ends instead of wrapping.
Step nextChange(const Segments& segments, std::int64_t after, bool wrap);
Step previousChange(const Segments& segments, std::int64_t before, bool wrap);
// The last change of the text; always wraps, never changes files.
Step lastChange(const Segments& segments);
Step nextConflict(const Segments& segments, std::int64_t after);
Step previousConflict(const Segments& segments, std::int64_t before);

}  // namespace changeNavigation

}  // namespace vantry
