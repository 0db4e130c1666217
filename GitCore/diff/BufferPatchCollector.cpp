/*
 * Gathers libgit2's callbacks, which come as a file, then its hunks, each followed by its lines.
 * One delta is open at a time, and the next file or takeDeltas closes it.
 */
#include "GitCore/diff/BufferPatchCollector.h"

namespace vantry {

void BufferPatchCollector::finishCurrentDelta() {
  if (!m_currentDelta) return;
  // Hashed before the next statement moves the hunks away.
  QString digest = Hunk::hashText(m_currentHunks);
  m_deltas.emplace_back(*m_currentDelta, std::move(m_currentHunks), std::move(digest), false);
  // A moved-from vector has no guaranteed content, so the next delta starts from a fresh one.
  m_currentHunks = {};
  m_currentDelta.reset();
}

std::vector<Delta> BufferPatchCollector::takeDeltas() {
  // No further file callback comes to close the last delta.
  finishCurrentDelta();
  return std::move(m_deltas);
}

int BufferPatchCollector::fileCallback(const git_diff_delta* delta, float, void* payload) {
  // A nonzero result makes libgit2 stop the diff.
  if (payload == nullptr) return -1;
  auto* self = static_cast<BufferPatchCollector*>(payload);
  self->finishCurrentDelta();
  self->m_currentDelta = DeltaLite::fromLibGit(*delta);
  return 0;
}

int BufferPatchCollector::hunkCallback(const git_diff_delta*, const git_diff_hunk* hunk, void* payload) {
  if (payload == nullptr) return -1;
  auto* self = static_cast<BufferPatchCollector*>(payload);
  Hunk current;
  current.oldStart = hunk->old_start;
  current.oldLines = hunk->old_lines;
  current.newStart = hunk->new_start;
  current.newLines = hunk->new_lines;
  // lineCallback appends to the last hunk in this list.
  self->m_currentHunks.push_back(std::move(current));
  return 0;
}

int BufferPatchCollector::lineCallback(const git_diff_delta*, const git_diff_hunk*, const git_diff_line* line,
                                       void* payload) {
  if (payload == nullptr) return -1;
  auto* self = static_cast<BufferPatchCollector*>(payload);
  // libgit2 reports a hunk before its lines; a line outside every hunk
  // belongs to none.
  if (!self->m_currentHunks.empty())
    self->m_currentHunks.back().lines.push_back(Line::fromLibGit(*line, self->m_encoding));
  return 0;
}

}  // namespace vantry
