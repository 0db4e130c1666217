#include "GitCore/diff/CommitDiffHandler.h"

#include "Utilities/Logging.h"

namespace vantry {

namespace {

class Proxy final : public CommitDiffHandler {
 public:
  Proxy(std::weak_ptr<xpc::Connection> connection, xpc::Connection::ErrorHandler onError)
      : m_connection(std::move(connection)), m_onError(std::move(onError)) {}

  void handleDiff(const CommitDiffWrapper& commitDeltas) override {
    const auto connection = m_connection.lock();
    if (!connection) return;
    xpc::Object arguments = xpc::Object::createArray();
    arguments.arrayAppend(commitDeltas.encode());
    connection->send(handleDiffSelector(), arguments, m_onError);
  }

 private:
  std::weak_ptr<xpc::Connection> m_connection;
  xpc::Connection::ErrorHandler m_onError;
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
    if (arguments.isArray() && arguments.arrayCount() == 1) {
      wrapper = CommitDiffWrapper::decode(*arguments.arrayValue(0));
    }
    if (!wrapper) {
      logError(nullptr, "Dropped %{public}@ without a commit diff", handleDiffSelector());
      return;
    }
    if (const auto handler = exported.lock()) handler->handleDiff(*wrapper);
  });
  return interface;
}

std::shared_ptr<CommitDiffHandler> CommitDiffHandler::remoteObjectProxy(
    const std::shared_ptr<xpc::Connection>& connection, xpc::Connection::ErrorHandler onError) {
  return std::make_shared<Proxy>(connection, std::move(onError));
}

}  // namespace vantry
