/*
 * Carries one file-status request over XPC in both directions. A proxy packs the call's four
 * parameters into an array and sends it under a selector. The exported interface registers a
 * handler under that same selector, unpacks the array, calls the real object and encodes its
 * answer. Sender and receiver share only the selector and the argument order, so a change to
 * either has to be made on both sides.
 */
#include "GitCore/diff/PathwardenProtocol.h"

#include "GitCore/diff/ServiceMessageArguments.h"
#include "Utilities/Logging.h"

namespace vantry {

namespace {

using Arguments = ServiceMessageArguments;

class Proxy final : public PathwardenProtocol {
 public:
  Proxy(std::weak_ptr<xpc::Connection> connection, xpc::Connection::ErrorHandler onError)
      : m_connection(std::move(connection)), m_onError(std::move(onError)) {}

  void getFileStatuses(const QString& repositoryPath, const QByteArray& bookmarkData,
                       bool includeIgnoredFiles, bool isShowingWorkspace, Reply with) override {
    const auto connection = m_connection.lock();
    if (!connection) return;
    // The positions are the contract: the handler in `exportedInterface` reads these four values
    // back by index, 0 to 3.
    xpc::Object arguments = xpc::Object::createArray();
    arguments.arrayAppend(xpc::Object::createString(repositoryPath));
    arguments.arrayAppend(xpc::Object::createData(bookmarkData));
    arguments.arrayAppend(xpc::Object::createBool(includeIgnoredFiles));
    arguments.arrayAppend(xpc::Object::createBool(isShowingWorkspace));
    // The reply block captures `with` but nothing of the proxy, so the proxy may be gone by the
    // time the answer comes. `m_onError` is copied, not moved, as later calls need it too.
    connection->sendWithReply(
        getFileStatusesSelector(), arguments,
        [with = std::move(with)](const xpc::Object& result) {
          // An empty `std::function` throws when called, hence the test. A null reply becomes none
          // without being decoded.
          if (with) with(result.isNull() ? std::nullopt : FileStatusWrapper::decode(result));
        },
        m_onError ? m_onError : [](const xpc::ConnectionError&) {});
  }

 private:
  std::weak_ptr<xpc::Connection> m_connection;
  xpc::Connection::ErrorHandler m_onError;
};

}  // namespace

const QString& PathwardenProtocol::getFileStatusesSelector() {
  static const QString selector = QStringLiteral(
      "getFileStatusesWithRepositoryPath:bookmarkData:includeIgnoredFiles:isShowingWorkspace:with:");
  return selector;
}

std::shared_ptr<xpc::Interface> PathwardenProtocol::exportedInterface(
    std::shared_ptr<PathwardenProtocol> exported) {
  auto interface = std::make_shared<xpc::Interface>();
  interface->addMethod(getFileStatusesSelector(), [exported](const xpc::Object& arguments,
                                                             const xpc::Reply& reply) {
    const auto repositoryPath = Arguments::string(arguments, 0);
    const auto bookmarkData = Arguments::data(arguments, 1);
    const auto includeIgnoredFiles = Arguments::boolean(arguments, 2);
    const auto isShowingWorkspace = Arguments::boolean(arguments, 3);
    // These test whether each value was there with the right type, not what it is: a boolean sent
    // as false passes. The count refuses extra arguments, so five elements are dropped even when
    // the first four are right.
    if (!Arguments::hasCount(arguments, 4) || !repositoryPath || !bookmarkData || !includeIgnoredFiles ||
        !isShowingWorkspace) {
      logError(nullptr, "Dropped %{public}@ with arguments of the wrong types", getFileStatusesSelector());
      reply(xpc::Object::createNull());
      return;
    }
    // `reply` is captured by copy, so `exported` may answer after this handler has returned.
    exported->getFileStatuses(*repositoryPath, *bookmarkData, *includeIgnoredFiles, *isShowingWorkspace,
                              [reply](const std::optional<FileStatusWrapper>& statuses) {
                                reply(statuses ? statuses->encode() : xpc::Object::createNull());
                              });
  });
  return interface;
}

std::shared_ptr<PathwardenProtocol> PathwardenProtocol::remoteObjectProxy(
    const std::shared_ptr<xpc::Connection>& connection, xpc::Connection::ErrorHandler onError) {
  return std::make_shared<Proxy>(connection, std::move(onError));
}

}  // namespace vantry
