/*
 * Carries a finished commit diff between processes as a one-way message: the proxy encodes the
 * wrapper into a one-element array, and the exported interface decodes it and calls the handler.
 * Both ends take the message name from handleDiffSelector, so they can't drift apart.
 */
#include "GitCore/diff/CommitDiffHandler.h"

#include "Utilities/Logging.h"
#include "platform/xpc/RemoteProxy.h"

namespace vantry {

namespace {

class Proxy final : public xpc::RemoteProxy<CommitDiffHandler> {
 public:
  using RemoteProxy::RemoteProxy;

  void handleDiff(const CommitDiffWrapper& commitDeltas) override {
    // Without a connection the answer is dropped silently, before the cost of encoding it.
    if (!isConnected()) return;
    xpc::Object arguments = xpc::Object::createArray();
    arguments.arrayAppend(commitDeltas.encode());
    send(handleDiffSelector(), arguments);
  }
};

}  // namespace

const QString& CommitDiffHandler::handleDiffSelector() {
  static const QString selector = QStringLiteral("handleDiffWithCommitDeltas:");
  return selector;
}

std::shared_ptr<xpc::Interface> CommitDiffHandler::exportedInterface(
    std::weak_ptr<CommitDiffHandler> exported) {
  auto interface = std::make_shared<xpc::Interface>();
  interface->addMethod(handleDiffSelector(), [exported](const xpc::Object& arguments, const xpc::Reply&) {
    std::optional<CommitDiffWrapper> wrapper;
    // The count is checked first, so element 0 is read only from an array that has it.
    if (arguments.isArray() && arguments.arrayCount() == 1) {
      wrapper = CommitDiffWrapper::decode(*arguments.arrayValue(0));
    }
    if (!wrapper) {
      logError(nullptr, "Dropped %{public}@ without a commit diff", handleDiffSelector());
      return;
    }
    // The locked pointer keeps the handler alive until its call returns.
    if (const auto handler = exported.lock()) handler->handleDiff(*wrapper);
  });
  return interface;
}

std::shared_ptr<CommitDiffHandler> CommitDiffHandler::remoteObjectProxy(
    const std::shared_ptr<xpc::Connection>& connection, xpc::Connection::ErrorHandler onError) {
  return std::make_shared<Proxy>(connection, std::move(onError));
}

}  // namespace vantry
