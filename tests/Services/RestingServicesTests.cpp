/*
 * Asks three services about one repository, waits until each service's process no longer maps the
 * repository's pack, then asks again and expects an equal answer. Each factory opens a connection
 * and returns it with a function that sends one request and blocks until its answer has come or
 * the wait has run out. The three protocols reply in different ways, and these functions reduce
 * them to one comparable Answer, so a single loop can test them all.
 */
#include "GitCore/diff/LocalChangesDiffHandler.h"
#include "GitCore/diff/LocalChangesDiffHelperProtocol.h"
#include "GitCore/diff/PathwardenProtocol.h"
#include "tests/Services/ServiceTestSupport.h"
#include "tests/common/MappedFiles.h"
#include "tests/common/TestSupport.h"

#include <QFileInfo>

#include <functional>

using namespace vantry;
using namespace vantry::test;

namespace {

// Answers arrive on another thread and are only queued here; the asking function waits on the
// queue. WorkingCopyServicesTests.cpp defines a class of the same name, so both must stay in
// unnamed namespaces to be linked into one program.
class LocalChangesClient final : public LocalChangesDiffHandler {
 public:
  void handleDiff(const LocalChangesDiffWrapper& localChanges) override { answers.push(localChanges); }
  Inbox<LocalChangesDiffWrapper> answers;
};

// What one request was answered with, whichever service answered it.
struct Answer {
  // A service fills one of the two lists and leaves the other empty.
  std::vector<Delta> deltas;
  std::vector<FileStatus> statuses;
  friend bool operator==(const Answer&, const Answer&) = default;
};

// A connection to one service, and how to ask it one question about a
// repository; none when no answer came.
struct Service {
  // Kept beside the function because the test needs the process identifier of the service at its
  // other end.
  std::shared_ptr<xpc::Connection> connection;
  std::function<std::optional<Answer>(const QString& path)> ask;
};

Service commitDiff(const QString& sha) {
  auto client = CommitDiffClient::connect();
  return {client->connection, [client, sha](const QString& path) -> std::optional<Answer> {
            // A requester of its own each time: the answer is computed, not
            // served from the results kept for a requester.
            const QUuid requester = QUuid::createUuid();
            client->request(path, sha, requester, 1000);
            // Answers to earlier requests stay in the inbox. Matching the requester keeps a second
            // question from being satisfied by the first one's answer.
            const auto whole = [&](const std::vector<CommitDiffWrapper>& items) {
              return std::any_of(items.begin(), items.end(), [&](const CommitDiffWrapper& answer) {
                return answer.requesterID() == requester && answer.status() == DiffResolverStatus::full;
              });
            };
            if (!client->answers.waitUntil(whole)) return std::nullopt;
            for (const CommitDiffWrapper& answer : client->answers.items())
              if (answer.requesterID() == requester && answer.status() == DiffResolverStatus::full)
                return Answer{answer.deltas(), {}};
            return std::nullopt;
          }};
}

Service fileStatus() {
  auto connection = xpc::Connection::toService(S("com.quendar.Pathwarden"));
  connection->resume();
  return {connection, [connection](const QString& path) -> std::optional<Answer> {
            auto proxy = PathwardenProtocol::remoteObjectProxy(connection);
            Inbox<std::optional<FileStatusWrapper>> replies;
            proxy->getFileStatuses(
                path, bookmarkOf(path), false, true,
                [&replies](const std::optional<FileStatusWrapper>& statuses) { replies.push(statuses); });
            // No reply in time and a reply that holds nothing both count as no answer.
            if (!replies.waitForCount(1) || !replies.items().front()) return std::nullopt;
            return Answer{{}, replies.items().front()->statuses()};
          }};
}

Service localChanges() {
  auto client = std::make_shared<LocalChangesClient>();
  auto connection = xpc::Connection::toService(S("com.quendar.vantry.Worktally"));
  connection->setExportedInterface(LocalChangesDiffHandler::exportedInterface(client));
  connection->resume();
  auto helper = LocalChangesDiffHelperProtocol::remoteObjectProxy(connection);
  return {connection, [client, helper](const QString& path) -> std::optional<Answer> {
            // These answers carry no requester, so new ones are told apart by count: with one
            // answer already stored, the next question waits for at least two.
            const std::size_t before = client->answers.items().size();
            helper->generateDeltas(path, bookmarkOf(path), 3);
            const auto whole = [before](const std::vector<LocalChangesDiffWrapper>& items) {
              // The size is compared first, which also ensures that back() is not called on an
              // empty list.
              return items.size() > before && items.back().status() == DiffResolverStatus::full;
            };
            if (!client->answers.waitUntil(whole)) return std::nullopt;
            // Only the last answer is read. That suffices for the single edited file here, but a
            // diff sent in parts would have to be joined.
            return Answer{client->answers.items().back().deltas(), {}};
          }};
}

}  // namespace

// Once its requests stop, a service gives back the repositories it opened,
// and with them every map of their packs; the next request opens its
// repository again and is answered as the first was.
TEST(RestingServices, AServiceAtRestMapsNoPackAndAnswersAsBeforeAfterwards) {
  GitRepo repo;
  repo.writeFile(S("kept.txt"), numberedLines(20, S("old")));
  repo.writeFile(S("changed.txt"), numberedLines(20, S("old")));
  repo.commitAll(S("base"));
  repo.writeFile(S("changed.txt"), numberedLines(20, S("new")));
  const QString sha = repo.commitAll(S("change"));
  // Moves the objects into a pack. With loose objects a service could answer without mapping any
  // pack, and the wait below would prove nothing.
  repo.git({S("repack"), S("-a"), S("-d"), S("-q")});
  repo.git({S("prune")});
  // Changes in the working copy, for the services that read it.
  repo.writeFile(S("kept.txt"), numberedLines(20, S("edited")));
  // Symbolic links are resolved because the system lists a process's maps under their real paths;
  // a temporary folder reached through a link would otherwise never match.
  const QString packFolder = QFileInfo(repo.path()).canonicalFilePath() + S("/.git/objects/pack/");

  struct Case {
    const char* name;
    std::function<Service()> start;
  };
  // The factories are called inside the loop, so each connection is opened only when its case
  // runs.
  const std::vector<Case> cases = {
      {"commit diff", [&] { return commitDiff(sha); }},
      {"file status", fileStatus},
      {"local changes", localChanges},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Held until the case ends, so the maps must go while the client is still connected, not
    // because it left.
    const Service service = c.start();
    const std::optional<Answer> first = service.ask(repo.path());
    ASSERT_TRUE(first);
    // Two empty answers would compare equal, so the first must have content. The commit changes
    // changed.txt and the working copy kept.txt, which gives each service something to report.
    EXPECT_FALSE(first->deltas.empty() && first->statuses.empty());
    const pid_t pid = service.connection->processIdentifier();
    ASSERT_GT(pid, 0);
    // A figure of 0 does not end the wait, only a negative one, which the test takes to mean that
    // no file of the folder is mapped at all.
    EXPECT_TRUE(waitUntil([&] { return residentKilobytesOfMapsUnder(pid, packFolder) < 0; }, 30s));
    EXPECT_EQ(service.ask(repo.path()), first);
  }
}
