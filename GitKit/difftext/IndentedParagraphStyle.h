#pragma once

#include "platform/ParagraphStyle.h"

namespace vantry {

// The paragraph style of diff lines: wrapped lines hang at the head indent,
// so that a continuation starts where the line's text did. The diff text
// view recognises diff paragraphs by this class.
class IndentedParagraphStyle : public platform::ParagraphStyle {
 public:
  IndentedParagraphStyle() = default;
};

}  // namespace vantry
