#pragma once

#include "tokens/ChromawellProtocol.h"
#include "tokens/VantryHighlightClientProtocol.h"

#include "platform/xpc/Connection.h"

#include <memory>

namespace vantry {

// The object exported on one accepted connection. It answers through the
// client interface of the same connection, which it holds; the connection
// lets it go when it is invalidated.
class Chromawell final : public ChromawellProtocol, public std::enable_shared_from_this<Chromawell> {
 public:
  explicit Chromawell(std::shared_ptr<xpc::Connection> connection) : m_connection(std::move(connection)) {}

  const std::shared_ptr<xpc::Connection>& connection() const { return m_connection; }

  // On the connection's queue; all hand the work to the main queue and
  // return at once.
  // A text given in UTF-16 (in this process) is held as the UTF-8 a
  // connection would have carried.
  void requestTokens(const QString& text, const QString& requesterId, const QString& requestId,
                     const std::optional<QString>& lexerName,
                     const std::optional<QString>& filename) override;
  void requestTokensInUtf8(const QByteArray& text, const QString& requesterId, const QString& requestId,
                           const std::optional<QString>& lexerName,
                           const std::optional<QString>& filename) override;
  void cancelRequest(const QString& requesterId) override;

 private:
  // Sends one result, already coded, to the application.
  void answer(const QString& requesterId, xpc::Object codedResult) const;
  // A proxy made afresh for each delivery; none without a connection.
  std::shared_ptr<VantryHighlightClientProtocol> tokensHandler() const;

  std::shared_ptr<xpc::Connection> m_connection;
};

}  // namespace vantry
