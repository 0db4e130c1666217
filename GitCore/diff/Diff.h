#pragma once

#include "GitCore/diff/Delta.h"
#include "GitCore/diff/DeltaLite.h"
#include "GitCore/diff/DiffResolverStatus.h"
#include "GitCore/diff/PatchMaker.h"
#include "GitCore/diff/TreeDiffRecipe.h"
#include "GitCore/git/GitStrArray.h"
#include "GitCore/git/LibGitObject.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <git2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vantry {

class Index;
class LibGitError;
class Repository;
class Tree;
struct SubDiff;

// One libgit2 diff, turned on demand and only once into full and lite delta
// lists; rename and copy detection runs before the first list is built when
// the creator asked for it.
//
// Its operations run one at a time (m_mutex, the diff's own lock); with
// a repository, each takes the repository's lock first, so that the two
// locks are always taken in the same order. Shared by std::shared_ptr; git_diff_free runs
// when the last reference goes.
class Diff {
 public:
  struct FindRenamesAndCopiesOptions {
    bool isForWorkspace = false;    // the new side is the work tree: untracked files take part
    bool includeCopies = false;     // also copies, of identical content only
    bool removeUnmodified = false;  // drop the unmodified entries copy detection needed
  };

  // Deltas in display order, the lines whose patch they carry, and whether
  // they cover the whole diff.
  using LoadResult = std::tuple<std::vector<Delta>, std::int64_t, DiffResolverStatus>;

  // A full patch is loaded only while fewer lines than this are populated.
  static constexpr std::int64_t kPopulatedLineBudget = 2000;

  // Takes ownership; null for a null handle.
  static std::shared_ptr<Diff> make(LibGitHandle<git_diff> handle, std::shared_ptr<Repository> repository,
                                    std::optional<FindRenamesAndCopiesOptions> findRenamesAndCopiesOptions);

  // The generators. Each throws LibGitError (logged); null when libgit2
  // gives no diff. An absent tree is the empty tree, an absent index the
  // repository's own. The callers hold the repository lock; the Locked
  // forms take it.
  static std::shared_ptr<Diff> treeToTree(git_diff_options options,
                                          const std::shared_ptr<Repository>& repository,
                                          const std::optional<Tree>& oldTree,
                                          const std::optional<Tree>& newTree,
                                          std::optional<FindRenamesAndCopiesOptions> renames);
  static std::shared_ptr<Diff> treeToIndex(git_diff_options options,
                                           const std::shared_ptr<Repository>& repository,
                                           const std::optional<Tree>& tree, const std::optional<Index>& index,
                                           std::optional<FindRenamesAndCopiesOptions> renames);
  static std::shared_ptr<Diff> treeToWorkdirWithIndex(git_diff_options options,
                                                      const std::shared_ptr<Repository>& repository,
                                                      const std::optional<Tree>& tree,
                                                      std::optional<FindRenamesAndCopiesOptions> renames);
  // The options' pathspec is replaced by `pathspec` when `paths` is not
  // empty.
  static std::shared_ptr<Diff> indexToWorkdir(const git_strarray& pathspec, const QStringList& paths,
                                              git_diff_options options,
                                              const std::shared_ptr<Repository>& repository,
                                              const Index& index);
  // The given paths, taken literally, against the work tree (untracked
  // files included, mode changes and submodules ignored); null for no paths
  // or no index.
  static std::shared_ptr<Diff> indexToWorkdir(const QStringList& paths,
                                              const std::shared_ptr<Repository>& repository);
  // A diff parsed from patch text.
  static std::shared_ptr<Diff> fromBuffer(const QByteArray& data,
                                          const std::shared_ptr<Repository>& repository);

  static std::shared_ptr<Diff> treeToTreeLocked(git_diff_options options,
                                                const std::shared_ptr<Repository>& repository,
                                                const std::optional<Tree>& oldTree,
                                                const std::optional<Tree>& newTree,
                                                std::optional<FindRenamesAndCopiesOptions> renames);
  static std::shared_ptr<Diff> treeToIndexLocked(git_diff_options options,
                                                 const std::shared_ptr<Repository>& repository,
                                                 const std::optional<Tree>& tree,
                                                 const std::optional<Index>& index,
                                                 std::optional<FindRenamesAndCopiesOptions> renames);
  static std::shared_ptr<Diff> workspaceDiffLocked(git_diff_options options,
                                                   const std::shared_ptr<Repository>& repository,
                                                   const std::optional<Tree>& tree,
                                                   std::optional<FindRenamesAndCopiesOptions> renames);
  static std::shared_ptr<Diff> indexToWorkdirLocked(const QStringList& paths,
                                                    const std::shared_ptr<Repository>& repository);

  ~Diff();
  Diff(const Diff&) = delete;
  Diff& operator=(const Diff&) = delete;

  const std::shared_ptr<Repository>& repository() const { return m_repository; }
  // Borrowed: lives as long as this diff; use it under the repository lock.
  git_diff* handle() const { return m_libgitObject.object(); }
  const std::optional<FindRenamesAndCopiesOptions>& findRenamesAndCopiesOptions() const {
    return m_findRenamesAndCopiesOptions;
  }
  // What makes this diff's patches: it knows the work-tree side.
  const PatchMaker& patchMaker() const { return m_patchMaker; }
  // Deltas of subtrees the diff could not read (ReadableTree), which it was
  // made around: every whole list ends with them. Set before the first list
  // is loaded.
  void setUnreadableSubtrees(std::vector<Delta> subtrees) { m_unreadableSubtrees = std::move(subtrees); }

  // Every delta with its patch, in display order; a delta whose blob cannot
  // be read is kept with the failure, and one libgit2 makes no patch for is
  // left out. Loaded once; the list is never changed
  // afterwards, so readers share it instead of copying it.
  std::shared_ptr<const std::vector<Delta>> sharedDeltas();
  // The first deltas of a list as they are made, in order: each part
  // follows the one before.
  using DeltaParts = std::function<void(std::span<const Delta> part)>;
  // sharedDeltas(), telling `parts` the list's first deltas while the rest
  // are made, for a diff of trees or of a tree and the work tree (whose
  // patches are made on several threads): parts of at least `partLength`
  // deltas, each following the one before. The deltas after the last part
  // told are only in the list returned, of which the parts told are the
  // start. Nothing is told of a list loaded before, nor for a diff of
  // another kind.
  // `parts` runs while the patch workers hold the parallel pool: it must not
  // wait for the pool.
  std::shared_ptr<const std::vector<Delta>> sharedDeltas(size_t partLength, const DeltaParts& parts);
  // A copy of the same, for callers that keep or change it.
  std::vector<Delta> deltas();
  // Every delta without its patch, in libgit2's order.
  std::vector<DeltaLite> unsortedLiteDeltas();
  // The same in display order.
  std::vector<DeltaLite> liteDeltas();
  size_t numberOfDeltas() const;

  // The deltas in display order, patches loaded while the populated lines
  // stay below kPopulatedLineBudget and placeholders after that. None when
  // the calling task is cancelled. Throws LibGitError or DeltaError. The
  // repository argument plays no part: the diff's own lock is taken.
  std::optional<LoadResult> fullerDeltas(const std::shared_ptr<Repository>& repository);
  // The same, ending as soon as more than `maxVisibleLineCount` lines are
  // populated (status visibleLines).
  std::optional<LoadResult> truncatedDeltas(std::int64_t maxVisibleLineCount,
                                            const std::shared_ptr<Repository>& repository);
  // fullerDeltas for the holder of this diff's latest cut list (status
  // visibleLines), handed back: its deltas are kept and loading goes on
  // after them, so that no patch is made twice. Any other list is dropped
  // and the whole is loaded from the start.
  std::optional<LoadResult> completedDeltas(LoadResult cut);

  // The part of this diff that the changed paths touch.
  SubDiff subDiff(const QStringList& affectedPaths);

  // The digest text of every placeholder: Hunk::hashText of no hunks.
  static QString placeholderHashString();

  // --- Option builders: each builds one option set and hands it to `body`.

  // A file larger than this (bytes) is diffed as binary, judged by its
  // size alone, so that it is never read whole: the view says it is too
  // large to show.
  static constexpr git_off_t kLargestTextFileSize = git_off_t(32) << 20;
  // True when a side of `delta` is larger than kLargestTextFileSize.
  static bool isTooLargeToShow(const LiteDelta& delta);

  // Version-1 options, with kLargestTextFileSize, after `configure` when
  // given.
  static git_diff_options makeOptions(const std::function<void(git_diff_options&)>& configure = {});
  // The merge engine's text diff: forced text (and patience), one line of
  // context and of inter-hunk lines.
  static git_diff_options textDiffOptions(const git_strarray& pathspec, bool patience);
  // The compare engine's: forced text; patience with minimal; `flag`
  // ignores whitespace (with the indent heuristic).
  static git_diff_options textDiffOptions(const git_strarray& pathspec, bool flag, bool patience);
  // The working-copy diff: untracked files, submodules ignored, the user's
  // context lines.
  static git_diff_options workspaceDiffOptions(const git_strarray& pathspec, bool includeUnmodified,
                                               bool showUntrackedContent);

  template <class F>
  static auto withTextDiffOptions(const QStringList& pathspec, bool patience, F&& body) {
    return withGitStrArray(pathspec, [&](git_strarray& array) {
      git_diff_options options = textDiffOptions(array, patience);
      return body(&options);
    });
  }
  template <class F>
  static auto withTextDiffOptions(const QString& path, bool patience, F&& body) {
    return withTextDiffOptions(QStringList{path}, patience, std::forward<F>(body));
  }
  template <class F>
  static auto withTextDiffOptions(const QStringList& pathspec, bool patience, bool flag, F&& body) {
    return withGitStrArray(pathspec, [&](git_strarray& array) {
      git_diff_options options = textDiffOptions(array, flag, patience);
      return body(&options);
    });
  }
  template <class F>
  static auto withTextDiffOptions(const QString& path, bool patience, bool flag, F&& body) {
    return withTextDiffOptions(QStringList{path}, patience, flag, std::forward<F>(body));
  }
  template <class F>
  static auto withWorkspaceDiffOptions(const QStringList& pathspec, bool includeUnmodified,
                                       bool showUntrackedContent, F&& body) {
    return withGitStrArray(pathspec, [&](git_strarray& array) {
      git_diff_options options = workspaceDiffOptions(array, includeUnmodified, showUntrackedContent);
      return body(&options);
    });
  }

 private:
  Diff(LibGitHandle<git_diff> handle, std::shared_ptr<Repository> repository,
       std::optional<FindRenamesAndCopiesOptions> options);

  // The repository's handle, null without one.
  git_repository* repositoryHandle() const;
  // Runs `body` under the repository lock (when there is a repository) and
  // then the diff's own lock.
  template <class F>
  auto withLocks(F&& body);

  // Goes on after `loaded`, the first deltas of the display order with
  // `populated` lines.
  std::optional<LoadResult> loadDeltas(std::optional<std::int64_t> maxVisibleLineCount,
                                       std::vector<Delta> loaded = {}, std::int64_t populated = 0);
  // Delta `index` with its patch and line count; an unreadable delta
  // carrying the failure when a blob of `lite`, its summary, cannot be read.
  Delta patchedDelta(size_t index, const DeltaLite& lite) const;
  // Patches are made this many at a time.
  static constexpr size_t kPatchBatchSize = 64;
  struct PatchBatchItem {
    size_t index;  // of the delta in the diff
    MadePatch made;
  };
  using PatchBatch = std::vector<PatchBatchItem>;

  std::vector<Delta> loadAllDeltas();
  // The deltas of a diff a TreeDiffRecipe can make again, made in display
  // order and told in parts as sharedDeltas(partLength, parts) tells them.
  std::vector<Delta> loadDeltasInParts(size_t partLength, const DeltaParts& parts);
  // The patches of deltas [begin, end) that libgit2 can make; a delta
  // whose blob cannot be read goes into `loaded` with the failure.
  PatchBatch makePatches(size_t begin, size_t end, std::vector<std::optional<Delta>>& loaded) const;
  // The loaded deltas in order, without the ones left out.
  static std::vector<Delta> presentDeltas(std::vector<std::optional<Delta>> loaded);
  std::vector<DeltaLite> loadLiteDeltas();
  // m_displayOrder, made when it is not yet; under the locks.
  const std::vector<std::pair<size_t, DeltaLite>>& displayOrder();
  void findRenamesAndCopiesIfNeeded();
  void findRenamesAndCopies(const FindRenamesAndCopiesOptions& options);
  static git_diff_find_options findOptions(const FindRenamesAndCopiesOptions& options,
                                           git_diff_similarity_metric& metric);
  // git_diff_find_similar; a failure is logged and answers false.
  bool findSimilar(const git_diff_find_options& options);
  // The new sides of the renames and copies found so far.
  std::unordered_set<const git_diff_file*> pairedNewFiles() const;

  const std::shared_ptr<Repository> m_repository;
  LibGitObject<git_diff> m_libgitObject;
  const std::optional<FindRenamesAndCopiesOptions> m_findRenamesAndCopiesOptions;
  std::recursive_mutex m_mutex;
  std::shared_ptr<const std::vector<Delta>> m_deltas;
  std::optional<std::vector<DeltaLite>> m_unsortedLiteDeltas;
  std::optional<std::vector<DeltaLite>> m_liteDeltas;
  // The unsorted lite deltas in display order, with their indexes.
  std::optional<std::vector<std::pair<size_t, DeltaLite>>> m_displayOrder;
  // The length and populated lines of the latest cut list, which
  // completedDeltas may go on from.
  struct Cut {
    size_t length;
    std::int64_t populated;
  };
  std::optional<Cut> m_latestCut;
  // How a tree-to-tree diff was made, so that workers can make it again and
  // share its patches; none for other diffs.
  std::optional<TreeDiffRecipe> m_treeDiffRecipe;
  PatchMaker m_patchMaker;
  std::vector<Delta> m_unreadableSubtrees;
  bool m_haveLoadedDeltas = false;
  bool m_haveLoadedLiteDeltas = false;
  bool m_haveLookedForRenamesAndCopies = false;
};

// git_diff_merge of `from` into `onto` (an absent diff is a null handle).
// Throws LibGitError.
void mergeDiffs(const std::shared_ptr<Diff>& onto, const std::shared_ptr<Diff>& from);

}  // namespace vantry
