/*
 * Builds a list of deltas from the stream of file, hunk and line events that libgit2 sends. Lines
 * gather in the open hunk, the open hunk joins the current file's hunks when the next one starts,
 * and the file joins the finished deltas when the next file starts. One line count runs across all
 * files and decides both the early partial result and the stop.
 */
#include "GitCore/diff/Payload.h"

#include "GitCore/git/Repository.h"
#include "GitCore/git/WorkTreeAttributes.h"

namespace vantry {

namespace {

// The argument must point at a `std::shared_ptr<Payload>`, not at a `Payload`, as the cast cannot
// check it. A shared pointer that holds nothing also gives null, which makes the callbacks stop.
Payload* payloadOf(void* payload) {
  if (payload == nullptr) return nullptr;
  return static_cast<std::shared_ptr<Payload>*>(payload)->get();
}

}  // namespace

Payload::Payload(std::int64_t maxVisibleLineCount, std::int64_t maxLineCount, Encoding defaultEncoding,
                 std::shared_ptr<Repository> repository, std::optional<CancelSwitch> cancelSwitch,
                 DiffHandler diffHandler)
    : m_maxVisibleLineCount(maxVisibleLineCount),
      m_maxLineCount(maxLineCount),
      m_defaultEncoding(std::move(defaultEncoding)),
      m_repository(std::move(repository)),
      m_cancelSwitch(std::move(cancelSwitch)),
      m_diffHandler(std::move(diffHandler)) {}

std::optional<Delta> Payload::completedCurrentDelta() const {
  if (!m_currentDelta) return std::nullopt;
  // Works on copies, since `handleLine` calls this in the middle of a file and goes on collecting
  // into the same members.
  std::vector<Hunk> hunks = m_currentHunks;
  if (m_currentHunk) {
    Hunk last = *m_currentHunk;
    last.lines = m_currentLines;
    hunks.push_back(std::move(last));
  }
  // Hashed before the call below, where `hunks` is moved away.
  QString digest = Hunk::hashText(hunks);
  return Delta(*m_currentDelta, std::move(hunks), std::move(digest), true);
}

Encoding Payload::encodingOfCurrentFile() const {
  if (!m_currentDelta || !m_repository) return m_defaultEncoding;
  // The new path wins, so a renamed file is decoded by the attributes of its new name.
  if (m_currentDelta->newFile)
    return WorkTreeAttributes::textEncoding(*m_repository, m_currentDelta->newFile->path);
  if (m_currentDelta->oldFile)
    return WorkTreeAttributes::textEncoding(*m_repository, m_currentDelta->oldFile->path);
  return m_defaultEncoding;
}

bool Payload::handleLine(const git_diff_line& line) {
  if (shouldCancel()) return true;
  // A line is refused only once the count is past the budget, a hunk as soon
  // as it is reached.
  if (m_lineCount > m_maxLineCount) return true;
  ++m_lineCount;
  m_currentLines.push_back(Line::fromLibGit(line, encodingOfCurrentFile()));
  if (!m_haveSentTruncatedDiff && 0 < m_maxVisibleLineCount && m_maxVisibleLineCount < m_maxLineCount &&
      m_lineCount >= m_maxVisibleLineCount) {
    std::vector<Delta> partial = m_deltas;
    if (auto current = completedCurrentDelta()) partial.push_back(std::move(*current));
    m_diffHandler(partial, m_lineCount, DiffResolverStatus::visibleLines);
    m_haveSentTruncatedDiff = true;
  }
  return false;
}

void Payload::flushCurrentHunk() {
  if (!m_currentHunk) return;
  Hunk hunk = std::move(*m_currentHunk);
  hunk.lines = std::move(m_currentLines);
  m_currentHunks.push_back(std::move(hunk));
  m_currentHunk.reset();
  m_currentLines.clear();
}

bool Payload::handleHunk(const git_diff_hunk& hunk) {
  if (shouldCancel()) return true;
  // Tested before the flush, so a refused hunk leaves the previous one open for
  // `completedCurrentDelta` to include.
  if (m_lineCount >= m_maxLineCount) return true;
  flushCurrentHunk();
  Hunk current;
  current.oldStart = hunk.old_start;
  current.oldLines = hunk.old_lines;
  current.newStart = hunk.new_start;
  current.newLines = hunk.new_lines;
  m_currentHunk = std::move(current);
  return false;
}

bool Payload::handleFile(const git_diff_delta& delta) {
  if (shouldCancel()) return true;
  if (!m_isFirstDelta) {
    if (auto finished = completedCurrentDelta()) {
      if (m_lineCount <= m_maxLineCount) finished->setTruncated(false);
      m_currentHunks.clear();
      m_currentHunk.reset();
      m_currentLines.clear();
      m_deltas.push_back(std::move(*finished));
    }
  }
  m_isFirstDelta = false;
  // Replaced only now, as `completedCurrentDelta` above still needs the previous file.
  m_currentDelta = DeltaLite::fromLibGit(delta);
  return false;
}

std::vector<Delta> Payload::finishedDeltas() const {
  std::vector<Delta> result = m_deltas;
  if (auto current = completedCurrentDelta()) result.push_back(std::move(*current));
  // No further file event comes to close the last file, so its mark is cleared here.
  if (!result.empty()) result.back().setTruncated(false);
  return result;
}

int Payload::fileCallback(const git_diff_delta* delta, float, void* payload) {
  Payload* self = payloadOf(payload);
  if (self == nullptr) return -1;
  return self->handleFile(*delta) ? -1 : 0;
}

int Payload::hunkCallback(const git_diff_delta*, const git_diff_hunk* hunk, void* payload) {
  Payload* self = payloadOf(payload);
  if (self == nullptr) return -1;
  return self->handleHunk(*hunk) ? -1 : 0;
}

int Payload::lineCallback(const git_diff_delta*, const git_diff_hunk*, const git_diff_line* line,
                          void* payload) {
  Payload* self = payloadOf(payload);
  if (self == nullptr) return -1;
  return self->handleLine(*line) ? -1 : 0;
}

}  // namespace vantry
