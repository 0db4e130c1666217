#pragma once

#include "GitCore/git/GitOptionSet.h"
#include "Utilities/Coding.h"

#include <git2.h>

namespace vantry {

// libgit2's flags of a diff file or delta. Bits without a member (valid
// size, 16) stay in the raw value. Serialised as the raw integer.
struct FileFlag : GitOptionSet<FileFlag, git_diff_flag_t> {
  using GitOptionSet::GitOptionSet;
  static constexpr FileFlag binary() { return FileFlag(GIT_DIFF_FLAG_BINARY); }
  static constexpr FileFlag notBinary() { return FileFlag(GIT_DIFF_FLAG_NOT_BINARY); }
  static constexpr FileFlag validID() { return FileFlag(GIT_DIFF_FLAG_VALID_ID); }
  static constexpr FileFlag exists() { return FileFlag(GIT_DIFF_FLAG_EXISTS); }

  void encode(Encoder& encoder) const { encoder.singleValueContainer()->encode(rawValue()); }
  static FileFlag decode(Decoder& decoder) {
    return FileFlag(decoder.singleValueContainer()->decode<std::int64_t>());
  }
};

}  // namespace vantry
