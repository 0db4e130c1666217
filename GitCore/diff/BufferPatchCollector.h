#pragma once

#include "GitCore/diff/Delta.h"
#include "Utilities/Encoding.h"

#include <git2.h>

#include <optional>
#include <vector>

namespace vantry {

// Collects the file, hunk and line callbacks of one buffer-to-buffer libgit2
// diff into complete deltas, every line decoded in one encoding. It has no
// line budget and no cancellation, and builds each hunk in place, so that
// no hunk or line is copied on the way out. Used on the calling thread only.
class BufferPatchCollector {
 public:
  explicit BufferPatchCollector(Encoding encoding) : m_encoding(std::move(encoding)) {}

  // Every delta collected; run once, after the call returned 0.
  std::vector<Delta> takeDeltas();

  // The C entry points; the payload argument is the collector's address.
  static int fileCallback(const git_diff_delta* delta, float progress, void* payload);
  static int hunkCallback(const git_diff_delta* delta, const git_diff_hunk* hunk, void* payload);
  static int lineCallback(const git_diff_delta* delta, const git_diff_hunk* hunk, const git_diff_line* line,
                          void* payload);

 private:
  void finishCurrentDelta();

  const Encoding m_encoding;
  std::vector<Delta> m_deltas;
  std::optional<DeltaLite> m_currentDelta;
  std::vector<Hunk> m_currentHunks;
};

}  // namespace vantry
