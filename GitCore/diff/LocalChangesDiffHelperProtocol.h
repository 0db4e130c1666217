#pragma once

#include "platform/xpc/Connection.h"
#include "platform/xpc/Interface.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace vantry {

// What the working-copy diff service exports on each connection: one
// one-way request, answered through the application's
// `LocalChangesDiffHandler` on the same connection. On the wire the
// arguments are an array in the order of the parameters.
class LocalChangesDiffHelperProtocol {
 public:
  // "generateDeltasWithRepositoryPath:bookmarkData:numberOfContextLines:"
  static const QString& generateDeltasSelector();

  virtual ~LocalChangesDiffHelperProtocol() = default;

  virtual void generateDeltas(const QString& repositoryPath, const QByteArray& bookmarkData,
                              std::int64_t numberOfContextLines) = 0;

  // The interface that delivers incoming requests to `exported` (held
  // strongly). A request whose arguments do not have the declared types is
  // dropped and logged.
  static std::shared_ptr<xpc::Interface> exportedInterface(
      std::shared_ptr<LocalChangesDiffHelperProtocol> exported);

  // Sends each call over `connection` (held weakly); `onError` runs on the
  // connection's queue when a message cannot be delivered.
  static std::shared_ptr<LocalChangesDiffHelperProtocol> remoteObjectProxy(
      const std::shared_ptr<xpc::Connection>& connection, xpc::Connection::ErrorHandler onError = {});
};

}  // namespace vantry
