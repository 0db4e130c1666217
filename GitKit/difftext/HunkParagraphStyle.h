#pragma once

#include "GitKit/difftext/IndentedParagraphStyle.h"

namespace vantry {

// The style of a hunk's line paragraphs: indented past the gutter as every
// diff line is, with 2 points of spacing. It lists no text block: the lines
// lie outside the hunk's marker block and lay out at full width.
class HunkParagraphStyle : public IndentedParagraphStyle {
 public:
  HunkParagraphStyle();

 protected:
  std::shared_ptr<IndentedParagraphStyle> copy() const override;
};

}  // namespace vantry
