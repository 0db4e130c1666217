#include "GitKit/difftext/IndentedParagraphStyle.h"

#include "themes/FontManager.h"

#include <cmath>

namespace vantry {

IndentedParagraphStyle::IndentedParagraphStyle() {
  const double indent = indentWidth();
  firstLineHeadIndent = indent;
  headIndent = indent;
}

double IndentedParagraphStyle::indentWidth() { return std::ceil(6.5 * FontManager::digitAdvance()); }

std::shared_ptr<const IndentedParagraphStyle> IndentedParagraphStyle::reindented() const {
  std::shared_ptr<IndentedParagraphStyle> style = copy();
  const double indent = indentWidth();
  style->firstLineHeadIndent = indent;
  style->headIndent = indent;
  return style;
}

std::shared_ptr<IndentedParagraphStyle> IndentedParagraphStyle::copy() const {
  return std::make_shared<IndentedParagraphStyle>(*this);
}

}  // namespace vantry
