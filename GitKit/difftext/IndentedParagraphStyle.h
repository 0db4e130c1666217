#pragma once

#include "platform/ParagraphStyle.h"

#include <memory>

namespace vantry {

// The paragraph style of diff lines: the first line and the continuation
// lines of a wrapped diff line both start at indentWidth() from the
// container's edge, so that a continuation starts where the line's text
// did. The diff text view recognises diff paragraphs by this class.
class IndentedParagraphStyle : public platform::ParagraphStyle {
 public:
  // Both indents at indentWidth() of the diff font at this moment.
  IndentedParagraphStyle();

  // Six and a half widest digits of the current diff font, rounded up to a
  // whole point.
  static double indentWidth();

  // A copy of the same class with both indents at indentWidth() now, for
  // the text to take in this one's place when the diff font changed:
  // values in a text are shared and never changed.
  std::shared_ptr<const IndentedParagraphStyle> reindented() const;

 protected:
  // A copy of the same class; every subclass makes its own.
  virtual std::shared_ptr<IndentedParagraphStyle> copy() const;
};

}  // namespace vantry
