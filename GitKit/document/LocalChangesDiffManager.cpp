/*
 * Keeps a document's working-copy diff current by asking a separate service process for it and
 * publishing what comes back. State changes pass a throttle and then a debounce timer before
 * sendRequest() runs; a change that arrives while the diff is hidden waits as a pending flag until
 * the view shows. Answers are numbered on the connection's queue, decoded there when they come in
 * parts and on the thread pool otherwise, then handed to the main thread, which drops those
 * overtaken. Published values and flags belong to the main thread, while the assembly of parts has
 * a mutex of its own.
 */
#include "GitKit/document/LocalChangesDiffManager.h"

#include "GitCore/diff/Diff.h"
#include "GitCore/git/Commit.h"
#include "GitCore/git/Preferences.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/RepositoryDiscovery.h"
#include "GitCore/git/Tree.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/difftext/RawAction.h"
#include "GitKit/document/LocalChangesClient.h"
#include "Utilities/Logging.h"
#include "platform/Bookmark.h"
#include "platform/DispatchQueue.h"

#include <QThreadPool>

#include <algorithm>
#include <exception>
#include <iterator>
#include <variant>

namespace vantry {

namespace {

// The deltas of an answer, or why they do not decode (logged).
std::variant<std::vector<Delta>, DiffFailure> decodedDeltas(const LocalChangesDiffWrapper& localChanges) {
  // A decoding error becomes a value here, so that callers on the pool or the connection's queue
  // can pass it to the main thread just as they pass deltas.
  try {
    return localChanges.deltas();
  } catch (const std::exception& error) {
    logError(nullptr, "The working-copy diff of %{public}@ does not decode: %{public}@",
             localChanges.repositoryPath(), QString::fromUtf8(error.what()));
    return DiffFailure::of(error);
  }
}

}  // namespace

const QString& LocalChangesDiffManager::serviceName() {
  static const QString name = QStringLiteral("com.quendar.vantry.Worktally");
  return name;
}

std::shared_ptr<LocalChangesDiffManager> LocalChangesDiffManager::make(
    const std::shared_ptr<RepositoryController>& controller) {
  // The constructor is private, so make_shared cannot reach it. The steps after it take
  // weak_from_this(), which stays empty until a shared_ptr owns the object, and so cannot move
  // into the constructor.
  std::shared_ptr<LocalChangesDiffManager> manager(new LocalChangesDiffManager(controller));
  manager->connect();
  manager->listenToState();
  manager->scheduleRequest();
  return manager;
}

LocalChangesDiffManager::LocalChangesDiffManager(const std::shared_ptr<RepositoryController>& controller)
    : m_repositoryController(controller),
      m_stateThrottle(kStateThrottle, true, [this](const UpdateData&) { stateDidChange(); }),
      m_requestTimer(kRequestDelay, [this](bool) { sendRequest(); }) {}

LocalChangesDiffManager::~LocalChangesDiffManager() = default;

void LocalChangesDiffManager::connect() {
  m_connection = xpc::Connection::toService(serviceName());
  const std::weak_ptr<LocalChangesDiffManager> weakSelf = weak_from_this();
  // The exported object and the handlers are set before resume(), so that they are in place for
  // the first message. They get the manager weakly: it owns the connection, and a strong reference
  // back would keep both alive.
  m_connection->setExportedInterface(LocalChangesDiffHandler::exportedInterface(weakSelf));
  m_connection->setInterruptionHandler([weakSelf] {
    logDebug(nullptr, "Local changes service interrupted");
    // Handled on the main thread, which owns the re-request flag and the
    // timer; the connection's queue never waits for it.
    platform::DispatchQueue::main().async([weakSelf] {
      if (const auto self = weakSelf.lock()) self->interrupted();
    });
  });
  m_connection->setInvalidationHandler([] { logDebug(nullptr, "Local changes service invalidated"); });
  m_connection->resume();
  m_localChangesDiffHelper =
      LocalChangesDiffHelperProtocol::remoteObjectProxy(m_connection, [](const xpc::ConnectionError& error) {
        logError(nullptr, "Remote commit diff helper error: %{public}@", error.description);
      });
}

void LocalChangesDiffManager::listenToState() {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  if (!controller || !controller->status()) return;
  const std::weak_ptr<LocalChangesDiffManager> weakSelf = weak_from_this();
  // The status publishes on the main thread.
  m_stateListener =
      controller->status()->statePublisher().subscribe([weakSelf](const RepositoryControllerState& state) {
        const auto self = weakSelf.lock();
        if (!self) return;
        // A state whose checksum and count both equal the last ones is ignored, whatever else in
        // it changed. With the checksum unchanged, counts 5, 5, 6 pass on the first 5 and the 6.
        const UpdateData update{state.indexChecksum, state.filesystemUpdateCount};
        if (self->m_lastUpdate == update) return;
        self->m_lastUpdate = update;
        self->m_stateThrottle.send(update);
      });
}

std::shared_ptr<LocalChangesClient> LocalChangesDiffManager::client() const {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  // Looked up at each use rather than kept. A delegate of another type gives null, which
  // stateDidChange() treats as changes not shown.
  return controller ? std::dynamic_pointer_cast<LocalChangesClient>(controller->delegate()) : nullptr;
}

void LocalChangesDiffManager::stateDidChange() {
  const std::shared_ptr<LocalChangesClient> shown = client();
  if (shown && shown->isShowingLocalChanges()) {
    scheduleRequest();
  } else {
    // Nothing is sent for a hidden diff, however many states come; the flag makes them one request
    // once the listener of setWindow() hears that the changes show.
    m_isPending = true;
  }
}

void LocalChangesDiffManager::setWindow(QObject* window) {
  m_window = window;
  const std::shared_ptr<LocalChangesClient> shown = client();
  std::optional<platform::Publisher<bool>> publisher =
      shown ? shown->isShowingLocalChangesPublisher() : std::nullopt;
  if (!publisher) {
    m_workspaceListener.reset();
    return;
  }
  const std::weak_ptr<LocalChangesDiffManager> weakSelf = weak_from_this();
  // The old listener ends before the new one starts. Subscribing delivers the current value, so a
  // change already pending is asked for as soon as a window that shows the changes is bound.
  m_workspaceListener.reset();
  m_workspaceListener = publisher->subscribe([weakSelf](bool isShowing) {
    const auto self = weakSelf.lock();
    if (isShowing && self && self->m_isPending) self->scheduleRequest();
  });
}

void LocalChangesDiffManager::requestUpdate() { m_requestTimer.send(true); }

void LocalChangesDiffManager::scheduleRequest() { m_requestTimer.send(true); }

void LocalChangesDiffManager::invalidate() {
  m_connection->setExportedInterface(nullptr);
  m_connection->invalidate();
}

QString LocalChangesDiffManager::repositoryPath() const {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  if (!controller || !controller->repository()) return QString();
  return controller->repository()->url().toLocalFile();
}

void LocalChangesDiffManager::sendRequest() {
  const QString path = repositoryPath();
  // An empty path means no controller or no repository. Each of these early returns gives the
  // request up without a retry of its own; the next scheduleRequest() tries again.
  if (path.isEmpty()) return;
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  if (!controller || !controller->status() || !controller->status()->state().commonDirURL) return;
  const std::optional<QByteArray> bookmark = bookmarkData();
  if (!bookmark) return;
  // Cleared only past the checks above, so that a request given up there leaves the pending change
  // to be asked for when the changes next show.
  m_isPending = false;
  if (m_localChangesDiffHelper)
    m_localChangesDiffHelper->generateDeltas(path, *bookmark, Preferences::numberOfContextLines());
}

std::optional<QByteArray> LocalChangesDiffManager::bookmarkData() {
  if (m_bookmarkData) return m_bookmarkData;
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  if (!controller || !controller->status()) return std::nullopt;
  const std::optional<QUrl> commonDir = controller->status()->state().commonDirURL;
  if (!commonDir) return std::nullopt;
  const std::optional<QUrl> folder = enclosingRepositoryURL(*commonDir);
  if (!folder) return std::nullopt;
  m_bookmarkData =
      platform::Bookmark::create(folder->toLocalFile(), platform::Bookmark::kCreationMinimalBookmark);
  return m_bookmarkData;
}

pid_t LocalChangesDiffManager::serviceProcessIdentifier() const { return m_connection->processIdentifier(); }

void LocalChangesDiffManager::interrupted() {
  // The first interruption sets the flag and asks again; a second one before a whole answer or a
  // failure comes ends here. Clearing the flag gives the next request a retry of its own.
  if (m_haveRerequested) {
    // The request asked again took the service down too: it is given up,
    // and the view told so.
    m_haveRerequested = false;
    // The interruption takes a number like an answer. After 4 answers it becomes 5, so answer 4,
    // if still being decoded, is dropped when it reaches the main thread and cannot hide this
    // failure.
    m_answerShown = ++m_answersReceived;
    if (m_firstScreen.value()) m_firstScreen.send(nullptr);
    m_failure.send(DiffFailure(DiffFailure::Kind::serviceEnded, QString(), repositoryPath(), serviceName()));
    return;
  }
  m_haveRerequested = true;
  scheduleRequest();
}

void LocalChangesDiffManager::setResult(Result result) {
  // A null result is no answer of the service, so it leaves the outstanding re-request as it is.
  if (result) m_haveRerequested = false;
  m_result.send(std::move(result));
}

platform::Publisher<LocalChangesDiffResult> LocalChangesDiffManager::resultPublisher() const {
  using Callback = platform::Publisher<LocalChangesDiffResult>::Callback;
  auto source = m_result.publisher();
  // Wraps the source in a filter: each subscriber gets the value itself instead of the pointer,
  // and hears nothing on subscription while the result is still null.
  return platform::Publisher<LocalChangesDiffResult>([source](Callback callback) {
    return source.subscribe([callback = std::move(callback)](const Result& value) {
      if (value) callback(*value);
    });
  });
}

void LocalChangesDiffManager::handleDiff(const LocalChangesDiffWrapper& localChanges) {
  // Numbered on arrival, before any decoding, because pool tasks may finish in another order. If 7
  // and 8 arrive and 8 is decoded first, 7 finds 8 already shown and is dropped.
  const std::uint64_t serial = ++m_answersReceived;
  const std::weak_ptr<LocalChangesDiffManager> weakSelf = weak_from_this();
  if (localChanges.failure()) {
    {
      // The answer whose parts were coming failed as a whole.
      const std::lock_guard lock(m_assemblyMutex);
      // Parts of that answer still to come then find no assembly and are dropped, so they cannot
      // bring back a first screen after the failure.
      m_assembly.reset();
    }
    platform::DispatchQueue::main().async([weakSelf, serial, failure = *localChanges.failure()] {
      if (const auto self = weakSelf.lock()) self->publishFailure(serial, failure);
    });
    return;
  }
  if (localChanges.part()) return handlePart(serial, localChanges);
  // A whole working copy's deltas can take a while to read: never on the
  // main thread, and never holding up the connection's next message.
  QThreadPool::globalInstance()->start([weakSelf, serial, localChanges] {
    std::variant<std::vector<Delta>, DiffFailure> decoded = decodedDeltas(localChanges);
    if (const DiffFailure* failure = std::get_if<DiffFailure>(&decoded)) {
      platform::DispatchQueue::main().async([weakSelf, serial, failure = *failure] {
        if (const auto self = weakSelf.lock()) self->publishFailure(serial, failure);
      });
      return;
    }
    platform::DispatchQueue::main().async(
        [weakSelf, serial, diff = std::get<std::vector<Delta>>(std::move(decoded)),
         path = localChanges.repositoryPath(), status = localChanges.status()]() mutable {
          if (const auto self = weakSelf.lock())
            self->publishAnswer(serial, std::move(diff), std::move(path), status);
        });
  });
}

// Read where it arrives, so that the parts join in the order they came; a
// part is a small share of the answer.
void LocalChangesDiffManager::handlePart(std::uint64_t serial, const LocalChangesDiffWrapper& localChanges) {
  const LocalChangesDiffWrapper::Part part = *localChanges.part();
  std::variant<std::vector<Delta>, DiffFailure> decoded = decodedDeltas(localChanges);
  if (const DiffFailure* failure = std::get_if<DiffFailure>(&decoded)) {
    {
      const std::lock_guard lock(m_assemblyMutex);
      // Dropped only if it is this part's answer that is being joined; the parts of another stay.
      // Later parts of the failed answer then match no assembly.
      if (m_assembly && m_assembly->answer == part.answer) m_assembly.reset();
    }
    const std::weak_ptr<LocalChangesDiffManager> weakSelf = weak_from_this();
    platform::DispatchQueue::main().async([weakSelf, serial, failure = *failure] {
      if (const auto self = weakSelf.lock()) self->publishFailure(serial, failure);
    });
    return;
  }
  std::vector<Delta>* deltas = std::get_if<std::vector<Delta>>(&decoded);
  std::vector<Delta> joinedSoFar;
  {
    const std::lock_guard lock(m_assemblyMutex);
    // Offset 0 begins an answer; any other offset must equal the number of deltas joined so far.
    // After a first part of 40 the next must say 40, so a lost or repeated part ends the joining
    // instead of leaving a gap or a double. An equal answer number is let through and starts the
    // join afresh.
    if (part.offset == 0) {
      if (part.answer < m_latestAnswer) return;
      m_latestAnswer = part.answer;
      m_assembly = Assembly{part.answer, {}};
    } else if (!m_assembly || m_assembly->answer != part.answer || m_assembly->deltas.size() != part.offset) {
      logDebug(nullptr, "Dropped a part of a working-copy diff that follows no part before it");
      return;
    }
    std::vector<Delta>& joined = m_assembly->deltas;
    // Counted before this part joins, so the part that reaches or crosses the limit is still
    // published and only those after it are held back.
    const std::size_t shown = joined.size();
    joined.insert(joined.end(), std::make_move_iterator(deltas->begin()),
                  std::make_move_iterator(deltas->end()));
    // The last part carries the full status. Nothing joins the list any more, so it is moved out
    // instead of copied and the assembly ends.
    if (localChanges.status() == DiffResolverStatus::full) {
      joinedSoFar = std::move(joined);
      m_assembly.reset();
    } else if (shown < kMaxRepresentedDeltas) {
      // A copy: the parts after join the list kept here.
      joinedSoFar = joined;
    } else {
      // The parts so far already held every file the text shows: a copy
      // of all of them at every part would only hold up the last.
      return;
    }
  }
  // The files so far show as the first screen while the rest comes; the
  // last part makes the result.
  const std::weak_ptr<LocalChangesDiffManager> weakSelf = weak_from_this();
  // Posted after the lock is released. Each part has its own serial, so the main thread shows a
  // growing list and the last part, with the highest number, replaces it.
  platform::DispatchQueue::main().async([weakSelf, serial, diff = std::move(joinedSoFar),
                                         path = localChanges.repositoryPath(),
                                         status = localChanges.status()]() mutable {
    if (const auto self = weakSelf.lock())
      self->publishAnswer(serial, std::move(diff), std::move(path), status);
  });
}

void LocalChangesDiffManager::publishAnswer(std::uint64_t serial, std::vector<Delta> diff,
                                            QString repositoryPath, DiffResolverStatus status) {
  // Serials start at 1 and the last one shown at 0, so the first answer passes. The check comes
  // before any change, so an overtaken answer touches neither result, failure nor first screen.
  if (serial <= m_answerShown) return;
  m_answerShown = serial;
  auto answer = std::make_shared<const LocalChangesDiffResult>(std::move(diff), std::move(repositoryPath));
  // A partial answer leaves the failure and the re-request flag alone: the service may still go
  // away before the whole answer is there.
  if (status == DiffResolverStatus::visibleLines) {
    m_firstScreen.send(std::move(answer));
    return;
  }
  if (m_failure.value()) m_failure.send(std::nullopt);
  setResult(std::move(answer));
  // Sent after the result, so that an observer told that the first screen ended already finds the
  // whole diff in result().
  if (m_firstScreen.value()) m_firstScreen.send(nullptr);
}

void LocalChangesDiffManager::publishFailure(std::uint64_t serial, const DiffFailure& failure) {
  if (serial <= m_answerShown) return;
  m_answerShown = serial;
  // An outstanding re-request after an interruption has its answer.
  m_haveRerequested = false;
  // The result is left standing; only the partial list goes, before the failure is announced.
  if (m_firstScreen.value()) m_firstScreen.send(nullptr);
  m_failure.send(failure);
}

void LocalChangesDiffManager::untruncate(const Delta& delta) {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  std::shared_ptr<Repository> repository = controller ? controller->repository() : nullptr;
  if (!repository || !delta.isTruncated()) return;
  const Result current = result();
  // Compared as a whole and not by key: a delta taken from an older result, whose content has
  // since changed, is not worth recomputing.
  if (!current || std::find(current->diff().begin(), current->diff().end(), delta) == current->diff().end())
    return;
  // Both sides are named, so that a file whose path differs between them is diffed under the old
  // and the new one.
  QStringList paths;
  if (delta.oldFile) paths << delta.oldFile->path;
  if (delta.newFile) paths << delta.newFile->path;
  if (paths.isEmpty()) return;
  // Tested and taken in one step, so that a second request for the same
  // delta never starts a second recomputation.
  const DeltaKey key = delta.deltaKey();
  if (m_deltasBeingUntruncated.contains(key)) return;
  m_deltasBeingUntruncated.insert(key);

  const std::weak_ptr<LocalChangesDiffManager> weakSelf = weak_from_this();
  // The task holds the repository strongly, so that it outlives the work even if the document
  // closes meanwhile; the manager is held weakly.
  QThreadPool::globalInstance()->start([weakSelf, repository = std::move(repository), paths, key] {
    std::optional<Delta> full;
    try {
      // An unborn HEAD diffs from the empty tree: the file reads as added.
      std::optional<Tree> tree;
      if (const std::optional<Commit> head = repository->headCommit()) tree = head->tree();
      const std::shared_ptr<Diff> diff =
          Diff::withWorkspaceDiffOptions(paths, true, true, [&](const git_diff_options* options) {
            return Diff::workspaceDiffLocked(*options, repository, tree, std::nullopt);
          });
      if (diff) {
        const std::shared_ptr<const std::vector<Delta>> deltas = diff->sharedDeltas();
        // Without a delta `full` stays empty, as it does after an exception.
        if (!deltas->empty()) full = deltas->front();
      }
    } catch (const std::exception& error) {
      logDebug(nullptr, "Could not recompute a truncated working-copy delta: %{public}@",
               QString::fromUtf8(error.what()));
    }
    // Posted on failure too, because finishUntruncation() is what frees the key; otherwise this
    // delta could not be asked for again.
    platform::DispatchQueue::main().async([weakSelf, key, full = std::move(full)]() mutable {
      if (const auto self = weakSelf.lock()) self->finishUntruncation(key, std::move(full));
    });
  });
}

// A newer answer may have replaced the result meanwhile: the delta goes
// where its key is now, and nowhere when the result no longer holds it.
void LocalChangesDiffManager::finishUntruncation(const DeltaKey& key, std::optional<Delta> full) {
  // Freed before the early returns below, so that each outcome allows a new attempt.
  m_deltasBeingUntruncated.remove(key);
  const Result current = result();
  if (!full || !current) return;
  // Published results are const and shared with observers, so the change is made in a copy and
  // published as a new result.
  std::vector<Delta> diff = current->diff();
  const auto found =
      std::find_if(diff.begin(), diff.end(), [&](const Delta& delta) { return delta.deltaKey() == key; });
  if (found == diff.end()) return;
  *found = std::move(*full);
  setResult(std::make_shared<const LocalChangesDiffResult>(std::move(diff), repositoryPath()));
}

}  // namespace vantry
