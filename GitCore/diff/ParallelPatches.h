#pragma once

#include "GitCore/diff/Delta.h"
#include "GitCore/diff/PatchMaker.h"

#include <QByteArray>

#include <git2.h>

#include <functional>
#include <optional>
#include <vector>

namespace vantry {

class TreeDiffRecipe;

// The patches of a diff a TreeDiffRecipe can make again, made on several
// threads at once, a run of neighbouring deltas at a time. The calling
// thread makes its runs from the diff itself; a worker makes each of its
// runs from the same diff made again on a repository handle of its own and
// narrowed to the run's paths, since a diff and a repository handle serve
// one thread at a time. A worker's delta
// is used only when it matches the diff's own as it was before any patch
// was made; every other delta, and every one a worker fails on, is made by
// the calling thread. So the result is the one making every patch on the
// calling thread gives.
class ParallelPatches {
 public:
  // Below this many deltas a diff's patches are all made on the calling
  // thread: opening a worker's repository costs more than it saves.
  static constexpr size_t kDeltasPerWorker = 48;

  // Delta `i` of `diff` with its patch at index i, lines not counted, or
  // with the failure where a blob of it cannot be read (logged); none where
  // libgit2 makes no patch.
  // `repository` is the diff's, opened at the folder `repositoryPath`;
  // `maker` makes the diff's patches, and the workers' of the same diff.
  // The caller holds the repository lock; the workers never take it.
  static std::vector<std::optional<Delta>> load(git_diff* diff, git_repository* repository,
                                                const PatchMaker& maker, const TreeDiffRecipe& recipe,
                                                const QByteArray& repositoryPath);

  // Told, on the calling thread, how many of the first deltas of the order
  // are made (each time more are); it may take them out of `loaded`.
  using Progress = std::function<void(size_t made, std::vector<std::optional<Delta>>& loaded)>;
  // The same, made in `order` (indexes of the diff's deltas, each at most
  // once; any other delta after them) as far as the threads allow, so that
  // the first of the order are done first, and telling `progress` as they
  // are: last with every delta of the order.
  static std::vector<std::optional<Delta>> load(git_diff* diff, git_repository* repository,
                                                const PatchMaker& maker, const TreeDiffRecipe& recipe,
                                                const QByteArray& repositoryPath,
                                                const std::vector<size_t>& order, const Progress& progress);
};

}  // namespace vantry
