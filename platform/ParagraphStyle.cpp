/*
 * Builds a paragraph's layout values and compares two of them field by field.
 */
#include "platform/ParagraphStyle.h"

#include <utility>

namespace platform {

ParagraphStyle::ParagraphStyle(std::vector<std::shared_ptr<TextBlock>> blocks)
    : textBlocks(std::move(blocks)) {}

// Blocks are compared by pointer, so two separate blocks with equal contents differ. Lengths must
// match exactly, and fields a subclass adds are not considered.
bool ParagraphStyle::operator==(const ParagraphStyle& other) const {
  return textBlocks == other.textBlocks && minimumLineHeight == other.minimumLineHeight &&
         maximumLineHeight == other.maximumLineHeight && lineHeightMultiple == other.lineHeightMultiple &&
         lineSpacing == other.lineSpacing && paragraphSpacing == other.paragraphSpacing &&
         paragraphSpacingBefore == other.paragraphSpacingBefore &&
         firstLineHeadIndent == other.firstLineHeadIndent && headIndent == other.headIndent;
}

}  // namespace platform
