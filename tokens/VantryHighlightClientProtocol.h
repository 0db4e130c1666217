#pragma once

#include "platform/xpc/Connection.h"
#include "platform/xpc/Interface.h"
#include "tokens/HighlightTokensWrapper.h"

#include <QString>

#include <memory>

namespace vantry {

// What the application exports on its connection to the highlighting
// service: the result of a requester's latest request, as a one-way message
// whose one argument is the wrapper's archived form.
class VantryHighlightClientProtocol {
 public:
  static const QString& handleTokensSelector();  // "handleTokensWithResult:"

  virtual ~VantryHighlightClientProtocol() = default;

  virtual void handleTokens(const HighlightTokensWrapper& result) = 0;
  // A result read as it arrived, its runs already in their compact form;
  // by default handed on as a wrapper.
  virtual void handleReply(const QString& requesterId, HighlightReply reply);

  // The interface that delivers incoming results to `exported` (held
  // strongly), read as their bytes arrive (see `handleReply`). An argument
  // that is not a wrapper's archived form is dropped and logged.
  static std::shared_ptr<xpc::Interface> exportedInterface(
      std::shared_ptr<VantryHighlightClientProtocol> exported);

  // Sends each call over `connection` (held weakly); `onError` runs on the
  // connection's queue when a message cannot be delivered.
  static std::shared_ptr<VantryHighlightClientProtocol> remoteObjectProxy(
      const std::shared_ptr<xpc::Connection>& connection, xpc::Connection::ErrorHandler onError = {});
};

}  // namespace vantry
