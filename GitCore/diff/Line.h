#pragma once

#include "GitCore/diff/LineOrigin.h"
#include "Utilities/Encoding.h"

#include <QString>

#include <git2.h>

#include <cstdint>
#include <span>
#include <vector>

namespace vantry {

class DiffHasher;

// One diff line. `content` has no line terminators at either end; the line
// numbers are libgit2's, -1 for the side a line does not have; `lineCount`
// is libgit2's count of newline characters in the raw content.
struct Line {
  QString content;
  std::int64_t oldLineNumber = -1;
  std::int64_t newLineNumber = -1;
  LineOrigin lineOrigin = LineOrigin::context;
  std::int64_t lineCount = 0;

  // The line libgit2 describes, its bytes decoded in `encoding` (end-of-file
  // markers always UTF-8 first). Origins without a case read as context;
  // bytes that cannot be decoded give empty content. Never fails.
  static Line fromLibGit(const git_diff_line& line, const Encoding& encoding);
  // fromLibGit in UTF-8 of each of `lines`, appended to `to` in order. The
  // texts are decoded straight into one block that they share, each
  // followed by a NUL as a string's own text is: the lines cost one
  // allocation instead of one each.
  static void appendFromLibGit(std::span<const git_diff_line* const> lines, std::vector<Line>& to);

  void hash(DiffHasher& hasher) const;

  // Keys "content", "oldLineNumber", "newLineNumber", "lineOrigin",
  // "lineCount", all required.
  void encode(Encoder& encoder) const;
  static Line decode(Decoder& decoder);

  friend bool operator==(const Line&, const Line&) = default;
};

size_t qHash(const Line& line, size_t seed = 0);

}  // namespace vantry
