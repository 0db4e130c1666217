#include "GitKit/difftext/HunkParagraphStyle.h"

#include "themes/FontManager.h"

#include <cmath>

namespace vantry {

HunkParagraphStyle::HunkParagraphStyle() {
  const double indent = std::ceil(FontManager::digitAdvance() * 6.5);
  firstLineHeadIndent = indent;
  headIndent = indent;
  paragraphSpacing = 2;
  paragraphSpacingBefore = 2;
  lineSpacing = 2;
}

}  // namespace vantry
