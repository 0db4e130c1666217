#pragma once

#include "GitCore/diff/LocalChangesDiffWrapper.h"
#include "platform/xpc/Connection.h"
#include "platform/xpc/Interface.h"

#include <QString>

#include <memory>

namespace vantry {

// What the application exports on its connection to the working-copy diff
// service: the diff of a requested working copy, as a one-way message whose
// one argument is the encoded `LocalChangesDiffWrapper`.
class LocalChangesDiffHandler {
 public:
  static const QString& handleDiffSelector();  // "handleDiffWithLocalChanges:"

  virtual ~LocalChangesDiffHandler() = default;

  virtual void handleDiff(const LocalChangesDiffWrapper& localChanges) = 0;

  // The interface that delivers incoming answers to `exported` (held
  // weakly; answers after it is gone are dropped). An argument that is not
  // an encoded wrapper is dropped and logged.
  static std::shared_ptr<xpc::Interface> exportedInterface(std::weak_ptr<LocalChangesDiffHandler> exported);

  // Sends each call over `connection` (held weakly); `onError` runs on the
  // connection's queue when a message cannot be delivered.
  static std::shared_ptr<LocalChangesDiffHandler> remoteObjectProxy(
      const std::shared_ptr<xpc::Connection>& connection, xpc::Connection::ErrorHandler onError = {});
};

}  // namespace vantry
