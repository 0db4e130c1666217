#pragma once

#include "GitCore/diff/DeltaStatus.h"

#include <optional>

namespace vantry {

// The status of one working-copy path: what is not staged yet (index to
// work tree) and what is staged (HEAD to index), each absent when that side
// matches.
struct FileStatus {
  std::optional<DeltaStatus> unstaged;
  std::optional<DeltaStatus> staged;

  bool isIgnored() const { return !staged && unstaged && unstaged->status == DeltaType::ignored; }

  // Keys "unstaged", "staged", each left out when absent.
  void encode(Encoder& encoder) const;
  static FileStatus decode(Decoder& decoder);

  friend bool operator==(const FileStatus&, const FileStatus&) = default;
};

}  // namespace vantry
