#include "GitCore/diff/Diff.h"

#include "GitCore/diff/ComparableDelta.h"
#include "GitCore/diff/DiffFailure.h"
#include "GitCore/diff/ParallelPatches.h"
#include "GitCore/diff/SubDiff.h"
#include "GitCore/git/Index.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Preferences.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Tree.h"
#include "Utilities/ParallelMap.h"
#include "platform/CancellationToken.h"

#include <QFile>

#include <git2/sys/hashsig.h>

#include <algorithm>
#include <limits>
#include <set>
#include <unordered_set>

namespace vantry {

namespace {

bool taskIsCancelled() { return platform::CancellationToken::isCurrentCancelled(); }

// Ignore whitespace, and give small files signatures too.
constexpr std::int32_t kHashsigOptions = GIT_HASHSIG_IGNORE_WHITESPACE | GIT_HASHSIG_ALLOW_SMALL_FILES;

// Only the first bytes of an in-memory side are hashed.
constexpr size_t kBufferSignatureBytes = 4096;

// Candidates the similarity search compares, per side (libgit2 tries that
// many targets, and that many sources for each).
constexpr size_t kRenameLimit = 100;

// What the similarity callbacks are handed.
struct MetricPayload {
  std::int32_t hashsigOptions = kHashsigOptions;
  // New sides already paired by the exact search, as the diff's own records
  // (libgit2 hands the callbacks those): they get the paired mark for a
  // signature, so that the similarity search never pairs them again
  // (libgit2 would take a rename for a target again and fail).
  std::unordered_set<const git_diff_file*> paired;
};

bool isPaired(const git_diff_file* file, void* payload) {
  return static_cast<const MetricPayload*>(payload)->paired.count(file) != 0;
}

// The signature of a paired side: a mark that libgit2 keeps like any other,
// where no signature at all made it read the side's blob again for every
// source it measured the side against (a renaming commit of 900 files read
// each of them some 70 times). Measured against anything, it scores -1, as a
// side without a signature does.
char pairedMark;
void* const kPairedSignature = &pairedMark;

git_hashsig_option_t hashsigOptions(void* payload) {
  return static_cast<git_hashsig_option_t>(static_cast<const MetricPayload*>(payload)->hashsigOptions);
}

int fileSignature(void** out, const git_diff_file* file, const char* fullPath, void* payload) {
  if (taskIsCancelled()) return -1;
  if (out == nullptr || payload == nullptr) return 0;
  if (isPaired(file, payload)) {
    *out = kPairedSignature;
    return 0;
  }
  return git_hashsig_create_fromfile(reinterpret_cast<git_hashsig**>(out), fullPath, hashsigOptions(payload));
}

int bufferSignature(void** out, const git_diff_file* file, const char* buffer, size_t length, void* payload) {
  if (taskIsCancelled()) return -1;
  if (out == nullptr || payload == nullptr) return 0;
  if (isPaired(file, payload)) {
    *out = kPairedSignature;
    return 0;
  }
  return git_hashsig_create(reinterpret_cast<git_hashsig**>(out), buffer,
                            std::min(length, kBufferSignatureBytes), hashsigOptions(payload));
}

void freeSignature(void* signature, void*) {
  if (signature != kPairedSignature) git_hashsig_free(static_cast<git_hashsig*>(signature));
}

// libgit2 scores two sides with the same object id 100 before it asks the
// metric, so the metric only sees sides that differ: however alike their
// signatures (whitespace, or a change behind the hashed bytes), they are
// never fully similar.
constexpr int kHighestInexactScore = 99;

int similarity(int* score, void* a, void* b, void*) {
  if (taskIsCancelled()) return -1;
  if (a == kPairedSignature || b == kPairedSignature) {
    if (score != nullptr) *score = -1;
    return 0;
  }
  const int result = git_hashsig_compare(static_cast<git_hashsig*>(a), static_cast<git_hashsig*>(b));
  if (result < 0) return result;
  if (score != nullptr) *score = std::min(result, kHighestInexactScore);
  return 0;
}

git_tree* treeHandle(const std::optional<Tree>& tree) {
  return tree ? tree->libgitObject().object() : nullptr;
}

}  // namespace

Diff::Diff(LibGitHandle<git_diff> handle, std::shared_ptr<Repository> repository,
           std::optional<FindRenamesAndCopiesOptions> options)
    : m_repository(std::move(repository)),
      m_libgitObject(std::move(handle)),
      m_findRenamesAndCopiesOptions(options) {}

Diff::~Diff() = default;

std::shared_ptr<Diff> Diff::make(LibGitHandle<git_diff> handle, std::shared_ptr<Repository> repository,
                                 std::optional<FindRenamesAndCopiesOptions> findRenamesAndCopiesOptions) {
  if (!handle) return nullptr;
  return std::shared_ptr<Diff>(
      new Diff(std::move(handle), std::move(repository), findRenamesAndCopiesOptions));
}

git_repository* Diff::repositoryHandle() const { return m_repository ? m_repository->handle() : nullptr; }

template <class F>
auto Diff::withLocks(F&& body) {
  if (m_repository) {
    return m_repository->withLock([&] {
      std::lock_guard lock(m_mutex);
      return body();
    });
  }
  std::lock_guard lock(m_mutex);
  return body();
}

// --- Generators -----------------------------------------------------------

std::shared_ptr<Diff> Diff::treeToTree(git_diff_options options,
                                       const std::shared_ptr<Repository>& repository,
                                       const std::optional<Tree>& oldTree, const std::optional<Tree>& newTree,
                                       std::optional<FindRenamesAndCopiesOptions> renames) {
  LibGitHandle<git_diff> diff;
  {
    const int status = git_diff_tree_to_tree(out(diff), repository->handle(), treeHandle(oldTree),
                                             treeHandle(newTree), &options);
    LibGitError::check(status);
  }
  std::shared_ptr<Diff> made = make(std::move(diff), repository, renames);
  if (made) made->m_treeDiffRecipe = TreeDiffRecipe::make(options, treeHandle(oldTree), treeHandle(newTree));
  return made;
}

std::shared_ptr<Diff> Diff::treeToIndex(git_diff_options options,
                                        const std::shared_ptr<Repository>& repository,
                                        const std::optional<Tree>& tree, const std::optional<Index>& index,
                                        std::optional<FindRenamesAndCopiesOptions> renames) {
  LibGitHandle<git_diff> diff;
  {
    const int status = git_diff_tree_to_index(out(diff), repository->handle(), treeHandle(tree),
                                              index ? index->libgitObject().object() : nullptr, &options);
    LibGitError::check(status);
  }
  return make(std::move(diff), repository, renames);
}

std::shared_ptr<Diff> Diff::treeToWorkdirWithIndex(git_diff_options options,
                                                   const std::shared_ptr<Repository>& repository,
                                                   const std::optional<Tree>& tree,
                                                   std::optional<FindRenamesAndCopiesOptions> renames) {
  LibGitHandle<git_diff> diff;
  {
    const int status =
        git_diff_tree_to_workdir_with_index(out(diff), repository->handle(), treeHandle(tree), &options);
    LibGitError::check(status);
  }
  std::shared_ptr<Diff> made = make(std::move(diff), repository, renames);
  if (made) {
    // A notify callback here only leaves deltas out, and the recipe remakes
    // only paths the diff has: it does without the callback.
    git_diff_options remade = options;
    remade.notify_cb = nullptr;
    if (!remade.progress_cb) remade.payload = nullptr;
    made->m_treeDiffRecipe = TreeDiffRecipe::makeToWorkdir(remade, treeHandle(tree));
    made->m_patchMaker = PatchMaker::forWorkTree(options);
  }
  return made;
}

std::shared_ptr<Diff> Diff::indexToWorkdir(const git_strarray& pathspec, const QStringList& paths,
                                           git_diff_options options,
                                           const std::shared_ptr<Repository>& repository,
                                           const Index& index) {
  if (!paths.isEmpty()) options.pathspec = pathspec;
  LibGitHandle<git_diff> diff;
  {
    const int status =
        git_diff_index_to_workdir(out(diff), repository->handle(), index.libgitObject().object(), &options);
    LibGitError::check(status);
  }
  std::shared_ptr<Diff> made = make(std::move(diff), repository, std::nullopt);
  if (made) made->m_patchMaker = PatchMaker::forWorkTree(options);
  return made;
}

std::shared_ptr<Diff> Diff::indexToWorkdir(const QStringList& paths,
                                           const std::shared_ptr<Repository>& repository) {
  if (paths.isEmpty()) return nullptr;
  const std::optional<Index> index = repository->withLock([&] { return repository->openIndex(); });
  if (!index) return nullptr;
  git_diff_options options;
  LibGitError::check(git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION));
  options.flags = GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_IGNORE_FILEMODE | GIT_DIFF_IGNORE_SUBMODULES |
                  GIT_DIFF_DISABLE_PATHSPEC_MATCH | GIT_DIFF_SKIP_BINARY_CHECK |
                  GIT_DIFF_ENABLE_FAST_UNTRACKED_DIRS;
  return withGitStrArray(
      paths, [&](git_strarray& array) { return indexToWorkdir(array, paths, options, repository, *index); });
}

std::shared_ptr<Diff> Diff::fromBuffer(const QByteArray& data,
                                       const std::shared_ptr<Repository>& repository) {
  LibGitHandle<git_diff> diff;
  {
    const int status = git_diff_from_buffer(out(diff), data.constData(), size_t(data.size()));
    LibGitError::check(status);
  }
  return make(std::move(diff), repository, std::nullopt);
}

std::shared_ptr<Diff> Diff::treeToTreeLocked(git_diff_options options,
                                             const std::shared_ptr<Repository>& repository,
                                             const std::optional<Tree>& oldTree,
                                             const std::optional<Tree>& newTree,
                                             std::optional<FindRenamesAndCopiesOptions> renames) {
  return repository->withLock([&] { return treeToTree(options, repository, oldTree, newTree, renames); });
}

std::shared_ptr<Diff> Diff::treeToIndexLocked(git_diff_options options,
                                              const std::shared_ptr<Repository>& repository,
                                              const std::optional<Tree>& tree,
                                              const std::optional<Index>& index,
                                              std::optional<FindRenamesAndCopiesOptions> renames) {
  return repository->withLock([&] { return treeToIndex(options, repository, tree, index, renames); });
}

std::shared_ptr<Diff> Diff::workspaceDiffLocked(git_diff_options options,
                                                const std::shared_ptr<Repository>& repository,
                                                const std::optional<Tree>& tree,
                                                std::optional<FindRenamesAndCopiesOptions> renames) {
  return repository->withLock([&] { return treeToWorkdirWithIndex(options, repository, tree, renames); });
}

std::shared_ptr<Diff> Diff::indexToWorkdirLocked(const QStringList& paths,
                                                 const std::shared_ptr<Repository>& repository) {
  return repository->withLock([&] { return indexToWorkdir(paths, repository); });
}

// --- Lists ----------------------------------------------------------------

size_t Diff::numberOfDeltas() const { return git_diff_num_deltas(handle()); }

void Diff::findRenamesAndCopiesIfNeeded() {
  if (m_haveLookedForRenamesAndCopies || !m_findRenamesAndCopiesOptions) return;
  m_haveLookedForRenamesAndCopies = true;
  findRenamesAndCopies(*m_findRenamesAndCopiesOptions);
}

// Two searches: the exact one pairs sides with the same object id among all
// candidates (a cheap comparison of ids, and libgit2 hashes working files
// for it), then the similarity search, within kRenameLimit, pairs what is
// left. Copies are found by the exact search alone.
void Diff::findRenamesAndCopies(const FindRenamesAndCopiesOptions& options) {
  MetricPayload payload;
  git_diff_similarity_metric metric{fileSignature, bufferSignature, freeSignature, similarity, &payload};
  git_diff_find_options exact = findOptions(options, metric);
  exact.flags |= GIT_DIFF_FIND_EXACT_MATCH_ONLY;
  exact.rename_limit = std::numeric_limits<size_t>::max();
  if (!findSimilar(exact) || options.includeCopies) return;
  payload.paired = pairedNewFiles();
  findSimilar(findOptions(options, metric));
}

git_diff_find_options Diff::findOptions(const FindRenamesAndCopiesOptions& options,
                                        git_diff_similarity_metric& metric) {
  git_diff_find_options find;
  git_diff_find_options_init(&find, GIT_DIFF_FIND_OPTIONS_VERSION);
  std::uint32_t flags = options.includeCopies
                            ? (GIT_DIFF_FIND_RENAMES | GIT_DIFF_FIND_COPIES |
                               GIT_DIFF_FIND_COPIES_FROM_UNMODIFIED | GIT_DIFF_FIND_EXACT_MATCH_ONLY)
                            : GIT_DIFF_FIND_RENAMES;
  if (options.isForWorkspace) flags |= GIT_DIFF_FIND_FOR_UNTRACKED;
  if (options.removeUnmodified) flags |= GIT_DIFF_FIND_REMOVE_UNMODIFIED;
  find.flags = flags;
  find.rename_threshold = 0;
  find.rename_from_rewrite_threshold = 0;
  find.copy_threshold = 0;
  find.break_rewrite_threshold = 0;
  find.rename_limit = kRenameLimit;
  find.metric = &metric;
  return find;
}

bool Diff::findSimilar(const git_diff_find_options& options) {
  const int status = git_diff_find_similar(handle(), &options);
  if (status == 0) return true;
  // The diff keeps whatever libgit2 left; the load that asked goes on.
  LibGitError::fromFailedCall(status, "error finding similar: %{public, redact.paths}@");
  return false;
}

std::unordered_set<const git_diff_file*> Diff::pairedNewFiles() const {
  std::unordered_set<const git_diff_file*> paired;
  const size_t count = numberOfDeltas();
  for (size_t i = 0; i < count; ++i) {
    const git_diff_delta* delta = git_diff_get_delta(handle(), i);
    if (delta != nullptr && (delta->status == GIT_DELTA_RENAMED || delta->status == GIT_DELTA_COPIED))
      paired.insert(&delta->new_file);
  }
  return paired;
}

std::shared_ptr<const std::vector<Delta>> Diff::sharedDeltas() { return sharedDeltas(0, nullptr); }

std::shared_ptr<const std::vector<Delta>> Diff::sharedDeltas(size_t partLength, const DeltaParts& parts) {
  return withLocks([&] {
    if (m_deltas) return m_deltas;
    if (!m_haveLoadedDeltas && !m_haveLoadedLiteDeltas && !taskIsCancelled()) findRenamesAndCopiesIfNeeded();
    m_haveLoadedDeltas = true;
    if (parts && m_treeDiffRecipe && m_repository) {
      std::vector<Delta> list = loadDeltasInParts(partLength, parts);
      list.insert(list.end(), m_unreadableSubtrees.begin(), m_unreadableSubtrees.end());
      m_deltas = std::make_shared<const std::vector<Delta>>(std::move(list));
    } else {
      std::vector<Delta> list = loadAllDeltas();
      list.insert(list.end(), m_unreadableSubtrees.begin(), m_unreadableSubtrees.end());
      m_deltas = std::make_shared<const std::vector<Delta>>(sortedByDirectoryAndFilename(std::move(list)));
    }
    return m_deltas;
  });
}

std::vector<Delta> Diff::deltas() { return *sharedDeltas(); }

// A tree-to-tree diff, and one from a tree to the work tree, shares its
// patches with workers that make the same diff again (ParallelPatches). Any
// other diff cannot be made again on
// another handle: libgit2 makes its patches one after another on this
// thread (a diff is not safe for concurrent patch generation), a batch at a
// time; the parallel pool turns one batch into delta records while the next
// is made. The conversions touch only their own patch, and every patch is
// freed here, where it was allocated (a free from another thread would
// contend for this thread's heap). This thread holds the repository lock
// until all are done.
std::vector<Delta> Diff::loadAllDeltas() {
  if (m_treeDiffRecipe && m_repository) {
    return presentDeltas(ParallelPatches::load(handle(), m_repository->handle(), m_patchMaker,
                                               *m_treeDiffRecipe,
                                               QFile::encodeName(m_repository->url().toLocalFile())));
  }
  const size_t count = numberOfDeltas();
  std::vector<std::optional<Delta>> loaded(count);
  PatchBatch converting;
  QFuture<void> conversion;
  for (size_t first = 0; first < count; first += kPatchBatchSize) {
    PatchBatch next = makePatches(first, std::min(count, first + kPatchBatchSize), loaded);
    conversion.waitForFinished();
    converting = std::move(next);
    conversion = startParallelMap(converting, [&loaded](PatchBatchItem& item) {
      // A delta that cannot be read (logged) is left out.
      loaded[item.index] = tryLibGit([&] { return Delta::fromPatch(item.made, false); });
    });
  }
  conversion.waitForFinished();
  return presentDeltas(std::move(loaded));
}

// The display order is the one a cut load takes, from the deltas before
// their patches are made (a patch changes neither path, and the order
// follows the paths alone); the first screen has usually sorted it already.
// The deltas are moved into the list as they are made, so that a part told
// is never copied.
std::vector<Delta> Diff::loadDeltasInParts(size_t partLength, const DeltaParts& parts) {
  std::vector<size_t> order;
  order.reserve(displayOrder().size());
  for (const auto& entry : displayOrder()) order.push_back(entry.first);

  std::vector<Delta> list;
  list.reserve(order.size());
  size_t taken = 0;
  const auto take = [&](size_t made, std::vector<std::optional<Delta>>& loaded) {
    for (; taken < made; ++taken) {
      // A delta that cannot be read (logged) is left out.
      if (std::optional<Delta>& delta = loaded[order[taken]]) {
        list.push_back(std::move(*delta));
        delta.reset();
      }
    }
  };
  size_t told = 0;
  std::vector<std::optional<Delta>> rest = ParallelPatches::load(
      handle(), m_repository->handle(), m_patchMaker, *m_treeDiffRecipe,
      QFile::encodeName(m_repository->url().toLocalFile()), order,
      [&](size_t made, std::vector<std::optional<Delta>>& loaded) {
        take(made, loaded);
        if (made < order.size() && list.size() - told >= std::max<size_t>(partLength, 1)) {
          parts(std::span<const Delta>(list).subspan(told));
          told = list.size();
        }
      });
  take(order.size(), rest);
  return list;
}

Diff::PatchBatch Diff::makePatches(size_t begin, size_t end,
                                   std::vector<std::optional<Delta>>& loaded) const {
  PatchBatch batch;
  batch.reserve(end - begin);
  for (size_t i = begin; i < end; ++i) {
    MadePatch made;
    {
      const int status = m_patchMaker.make(made, handle(), i, repositoryHandle());
      // A delta whose blob cannot be read is kept with the failure.
      if (status != 0) {
        const LibGitError error = LibGitError::fromFailedCall(status);
        if (const git_diff_delta* delta = git_diff_get_delta(handle(), i)) {
          const DeltaLite lite = DeltaLite::fromLibGit(*delta);
          loaded[i] = Delta::unreadable(lite, Delta::patchFailure(lite, error, repositoryHandle()));
        }
        continue;
      }
    }
    if (made.patch) batch.push_back(PatchBatchItem{i, std::move(made)});
  }
  return batch;
}

std::vector<Delta> Diff::presentDeltas(std::vector<std::optional<Delta>> loaded) {
  std::vector<Delta> present;
  present.reserve(loaded.size());
  for (std::optional<Delta>& delta : loaded) {
    if (delta) present.push_back(std::move(*delta));
  }
  return present;
}

std::vector<DeltaLite> Diff::loadLiteDeltas() {
  if (!m_haveLoadedDeltas && !m_haveLoadedLiteDeltas && !taskIsCancelled()) findRenamesAndCopiesIfNeeded();
  m_haveLoadedLiteDeltas = true;
  std::vector<DeltaLite> loaded;
  const size_t count = numberOfDeltas();
  loaded.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    if (const git_diff_delta* delta = git_diff_get_delta(handle(), i))
      loaded.push_back(DeltaLite::fromLibGit(*delta));
  }
  return loaded;
}

std::vector<DeltaLite> Diff::unsortedLiteDeltas() {
  return withLocks([this] {
    if (!m_unsortedLiteDeltas) m_unsortedLiteDeltas = loadLiteDeltas();
    return *m_unsortedLiteDeltas;
  });
}

std::vector<DeltaLite> Diff::liteDeltas() {
  return withLocks([this] {
    if (!m_liteDeltas) m_liteDeltas = sortedByDirectoryAndFilename(loadLiteDeltas());
    return *m_liteDeltas;
  });
}

// --- Delta loading ----------------------------------------------------------

QString Diff::placeholderHashString() {
  static const QString text = Hunk::hashText({});
  return text;
}

// Sorted once: a cut load, a whole one and one in parts of the same diff
// share it.
const std::vector<std::pair<size_t, DeltaLite>>& Diff::displayOrder() {
  if (!m_unsortedLiteDeltas) m_unsortedLiteDeltas = loadLiteDeltas();
  if (!m_displayOrder) m_displayOrder = sortedWithIndices(*m_unsortedLiteDeltas);
  return *m_displayOrder;
}

Delta Diff::patchedDelta(size_t index, const DeltaLite& lite) const {
  try {
    return Delta::fromDiff(handle(), index, true, m_patchMaker, repositoryHandle());
  } catch (const LibGitError& error) {
    // A file whose blob cannot be read is no change of it: it is kept with
    // the failure, and the other files are diffed as ever.
    return Delta::unreadable(lite, Delta::patchFailure(lite, error, repositoryHandle()));
  }
}

std::optional<Diff::LoadResult> Diff::loadDeltas(std::optional<std::int64_t> maxVisibleLineCount,
                                                 std::vector<Delta> loaded, std::int64_t populated) {
  return withLocks([&]() -> std::optional<LoadResult> {
    const auto& order = displayOrder();
    std::vector<Delta> result = std::move(loaded);
    result.reserve(order.size());
    for (size_t position = result.size(); position < order.size(); ++position) {
      if (taskIsCancelled()) return std::nullopt;
      const auto& [index, lite] = order[position];
      if (lite.type != DeltaType::unmodified && populated < kPopulatedLineBudget) {
        Delta delta = patchedDelta(index, lite);
        populated += delta.lineCount();
        result.push_back(std::move(delta));
      } else {
        result.emplace_back(lite, std::vector<Hunk>(), placeholderHashString(), true);
      }
      if (maxVisibleLineCount && populated > *maxVisibleLineCount) {
        m_latestCut = Cut{result.size(), populated};
        return LoadResult(std::move(result), populated, DiffResolverStatus::visibleLines);
      }
    }
    if (taskIsCancelled()) return std::nullopt;
    result.insert(result.end(), m_unreadableSubtrees.begin(), m_unreadableSubtrees.end());
    return LoadResult(std::move(result), populated, DiffResolverStatus::full);
  });
}

std::optional<Diff::LoadResult> Diff::fullerDeltas(const std::shared_ptr<Repository>&) {
  return loadDeltas(std::nullopt);
}

std::optional<Diff::LoadResult> Diff::truncatedDeltas(std::int64_t maxVisibleLineCount,
                                                      const std::shared_ptr<Repository>&) {
  return loadDeltas(maxVisibleLineCount);
}

std::optional<Diff::LoadResult> Diff::completedDeltas(LoadResult cut) {
  auto& [deltas, populated, status] = cut;
  const bool isLatestCut = withLocks([&] {
    return status == DiffResolverStatus::visibleLines && m_latestCut &&
           m_latestCut->length == deltas.size() && m_latestCut->populated == populated;
  });
  if (!isLatestCut) return loadDeltas(std::nullopt);
  return loadDeltas(std::nullopt, std::move(deltas), populated);
}

// --- Sub-diffs ----------------------------------------------------------------

SubDiff Diff::subDiff(const QStringList& affectedPaths) {
  if (affectedPaths.isEmpty()) return SubDiff(QStringList(), *sharedDeltas());
  return withLocks([&] {
    if (!m_unsortedLiteDeltas) m_unsortedLiteDeltas = loadLiteDeltas();
    std::set<QString> affected(affectedPaths.begin(), affectedPaths.end());
    for (const DeltaLite& lite : *m_unsortedLiteDeltas) {
      if ((lite.type == DeltaType::renamed || lite.type == DeltaType::deleted) && lite.oldFile) {
        affected.insert(lite.oldFile->path);
      }
    }
    std::vector<Delta> touched;
    const size_t count = std::min(numberOfDeltas(), m_unsortedLiteDeltas->size());
    for (size_t i = 0; i < count; ++i) {
      const DeltaLite& lite = (*m_unsortedLiteDeltas)[i];
      if (!SubDiff::touches(lite, affected)) continue;
      if (lite.type == DeltaType::unmodified) {
        touched.emplace_back(lite, std::vector<Hunk>(), placeholderHashString(), false);
        continue;
      }
      if (std::optional<Delta> delta =
              Delta::tryFromDiff(handle(), i, false, m_patchMaker, repositoryHandle()))
        touched.push_back(std::move(*delta));
    }
    return SubDiff(QStringList(affected.begin(), affected.end()), std::move(touched));
  });
}

// --- Option builders ----------------------------------------------------------

bool Diff::isTooLargeToShow(const LiteDelta& delta) {
  const auto tooLarge = [](const std::optional<File>& file) {
    return file && file->size > std::int64_t(kLargestTextFileSize);
  };
  return tooLarge(delta.oldFile) || tooLarge(delta.newFile);
}

git_diff_options Diff::makeOptions(const std::function<void(git_diff_options&)>& configure) {
  git_diff_options options;
  git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
  options.max_size = kLargestTextFileSize;
  if (configure) configure(options);
  return options;
}

git_diff_options Diff::textDiffOptions(const git_strarray& pathspec, bool patience) {
  git_diff_options options = makeOptions();
  options.flags = GIT_DIFF_FORCE_TEXT | (patience ? GIT_DIFF_PATIENCE : 0);
  options.pathspec = pathspec;
  options.context_lines = 1;
  options.interhunk_lines = 1;
  return options;
}

git_diff_options Diff::textDiffOptions(const git_strarray& pathspec, bool flag, bool patience) {
  git_diff_options options = makeOptions();
  std::uint32_t flags = GIT_DIFF_FORCE_TEXT;
  if (patience) flags |= GIT_DIFF_PATIENCE | GIT_DIFF_MINIMAL;
  if (flag) flags |= GIT_DIFF_INDENT_HEURISTIC | GIT_DIFF_IGNORE_WHITESPACE | GIT_DIFF_IGNORE_WHITESPACE_EOL;
  options.flags = flags;
  options.pathspec = pathspec;
  options.context_lines = 1;
  options.interhunk_lines = 1;
  return options;
}

git_diff_options Diff::workspaceDiffOptions(const git_strarray& pathspec, bool includeUnmodified,
                                            bool showUntrackedContent) {
  git_diff_options options = makeOptions();
  std::uint32_t flags = GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_IGNORE_SUBMODULES;
  if (includeUnmodified) flags |= GIT_DIFF_INCLUDE_UNMODIFIED;
  if (showUntrackedContent) flags |= GIT_DIFF_SHOW_UNTRACKED_CONTENT;
  options.flags = flags;
  options.pathspec = pathspec;
  // A stored value outside the field's range is clamped into it.
  const qint64 lines = Preferences::numberOfContextLines();
  options.context_lines =
      std::uint32_t(std::clamp<qint64>(lines, 0, std::numeric_limits<std::uint32_t>::max()));
  options.interhunk_lines = 1;
  return options;
}

void mergeDiffs(const std::shared_ptr<Diff>& onto, const std::shared_ptr<Diff>& from) {
  LibGitError::check(git_diff_merge(onto ? onto->handle() : nullptr, from ? from->handle() : nullptr));
}

}  // namespace vantry
