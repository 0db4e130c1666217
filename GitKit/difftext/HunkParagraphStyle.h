#pragma once

#include "GitKit/difftext/IndentedParagraphStyle.h"

namespace vantry {

// The style of a hunk's line paragraphs: indented past the gutter as every
// diff line is, with 2 points of spacing. It lists no text block: the lines
// lie outside the hunk's marker block and lay out at full width.
class HunkParagraphStyle : public IndentedParagraphStyle {
 public:
  // The gutter holds numbers up to `largestLineNumber`: a file's lines
  // share one indent whatever their hunk.
  explicit HunkParagraphStyle(std::int64_t largestLineNumber = 0);

 protected:
  std::shared_ptr<IndentedParagraphStyle> copy() const override;
};

}  // namespace vantry
