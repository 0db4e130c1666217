#pragma once

#include "platform/xpc/Connection.h"
#include "platform/xpc/Interface.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace vantry {

// What the highlighting service exports on each connection. Every method is
// a one-way message; results come back through the application's
// `VantryHighlightClientProtocol` on the same connection.
//
// On the wire the arguments are an array in the order of the parameters;
// the optional ones are null when absent.
class ChromawellProtocol {
 public:
  static const QString&
  requestTokensSelector();  // "requestTokensFor:requesterId:requestId:lexerName:filename:"
  static const QString& cancelRequestSelector();  // "cancelRequestWithRequesterId:"

  virtual ~ChromawellProtocol() = default;

  virtual void requestTokens(const QString& text, const QString& requesterId, const QString& requestId,
                             const std::optional<QString>& lexerName,
                             const std::optional<QString>& filename) = 0;
  virtual void cancelRequest(const QString& requesterId) = 0;
  // A request as it came over a connection, its text the UTF-8 bytes of
  // the message. By default the text is decoded for `requestTokens`; a
  // service that hands the bytes on as they are overrides it, so that a
  // large text is never held in UTF-16 while it waits.
  virtual void requestTokensInUtf8(const QByteArray& text, const QString& requesterId,
                                   const QString& requestId, const std::optional<QString>& lexerName,
                                   const std::optional<QString>& filename);

  // The interface that delivers incoming messages to `exported` (held
  // strongly). A message whose arguments do not have the declared types is
  // dropped and logged.
  static std::shared_ptr<xpc::Interface> exportedInterface(std::shared_ptr<ChromawellProtocol> exported);

  // Sends each call over `connection` (held weakly); `onError` runs on the
  // connection's queue when a message cannot be delivered.
  static std::shared_ptr<ChromawellProtocol> remoteObjectProxy(
      const std::shared_ptr<xpc::Connection>& connection, xpc::Connection::ErrorHandler onError = {});
};

}  // namespace vantry
