/*
 * Fetches the working copy's file statuses from a service and answers questions about the latest
 * list. start() ties fetchStatuses() to the refreshes; a reply is decoded on the connection's
 * queue, then hops to the main queue, where setWorkspaceStatuses() stores it and has the status
 * tracker update if it differs. The queries share that list through m_mutex: they take a copy with
 * statuses() or fileStatus() and work on it unlocked. Two queries in a row may therefore see
 * different answers.
 */
#include "GitKit/document/PathwardenClient.h"

#include "GitCore/git/Repository.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitCore/repository/SubmoduleTracker.h"
#include "GitKit/document/RepositoryDocument.h"
#include "Utilities/Logging.h"
#include "platform/Bookmark.h"
#include "platform/DispatchQueue.h"
#include "platform/xpc/Connection.h"

#include <algorithm>

namespace vantry {

namespace {

// The refreshes that can change what the working copy holds: manual,
// programmatic and file system.
constexpr RefreshTrigger kFetchTrigger(7);

// Matches new files only, so a path known just as an old file, such as the former name of a
// rename, is not found. The pointer leads into `statuses` and is good only while that vector stays
// unchanged.
const FileStatus* findStatus(const std::vector<FileStatus>& statuses, const QString& path) {
  const auto hasNewPath = [&path](const std::optional<DeltaStatus>& side) {
    return side && side->newFile && side->newFile->path == path;
  };
  for (const FileStatus& status : statuses) {
    if (hasNewPath(status.unstaged) || hasNewPath(status.staged)) return &status;
  }
  return nullptr;
}

// A missing side never passes, whatever the test, so a negated test such as the one in
// trackedChangePaths() is not met by absence.
bool hasSide(const FileStatus& status, const std::function<bool(const DeltaStatus&)>& test) {
  return (status.unstaged && test(*status.unstaged)) || (status.staged && test(*status.staged));
}

bool isNew(const DeltaStatus& side) {
  return side.status == DeltaType::added || side.status == DeltaType::untracked;
}

void appendPaths(const std::optional<DeltaStatus>& side, std::vector<QString>& paths) {
  if (!side) return;
  if (side->oldFile) paths.push_back(side->oldFile->path);
  if (side->newFile) paths.push_back(side->newFile->path);
}

// The paths of every side of the statuses with a side that passes `test`.
std::vector<QString> pathsWhere(const std::vector<FileStatus>& statuses,
                                const std::function<bool(const DeltaStatus&)>& test) {
  std::vector<QString> paths;
  for (const FileStatus& status : statuses) {
    // One passing side brings in the paths of both. A file staged as added and then modified
    // without staging passes isNew() by its staged side and the opposite test by its unstaged one,
    // so it is in newFilePaths() and in trackedChangePaths().
    if (!hasSide(status, test)) continue;
    appendPaths(status.unstaged, paths);
    appendPaths(status.staged, paths);
  }
  return paths;
}

// The statuses a reply carries; none (logged) when it carries nothing or
// does not decode.
std::optional<std::vector<FileStatus>> statusesOf(const std::optional<FileStatusWrapper>& reply) {
  if (!reply) {
    logError(nullptr, "The file status service answered without statuses; the previous ones stay");
    return std::nullopt;
  }
  // Decoding may throw, and this runs inside the reply handler, so the exception is turned into
  // none here. A reply that decodes to an empty list is a real answer and does replace the
  // previous statuses.
  try {
    return reply->statuses();
  } catch (const std::exception& error) {
    logError(nullptr, "Undecodable file statuses, the previous ones stay: %{public}@",
             QString::fromUtf8(error.what()));
    return std::nullopt;
  }
}

}  // namespace

const QString& PathwardenClient::serviceName() {
  static const QString name = QStringLiteral("com.quendar.Pathwarden");
  return name;
}

std::shared_ptr<PathwardenClient> PathwardenClient::make(
    const std::shared_ptr<RepositoryController>& controller, FirstFetch first) {
  std::shared_ptr<xpc::Connection> connection = xpc::Connection::toService(serviceName());
  connection->resume();
  // The proxy maker does not keep the connection alive. Once that is gone it returns no proxy,
  // which fetchStatuses() takes as nothing to send.
  const std::weak_ptr<xpc::Connection> weakConnection = connection;
  std::shared_ptr<PathwardenClient> client(
      new PathwardenClient(controller, [weakConnection](const xpc::Connection::ErrorHandler& onError) {
        const std::shared_ptr<xpc::Connection> live = weakConnection.lock();
        return live ? PathwardenProtocol::remoteObjectProxy(live, onError) : nullptr;
      }));
  client->m_connection = std::move(connection);
  client->start(first);
  return client;
}

std::shared_ptr<PathwardenClient> PathwardenClient::make(
    const std::shared_ptr<RepositoryController>& controller, ProxyMaker proxies, FirstFetch first) {
  std::shared_ptr<PathwardenClient> client(new PathwardenClient(controller, std::move(proxies)));
  client->start(first);
  return client;
}

PathwardenClient::PathwardenClient(const std::shared_ptr<RepositoryController>& controller,
                                   ProxyMaker proxies)
    : m_repositoryController(controller), m_makeProxy(std::move(proxies)) {}

PathwardenClient::~PathwardenClient() = default;

// Kept out of the constructor because weak_from_this() is empty until a shared pointer owns the
// object; callbacks set up there would never reach the client. Both make() functions therefore
// call it after construction.
void PathwardenClient::start(FirstFetch first) {
  const std::weak_ptr<PathwardenClient> weak = weak_from_this();
  m_refreshHelper = observeRefresh(kFetchTrigger, [weak](const platform::Notification&) {
    if (const auto self = weak.lock()) self->fetchStatuses();
  });
  if (first == FirstFetch::atOnce) fetchStatuses();
}

void PathwardenClient::fetchStatuses() {
  const std::weak_ptr<PathwardenClient> owner = weak_from_this();
  // The proxy is replaced before the checks below, so this happens even in a fetch that sends
  // nothing. The handler holds the client weakly, as the client holds the proxy.
  m_pathwarden = m_makeProxy([owner](const xpc::ConnectionError& error) {
    // A window that closes releases its client's connection, which ends the
    // call still out: that is no fault.
    if (error.kind == xpc::ConnectionError::Kind::invalidated && owner.expired()) {
      logDebug(nullptr, "File status call ended with its client: %{public}@", error.description);
      return;
    }
    logError(nullptr, "Remote file status checker error: %{public}@", error.description);
  });
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  if (!controller) return;
  const auto document = std::dynamic_pointer_cast<RepositoryDocument>(controller->delegate());
  if (!document) return;
  const std::optional<QUrl> url = document->repositoryURL();
  if (!url) return;
  const std::optional<QByteArray> bookmark = bookmarkData();
  if (!bookmark || !m_pathwarden) return;
  // The reply comes on the connection's queue. It never holds the client,
  // so the client always ends on the main thread.
  const std::weak_ptr<PathwardenClient> weak = weak_from_this();
  m_pathwarden->getFileStatuses(
      url->toLocalFile(), *bookmark, document->showingIgnored(),
      document->diffContext() == DiffContext::workspace,
      [weak](const std::optional<FileStatusWrapper>& reply) {
        // Spares decoding a reply that nobody waits for; the client may still go before the main
        // queue runs the block, so it is locked again there.
        if (weak.expired()) return;
        std::optional<std::vector<FileStatus>> statuses = statusesOf(reply);
        if (!statuses) return;
        // The block is mutable so that the list can be moved out of its capture; in a const one
        // the move would copy.
        platform::DispatchQueue::main().async([weak, statuses = std::move(*statuses)]() mutable {
          if (const auto self = weak.lock()) self->setWorkspaceStatuses(std::move(statuses));
        });
      });
}

std::optional<std::vector<FileStatus>> PathwardenClient::workspaceStatuses() const {
  std::lock_guard lock(m_mutex);
  return m_workspaceStatuses;
}

void PathwardenClient::setWorkspaceStatuses(std::optional<std::vector<FileStatus>> statuses) {
  bool changed = false;
  {
    std::lock_guard lock(m_mutex);
    // Compared and stored under one lock, so no other store can come between. No answer and an
    // empty list differ: the first reply for a working copy without changes still triggers an
    // update, while a second empty reply does not.
    changed = statuses != m_workspaceStatuses;
    m_workspaceStatuses = std::move(statuses);
  }
  if (!changed) return;
  const std::weak_ptr<RepositoryController> weakController = m_repositoryController;
  // Queued even when the caller is on the main thread, so the update is scheduled after this call
  // and without m_mutex held. The weak pointer lets the controller go while the block waits.
  platform::DispatchQueue::main().async([weakController] {
    const std::shared_ptr<RepositoryController> controller = weakController.lock();
    if (controller && controller->status()) controller->status()->scheduleUpdate();
  });
}

std::optional<QByteArray> PathwardenClient::bookmarkData() {
  if (m_bookmarkData) return m_bookmarkData;
  const std::shared_ptr<Repository> repository = this->repository();
  if (!repository) return std::nullopt;
  m_bookmarkData = platform::Bookmark::create(repository->url().toLocalFile(),
                                              platform::Bookmark::kCreationMinimalBookmark);
  return m_bookmarkData;
}

std::optional<FileStatus> PathwardenClient::fileStatus(const QString& path) const {
  std::lock_guard lock(m_mutex);
  if (!m_workspaceStatuses) return std::nullopt;
  const FileStatus* found = findStatus(*m_workspaceStatuses, path);
  // Copied while the lock is still held, since `found` points into m_workspaceStatuses and the
  // next answer would leave it dangling.
  return found ? std::optional<FileStatus>(*found) : std::nullopt;
}

std::optional<StagedStatus> PathwardenClient::stagedStatus(const QString& path) const {
  const std::optional<FileStatus> status = fileStatus(path);
  if (!status) return std::nullopt;
  // A status found by path has at least one side, so without an unstaged side there must be a
  // staged one. With both sides present, modified and modified gives both, while an unstaged side
  // beside a conflicted staged one gives unstaged.
  if (!status->unstaged) return StagedStatus::staged;
  if (!status->staged || status->staged->status == DeltaType::conflicted) return StagedStatus::unstaged;
  return StagedStatus::both;
}

// The copy lets callers walk the list with no lock held. std::mutex is not recursive, so this must
// not be called with m_mutex locked.
std::vector<FileStatus> PathwardenClient::statuses() const {
  std::lock_guard lock(m_mutex);
  return m_workspaceStatuses.value_or(std::vector<FileStatus>());
}

bool PathwardenClient::hasUntrackedFiles() const {
  const std::vector<FileStatus> all = statuses();
  return std::any_of(all.begin(), all.end(), [](const FileStatus& status) {
    return hasSide(status, [](const DeltaStatus& side) { return side.status == DeltaType::untracked; });
  });
}

std::vector<QString> PathwardenClient::trackedChangePaths() const {
  // Ignored and conflicted sides pass as well, because isNew() knows only added and untracked.
  return pathsWhere(statuses(), [](const DeltaStatus& side) { return !isNew(side); });
}

std::vector<QString> PathwardenClient::newFilePaths() const { return pathsWhere(statuses(), isNew); }

bool PathwardenClient::hasStagedChanges() const {
  const std::vector<FileStatus> all = statuses();
  return std::any_of(all.begin(), all.end(), [](const FileStatus& status) {
    return status.staged && status.staged->status != DeltaType::conflicted;
  });
}

bool PathwardenClient::hasUnstagedChanges() const {
  const std::vector<FileStatus> all = statuses();
  return std::any_of(all.begin(), all.end(),
                     [](const FileStatus& status) { return status.unstaged.has_value(); });
}

// Also true before the first answer; workspaceStatuses() tells that case from a working copy
// without changes.
bool PathwardenClient::isEmpty() const { return statusCount() == 0; }

int PathwardenClient::statusCount() const { return static_cast<int>(statuses().size()); }

bool PathwardenClient::isNewFile(const QString& path) const {
  const std::optional<FileStatus> status = fileStatus(path);
  return status && hasSide(*status, isNew);
}

bool PathwardenClient::isBinary(const QString& path) const {
  const std::optional<FileStatus> status = fileStatus(path);
  if (!status) return false;
  const auto binary = [](const std::optional<File>& file) {
    return file && file->flags.contains(FileFlag::binary());
  };
  // One flagged file among up to four is enough, so a binary file replaced by text still counts as
  // binary through its old file.
  return hasSide(*status,
                 [&](const DeltaStatus& side) { return binary(side.oldFile) || binary(side.newFile); });
}

std::vector<QString> PathwardenClient::stagedPaths() const {
  std::vector<QString> paths;
  for (const FileStatus& status : statuses()) {
    // Differs from hasStagedChanges(): a conflicted side is listed here, an ignored one is not,
    // and a side without a new file adds nothing although it counts there.
    if (status.staged && status.staged->status != DeltaType::ignored && status.staged->newFile)
      paths.push_back(status.staged->newFile->path);
  }
  return paths;
}

std::vector<QString> PathwardenClient::visiblePaths() const {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  const auto document =
      controller ? std::dynamic_pointer_cast<RepositoryDocument>(controller->delegate()) : nullptr;
  // Without a controller or repository document, ignored files count as hidden.
  const bool showingIgnored = document && document->showingIgnored();
  std::vector<QString> paths;
  for (const FileStatus& status : statuses()) {
    // A single ignored side hides the whole status, even if its other side is not ignored.
    if (!showingIgnored &&
        hasSide(status, [](const DeltaStatus& side) { return side.status == DeltaType::ignored; }))
      continue;
    // A staged side without a new file falls through to the unstaged one. If neither has a new
    // file the status adds no path, so the result can be shorter than the list of statuses.
    if (status.staged && status.staged->newFile) {
      paths.push_back(status.staged->newFile->path);
    } else if (status.unstaged && status.unstaged->newFile) {
      paths.push_back(status.unstaged->newFile->path);
    }
  }
  return paths;
}

bool PathwardenClient::containsOnlySubmoduleChanges() const {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  const std::shared_ptr<SubmoduleTrackerProtocol> tracker =
      controller ? controller->submoduleTracker() : nullptr;
  const auto isSubmoduleEntry = [&](const FileStatus& status) {
    if (!tracker) return false;
    // An absent file is asked as the empty path.
    const auto named = [&](const std::optional<DeltaStatus>& side, bool newSide) {
      // A null `file` stands for a missing side and an empty optional for a side without that
      // file; the next line treats both alike.
      const std::optional<File>* file = side ? (newSide ? &side->newFile : &side->oldFile) : nullptr;
      return tracker->isSubmodule(file && *file ? (*file)->path : QString());
    };
    // Any one of the four names is enough, so an entry whose old path alone is a submodule still
    // counts.
    return named(status.unstaged, false) || named(status.unstaged, true) || named(status.staged, false) ||
           named(status.staged, true);
  };
  const std::vector<FileStatus> all = statuses();
  // all_of holds for an empty list, so the answer there is true even without a tracker, while a
  // single entry without one makes it false.
  return std::all_of(all.begin(), all.end(), isSubmoduleEntry);
}

}  // namespace vantry
