#pragma once

#include "GitCore/diff/CommitDiffWrapper.h"
#include "platform/xpc/Connection.h"
#include "platform/xpc/Interface.h"

#include <QString>

#include <memory>

namespace vantry {

// What the application exports on its connection to the commit-diff
// service: the answers to its requests, as a one-way message whose one
// argument is the encoded `CommitDiffWrapper`.
class CommitDiffHandler {
 public:
  static const QString& handleDiffSelector();  // "handleDiffWithCommitDeltas:"

  virtual ~CommitDiffHandler() = default;

  virtual void handleDiff(const CommitDiffWrapper& commitDeltas) = 0;

  // The interface that delivers incoming answers to `exported`, held weakly
  // so that the exporting object's lifetime stays its owner's; answers that
  // arrive after it is gone are dropped. An argument that is not an encoded
  // wrapper is dropped and logged.
  static std::shared_ptr<xpc::Interface> exportedInterface(std::weak_ptr<CommitDiffHandler> exported);

  // Sends each call over `connection` (held weakly); `onError` runs on the
  // connection's queue when a message cannot be delivered.
  static std::shared_ptr<CommitDiffHandler> remoteObjectProxy(
      const std::shared_ptr<xpc::Connection>& connection, xpc::Connection::ErrorHandler onError = {});
};

}  // namespace vantry
