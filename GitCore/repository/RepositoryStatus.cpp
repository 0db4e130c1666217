/*
 * Turns file events and repository change notices into new state snapshots. A batch of events is
 * sorted on the watcher's serial queue, and the result goes back to the main thread to raise the
 * git-folder or the working-tree counter. These two, throttled, and the forced counter feed one
 * subscription that starts a build on a worker; the finished snapshot is assigned on the main
 * thread. Counters, build flags and state change on the main thread, so they have no lock. Stored
 * callbacks hold the status weakly, while queued work holds it strongly until it is done.
 */
#include "GitCore/repository/RepositoryStatus.h"

#include "GitCore/git/Repository.h"
#include "GitCore/repository/BackgroundTask.h"
#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/PublisherOperators.h"
#include "GitCore/repository/RepositoryController.h"
#include "Utilities/Concurrency.h"
#include "Utilities/PathText.h"

#include <QDir>

#include <utility>

namespace vantry {

namespace {

// The values of a rising counter above `floor`.
platform::Publisher<std::uint64_t> above(platform::Publisher<std::uint64_t> source, std::uint64_t floor) {
  // The source is moved into the closure, so the result does not depend on the argument's
  // lifetime. The floor itself is dropped: with floor 3, a 3 is held back and a 4 passes.
  return platform::Publisher<std::uint64_t>(
      [source = std::move(source), floor](platform::Publisher<std::uint64_t>::Callback out) {
        return source.subscribe([floor, out = std::move(out)](const std::uint64_t& value) {
          if (value > floor) out(value);
        });
      });
}

// The slash makes prefix tests end at a folder's border: "/a/repo" is a prefix of "/a/repo-old/x",
// but "/a/repo/" is not.
QString withTrailingSlash(QString path) {
  if (!path.endsWith(QLatin1Char('/'))) path.append(QLatin1Char('/'));
  return path;
}

// The git folder and, when it is another folder, the common folder; each
// ending in "/".
QStringList gitFolders(const Repository& repository) {
  QStringList folders;
  if (const std::optional<QString> gitDir = repository.path(GIT_REPOSITORY_ITEM_GITDIR))
    folders.append(withTrailingSlash(*gitDir));
  if (const std::optional<QString> commonDir = repository.path(GIT_REPOSITORY_ITEM_COMMONDIR)) {
    // Cleaning removes a trailing slash and ".." parts, and the slash is then put back, so that an
    // equal common folder is recognised and listed once. A linked worktree keeps two entries, such
    // as "/r/.git/worktrees/w/" and "/r/.git/".
    const QString common = withTrailingSlash(QDir::cleanPath(*commonDir));
    if (!folders.contains(common)) folders.append(common);
  }
  return folders;
}

}  // namespace

RepositoryStatus::Watcher::Watcher()
    : m_queue(QStringLiteral("com.quendar.larkspan.RepositoryController.Status.Watcher-serial")) {}

// The repository must not be null, since the queued job dereferences it. All three arguments move
// into the job, which may run after the caller has returned.
void RepositoryStatus::Watcher::handle(std::vector<FileEvent> events,
                                       std::shared_ptr<RepositoryStatus> status,
                                       std::shared_ptr<Repository> repository) {
  m_queue.async(
      [events = std::move(events), status = std::move(status), repository = std::move(repository)]() mutable {
        const std::pair<bool, bool> changed = classify(events, *repository);
        // The status is released on the main thread, where it lives.
        platform::DispatchQueue::main().async(
            [status = std::move(status), changed] { status->raiseCounters(changed.first, changed.second); });
      });
}

// One relevant path per kind is enough, so the scan stops when both answers are true. The git
// folders are tested first because they often lie inside the working copy, where their files would
// otherwise count as working-tree changes.
std::pair<bool, bool> RepositoryStatus::classify(const std::vector<FileEvent>& events,
                                                 const Repository& repository) {
  const QStringList gitDirs = gitFolders(repository);
  const QString workdir = repository.withLock([&] { return repository.unlockedWorkdirPath(); });
  if (events.empty()) return {false, false};

  bool dotGit = false;
  bool workingTree = false;
  for (const FileEvent& event : events) {
    if (dotGit && workingTree) break;
    if (!event.eventPath) continue;
    const QString& path = *event.eventPath;
    const auto gitDir = std::find_if(gitDirs.cbegin(), gitDirs.cend(),
                                     [&](const QString& dir) { return path.startsWith(dir); });
    if (gitDir != gitDirs.cend()) {
      if (dotGit) continue;
      // Lock files come and go around git's own writes, and new objects alone move no branch. So
      // "index.lock" and paths starting with "objects" are passed over, while the "index" written
      // afterwards counts.
      if (path.endsWith(QLatin1String(".lock")) || path.startsWith(*gitDir + QLatin1String("objects")))
        continue;
      dotGit = true;
      continue;
    }
    // The work folder is empty for a bare repository, which can then report git-folder changes
    // only.
    if (workingTree || workdir.isEmpty()) continue;
    const std::optional<QString> relative = pathRelativeTo(path, workdir);
    // The work folder itself, and a path that comes back unchanged because it is not below that
    // folder, do not count.
    if (!relative || relative->isEmpty() || *relative == path) continue;
    // The ignore rules are asked last, and no more once one path has counted.
    if (repository.isIgnored(*relative)) continue;
    workingTree = true;
  }
  return {dotGit, workingTree};
}

std::shared_ptr<RepositoryStatus> RepositoryStatus::make(
    const std::shared_ptr<RepositoryController>& repositoryController) {
  const std::shared_ptr<Repository> repository =
      repositoryController ? repositoryController->repository() : nullptr;
  if (!repository) return nullptr;
  // The constructor is private, so make_shared cannot reach it. The object needs its shared owner
  // before the steps below, because weak_from_this() would give an empty pointer without one.
  std::shared_ptr<RepositoryStatus> status(new RepositoryStatus());
  // Set before the pipeline is built: runUpdate() finds the repository through the controller and
  // would drop the first build without it.
  status->m_repositoryController = repositoryController;

  QStringList paths{QDir::cleanPath(repository->url().toLocalFile())};
  // A folder inside the working copy is already covered by its watch. For "/r" with "/r/.git/"
  // only "/r" is watched; a worktree "/w" whose git data lies under "/r/.git/" gets those folders
  // added.
  const QString watched = withTrailingSlash(paths.constFirst());
  for (const QString& folder : gitFolders(*repository))
    if (!folder.startsWith(watched)) paths.append(QDir::cleanPath(folder));
  status->startWatching(paths);

  status->buildPipeline();
  std::weak_ptr<RepositoryStatus> weak = status;
  status->m_repositoryUpdater = repository->changePublisher([weak](const std::shared_ptr<Repository>&) {
    if (auto self = weak.lock()) self->scheduleUpdate();
  });
  return status;
}

RepositoryStatus::~RepositoryStatus() = default;

void RepositoryStatus::startWatching(const QStringList& paths) {
  m_fileWatcher.setWatchingPaths(paths);
  std::weak_ptr<RepositoryStatus> weak = weak_from_this();
  // The watcher is a member of the status, so a strong pointer in its callback would keep the
  // status alive for good.
  m_fileWatcher.watch([weak](const std::vector<FileEvent>& events) {
    const std::shared_ptr<RepositoryStatus> self = weak.lock();
    if (!self) return;
    const std::shared_ptr<RepositoryController> controller = self->repositoryController();
    std::shared_ptr<Repository> repository = controller ? controller->repository() : nullptr;
    if (!repository) return;
    self->m_watcher->handle(events, self, std::move(repository));
  });
}

// Forced updates pass without delay, while changes in the working tree and the git folders are
// throttled, each with its own interval.
void RepositoryStatus::buildPipeline() {
  // Each counter gives its value at once: the forced one's starts the first
  // build, and the others', with no change counted since, would only repeat
  // it.
  platform::Publisher<std::uint64_t> counters = publishers::merge(
      publishers::merge(
          m_forcedUpdateCount.publisher(),
          publishers::throttle(above(m_filesystemUpdateCount.publisher(), filesystemUpdateCount()),
                               kFilesystemThrottle)),
      publishers::throttle(above(m_dotGitFilesystemUpdateCount.publisher(), dotGitFilesystemUpdateCount()),
                           kDotGitThrottle));
  std::weak_ptr<RepositoryStatus> weak = weak_from_this();
  m_updater = counters.subscribe([weak](std::uint64_t) {
    if (auto self = weak.lock()) self->runUpdate();
  });
}

void RepositoryStatus::runUpdate() {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  std::shared_ptr<Repository> repository = controller ? controller->repository() : nullptr;
  if (!repository) return;
  // A build waits for the repository lock on a pool thread while a long
  // read holds it; one per request would fill the pool, which Qt paints
  // with too.
  if (m_isBuilding) {
    m_buildWanted = true;
    return;
  }
  // Cleared only by the main-thread block below, so each path through the worker has to get there;
  // otherwise no later request would start a build.
  m_isBuilding = true;
  std::shared_ptr<RepositoryStatus> self = shared_from_this();
  // Read before the work starts, so that a change while it runs counts as
  // unseen. The worker never waits for the main thread: a pool thread
  // blocked on it could starve what the main thread waits for.
  const std::uint64_t seen = filesystemUpdateCount();
  runDetached(platform::CancellationToken(), [self = std::move(self), repository = std::move(repository),
                                              seen]() mutable {
    RepositoryControllerState state = RepositoryControllerState::build(repository);
    // If the counter goes from 7 to 8 during the build, the snapshot still says 7, which shows
    // that it may lack the last change.
    state.filesystemUpdateCount = seen;
    platform::DispatchQueue::main().async([self = std::move(self), state = std::move(state)]() mutable {
      // Both flags are set before the assignment, because that publishes the state and a
      // subscriber may ask hasBuiltState() or request an update in response.
      self->m_isBuilding = false;
      self->m_hasBuiltState = true;
      self->m_state.assign(std::move(state));
      // The flag is cleared before the call, as runUpdate() sets it again if a subscriber has
      // started another build by now.
      if (std::exchange(self->m_buildWanted, false)) self->runUpdate();
    });
  });
}

// A batch raises each counter by one at most, however many events it held.
void RepositoryStatus::raiseCounters(bool dotGit, bool workingTree) {
  if (dotGit) m_dotGitFilesystemUpdateCount.send(m_dotGitFilesystemUpdateCount.value() + 1);
  if (workingTree) m_filesystemUpdateCount.send(m_filesystemUpdateCount.value() + 1);
}

// The work is queued even when the call comes from the main thread, so the caller finishes first.
// The forced counter rises without a controller too; only the conflict status needs one.
void RepositoryStatus::scheduleUpdate() {
  std::shared_ptr<RepositoryStatus> self = shared_from_this();
  platform::DispatchQueue::main().async([self = std::move(self)] {
    self->m_forcedUpdateCount.send(self->m_forcedUpdateCount.value() + 1);
    const std::shared_ptr<RepositoryController> controller = self->repositoryController();
    if (!controller) return;
    if (const std::shared_ptr<ConflictStatus> conflictStatus = controller->conflictStatus())
      conflictStatus->update();
  });
}

// Stops file events only; scheduleUpdate() still leads to a build.
void RepositoryStatus::pauseWatching() { m_fileWatcher.pause(); }

// Raises no counter itself, so a caller that needs what changed during the pause has to ask for an
// update.
void RepositoryStatus::resumeWatching() { m_fileWatcher.resume(); }

}  // namespace vantry
