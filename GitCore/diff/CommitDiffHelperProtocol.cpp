/*
 * Carries a request for a commit's deltas to the helper as a one-way message with eight positional
 * arguments. The proxy packs them into an array, and the exported interface unpacks them by index,
 * checks them and calls the real object. Nothing is returned here, not even for a dropped request.
 */
#include "GitCore/diff/CommitDiffHelperProtocol.h"

#include "GitCore/diff/ServiceMessageArguments.h"
#include "Utilities/Logging.h"
#include "platform/xpc/RemoteProxy.h"

namespace vantry {

namespace {

using Arguments = ServiceMessageArguments;

class Proxy final : public xpc::RemoteProxy<CommitDiffHelperProtocol> {
 public:
  using RemoteProxy::RemoteProxy;

  void generateDeltas(const QString& repositoryPath, const QByteArray& bookmarkData, const QString& sha,
                      const QUuid& requesterID, bool isStash, const QString& context,
                      std::int64_t maxVisibleLineCount, std::int64_t numberOfContextLines) override {
    if (!isConnected()) return;
    // Position is the only thing that identifies an argument: the order of these appends has to
    // match the indexes 0 to 7 read in exportedInterface, and a change to one side needs the same
    // change in the other.
    xpc::Object arguments = xpc::Object::createArray();
    arguments.arrayAppend(xpc::Object::createString(repositoryPath));
    arguments.arrayAppend(xpc::Object::createData(bookmarkData));
    arguments.arrayAppend(xpc::Object::createString(sha));
    arguments.arrayAppend(Arguments::uuidObject(requesterID));
    arguments.arrayAppend(xpc::Object::createBool(isStash));
    arguments.arrayAppend(xpc::Object::createString(context));
    arguments.arrayAppend(xpc::Object::createInt64(maxVisibleLineCount));
    arguments.arrayAppend(xpc::Object::createInt64(numberOfContextLines));
    send(generateDeltasSelector(), arguments);
  }
};

}  // namespace

const QString& CommitDiffHelperProtocol::generateDeltasSelector() {
  static const QString selector = QStringLiteral(
      "generateDeltasWithRepositoryPath:bookmarkData:sha:requesterID:isStash:context:maxVisibleLineCount:"
      "numberOfContextLines:");
  return selector;
}

std::shared_ptr<xpc::Interface> CommitDiffHelperProtocol::exportedInterface(
    std::shared_ptr<CommitDiffHelperProtocol> exported) {
  auto interface = std::make_shared<xpc::Interface>();
  // The closure owns `exported`, so the object lives at least as long as the interface's method
  // does.
  interface->addMethod(generateDeltasSelector(), [exported](const xpc::Object& arguments, const xpc::Reply&) {
    const auto repositoryPath = Arguments::string(arguments, 0);
    const auto bookmarkData = Arguments::data(arguments, 1);
    const auto sha = Arguments::string(arguments, 2);
    const auto requesterID = Arguments::uuid(arguments, 3);
    const auto isStash = Arguments::boolean(arguments, 4);
    const auto context = Arguments::string(arguments, 5);
    const auto maxVisibleLineCount = Arguments::int64(arguments, 6);
    const auto numberOfContextLines = Arguments::int64(arguments, 7);
    // The tests ask whether a value was read, not what it is: an isStash of false or a line count
    // of 0 passes. The exact count also turns away a message with nine arguments whose first eight
    // are well formed.
    if (!Arguments::hasCount(arguments, 8) || !repositoryPath || !bookmarkData || !sha || !requesterID ||
        !isStash || !context || !maxVisibleLineCount || !numberOfContextLines) {
      logError(nullptr, "Dropped %{public}@ with arguments of the wrong types", generateDeltasSelector());
      return;
    }
    exported->generateDeltas(*repositoryPath, *bookmarkData, *sha, *requesterID, *isStash, *context,
                             *maxVisibleLineCount, *numberOfContextLines);
  });
  return interface;
}

std::shared_ptr<CommitDiffHelperProtocol> CommitDiffHelperProtocol::remoteObjectProxy(
    const std::shared_ptr<xpc::Connection>& connection, xpc::Connection::ErrorHandler onError) {
  return std::make_shared<Proxy>(connection, std::move(onError));
}

}  // namespace vantry
