/*
 * Lists a repository's file statuses for the asker on the other end of a connection. A request is
 * queued on the main queue, worked through there and answered with its reply block. A missing
 * repository and a thrown error end the same way, logged and answered with nullopt, which differs
 * from the wrapper sent for an empty list.
 */
#include "services/file-status/Pathwarden.h"

#include "GitCore/diff/WorkspaceFileStatuses.h"
#include "GitCore/git/Repository.h"
#include "Utilities/BookmarkWrapper.h"
#include "Utilities/Logging.h"
#include "platform/DispatchQueue.h"
#include "services/common/RequestRepository.h"
#include "services/common/RestingMemory.h"
#include "services/file-status/QualityOfService.h"

namespace vantry {

void Pathwarden::getFileStatuses(const QString& repositoryPath, const QByteArray& bookmarkData,
                                 bool includeIgnoredFiles, bool isShowingWorkspace, Reply with) {
  platform::DispatchQueue::main().async(
      [repositoryPath, bookmarkData, includeIgnoredFiles, isShowingWorkspace, with = std::move(with)] {
        listFileStatuses(repositoryPath, bookmarkData, includeIgnoredFiles, isShowingWorkspace, with);
        // Comes after the work, so the settle time starts once the reply has been made; a failed
        // request counts too.
        RestingMemory::answered();
      });
}

void Pathwarden::listFileStatuses(const QString& repositoryPath, const QByteArray& bookmarkData,
                                  bool includeIgnoredFiles, bool isShowingWorkspace, const Reply& with) {
  // Held for the whole item: the scoped access ends with it.
  const std::shared_ptr<BookmarkWrapper> bookmark = BookmarkWrapper::create(bookmarkData);
  // Set anew by each item because the setting outlives it: after a background request, a workspace
  // one would otherwise stay at the lowest I/O level.
  setCurrentThreadQualityOfService(isShowingWorkspace ? QualityOfService::utility
                                                      : QualityOfService::background);
  QString failure;
  try {
    if (const std::shared_ptr<Repository> repository = RequestRepository::open(repositoryPath, false)) {
      const std::vector<FileStatus> statuses = workspaceFileStatuses(*repository, includeIgnoredFiles, false);
      with(FileStatusWrapper(statuses));
      return;
    }
    failure = QStringLiteral("No repository at %1").arg(repositoryPath);
  } catch (const std::exception& error) {
    failure = RequestRepository::describe(error);
  }
  // The asker waits for its reply block, so a failure answers too, with
  // nothing, rather than leaving it waiting.
  logError(&OSLog::pathwarden(), "Failed to enumerate file status: %{public}@", failure);
  with(std::nullopt);
}

}  // namespace vantry
