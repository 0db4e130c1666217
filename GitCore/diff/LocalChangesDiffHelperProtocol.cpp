/*
 * Carries the request for a working-copy diff over XPC. The proxy flattens the three parameters
 * into an array, and the exported interface reads them back by index, checks them and calls the
 * service object. Nothing is returned through the reply, which the receiving lambda ignores.
 */
#include "GitCore/diff/LocalChangesDiffHelperProtocol.h"

#include "GitCore/diff/ServiceMessageArguments.h"
#include "Utilities/Logging.h"
#include "platform/xpc/RemoteProxy.h"

namespace vantry {

namespace {

using Arguments = ServiceMessageArguments;

class Proxy final : public xpc::RemoteProxy<LocalChangesDiffHelperProtocol> {
 public:
  using RemoteProxy::RemoteProxy;

  void generateDeltas(const QString& repositoryPath, const QByteArray& bookmarkData,
                      std::int64_t numberOfContextLines) override {
    if (!isConnected()) return;
    xpc::Object arguments = xpc::Object::createArray();
    // The append order is the wire format: path at 0, bookmark at 1, context lines at 2, as the
    // receiving lambda reads them.
    arguments.arrayAppend(xpc::Object::createString(repositoryPath));
    arguments.arrayAppend(xpc::Object::createData(bookmarkData));
    arguments.arrayAppend(xpc::Object::createInt64(numberOfContextLines));
    send(generateDeltasSelector(), arguments);
  }
};

}  // namespace

const QString& LocalChangesDiffHelperProtocol::generateDeltasSelector() {
  static const QString selector =
      QStringLiteral("generateDeltasWithRepositoryPath:bookmarkData:numberOfContextLines:");
  return selector;
}

std::shared_ptr<xpc::Interface> LocalChangesDiffHelperProtocol::exportedInterface(
    std::shared_ptr<LocalChangesDiffHelperProtocol> exported) {
  auto interface = std::make_shared<xpc::Interface>();
  // The captured shared pointer keeps the service object alive as long as this lambda exists, so
  // an exported object that owned the interface would form a cycle.
  interface->addMethod(generateDeltasSelector(), [exported](const xpc::Object& arguments, const xpc::Reply&) {
    const auto repositoryPath = Arguments::string(arguments, 0);
    const auto bookmarkData = Arguments::data(arguments, 1);
    const auto numberOfContextLines = Arguments::int64(arguments, 2);
    // Tests for absent values, not zero ones: a request for 0 context lines still goes through.
    if (!Arguments::hasCount(arguments, 3) || !repositoryPath || !bookmarkData || !numberOfContextLines) {
      logError(nullptr, "Dropped %{public}@ with arguments of the wrong types", generateDeltasSelector());
      return;
    }
    exported->generateDeltas(*repositoryPath, *bookmarkData, *numberOfContextLines);
  });
  return interface;
}

std::shared_ptr<LocalChangesDiffHelperProtocol> LocalChangesDiffHelperProtocol::remoteObjectProxy(
    const std::shared_ptr<xpc::Connection>& connection, xpc::Connection::ErrorHandler onError) {
  return std::make_shared<Proxy>(connection, std::move(onError));
}

}  // namespace vantry
