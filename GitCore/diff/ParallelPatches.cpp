#include "GitCore/diff/ParallelPatches.h"

#include "GitCore/diff/TreeDiffRecipe.h"
#include "GitCore/git/CheckedObjectDatabase.h"
#include "GitCore/git/FilterDriver.h"
#include "GitCore/git/GitFolderFile.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/LibGitHandle.h"
#include "Utilities/ParallelMap.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace vantry {

namespace {

// The shortest run of neighbouring deltas a worker makes from one diff of
// its own, and how many runs each thread gets when the deltas are many.
constexpr size_t kDeltasPerRun = 16;
constexpr size_t kRunsPerThread = 4;

// A delta's fields as libgit2 first made them: making a patch fills in
// sizes and binary flags, so the diff's own deltas are read before any
// patch is made.
struct FileRecord {
  git_oid id;
  std::string path;
  git_object_size_t size;
  std::uint32_t flags;
  std::uint16_t mode;

  explicit FileRecord(const git_diff_file& file)
      : id(file.id), path(file.path ? file.path : ""), size(file.size), flags(file.flags), mode(file.mode) {}

  bool matches(const git_diff_file& file) const {
    return git_oid_equal(&id, &file.id) && path == (file.path ? file.path : "") && size == file.size &&
           flags == file.flags && mode == file.mode;
  }
};

struct DeltaRecord {
  git_delta_t status;
  std::uint32_t flags;
  std::uint16_t similarity;
  std::uint16_t nfiles;
  FileRecord oldFile;
  FileRecord newFile;

  explicit DeltaRecord(const git_diff_delta& delta)
      : status(delta.status),
        flags(delta.flags),
        similarity(delta.similarity),
        nfiles(delta.nfiles),
        oldFile(delta.old_file),
        newFile(delta.new_file) {}

  // What finds the same delta in another diff of the same trees.
  std::string key() const { return std::to_string(int(status)) + '\0' + oldFile.path + '\0' + newFile.path; }

  bool matches(const git_diff_delta& delta) const {
    return status == delta.status && flags == delta.flags && similarity == delta.similarity &&
           nfiles == delta.nfiles && oldFile.matches(delta.old_file) && newFile.matches(delta.new_file);
  }
};

// Renames and copies are found by the caller's diff alone: a worker's diff
// has the two sides as a deletion and an addition.
bool workerCanMake(const DeltaRecord& record) {
  return record.status == GIT_DELTA_MODIFIED || record.status == GIT_DELTA_ADDED ||
         record.status == GIT_DELTA_DELETED;
}

// Delta `index` of `diff`, on `repository`, with its patch; none when
// libgit2 makes no patch or the delta cannot be read (logged). The patch is
// freed on this thread, which allocated it.
std::optional<Delta> deltaWithPatch(const PatchMaker& maker, git_diff* diff, size_t index,
                                    git_repository* repository) {
  MadePatch made;
  if (!LibGitError::succeeded(maker.make(made, diff, index, repository))) return std::nullopt;
  if (!made.patch) return std::nullopt;
  return tryLibGit([&] { return Delta::fromPatch(made, false); });
}

// deltaWithPatch for the calling thread, which makes what the workers
// leave: a delta whose blob cannot be read is kept with the failure.
std::optional<Delta> ownDeltaWithPatch(const PatchMaker& maker, git_diff* diff, size_t index,
                                       git_repository* repository) {
  MadePatch made;
  if (const int status = maker.make(made, diff, index, repository); status != 0) {
    const LibGitError error = LibGitError::fromFailedCall(status);
    const git_diff_delta* delta = git_diff_get_delta(diff, index);
    if (delta == nullptr) return std::nullopt;
    const DeltaLite lite = DeltaLite::fromLibGit(*delta);
    return Delta::unreadable(lite, Delta::patchFailure(lite, error, repository));
  }
  if (!made.patch) return std::nullopt;
  return tryLibGit([&] { return Delta::fromPatch(made, false); });
}

// The work the calling thread and the workers share: the deltas in runs of
// neighbours in the order they are made, the next run to make, the deltas
// a worker left to the calling thread, and which are done.
class SharedWork {
 public:
  // Runs hold at most `runLength` deltas, and about as many bytes of files
  // as one of `runs` runs of all the deltas' files holds, so that large
  // files neighbouring in the order (a folder of them) lie in several runs,
  // not in one.
  SharedWork(const PatchMaker& maker, std::vector<DeltaRecord> records, std::vector<size_t> order,
             std::vector<std::optional<Delta>>& loaded, size_t runLength, size_t runs)
      : m_maker(maker),
        m_records(std::move(records)),
        m_order(std::move(order)),
        m_loaded(loaded),
        m_runLength(std::max<size_t>(runLength, 1)),
        m_done(new std::atomic<bool>[m_order.size()]) {
    for (size_t position = 0; position < m_order.size(); ++position) m_done[position] = false;
    std::uint64_t total = 0;
    for (size_t position = 0; position < m_order.size(); ++position) total += weight(position);
    // Never less than kDeltasPerRun deltas of the average weight: a run
    // costs a diff of its own.
    const std::uint64_t least = m_order.empty() ? 0 : total * kDeltasPerRun / m_order.size();
    m_runWeight = std::max<std::uint64_t>(total / std::max<size_t>(runs, 1), least) + 1;
  }

  const PatchMaker& maker() const { return m_maker; }

  size_t count() const { return m_order.size(); }
  // The delta made at `position` of the order: its index in the diff.
  size_t at(size_t position) const { return m_order[position]; }
  const DeltaRecord& record(size_t position) const { return m_records[m_order[position]]; }
  bool isDone() const {
    std::lock_guard lock(m_mutex);
    return m_next >= count();
  }
  // The first and past-the-end positions of the next run nobody took, of
  // `length` deltas or else a run's worth; an empty run when none is left.
  std::pair<size_t, size_t> take(size_t length = 0) {
    std::lock_guard lock(m_mutex);
    const size_t first = m_next;
    size_t end = first;
    if (length > 0) {
      end = std::min(first + length, count());
    } else {
      for (std::uint64_t held = 0;
           end < count() && end - first < m_runLength && (end == first || held < m_runWeight); ++end)
        held += weight(end);
    }
    m_next = end;
    return {first, end};
  }
  void store(size_t position, std::optional<Delta> delta) {
    m_loaded[m_order[position]] = std::move(delta);
    m_done[position].store(true, std::memory_order_release);
  }
  bool isStored(size_t position) const { return m_done[position].load(std::memory_order_acquire); }
  void leave(size_t position) {
    std::lock_guard lock(m_mutex);
    m_left.push_back(position);
  }
  // The deltas left so far, each given once.
  std::vector<size_t> takeLeft() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_left, {});
  }

  // A worker began, finished a run, or ended: what the calling thread,
  // waiting to tell its progress, wakes for.
  void workerStarted() {
    std::lock_guard lock(m_mutex);
    ++m_workers;
  }
  void runDone() {
    {
      std::lock_guard lock(m_mutex);
      ++m_runsDone;
    }
    m_changed.notify_one();
  }
  void workerDone() {
    {
      std::lock_guard lock(m_mutex);
      --m_workers;
    }
    m_changed.notify_one();
  }
  bool hasWorkers() {
    std::lock_guard lock(m_mutex);
    return m_workers > 0;
  }
  // Waits until a worker finishes a run after the `seen`-th (then counted
  // in `seen`) or none runs; whether one runs.
  bool waitForRun(std::size_t& seen) {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_runsDone != seen || m_workers == 0; });
    seen = m_runsDone;
    return m_workers > 0;
  }
  // Calls `tell` after each run a worker finishes, until no worker that
  // began runs.
  void whileWorkersRun(const std::function<void()>& tell) {
    std::unique_lock lock(m_mutex);
    std::size_t seen = m_runsDone;
    while (m_workers > 0) {
      m_changed.wait(lock, [&] { return m_runsDone != seen || m_workers == 0; });
      seen = m_runsDone;
      lock.unlock();
      tell();
      lock.lock();
    }
  }

 private:
  const PatchMaker& m_maker;
  const std::vector<DeltaRecord> m_records;
  const std::vector<size_t> m_order;
  std::vector<std::optional<Delta>>& m_loaded;
  // What a delta weighs in a run: its files' bytes, and a share for the
  // delta itself.
  std::uint64_t weight(size_t position) const {
    const DeltaRecord& delta = record(position);
    return std::max(delta.oldFile.size, delta.newFile.size) + kDeltaWeight;
  }
  static constexpr std::uint64_t kDeltaWeight = 1024;

  const size_t m_runLength;
  std::uint64_t m_runWeight = 0;
  const std::unique_ptr<std::atomic<bool>[]> m_done;
  mutable std::mutex m_mutex;
  size_t m_next = 0;  // guarded by m_mutex
  std::condition_variable m_changed;
  std::vector<size_t> m_left;
  std::size_t m_workers = 0;
  std::size_t m_runsDone = 0;
};

// The deltas at positions [first, end) of `work` made from `diff`, a diff
// of the same trees on `repository` narrowed to their paths; a delta it
// lacks or has otherwise than the calling thread's diff is left to the
// calling thread.
void makeRun(SharedWork& work, git_diff* diff, git_repository* repository, size_t first, size_t end) {
  std::unordered_map<std::string, size_t> indexes;
  const size_t count = diff != nullptr ? git_diff_num_deltas(diff) : 0;
  for (size_t i = 0; i < count; ++i) {
    if (const git_diff_delta* delta = git_diff_get_delta(diff, i))
      indexes.emplace(DeltaRecord(*delta).key(), i);
  }
  for (size_t position = first; position < end; ++position) {
    const DeltaRecord& record = work.record(position);
    const auto found = workerCanMake(record) ? indexes.find(record.key()) : indexes.end();
    const git_diff_delta* delta = found == indexes.end() ? nullptr : git_diff_get_delta(diff, found->second);
    std::optional<Delta> made;
    if (delta != nullptr && record.matches(*delta))
      made = deltaWithPatch(work.maker(), diff, found->second, repository);
    if (made) {
      work.store(position, std::move(made));
    } else {
      work.leave(position);
    }
  }
}

// The paths of the deltas at positions [first, end) a worker can make.
std::vector<std::string> runPaths(const SharedWork& work, size_t first, size_t end) {
  std::vector<std::string> paths;
  for (size_t position = first; position < end; ++position) {
    const DeltaRecord& record = work.record(position);
    if (!workerCanMake(record)) continue;
    paths.push_back(record.oldFile.path);
    if (record.newFile.path != record.oldFile.path) paths.push_back(record.newFile.path);
  }
  return paths;
}

// One worker: a repository handle of its own, then runs until none is
// left, each from a diff of the recipe narrowed to the run's paths, so that
// between them the workers read each changed file once. A worker that
// cannot open the repository takes none.
void runWorker(SharedWork& work, const TreeDiffRecipe& recipe, const QByteArray& repositoryPath) {
  if (work.isDone()) return;
  LibGitHandle<git_repository> repository;
  {
    FilterDriver::install();
    // libgit2 would block on a git folder file that is a named pipe.
    if (!tryLibGit([&] { GitFolderFile::checkRepository(QFile::decodeName(repositoryPath)); })) return;
    const int status = git_repository_open(out(repository), repositoryPath.constData());
    if (!LibGitError::succeeded(status) || !repository) return;
    if (!LibGitError::succeeded(CheckedObjectDatabase::install(repository.get()))) return;
  }
  for (std::pair<size_t, size_t> run = work.take(); run.first < run.second; run = work.take()) {
    const std::vector<std::string> paths = runPaths(work, run.first, run.second);
    const LibGitHandle<git_diff> diff = paths.empty() ? nullptr : recipe.makeOn(repository.get(), paths);
    makeRun(work, diff.get(), repository.get(), run.first, run.second);
    work.runDone();
  }
}

}  // namespace

std::vector<std::optional<Delta>> ParallelPatches::load(git_diff* diff, git_repository* repository,
                                                        const PatchMaker& maker, const TreeDiffRecipe& recipe,
                                                        const QByteArray& repositoryPath) {
  return load(diff, repository, maker, recipe, repositoryPath, {}, nullptr);
}

std::vector<std::optional<Delta>> ParallelPatches::load(git_diff* diff, git_repository* repository,
                                                        const PatchMaker& maker, const TreeDiffRecipe& recipe,
                                                        const QByteArray& repositoryPath,
                                                        const std::vector<size_t>& order,
                                                        const Progress& progress) {
  const size_t count = git_diff_num_deltas(diff);
  std::vector<std::optional<Delta>> loaded(count);
  std::vector<DeltaRecord> records;
  records.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff, i);
    // No delta is none a worker can make; this thread tries it as ever.
    static const git_diff_delta kUnreadable = [] {
      git_diff_delta unreadable{};
      unreadable.status = GIT_DELTA_UNREADABLE;
      return unreadable;
    }();
    records.emplace_back(delta != nullptr ? *delta : kUnreadable);
  }
  // The order asked for, then every other delta in the diff's.
  std::vector<size_t> positions;
  positions.reserve(count);
  std::vector<bool> ordered(count, false);
  for (const size_t index : order) {
    if (index < count && !ordered[index]) {
      ordered[index] = true;
      positions.push_back(index);
    }
  }
  const size_t told = positions.size();
  for (size_t index = 0; index < count; ++index) {
    if (!ordered[index]) positions.push_back(index);
  }
  const size_t workers =
      std::min(size_t(ParallelPool::instance().maxThreadCount()), count / kDeltasPerWorker);
  // A few runs for every thread, so that one that meets large files does
  // not hold up the rest, and runs long enough that each worker's diff is
  // worth making.
  const size_t runLength = std::max(kDeltasPerRun, count / ((workers + 1) * kRunsPerThread) + 1);
  SharedWork work(maker, std::move(records), std::move(positions), loaded, workers == 0 ? count : runLength,
                  workers == 0 ? 1 : (workers + 1) * kRunsPerThread);

  size_t made = 0;
  const auto tell = [&] {
    if (!progress) return;
    size_t done = made;
    while (done < told && work.isStored(done)) ++done;
    if (done == made) return;
    made = done;
    progress(made, loaded);
  };

  // What the workers left is made as soon as this thread sees it, so that
  // the order's first deltas are never held up until the end.
  const auto makeLeft = [&] {
    for (const size_t position : work.takeLeft()) {
      work.store(position, ownDeltaWithPatch(maker, diff, work.at(position), repository));
      tell();
    }
  };
  // A worker counts from its start: one the pool starts only after every
  // run was taken has none to make.
  std::vector<int> slots(workers);
  QFuture<void> running = startParallelMap(slots, [&](int&) {
    work.workerStarted();
    runWorker(work, recipe, repositoryPath);
    work.workerDone();
  });
  const auto makeOwn = [&](std::pair<size_t, size_t> run) {
    for (size_t position = run.first; position < run.second; ++position) {
      work.store(position, ownDeltaWithPatch(maker, diff, work.at(position), repository));
      if (progress) makeLeft();
      tell();
    }
  };
  if (progress && workers > 0) {
    // Telling its progress, this thread makes patches only while no worker
    // runs, one delta at a time, and otherwise waits for the workers' runs,
    // so that a large file of its own never holds up the order's first
    // deltas; it makes what they leave as soon as it wakes.
    std::size_t seen = 0;
    bool workersRun = false;
    while (!work.isDone()) {
      if (workersRun) {
        workersRun = work.waitForRun(seen);
        makeLeft();
        tell();
        continue;
      }
      makeOwn(work.take(1));
      workersRun = work.hasWorkers();
    }
  } else {
    for (std::pair<size_t, size_t> run = work.take(); run.first < run.second; run = work.take()) makeOwn(run);
  }
  if (progress) {
    work.whileWorkersRun([&] {
      makeLeft();
      tell();
    });
  }
  running.waitForFinished();
  makeLeft();
  return loaded;
}

}  // namespace vantry
