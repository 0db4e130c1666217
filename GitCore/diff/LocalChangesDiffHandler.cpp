/*
 * Carries a finished working-copy diff over XPC: the proxy packs the encoded wrapper into a
 * one-element array and sends it, and the exported interface unpacks that array and calls the
 * handler. Both ends share one selector and must agree on the array's layout.
 */
#include "GitCore/diff/LocalChangesDiffHandler.h"

#include "Utilities/Logging.h"
#include "platform/xpc/RemoteProxy.h"

namespace vantry {

namespace {

class Proxy final : public xpc::RemoteProxy<LocalChangesDiffHandler> {
 public:
  using RemoteProxy::RemoteProxy;

  void handleDiff(const LocalChangesDiffWrapper& localChanges) override {
    // Without a connection the diff is dropped here, before the wrapper is encoded.
    if (!isConnected()) return;
    xpc::Object arguments = xpc::Object::createArray();
    arguments.arrayAppend(localChanges.encode());
    send(handleDiffSelector(), arguments);
  }
};

}  // namespace

const QString& LocalChangesDiffHandler::handleDiffSelector() {
  static const QString selector = QStringLiteral("handleDiffWithLocalChanges:");
  return selector;
}

std::shared_ptr<xpc::Interface> LocalChangesDiffHandler::exportedInterface(
    std::weak_ptr<LocalChangesDiffHandler> exported) {
  auto interface = std::make_shared<xpc::Interface>();
  interface->addMethod(handleDiffSelector(), [exported](const xpc::Object& arguments, const xpc::Reply&) {
    std::optional<LocalChangesDiffWrapper> wrapper;
    // The count is checked before element 0 is dereferenced; an array of none or two leaves the
    // wrapper empty.
    if (arguments.isArray() && arguments.arrayCount() == 1) {
      wrapper = LocalChangesDiffWrapper::decode(*arguments.arrayValue(0));
    }
    if (!wrapper) {
      logError(nullptr, "Dropped %{public}@ without a working-copy diff", handleDiffSelector());
      return;
    }
    // The locked pointer keeps the handler alive until the call returns.
    if (const auto handler = exported.lock()) handler->handleDiff(*wrapper);
  });
  return interface;
}

std::shared_ptr<LocalChangesDiffHandler> LocalChangesDiffHandler::remoteObjectProxy(
    const std::shared_ptr<xpc::Connection>& connection, xpc::Connection::ErrorHandler onError) {
  return std::make_shared<Proxy>(connection, std::move(onError));
}

}  // namespace vantry
