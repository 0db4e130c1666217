#pragma once

#include "platform/xpc/Connection.h"
#include "platform/xpc/Interface.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <memory>

namespace vantry {

// What the commit-diff service exports on each connection: one one-way
// request, answered through the application's `CommitDiffHandler` on the
// same connection. On the wire the arguments are an array in the order of
// the parameters; the requester id travels as its UUID text.
class CommitDiffHelperProtocol {
 public:
  // "generateDeltasWithRepositoryPath:bookmarkData:sha:requesterID:isStash:context:maxVisibleLineCount:numberOfContextLines:"
  static const QString& generateDeltasSelector();

  virtual ~CommitDiffHelperProtocol() = default;

  virtual void generateDeltas(const QString& repositoryPath, const QByteArray& bookmarkData,
                              const QString& sha, const QUuid& requesterID, bool isStash,
                              const QString& context, std::int64_t maxVisibleLineCount,
                              std::int64_t numberOfContextLines) = 0;

  // The interface that delivers incoming requests to `exported` (held
  // strongly). A request whose arguments do not have the declared types is
  // dropped and logged.
  static std::shared_ptr<xpc::Interface> exportedInterface(
      std::shared_ptr<CommitDiffHelperProtocol> exported);

  // Sends each call over `connection` (held weakly); `onError` runs on the
  // connection's queue when a message cannot be delivered.
  static std::shared_ptr<CommitDiffHelperProtocol> remoteObjectProxy(
      const std::shared_ptr<xpc::Connection>& connection, xpc::Connection::ErrorHandler onError = {});
};

}  // namespace vantry
