#pragma once

#include "GitCore/diff/Delta.h"
#include "GitCore/diff/DiffResolverStatus.h"
#include "Utilities/CancelSwitch.h"
#include "Utilities/Encoding.h"

#include <git2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vantry {

class Repository;

// Collects the file, hunk and line callbacks of one libgit2 diff call into
// deltas. It counts every line over the whole call, stops libgit2 once
// `maxLineCount` is used up or the cancel switch fires, and hands one early
// result to `diffHandler` once `maxVisibleLineCount` lines have arrived.
// Used on the calling thread only; one payload per call.
class Payload {
 public:
  using DiffHandler = std::function<void(const std::vector<Delta>&, std::int64_t, DiffResolverStatus)>;

  Payload(std::int64_t maxVisibleLineCount, std::int64_t maxLineCount, Encoding defaultEncoding,
          std::shared_ptr<Repository> repository, std::optional<CancelSwitch> cancelSwitch,
          DiffHandler diffHandler);

  // The current file as far as it arrived, marked truncated; none before
  // the first file.
  std::optional<Delta> completedCurrentDelta() const;
  // Each answers true to stop libgit2.
  bool handleLine(const git_diff_line& line);
  void flushCurrentHunk();
  bool handleHunk(const git_diff_hunk& hunk);
  bool handleFile(const git_diff_delta& delta);
  // Every delta collected, the last one marked complete; run after the call
  // returned 0.
  std::vector<Delta> finishedDeltas() const;

  std::int64_t lineCount() const { return m_lineCount; }

  // The C entry points for libgit2; the payload argument is the address of
  // a std::shared_ptr<Payload>. They answer -1 to stop (also for a null
  // payload) and 0 to go on.
  static int fileCallback(const git_diff_delta* delta, float progress, void* payload);
  static int hunkCallback(const git_diff_delta* delta, const git_diff_hunk* hunk, void* payload);
  static int lineCallback(const git_diff_delta* delta, const git_diff_hunk* hunk, const git_diff_line* line,
                          void* payload);

 private:
  bool shouldCancel() const { return m_cancelSwitch && m_cancelSwitch->shouldCancel(); }
  Encoding encodingOfCurrentFile() const;

  const std::int64_t m_maxVisibleLineCount;
  const std::int64_t m_maxLineCount;
  const Encoding m_defaultEncoding;
  const std::shared_ptr<Repository> m_repository;
  const std::optional<CancelSwitch> m_cancelSwitch;
  std::vector<Delta> m_deltas;
  std::int64_t m_lineCount = 0;
  std::vector<Hunk> m_currentHunks;
  std::optional<Hunk> m_currentHunk;
  std::vector<Line> m_currentLines;
  const DiffHandler m_diffHandler;
  bool m_haveSentTruncatedDiff = false;
  bool m_isFirstDelta = true;
  std::optional<DeltaLite> m_currentDelta;
};

}  // namespace vantry
