#include "Keel2Core/merge/MergeLineDelta.h"

#include "GitCore/diff/Diff.h"
#include "GitCore/diff/PatchGenerator.h"
#include "GitCore/git/LibGitError.h"
#include "Keel2Core/compare/LibGitSetUp.h"

#include <QtConcurrent/QtConcurrentRun>

namespace vantry {

namespace {

std::optional<Delta> firstDelta(const QByteArray& oldData, const QByteArray& newData, const QString& path) {
  keepLibGitSetUp();
  return Diff::withTextDiffOptions(path, true, [&](git_diff_options* options) -> std::optional<Delta> {
    std::vector<Delta> deltas =
        PatchGenerator::patchForBuffersWithoutIds(oldData, newData, path, path, *options, Encoding::utf8());
    if (deltas.empty()) return std::nullopt;
    return std::move(deltas.front());
  });
}

// libgit2 reports nothing for identical contents; the later stages still
// need every line of the side, so the delta from nothing to the middle is
// turned into one of context lines on both sides.
std::optional<Delta> allContextDelta(const QByteArray& middle, const QString& path) {
  std::optional<Delta> delta = firstDelta(QByteArray(), middle, path);
  if (!delta) return Delta(DeltaLite(), {}, Hunk::hashText({}), false);
  for (Hunk& hunk : delta->patch.hunks) {
    hunk.oldStart = hunk.newStart;
    hunk.oldLines = hunk.newLines;
    for (Line& line : hunk.lines) {
      line.oldLineNumber = line.newLineNumber;
      line.lineOrigin =
          isEndOfFileMarker(line.lineOrigin) ? LineOrigin::noEOFNewlineContext : LineOrigin::context;
    }
  }
  delta->patch.hashString = Hunk::hashText(delta->patch.hunks);
  return delta;
}

}  // namespace

std::optional<Delta> mergeLineDelta(const QByteArray& side, const QByteArray& middle, const QString& path) {
  try {
    if (side == middle) return allContextDelta(middle, path);
    return firstDelta(side, middle, path);
  } catch (const LibGitError&) {
    return std::nullopt;
  }
}

std::pair<std::optional<Delta>, std::optional<Delta>> mergeLineDeltas(
    const QByteArray& left, const QByteArray& middle, const QByteArray& right, const QString& path,
    const std::function<void()>& meanwhile) {
  // Past this many bytes of the three texts together the diffs run one
  // after the other on the calling thread: each holds a table of every line
  // of its two texts, several times their size, and memory that a pool
  // thread frees stays with that thread's heap, where the panes built next
  // cannot use it.
  constexpr qsizetype kLargeMergeInputBytes = 16 * 1024 * 1024;
  if (left.size() + middle.size() + right.size() > kLargeMergeInputBytes) {
    if (meanwhile) meanwhile();
    std::optional<Delta> leftDelta = mergeLineDelta(left, middle, path);
    return {std::move(leftDelta), mergeLineDelta(right, middle, path)};
  }
  // The tasks hold their own copies of the texts, so that they may finish
  // on their own when `meanwhile` throws.
  QFuture<std::optional<Delta>> leftDelta =
      QtConcurrent::run([left, middle, path] { return mergeLineDelta(left, middle, path); });
  QFuture<std::optional<Delta>> rightDelta =
      QtConcurrent::run([right, middle, path] { return mergeLineDelta(right, middle, path); });
  if (meanwhile) meanwhile();
  return {leftDelta.takeResult(), rightDelta.takeResult()};
}

}  // namespace vantry
