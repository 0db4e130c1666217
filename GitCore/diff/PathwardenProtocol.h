#pragma once

#include "GitCore/diff/FileStatusWrapper.h"
#include "platform/xpc/Connection.h"
#include "platform/xpc/Interface.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vantry {

// What the file-status service exports on each connection: one request with
// a reply block. On the wire the arguments are an array in the order of the
// parameters; the reply is the encoded `FileStatusWrapper`, or null for
// nothing.
class PathwardenProtocol {
 public:
  // "getFileStatusesWithRepositoryPath:bookmarkData:includeIgnoredFiles:isShowingWorkspace:with:"
  static const QString& getFileStatusesSelector();

  // Called once with the statuses, or with none after a failure.
  using Reply = std::function<void(const std::optional<FileStatusWrapper>& statuses)>;

  virtual ~PathwardenProtocol() = default;

  virtual void getFileStatuses(const QString& repositoryPath, const QByteArray& bookmarkData,
                               bool includeIgnoredFiles, bool isShowingWorkspace, Reply with) = 0;

  // The interface that delivers incoming requests to `exported` (held
  // strongly). A request whose arguments do not have the declared types is
  // logged and answered with none.
  static std::shared_ptr<xpc::Interface> exportedInterface(std::shared_ptr<PathwardenProtocol> exported);

  // Sends each call over `connection` (held weakly). The reply runs on the
  // connection's queue; when the connection fails first, `onError` runs
  // there instead and the reply never does. A reply that is not an encoded
  // wrapper reaches the reply block as none.
  static std::shared_ptr<PathwardenProtocol> remoteObjectProxy(
      const std::shared_ptr<xpc::Connection>& connection, xpc::Connection::ErrorHandler onError = {});
};

}  // namespace vantry
