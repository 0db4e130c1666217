#pragma once

#include "GitCore/diff/DeltaType.h"
#include "GitCore/diff/File.h"

#include <git2.h>

#include <optional>

namespace vantry {

// One change of one working-copy path: HEAD to index, or index to work tree.
// Equal when both sides are (File equality: path and mode) and the kind is.
struct DeltaStatus {
  std::optional<File> oldFile;
  std::optional<File> newFile;
  DeltaType status = DeltaType::unmodified;

  static DeltaStatus fromLibGit(const git_diff_delta& delta);

  // Keys "oldFile", "newFile" (left out when absent), "status".
  void encode(Encoder& encoder) const;
  static DeltaStatus decode(Decoder& decoder);

  friend bool operator==(const DeltaStatus&, const DeltaStatus&) = default;
};

}  // namespace vantry
