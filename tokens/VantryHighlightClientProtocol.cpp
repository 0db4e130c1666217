#include "tokens/VantryHighlightClientProtocol.h"

#include "Utilities/Logging.h"

namespace vantry {

namespace {

class Proxy final : public VantryHighlightClientProtocol {
 public:
  Proxy(std::weak_ptr<xpc::Connection> connection, xpc::Connection::ErrorHandler onError)
      : m_connection(std::move(connection)), m_onError(std::move(onError)) {}

  void handleTokens(const HighlightTokensWrapper& result) override {
    const auto connection = m_connection.lock();
    if (!connection) return;
    xpc::Object arguments = xpc::Object::createArray();
    arguments.arrayAppend(result.archive());
    connection->send(handleTokensSelector(), arguments, m_onError);
  }

 private:
  std::weak_ptr<xpc::Connection> m_connection;
  xpc::Connection::ErrorHandler m_onError;
};

}  // namespace

const QString& VantryHighlightClientProtocol::handleTokensSelector() {
  static const QString selector = QStringLiteral("handleTokensWithResult:");
  return selector;
}

std::shared_ptr<xpc::Interface> VantryHighlightClientProtocol::exportedInterface(
    std::shared_ptr<VantryHighlightClientProtocol> exported) {
  auto interface = std::make_shared<xpc::Interface>();
  interface->addMethod(handleTokensSelector(), [exported](const xpc::Object& arguments, const xpc::Reply&) {
    std::optional<HighlightTokensWrapper> wrapper;
    if (arguments.isArray() && arguments.arrayCount() == 1) {
      wrapper = HighlightTokensWrapper::fromArchive(*arguments.arrayValue(0));
    }
    if (!wrapper) {
      logError(nullptr, "Dropped %{public}@ without a highlight result", handleTokensSelector());
      return;
    }
    exported->handleTokens(*wrapper);
  });
  return interface;
}

std::shared_ptr<VantryHighlightClientProtocol> VantryHighlightClientProtocol::remoteObjectProxy(
    const std::shared_ptr<xpc::Connection>& connection, xpc::Connection::ErrorHandler onError) {
  return std::make_shared<Proxy>(connection, std::move(onError));
}

}  // namespace vantry
