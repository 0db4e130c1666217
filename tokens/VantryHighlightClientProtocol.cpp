/*
 * Carries highlight results over the connection, from both ends. The sender's proxy archives a
 * wrapper into a one-element argument array. The receiver's interface has two ways in under the
 * same selector: one reads the arguments from the stream and ends in handleReply(), the other
 * takes them as a finished object and ends in handleTokens(). Both log and drop arguments of
 * another shape.
 */
#include "tokens/VantryHighlightClientProtocol.h"

#include "Utilities/Logging.h"
#include "platform/xpc/WireStream.h"

#include <string_view>

namespace vantry {

namespace {

class Proxy final : public VantryHighlightClientProtocol {
 public:
  Proxy(std::weak_ptr<xpc::Connection> connection, xpc::Connection::ErrorHandler onError)
      : m_connection(std::move(connection)), m_onError(std::move(onError)) {}

  void handleTokens(const HighlightTokensWrapper& result) override {
    const auto connection = m_connection.lock();
    // With the connection gone the result is dropped, and m_onError is not called.
    if (!connection) return;
    xpc::Object arguments = xpc::Object::createArray();
    arguments.arrayAppend(result.archive());
    connection->send(handleTokensSelector(), arguments, m_onError);
  }

 private:
  // Weak, so that holding a proxy does not keep the connection alive.
  std::weak_ptr<xpc::Connection> m_connection;
  xpc::Connection::ErrorHandler m_onError;
};

}  // namespace

const QString& VantryHighlightClientProtocol::handleTokensSelector() {
  static const QString selector = QStringLiteral("handleTokensWithResult:");
  return selector;
}

// Decodes the whole reply and encodes it again, because a wrapper holds the coded form.
void VantryHighlightClientProtocol::handleReply(const QString& requesterId, HighlightReply reply) {
  handleTokens(HighlightTokensWrapper(requesterId, reply.result()));
}

namespace {

// The wrapper's archived form in the arguments, as `fromArchive` takes it,
// its result read as it arrives; none for another shape, skipped.
std::optional<std::pair<QString, HighlightReply>> readArriving(xpc::WireStream& arguments) {
  using namespace std::string_view_literals;
  std::uint32_t count = 0;
  if (!arguments.enterArray(count)) {
    arguments.skipValue();
    return std::nullopt;
  }
  // Taken after entering the array, so one less is the level outside it; leaveTo() can then unwind
  // from whatever depth a later step failed at.
  const std::size_t level = arguments.level() - 1;
  QByteArray requesterId;
  if (count != 1 || !arguments.enterDictionary(2) || !arguments.readKey("requesterId"sv) ||
      !arguments.readString(requesterId) || !arguments.readKey("xpcObject"sv)) {
    arguments.leaveTo(level);
    return std::nullopt;
  }
  std::optional<HighlightReply> reply = HighlightReply::readArriving(arguments);
  // The two leave() calls close the dictionary and then the argument array.
  if (!reply || !arguments.leave() || !arguments.leave()) {
    arguments.leaveTo(level);
    return std::nullopt;
  }
  return std::pair(QString::fromUtf8(requesterId), std::move(*reply));
}

}  // namespace

std::shared_ptr<xpc::Interface> VantryHighlightClientProtocol::exportedInterface(
    std::shared_ptr<VantryHighlightClientProtocol> exported) {
  auto interface = std::make_shared<xpc::Interface>();
  const auto arriving = [exported](xpc::WireStream& arguments) -> std::function<void()> {
    std::optional<std::pair<QString, HighlightReply>> result = readArriving(arguments);
    if (!result) {
      logError(nullptr, "Dropped %{public}@ without a highlight result", handleTokensSelector());
      return {};
    }
    // The result was read while the stream was at hand, and this function owns it, so it does not
    // depend on the stream when it runs. The lambda is not mutable, so handleReply() gets a copy
    // of the reply.
    return [exported, result = std::move(*result)] { exported->handleReply(result.first, result.second); };
  };
  interface->setArrivingMethod(
      handleTokensSelector(), arriving, [exported](const xpc::Object& arguments, const xpc::Reply&) {
        std::optional<HighlightTokensWrapper> wrapper;
        // The count is tested before element 0 is dereferenced; fromArchive() checks the rest of
        // the shape.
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
