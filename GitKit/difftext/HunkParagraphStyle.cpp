/*
 * Sets a hunk's line spacings on top of the base style's indent.
 */
#include "GitKit/difftext/HunkParagraphStyle.h"

namespace vantry {

HunkParagraphStyle::HunkParagraphStyle(std::int64_t largestLineNumber)
    : IndentedParagraphStyle(largestLineNumber) {
  paragraphSpacing = 2;
  paragraphSpacingBefore = 2;
  lineSpacing = 2;
}

// Creates the derived type, so a copy made through the base is not sliced.
std::shared_ptr<IndentedParagraphStyle> HunkParagraphStyle::copy() const {
  return std::make_shared<HunkParagraphStyle>(*this);
}

}  // namespace vantry
