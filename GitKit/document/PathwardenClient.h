#pragma once

#include "GitCore/diff/FileStatus.h"
#include "GitCore/diff/PathwardenProtocol.h"
#include "GitCore/repository/HasRepositoryController.h"
#include "platform/Subscription.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace xpc {
class Connection;
}

namespace vantry {

// Whether the changes of one path are not staged yet, staged, or both.
enum class StagedStatus { unstaged, staged, both };

inline bool includesUnstaged(StagedStatus status) {
  return status == StagedStatus::unstaged || status == StagedStatus::both;
}
inline bool includesStaged(StagedStatus status) {
  return status == StagedStatus::staged || status == StagedStatus::both;
}

// The client of the file-status service for one open repository. It asks
// for the working copy's statuses when it is made and on every manual,
// programmatic or file-system refresh of the controller's document, keeps
// the latest answer, and asks the controller's status tracker to update
// whenever an answer differs from the one before. An answer that failed or
// does not decode is logged and the previous statuses stay.
//
// Made, refreshed and fed on the main thread; the queries may be called
// from any thread. Always held by a shared pointer; the controller is held
// weakly.
class PathwardenClient final : public HasRepositoryController,
                               public std::enable_shared_from_this<PathwardenClient> {
 public:
  // Makes the proxy of one fetch; `onError` runs when the call cannot be
  // delivered, and then the reply never does.
  using ProxyMaker =
      std::function<std::shared_ptr<PathwardenProtocol>(const xpc::Connection::ErrorHandler& onError)>;

  static const QString& serviceName();  // "com.quendar.Pathwarden"

  // When the first statuses are asked for: as the client is made, or at
  // the first refresh (the service, started by the first request, is then
  // not started for a window that is never refreshed).
  enum class FirstFetch { atOnce, atFirstRefresh };

  // A client of the service, connected once for its lifetime. It
  // subscribes to the refreshes and starts the first fetch as `first` says.
  static std::shared_ptr<PathwardenClient> make(const std::shared_ptr<RepositoryController>& controller,
                                                FirstFetch first = FirstFetch::atOnce);
  // The same over another transport.
  static std::shared_ptr<PathwardenClient> make(const std::shared_ptr<RepositoryController>& controller,
                                                ProxyMaker proxies, FirstFetch first = FirstFetch::atOnce);
  ~PathwardenClient() override;
  PathwardenClient(const PathwardenClient&) = delete;
  PathwardenClient& operator=(const PathwardenClient&) = delete;

  std::shared_ptr<RepositoryController> repositoryController() const override {
    return m_repositoryController.lock();
  }

  // Asks the service for fresh statuses. Sends nothing without controller,
  // repository document, repository URL or bookmark.
  void fetchStatuses();

  // None before the first answer.
  std::optional<std::vector<FileStatus>> workspaceStatuses() const;
  // Stores `statuses`; when they differ from the stored ones (another
  // order counts as different), the status tracker is asked to update
  // from the main queue.
  void setWorkspaceStatuses(std::optional<std::vector<FileStatus>> statuses);

  // A minimal bookmark of the repository, made on first use; none (and
  // tried again next time) when it cannot be made. Main thread.
  std::optional<QByteArray> bookmarkData();

  // The first status whose unstaged or staged new file has `path`
  // (relative to the working tree); none when there is none.
  std::optional<FileStatus> fileStatus(const QString& path) const;
  // That status's summary: a conflicted staged side counts as nothing
  // staged.
  std::optional<StagedStatus> stagedStatus(const QString& path) const;

  // Queries over the latest answer, no answer counting as no statuses. A
  // side's paths are its old then its new file's, whichever it has.
  bool hasUntrackedFiles() const;
  // The paths of every side of the statuses with a side neither added nor
  // untracked (unstaged side first), repeats kept.
  std::vector<QString> trackedChangePaths() const;
  // The same for the statuses with an added or untracked side.
  std::vector<QString> newFilePaths() const;
  // A conflicted staged side counts as nothing staged.
  bool hasStagedChanges() const;
  bool hasUnstagedChanges() const;
  bool isEmpty() const;
  int statusCount() const;
  // For the status `fileStatus` finds; false without one.
  bool isNewFile(const QString& path) const;
  bool isBinary(const QString& path) const;
  // The new file of every staged side that is not ignored.
  std::vector<QString> stagedPaths() const;
  // One path per status, the staged side's new file before the unstaged
  // side's; ignored statuses only while the document shows ignored files.
  // Main thread.
  std::vector<QString> visiblePaths() const;
  // Whether the controller's submodule tracker names one of each status's
  // paths; with no tracker nothing is a submodule. True with no statuses.
  bool containsOnlySubmoduleChanges() const;

 private:
  PathwardenClient(const std::shared_ptr<RepositoryController>& controller, ProxyMaker proxies);
  void start(FirstFetch first);
  // A copy of the latest answer, or no statuses.
  std::vector<FileStatus> statuses() const;

  std::weak_ptr<RepositoryController> m_repositoryController;
  std::shared_ptr<xpc::Connection> m_connection;  // none over another transport
  ProxyMaker m_makeProxy;
  std::shared_ptr<PathwardenProtocol> m_pathwarden;  // replaced at every fetch; main thread
  std::optional<platform::Subscription> m_refreshHelper;
  // Guards m_workspaceStatuses, so that the queries may come from anywhere.
  mutable std::mutex m_mutex;
  std::optional<std::vector<FileStatus>> m_workspaceStatuses;
  std::optional<QByteArray> m_bookmarkData;  // main thread
};

}  // namespace vantry
