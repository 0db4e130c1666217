#pragma once

#include "platform/AttributeValue.h"
#include "platform/TextBlock.h"

#include <memory>
#include <vector>

namespace platform {

// The layout of a paragraph, stored under `AttributeKey::paragraphStyle()` on
// the paragraph's characters. Its text blocks are shared objects, listed from
// the outermost to the innermost. Subclasses add meaning; a text read as
// `ParagraphStyle` yields them too. Lengths are in points.
class ParagraphStyle : public AttributeObject {
 public:
  ParagraphStyle() = default;
  explicit ParagraphStyle(std::vector<std::shared_ptr<TextBlock>> textBlocks);

  std::vector<std::shared_ptr<TextBlock>> textBlocks;
  double minimumLineHeight = 0;
  double maximumLineHeight = 0;   // 0: no maximum
  double lineHeightMultiple = 0;  // 0: the font's own line height
  double lineSpacing = 0;
  double paragraphSpacing = 0;
  double paragraphSpacingBefore = 0;
  double firstLineHeadIndent = 0;
  double headIndent = 0;

  // Equal layout values and the very same text blocks.
  bool operator==(const ParagraphStyle& other) const;
};

}  // namespace platform
