#include "GitCore/diff/Diff.h"
#include "GitCore/diff/LocalChangesDiffHandler.h"
#include "GitCore/diff/LocalChangesDiffHelperProtocol.h"
#include "GitCore/diff/PathwardenProtocol.h"
#include "GitCore/diff/WorkspaceDiff.h"
#include "GitCore/git/IndexFormError.h"
#include "GitCore/git/Repository.h"
#include "tests/Services/ServiceTestSupport.h"
#include "tests/common/LooseObjectDamage.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <map>

using namespace vantry;
using namespace vantry::test;

namespace {

// The application's side of a working-copy diff connection.
class LocalChangesClient final : public LocalChangesDiffHandler {
 public:
  static std::shared_ptr<LocalChangesClient> connect() {
    auto client = std::make_shared<LocalChangesClient>();
    client->connection = xpc::Connection::toService(QStringLiteral("com.quendar.vantry.Worktally"));
    client->connection->setExportedInterface(LocalChangesDiffHandler::exportedInterface(client));
    client->connection->resume();
    client->helper = LocalChangesDiffHelperProtocol::remoteObjectProxy(client->connection);
    return client;
  }
  void handleDiff(const LocalChangesDiffWrapper& localChanges) override { answers.push(localChanges); }
  void request(const QString& path) { helper->generateDeltas(path, bookmarkOf(path), 3); }

  std::shared_ptr<xpc::Connection> connection;
  std::shared_ptr<LocalChangesDiffHelperProtocol> helper;
  Inbox<LocalChangesDiffWrapper> answers;
};

// The answer of one file-status request, or none when the reply block got
// nothing.
std::optional<std::vector<FileStatus>> fileStatuses(xpc::Connection& connection, const QString& path,
                                                    bool includeIgnoredFiles, bool withBookmark = true) {
  Inbox<std::optional<FileStatusWrapper>> replies;
  auto proxy = PathwardenProtocol::remoteObjectProxy(connection.shared_from_this());
  proxy->getFileStatuses(
      path, withBookmark ? bookmarkOf(path) : QByteArrayLiteral("not a bookmark"), includeIgnoredFiles, true,
      [&replies](const std::optional<FileStatusWrapper>& statuses) { replies.push(statuses); });
  if (!replies.waitForCount(1)) {
    ADD_FAILURE() << "no reply for " << path.toStdString();
    return std::nullopt;
  }
  const std::optional<FileStatusWrapper> reply = replies.items().front();
  if (!reply) return std::nullopt;
  return reply->statuses();
}

// Path to (unstaged type, staged type); "-" where that side is absent.
std::map<QString, std::pair<QString, QString>> summary(const std::vector<FileStatus>& statuses) {
  const auto typeOf = [](const std::optional<DeltaStatus>& status) {
    return status ? QString::number(int(status->status)) : QStringLiteral("-");
  };
  std::map<QString, std::pair<QString, QString>> result;
  for (const FileStatus& status : statuses) {
    const std::optional<DeltaStatus>& side = status.unstaged ? status.unstaged : status.staged;
    const std::optional<File>& file = side->newFile ? side->newFile : side->oldFile;
    result[file ? file->path : QString()] = {typeOf(status.unstaged), typeOf(status.staged)};
  }
  return result;
}

QString typeText(DeltaType type) { return QString::number(int(type)); }

// A repository with one change of each kind: modified in the work tree,
// staged, untracked and ignored. (The status list leaves untracked files
// out.)
void makeChanges(GitRepo& repo) {
  repo.writeFile(QStringLiteral(".gitignore"), QStringLiteral("*.log\n"));
  repo.writeFile(QStringLiteral("modified.txt"), numberedLines(10, QStringLiteral("old")));
  repo.writeFile(QStringLiteral("staged.txt"), numberedLines(4, QStringLiteral("old")));
  repo.commitAll(QStringLiteral("base"));
  repo.writeFile(QStringLiteral("modified.txt"), numberedLines(10, QStringLiteral("new")));
  repo.writeFile(QStringLiteral("staged.txt"), numberedLines(4, QStringLiteral("new")));
  repo.git({QStringLiteral("add"), QStringLiteral("staged.txt")});
  repo.writeFile(QStringLiteral("untracked.txt"), QStringLiteral("new file\n"));
  repo.writeFile(QStringLiteral("build.log"), QStringLiteral("ignored\n"));
}

}  // namespace

TEST(WorkingCopyDiffService, AnswersWithTheDiffOfTheWorkingCopy) {
  GitRepo changed;
  makeChanges(changed);
  GitRepo clean;
  clean.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("a"));

  auto client = LocalChangesClient::connect();
  client->request(changed.path());
  client->request(clean.path());
  ASSERT_TRUE(client->answers.waitForCount(2));
  // Asked once the two came: a third answer to them would stand before the
  // control's.
  GitRepo control;
  control.commitFile(QStringLiteral("c.txt"), QStringLiteral("c\n"), QStringLiteral("c"));
  client->request(control.path());
  ASSERT_TRUE(client->answers.waitForCount(3));
  std::vector<LocalChangesDiffWrapper> answers = client->answers.items();
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers.back().repositoryPath(), control.path());
  answers.pop_back();

  std::map<QString, std::vector<Delta>> byPath;
  for (const LocalChangesDiffWrapper& answer : answers) {
    EXPECT_EQ(answer.status(), DiffResolverStatus::full);
    byPath[answer.repositoryPath()] = answer.deltas();
  }
  ASSERT_EQ(byPath.count(clean.path()), 1u);
  EXPECT_TRUE(byPath[clean.path()].empty());
  ASSERT_EQ(byPath.count(changed.path()), 1u);
  std::map<QString, DeltaType> types;
  for (const Delta& delta : byPath[changed.path()]) {
    types[delta.displayPath()] = delta.type;
    EXPECT_FALSE(delta.patch.hunks.empty()) << delta.displayPath().toStdString();
  }
  const std::map<QString, DeltaType> expected = {{QStringLiteral("modified.txt"), DeltaType::modified},
                                                 {QStringLiteral("staged.txt"), DeltaType::modified},
                                                 {QStringLiteral("untracked.txt"), DeltaType::untracked}};
  EXPECT_EQ(types, expected);
}

// A diff longer than a screen goes out twice: its first files, in display
// order, up to the one that passes a screen's lines, then the whole.
TEST(WorkingCopyDiffService, SendsTheFirstScreenOfALongDiffAhead) {
  GitRepo repo;
  commitFiles(repo, 6, 60, QStringLiteral("old"));
  for (int file = 0; file < 6; ++file)
    repo.writeFile(QStringLiteral("old/file%1.txt").arg(file), numberedLines(60, QStringLiteral("new")));

  auto client = LocalChangesClient::connect();
  client->request(repo.path());
  ASSERT_TRUE(client->answers.waitForCount(2));
  const std::vector<LocalChangesDiffWrapper> answers = client->answers.items();
  EXPECT_EQ(answers[0].status(), DiffResolverStatus::visibleLines);
  EXPECT_EQ(answers[1].status(), DiffResolverStatus::full);
  const std::vector<Delta> first = answers[0].deltas();
  const std::vector<Delta> whole = answers[1].deltas();
  ASSERT_EQ(whole.size(), 6u);
  // Each file has 120 changed lines: the second passes a screen.
  ASSERT_EQ(first.size(), 2u);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), whole.begin()));
  for (const Delta& delta : first) EXPECT_FALSE(delta.isTruncated());
}

// A diff of many files goes out in parts as its patches are made: each
// part follows the one before and the last is the whole answer's status;
// joined, they are the working copy's diff. (How many parts there are
// depends on how the service's threads share the patches.)
TEST(WorkingCopyDiffService, SendsAWholeDiffOfManyFilesInParts) {
  GitRepo repo;
  commitFiles(repo, 300, 12, QStringLiteral("old"));
  for (int file = 0; file < 300; ++file) {
    if (file % 3 != 2)
      repo.writeFile(QStringLiteral("old/file%1.txt").arg(file), numberedLines(12, QStringLiteral("new")));
  }
  for (int file = 0; file < 40; ++file)
    repo.writeFile(QStringLiteral("added/new%1.txt").arg(file), numberedLines(3, QStringLiteral("added")));

  auto client = LocalChangesClient::connect();
  client->request(repo.path());
  ASSERT_TRUE(client->answers.waitUntil([](const std::vector<LocalChangesDiffWrapper>& answers) {
    return !answers.empty() && answers.back().status() == DiffResolverStatus::full;
  }));
  std::vector<LocalChangesDiffWrapper> answers = client->answers.items();
  // The first screen, sent whole ahead of the rest.
  ASSERT_FALSE(answers.empty());
  if (!answers.front().part()) {
    ASSERT_EQ(answers.front().status(), DiffResolverStatus::visibleLines);
    answers.erase(answers.begin());
  }
  std::vector<Delta> joined;
  for (const LocalChangesDiffWrapper& answer : answers) {
    ASSERT_TRUE(answer.part() || answers.size() == 1);
    if (answer.part()) {
      EXPECT_EQ(answer.part()->answer, answers.front().part()->answer);
      EXPECT_EQ(answer.part()->offset, joined.size());
    }
    EXPECT_EQ(answer.status(),
              &answer == &answers.back() ? DiffResolverStatus::full : DiffResolverStatus::visibleLines);
    const std::vector<Delta> deltas = answer.deltas();
    joined.insert(joined.end(), deltas.begin(), deltas.end());
  }

  const auto here = workspaceDiff(Repository::make(QUrl::fromLocalFile(repo.path()), false));
  ASSERT_TRUE(here);
  const std::vector<Delta> whole = here->deltas();
  ASSERT_GT(whole.size(), 200u);
  ASSERT_EQ(joined.size(), whole.size());
  for (size_t i = 0; i < whole.size(); ++i) {
    SCOPED_TRACE(whole[i].displayPath().toStdString());
    EXPECT_EQ(joined[i], whole[i]);
    EXPECT_EQ(joined[i].patch.hunks, whole[i].patch.hunks);
  }
}

TEST(FileStatusService, ListsTheStatusesOfTheWorkingCopy) {
  GitRepo repo;
  makeChanges(repo);
  auto connection = xpc::Connection::toService(QStringLiteral("com.quendar.Pathwarden"));
  connection->resume();

  const QString modified = typeText(DeltaType::modified);
  const std::map<QString, std::pair<QString, QString>> tracked = {
      {QStringLiteral("modified.txt"), {modified, QStringLiteral("-")}},
      {QStringLiteral("staged.txt"), {QStringLiteral("-"), modified}},
  };
  auto withIgnored = tracked;
  withIgnored[QStringLiteral("build.log")] = {typeText(DeltaType::ignored), QStringLiteral("-")};

  // Bookmark data that does not resolve is no obstacle when the path can be
  // read without it.
  for (const bool includeIgnored : {false, true}) {
    for (const bool withBookmark : {true, false}) {
      SCOPED_TRACE(testing::Message() << "ignored " << includeIgnored << ", bookmark " << withBookmark);
      const auto statuses = fileStatuses(*connection, repo.path(), includeIgnored, withBookmark);
      ASSERT_TRUE(statuses);
      EXPECT_EQ(summary(*statuses), includeIgnored ? withIgnored : tracked);
    }
  }
}

TEST(FileStatusService, RepliesInTheOrderOfTheRequests) {
  std::vector<std::unique_ptr<GitRepo>> repos;
  for (int i = 0; i < 5; ++i) {
    repos.push_back(std::make_unique<GitRepo>());
    for (int file = 0; file <= i; ++file)
      repos.back()->writeFile(QStringLiteral("f%1.txt").arg(file), QStringLiteral("x\n"));
    repos.back()->commitAll(QStringLiteral("files"));
    for (int file = 0; file <= i; ++file)
      repos.back()->writeFile(QStringLiteral("f%1.txt").arg(file), QStringLiteral("y\n"));
  }
  auto connection = xpc::Connection::toService(QStringLiteral("com.quendar.Pathwarden"));
  connection->resume();
  auto proxy = PathwardenProtocol::remoteObjectProxy(connection);
  Inbox<std::size_t> order;
  for (std::size_t i = 0; i < repos.size(); ++i) {
    proxy->getFileStatuses(repos[i]->path(), bookmarkOf(repos[i]->path()), false, i % 2 == 0,
                           [&order, i](const std::optional<FileStatusWrapper>& statuses) {
                             EXPECT_TRUE(statuses);
                             if (statuses) {
                               EXPECT_EQ(statuses->statuses().size(), i + 1);
                             }
                             order.push(i);
                           });
  }
  ASSERT_TRUE(order.waitForCount(repos.size()));
  EXPECT_EQ(order.items(), (std::vector<std::size_t>{0, 1, 2, 3, 4}));
}

// An index libgit2 does not read gets a failure of its form's kind, in
// place of a diff that never comes; the index stays as git wrote it.
TEST(WorkingCopyDiffService, AnswersThatASplitIndexIsNotRead) {
  GitRepo repo;
  makeChanges(repo);
  repo.git({QStringLiteral("update-index"), QStringLiteral("--split-index")});
  const QString index = repo.filePath(QStringLiteral(".git/index"));
  const std::optional<IndexFormError> before = IndexFormError::ofFile(index);
  ASSERT_EQ(before, IndexFormError(IndexFormError::Form::split));

  auto client = LocalChangesClient::connect();
  client->request(repo.path());
  ASSERT_TRUE(client->answers.waitForCount(1));
  const LocalChangesDiffWrapper answer = client->answers.items().front();
  ASSERT_TRUE(answer.failure());
  EXPECT_EQ(answer.failure()->kind(), DiffFailure::Kind::splitIndex)
      << answer.failure()->description().toStdString();
  EXPECT_EQ(answer.status(), DiffResolverStatus::full);
  EXPECT_TRUE(answer.deltas().empty());
  EXPECT_EQ(IndexFormError::ofFile(index), before);
}

TEST(WorkingCopyServices, AFailedRequestIsLoggedAndTheServiceKeepsServing) {
  StderrCapture log;
  GitRepo repo;
  makeChanges(repo);
  const QString missing = repo.path() + QStringLiteral("/missing");

  auto statusConnection = xpc::Connection::toService(QStringLiteral("com.quendar.Pathwarden"));
  statusConnection->resume();
  EXPECT_FALSE(fileStatuses(*statusConnection, missing, false));
  EXPECT_TRUE(
      log.waitFor({QStringLiteral("pathwarden["), QStringLiteral("Failed to enumerate file status: ")}));
  const pid_t statusPid = statusConnection->processIdentifier();
  EXPECT_TRUE(fileStatuses(*statusConnection, repo.path(), false));
  EXPECT_EQ(statusConnection->processIdentifier(), statusPid);

  // The working-copy diff answers the failure, and serves the next request.
  auto client = LocalChangesClient::connect();
  client->request(missing);
  EXPECT_TRUE(log.waitFor({QStringLiteral("worktally["), missing}));
  ASSERT_TRUE(client->answers.waitForCount(1));
  EXPECT_EQ(client->answers.items().front().repositoryPath(), missing);
  EXPECT_TRUE(client->answers.items().front().failure());
  client->request(repo.path());
  ASSERT_TRUE(client->answers.waitForCount(2));
  EXPECT_EQ(client->answers.items()[1].repositoryPath(), repo.path());
  EXPECT_FALSE(client->answers.items()[1].failure());
  // Asked once more: an answer beyond one a request would stand before this one.
  client->request(repo.path());
  ASSERT_TRUE(client->answers.waitForCount(3));
  ASSERT_EQ(client->answers.items().size(), 3u);
  EXPECT_FALSE(client->answers.items().back().failure());
}

// A working copy over a HEAD blob and a HEAD subtree that cannot be read is
// answered with its diff: the other changes as they are, the file and the
// folder each carrying the failure that names what could not be read.
TEST(WorkingCopyDiffService, UnreadableObjectsOfHeadAreTheirPathsFailuresInTheDiff) {
  GitRepo repo;
  repo.writeFile(QStringLiteral("dir/inner.txt"), QStringLiteral("inner\n"));
  makeChanges(repo);
  repo.writeFile(QStringLiteral("dir/inner.txt"), QStringLiteral("changed inner\n"));
  const QString blob = repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD:modified.txt")});
  const QString tree = repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD:dir")});
  for (const QString& object : {blob, tree}) {
    const QByteArray stored = fileBytes(looseObjectPath(repo, object));
    replaceLooseObject(repo, object, stored.left(stored.size() / 2));
  }
  auto client = LocalChangesClient::connect();
  client->request(repo.path());
  ASSERT_TRUE(client->answers.waitForCount(1));
  const LocalChangesDiffWrapper answer = client->answers.items().back();
  ASSERT_FALSE(answer.failure()) << answer.failure()->description().toStdString();
  std::map<QString, std::pair<DeltaType, QString>> shown;  // type, and the object a failure names
  for (const Delta& delta : answer.deltas()) {
    shown[delta.displayPath()] = {delta.type, delta.failure ? delta.failure->object() : QString()};
    EXPECT_EQ(delta.patch.hunks.empty(), delta.failure != nullptr) << delta.displayPath().toStdString();
  }
  const std::map<QString, std::pair<DeltaType, QString>> expected = {
      {QStringLiteral("dir"), {DeltaType::unreadable, tree}},
      {QStringLiteral("modified.txt"), {DeltaType::modified, blob}},
      {QStringLiteral("staged.txt"), {DeltaType::modified, QString()}},
      {QStringLiteral("untracked.txt"), {DeltaType::untracked, QString()}}};
  EXPECT_EQ(shown, expected);
}

// A working copy whose HEAD tree or index cannot be read is answered once,
// with the failure naming what could not be read: never with a diff that
// shows every file deleted or added, never not at all.
TEST(WorkingCopyDiffService, AnUnreadableHeadTreeOrIndexIsAnsweredWithTheDamage) {
  struct Case {
    std::string name;
    std::function<QString(GitRepo& repo)> damage;  // answers the object the failure names
    DiffFailure::Kind kind;
    const char* says;
  };
  std::vector<Case> cases;
  for (const LooseObjectDamage& damage : looseObjectDamages()) {
    const bool missing = !*damage.says;
    cases.push_back(
        {std::string("HEAD's tree ") + damage.name,
         [apply = damage.apply](GitRepo& repo) {
           const QString tree = repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD^{tree}")});
           apply(repo, tree);
           return tree;
         },
         missing ? DiffFailure::Kind::missingTree : DiffFailure::Kind::damagedTree, damage.says});
  }
  cases.push_back({"an index of half its length",
                   [](GitRepo& repo) {
                     const QByteArray index = fileBytes(repo.filePath(QStringLiteral(".git/index")));
                     repo.writeBytes(QStringLiteral(".git/index"), index.left(index.size() / 2));
                     return QString();
                   },
                   DiffFailure::Kind::damagedIndex, ""});
  cases.push_back({"an index of random bytes",
                   [](GitRepo& repo) {
                     repo.writeBytes(QStringLiteral(".git/index"), QByteArray(200, char(0x5a)));
                     return QString();
                   },
                   DiffFailure::Kind::damagedIndex, ""});
  auto client = LocalChangesClient::connect();
  std::size_t served = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GitRepo repo;
    makeChanges(repo);
    const QString object = c.damage(repo);
    client->request(repo.path());
    // Answers come in order on one connection: a second answer to an
    // earlier case would stand where this case's answer is looked for.
    ASSERT_TRUE(client->answers.waitForCount(++served));
    ASSERT_EQ(client->answers.items().size(), served);
    const LocalChangesDiffWrapper answer = client->answers.items().back();
    EXPECT_EQ(answer.repositoryPath(), repo.path());
    ASSERT_TRUE(answer.failure());
    EXPECT_EQ(answer.failure()->kind(), c.kind) << answer.failure()->description().toStdString();
    EXPECT_EQ(answer.failure()->object(), object);
    EXPECT_THAT(answer.failure()->reason().toStdString(), testing::HasSubstr(c.says));
    EXPECT_TRUE(answer.deltas().empty());
  }
  // The last case's answer is followed by nothing but the answer to a sound
  // repository asked for after it.
  GitRepo sound;
  makeChanges(sound);
  client->request(sound.path());
  ASSERT_TRUE(client->answers.waitForCount(served + 1));
  const std::vector<LocalChangesDiffWrapper> answers = client->answers.items();
  ASSERT_EQ(answers.size(), served + 1);
  EXPECT_EQ(answers.back().repositoryPath(), sound.path());
  EXPECT_FALSE(answers.back().failure());
}
