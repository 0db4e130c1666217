#pragma once

#include "platform/ParagraphStyle.h"

#include <cstdint>
#include <memory>

namespace vantry {

// The paragraph style of diff lines: the first line and the continuation
// lines of a wrapped diff line both start at indentWidth() from the
// container's edge, so that a continuation starts where the line's text
// did. The diff text view recognises diff paragraphs by this class.
class IndentedParagraphStyle : public platform::ParagraphStyle {
 public:
  // The change bar that the diff layout manager draws at the left of a run
  // of changed lines ends this far right of the container's edge.
  static constexpr double kChangeBarRight = 12;

  // Both indents at indentWidth() of the diff font at this moment, with
  // room in the gutter for numbers up to `largestLineNumber`.
  explicit IndentedParagraphStyle(std::int64_t largestLineNumber = 0);

  // Six and a half widest digits of the current diff font, rounded up to a
  // whole point; more where the digits of `largestLineNumber`, ending one
  // digit before the text, would not keep half a digit clear of the change
  // bar.
  static double indentWidth(std::int64_t largestLineNumber = 0);

  // A copy of the same class with both indents at indentWidth() now, for
  // the text to take in this one's place when the diff font changed:
  // values in a text are shared and never changed.
  std::shared_ptr<const IndentedParagraphStyle> reindented() const;

 protected:
  // A copy of the same class; every subclass makes its own.
  virtual std::shared_ptr<IndentedParagraphStyle> copy() const;

 private:
  std::int64_t m_largestLineNumber;
};

}  // namespace vantry
