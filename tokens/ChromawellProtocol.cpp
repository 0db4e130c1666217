/*
 * Carries highlight requests across an xpc connection, for both its ends. The proxy packs a call's
 * parameters into an array by position and sends it under the method's selector; the interface
 * registers a handler under the same selector, which checks the array and calls the exported
 * object. The order of the appends in the proxy and the indexes in the handlers must therefore
 * change together.
 */
#include "tokens/ChromawellProtocol.h"

#include "Utilities/Logging.h"

namespace vantry {

namespace {

// A string argument, or none when it is absent or of another type.
std::optional<QString> stringArgument(const xpc::Object& arguments, std::size_t index) {
  const std::optional<xpc::Object> value = arguments.arrayValue(index);
  if (!value || value->type() != xpc::Type::string) return std::nullopt;
  return QString::fromUtf8(value->stringBytes());
}

// An optional string argument: null is absent; false when it is neither.
bool optionalStringArgument(const xpc::Object& arguments, std::size_t index, std::optional<QString>* out) {
  const std::optional<xpc::Object> value = arguments.arrayValue(index);
  // A missing element is refused though null is accepted: the sender fills the slot even when the
  // value is absent.
  if (!value) return false;
  if (value->isNull()) {
    out->reset();
    return true;
  }
  *out = stringArgument(arguments, index);
  // An integer here leaves `out` empty and answers false; null leaves it empty too, but answers
  // true.
  return out->has_value();
}

// An empty string is still sent as a string, so it stays distinct from an absent one.
xpc::Object optionalString(const std::optional<QString>& text) {
  return text ? xpc::Object::createString(*text) : xpc::Object::createNull();
}

// Logs the selector alone, so the text being highlighted does not reach the log.
void dropMalformed(const QString& selector) {
  logError(nullptr, "Dropped %{public}@ with arguments of the wrong types", selector);
}

class Proxy final : public ChromawellProtocol {
 public:
  Proxy(std::weak_ptr<xpc::Connection> connection, xpc::Connection::ErrorHandler onError)
      : m_connection(std::move(connection)), m_onError(std::move(onError)) {}

  void requestTokens(const QString& text, const QString& requesterId, const QString& requestId,
                     const std::optional<QString>& lexerName,
                     const std::optional<QString>& filename) override {
    xpc::Object arguments = xpc::Object::createArray();
    arguments.arrayAppend(xpc::Object::createString(text));
    arguments.arrayAppend(xpc::Object::createString(requesterId));
    arguments.arrayAppend(xpc::Object::createString(requestId));
    // Null holds the place of an absent lexer name, so that the filename stays at index 4.
    arguments.arrayAppend(optionalString(lexerName));
    arguments.arrayAppend(optionalString(filename));
    send(requestTokensSelector(), arguments);
  }

  void cancelRequest(const QString& requesterId) override {
    xpc::Object arguments = xpc::Object::createArray();
    arguments.arrayAppend(xpc::Object::createString(requesterId));
    send(cancelRequestSelector(), arguments);
  }

 private:
  void send(const QString& selector, const xpc::Object& arguments) {
    // The lock keeps the connection alive for this send. Once the connection is gone the call does
    // nothing, and `m_onError` is not run for it.
    if (const auto connection = m_connection.lock()) connection->send(selector, arguments, m_onError);
  }

  std::weak_ptr<xpc::Connection> m_connection;
  xpc::Connection::ErrorHandler m_onError;
};

}  // namespace

const QString& ChromawellProtocol::requestTokensSelector() {
  static const QString selector =
      QStringLiteral("requestTokensFor:requesterId:requestId:lexerName:filename:");
  return selector;
}

const QString& ChromawellProtocol::cancelRequestSelector() {
  static const QString selector = QStringLiteral("cancelRequestWithRequesterId:");
  return selector;
}

// Bytes that are not valid UTF-8 become replacement characters rather than an error.
void ChromawellProtocol::requestTokensInUtf8(const QByteArray& text, const QString& requesterId,
                                             const QString& requestId,
                                             const std::optional<QString>& lexerName,
                                             const std::optional<QString>& filename) {
  requestTokens(QString::fromUtf8(text), requesterId, requestId, lexerName, filename);
}

std::shared_ptr<xpc::Interface> ChromawellProtocol::exportedInterface(
    std::shared_ptr<ChromawellProtocol> exported) {
  auto interface = std::make_shared<xpc::Interface>();
  interface->addMethod(requestTokensSelector(), [exported](const xpc::Object& arguments, const xpc::Reply&) {
    // Kept as the message's object and checked only for its type: turning it into a QString here
    // would make the UTF-16 copy that an override of requestTokensInUtf8 avoids.
    const std::optional<xpc::Object> text = arguments.arrayValue(0);
    const std::optional<QString> requesterId = stringArgument(arguments, 1);
    const std::optional<QString> requestId = stringArgument(arguments, 2);
    std::optional<QString> lexerName;
    std::optional<QString> filename;
    // The count must match exactly, so five good arguments followed by a sixth are dropped too.
    // The optionals are dereferenced only after this test.
    if (!arguments.isArray() || arguments.arrayCount() != 5 || !text || text->type() != xpc::Type::string ||
        !requesterId || !requestId || !optionalStringArgument(arguments, 3, &lexerName) ||
        !optionalStringArgument(arguments, 4, &filename)) {
      return dropMalformed(requestTokensSelector());
    }
    exported->requestTokensInUtf8(text->stringBytes(), *requesterId, *requestId, lexerName, filename);
  });
  interface->addMethod(cancelRequestSelector(), [exported](const xpc::Object& arguments, const xpc::Reply&) {
    const std::optional<QString> requesterId = stringArgument(arguments, 0);
    if (!arguments.isArray() || arguments.arrayCount() != 1 || !requesterId) {
      return dropMalformed(cancelRequestSelector());
    }
    exported->cancelRequest(*requesterId);
  });
  return interface;
}

std::shared_ptr<ChromawellProtocol> ChromawellProtocol::remoteObjectProxy(
    const std::shared_ptr<xpc::Connection>& connection, xpc::Connection::ErrorHandler onError) {
  return std::make_shared<Proxy>(connection, std::move(onError));
}

}  // namespace vantry
