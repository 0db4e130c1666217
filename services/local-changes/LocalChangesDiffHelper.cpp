/*
 * Passes a connection's diff request to the shared resolver and carries the answers back to that
 * connection's handler. Each answer takes two steps: the first callback encodes it into a wrapper
 * and returns a closure, and that closure sends it when the resolver's sender runs it. A failed
 * encoding and a failed diff both reach the handler as a failed wrapper.
 */
#include "services/local-changes/LocalChangesDiffHelper.h"

#include "Utilities/BookmarkWrapper.h"
#include "Utilities/Logging.h"
#include "services/common/RestingMemory.h"
#include "services/local-changes/LocalChangesDiffResolver.h"

namespace vantry {

void LocalChangesDiffHelper::generateDeltas(const QString& repositoryPath, const QByteArray& bookmarkData,
                                            std::int64_t numberOfContextLines) {
  // The reply step keeps the bookmark, and with it the scoped access, until
  // the reply has gone out.
  std::shared_ptr<BookmarkWrapper> bookmark = BookmarkWrapper::create(bookmarkData);
  // Weak, so that a running diff does not keep alive a helper, and the connection it holds, that
  // nothing else needs.
  std::weak_ptr<LocalChangesDiffHelper> weakSelf = weak_from_this();
  LocalChangesDiffResolver::shared().resolve(
      repositoryPath, numberOfContextLines,
      [weakSelf, repositoryPath, bookmark](
          std::span<const Delta> deltas, DiffResolverStatus status,
          std::optional<LocalChangesDiffWrapper::Part> part) -> LocalChangesDiffResolver::Send {
        if (bookmark) bookmark->justifyCapture();
        std::optional<LocalChangesDiffWrapper> wrapper;
        try {
          // A part before the last is made while the patch workers hold
          // the parallel pool.
          wrapper.emplace(repositoryPath, status, deltas, part,
                          part && status == DiffResolverStatus::visibleLines);
        } catch (const std::exception& error) {
          logError(nullptr, "Failed to encode the local changes of %{public}@: %{public}@", repositoryPath,
                   QString::fromUtf8(error.what()));
          // The return below dereferences the wrapper, and an `emplace` that threw left it empty,
          // so this path has to fill it.
          wrapper = LocalChangesDiffWrapper::failed(repositoryPath, DiffFailure::of(error));
        }
        return [weakSelf, bookmark, wrapper = std::move(*wrapper)] {
          if (bookmark) bookmark->justifyCapture();
          const auto self = weakSelf.lock();
          if (!self) return;
          if (const auto handler = self->remoteHandler()) handler->handleDiff(wrapper);
          // Reached without a handler too, but not once the helper is gone.
          RestingMemory::answered();
        };
      },
      [weakSelf, repositoryPath, bookmark](const DiffFailure& failure) {
        if (bookmark) bookmark->justifyCapture();
        const auto self = weakSelf.lock();
        if (!self) return;
        if (const auto handler = self->remoteHandler())
          handler->handleDiff(LocalChangesDiffWrapper::failed(repositoryPath, failure));
        RestingMemory::answered();
      });
}

std::shared_ptr<LocalChangesDiffHandler> LocalChangesDiffHelper::remoteHandler() const {
  if (!m_connection) return nullptr;
  // A connection error is only logged here; the caller still gets its proxy.
  return LocalChangesDiffHandler::remoteObjectProxy(m_connection, [](const xpc::ConnectionError& error) {
    logError(nullptr, "Failed to establish remote local changes diff handler: %{public}@", error.description);
  });
}

}  // namespace vantry
