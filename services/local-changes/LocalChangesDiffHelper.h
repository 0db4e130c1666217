#pragma once

#include "GitCore/diff/LocalChangesDiffHandler.h"
#include "GitCore/diff/LocalChangesDiffHelperProtocol.h"

#include <memory>

namespace vantry {

// The exported object of one connection to the working-copy diff service.
// It holds its connection strongly and the connection holds it through its
// exported interface; the connection lets go of the interface when it ends.
class LocalChangesDiffHelper final : public LocalChangesDiffHelperProtocol,
                                     public std::enable_shared_from_this<LocalChangesDiffHelper> {
 public:
  // Returns at once; the diff is computed by the process's resolver.
  void generateDeltas(const QString& repositoryPath, const QByteArray& bookmarkData,
                      std::int64_t numberOfContextLines) override;

  void setConnection(std::shared_ptr<xpc::Connection> connection) { m_connection = std::move(connection); }
  const std::shared_ptr<xpc::Connection>& connection() const { return m_connection; }

  // The application's handler on the connection; none without a connection.
  std::shared_ptr<LocalChangesDiffHandler> remoteHandler() const;

 private:
  std::shared_ptr<xpc::Connection> m_connection;
};

}  // namespace vantry
