/*
 * Computes the left indent of diff text from the digit width of the current diff font and the
 * digit count of the largest line number.
 */
#include "GitKit/difftext/IndentedParagraphStyle.h"

#include "themes/FontManager.h"

#include <algorithm>
#include <cmath>

namespace vantry {

IndentedParagraphStyle::IndentedParagraphStyle(std::int64_t largestLineNumber)
    : m_largestLineNumber(largestLineNumber) {
  const double indent = indentWidth(largestLineNumber);
  firstLineHeadIndent = indent;
  headIndent = indent;
}

double IndentedParagraphStyle::indentWidth(std::int64_t largestLineNumber) {
  const double cell = FontManager::digitAdvance();
  int digits = 1;
  // Zero and negative numbers count as one digit. With a cell of 8, three digits need 12 + 4.5 * 8
  // = 48 and the floor of 52 wins; four need 56.
  for (std::int64_t n = largestLineNumber; n >= 10; n /= 10) ++digits;
  // The number ends one cell before the text and starts half a cell right
  // of the bar.
  return std::max(std::ceil(6.5 * cell), std::ceil(kChangeBarRight + (0.5 + digits + 1) * cell));
}

std::shared_ptr<const IndentedParagraphStyle> IndentedParagraphStyle::reindented() const {
  // The virtual copy() keeps a subclass's type and the stored line number.
  std::shared_ptr<IndentedParagraphStyle> style = copy();
  const double indent = indentWidth(m_largestLineNumber);
  style->firstLineHeadIndent = indent;
  style->headIndent = indent;
  return style;
}

std::shared_ptr<IndentedParagraphStyle> IndentedParagraphStyle::copy() const {
  return std::make_shared<IndentedParagraphStyle>(*this);
}

}  // namespace vantry
