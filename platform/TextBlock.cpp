/*
 * Changes the content width and its unit together, since 50 means points or percent.
 */
#include "platform/TextBlock.h"

namespace platform {

TextBlock::TextBlock() = default;

TextBlock::~TextBlock() = default;

void TextBlock::setContentWidth(double width, ValueType type) {
  m_contentWidth = width;
  m_contentWidthValueType = type;
}

}  // namespace platform
