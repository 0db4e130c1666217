/*
 * Exercises the client that asks a service for a repository's file statuses and answers questions
 * about them. Most tests put a fake in the service's place: it stores each call with its reply
 * block, and the test replies, fails or stays silent when it chooses. A refresh of the document or
 * a direct fetch leads to a call, the reply becomes the client's workspace statuses, and a reply
 * that differs makes the controller's status tracker update. Replies and refreshes take effect
 * through the event loop, so tests pump it before they check. The last test uses a full document
 * with its own client.
 */
#include "GitCore/repository/RepositoryStatus.h"
#include "GitKit/document/PathwardenClient.h"
#include "platform/xpc/Object.h"
#include "tests/GitKit/RepositoryDocumentFixture.h"

#include <QDir>

using namespace vantry;
using namespace vantry::test;
using namespace std::chrono_literals;

namespace {

// The service's side of the client over a transport the test answers: it
// keeps every call with its reply block.
class FakePathwarden final : public PathwardenProtocol {
 public:
  // The reply block is kept, so a test can answer a call late or not at all.
  struct Call {
    QString repositoryPath;
    QByteArray bookmarkData;
    bool includeIgnoredFiles = false;
    bool isShowingWorkspace = false;
    Reply reply;
  };

  void getFileStatuses(const QString& repositoryPath, const QByteArray& bookmarkData,
                       bool includeIgnoredFiles, bool isShowingWorkspace, Reply with) override {
    calls.push_back({repositoryPath, bookmarkData, includeIgnoredFiles, isShowingWorkspace, std::move(with)});
  }

  PathwardenClient::ProxyMaker maker() {
    return [this](const xpc::Connection::ErrorHandler& handler) -> std::shared_ptr<PathwardenProtocol> {
      onError = handler;
      // The aliasing constructor with an empty owner gives a pointer that owns nothing, so the
      // client never deletes the fake. The fake must therefore outlive each client made with this
      // maker.
      return std::shared_ptr<PathwardenProtocol>(std::shared_ptr<void>(), this);
    };
  }

  std::vector<Call> calls;
  xpc::Connection::ErrorHandler onError;  // of the latest proxy
};

// A document whose set-up makes nothing, so that the only file-status
// client of its controller is the test's.
class BareDocument final : public RepositoryDocument {
 public:
  void setUp() override {}
};

// Without an old path both files get the new one, which is why an ordinary change later shows up
// twice in path lists. With side(renamed, "new.txt", "old.txt") the two differ.
std::optional<DeltaStatus> side(DeltaType type, const char* newPath, const char* oldPath = nullptr) {
  DeltaStatus status;
  status.status = type;
  status.newFile = File::withPath(S(newPath));
  status.oldFile = File::withPath(S(oldPath ? oldPath : newPath));
  return status;
}

// The unstaged side comes first and the staged side second. Both have the same type, so swapped
// arguments would still compile.
FileStatus entry(std::optional<DeltaStatus> unstaged, std::optional<DeltaStatus> staged) {
  return FileStatus{std::move(unstaged), std::move(staged)};
}

class PathwardenClientTest : public RepositoryDocumentTest {
 protected:
  // The document type is a parameter so that a test can open either the bare document or the full
  // one. The repository is null until the read has finished, hence the wait. The check is an
  // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
  template <class Document>
  std::shared_ptr<Document> open(GitRepo& repository) {
    auto made = std::make_shared<Document>();
    made->setFileUrl(repository.url());
    made->setFileType(kRepoType);
    made->read(repository.url(), kRepoType);
    EXPECT_TRUE(pumpMainUntil([&] { return made->repositoryController()->repository() != nullptr; }));
    return made;
  }

  // A repository with a commit, its bare document and a client over the
  // fake transport.
  void openWithFake() {
    repo.commitFile(S("a.txt"), S("a\n"), S("first"));
    document = open<BareDocument>(repo);
    // Making the client starts its first fetch, so one unanswered call is waiting in the fake when
    // this returns.
    client = PathwardenClient::make(document->repositoryController(), fake.maker());
  }

  RepositoryStatus& status() { return *document->repositoryController()->status(); }

  // Waits for the update that the status tracker was asked for at the
  // start, and for anything else queued, so that counts start from rest.
  std::uint64_t settledUpdateCount() {
    pumpMainUntilPoolIdle();
    return status().forcedUpdateCount();
  }

  // Replies to the latest call and waits until the client holds these statuses. If it held equal
  // ones already, the wait ends at once and proves nothing about the new reply, so a test that
  // checks later effects must pump again. A failed ASSERT leaves only this helper, not the test
  // that called it.
  void answer(const std::vector<FileStatus>& statuses) {
    ASSERT_FALSE(fake.calls.empty());
    fake.calls.back().reply(FileStatusWrapper(statuses));
    ASSERT_TRUE(pumpMainUntil([&] { return client->workspaceStatuses() == statuses; }));
  }

  // Members are destroyed in reverse order: the client goes before the fake that it reaches
  // through a non-owning pointer, and the document before the repository on disk.
  GitRepo repo;
  FakePathwarden fake;
  std::shared_ptr<RepositoryDocument> document;
  std::shared_ptr<PathwardenClient> client;
};

}  // namespace

TEST(StagedStatus, SaysWhichSidesItIncludes) {
  EXPECT_TRUE(includesUnstaged(StagedStatus::unstaged));
  EXPECT_FALSE(includesStaged(StagedStatus::unstaged));
  EXPECT_FALSE(includesUnstaged(StagedStatus::staged));
  EXPECT_TRUE(includesStaged(StagedStatus::staged));
  EXPECT_TRUE(includesUnstaged(StagedStatus::both));
  EXPECT_TRUE(includesStaged(StagedStatus::both));
}

TEST_F(PathwardenClientTest, StagedStatusPerPath) {
  openWithFake();
  EXPECT_FALSE(client->stagedStatus(S("a.txt"))) << "no answer yet";
  const std::vector<FileStatus> statuses = {
      entry(side(DeltaType::modified, "unstaged.txt"), std::nullopt),
      entry(std::nullopt, side(DeltaType::modified, "staged.txt")),
      entry(side(DeltaType::modified, "both.txt"), side(DeltaType::modified, "both.txt")),
      entry(std::nullopt, side(DeltaType::renamed, "new-name.txt", "old-name.txt")),
      entry(side(DeltaType::conflicted, "conflict.txt"), side(DeltaType::conflicted, "conflict.txt")),
      entry(side(DeltaType::modified, "added-then-edited.txt"),
            side(DeltaType::added, "added-then-edited.txt")),
      // A later entry of the same path is never consulted.
      entry(std::nullopt, side(DeltaType::modified, "unstaged.txt")),
  };
  answer(statuses);

  struct Case {
    const char* path;
    std::optional<StagedStatus> expected;
  };
  // A conflicted staged side does not count as staged, so conflict.txt has both sides and still
  // reads as unstaged. The edited addition has an added staged side and a modified unstaged one,
  // which gives both.
  const std::vector<Case> cases = {
      {"unstaged.txt", StagedStatus::unstaged},
      {"staged.txt", StagedStatus::staged},
      {"both.txt", StagedStatus::both},
      {"new-name.txt", StagedStatus::staged},
      {"old-name.txt", std::nullopt},  // only new paths name an entry
      {"conflict.txt", StagedStatus::unstaged},
      {"added-then-edited.txt", StagedStatus::both},
      {"unknown.txt", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(client->stagedStatus(S(c.path)), c.expected);
  }
  // Two entries carry this path. The first is returned, with its unstaged side, and not the last,
  // which has only a staged side.
  EXPECT_EQ(client->fileStatus(S("unstaged.txt")), statuses.front());
}

TEST_F(PathwardenClientTest, QueriesOverTheLatestAnswer) {
  openWithFake();
  using Paths = std::vector<QString>;
  // The flag is set on the new file of the unstaged side only, and that is enough for isBinary to
  // find it below.
  std::optional<DeltaStatus> binary = side(DeltaType::modified, "image.png");
  binary->newFile->flags = FileFlag::binary();
  // The cases fill these fields by position, so a new field or another order shifts the values in
  // each row. The four flags after showingIgnored are the expected results of the four yes-or-no
  // queries.
  struct Case {
    const char* name;
    std::optional<std::vector<FileStatus>> answer;  // none: no answer yet
    bool showingIgnored;
    bool untracked, stagedChanges, unstagedChanges, empty;
    int count;
    Paths tracked, added, staged, visible;
  };
  // Tracked paths take the old and the new path of each side of an entry, duplicates included. In
  // the third case both.txt gives 2 sides x 2 paths = 4, the rename 2, added.txt 4 and the ignored
  // files 2 each, 14 in all, while the untracked loose.txt gives none. The count of 6 is entries,
  // ignored ones included. In the last case c.txt is listed among the staged paths although
  // hasStagedChanges is false.
  const std::vector<Case> cases = {
      {"no answer yet", std::nullopt, false, false, false, false, true, 0, {}, {}, {}, {}},
      {"an empty answer", std::vector<FileStatus>{}, false, false, false, false, true, 0, {}, {}, {}, {}},
      {"every kind of side",
       std::vector<FileStatus>{
           entry(side(DeltaType::modified, "both.txt"), side(DeltaType::modified, "both.txt")),
           entry(std::nullopt, side(DeltaType::renamed, "new.txt", "old.txt")),
           entry(side(DeltaType::untracked, "loose.txt"), std::nullopt),
           entry(side(DeltaType::modified, "added.txt"), side(DeltaType::added, "added.txt")),
           entry(side(DeltaType::ignored, "build.o"), std::nullopt),
           entry(std::nullopt, side(DeltaType::ignored, "staged-ignored.o")),
       },
       false,
       true,
       true,
       true,
       false,
       6,
       // Every side of a status with a tracked side: added.txt's unstaged side is modified.
       {S("both.txt"), S("both.txt"), S("both.txt"), S("both.txt"), S("old.txt"), S("new.txt"),
        S("added.txt"), S("added.txt"), S("added.txt"), S("added.txt"), S("build.o"), S("build.o"),
        S("staged-ignored.o"), S("staged-ignored.o")},
       {S("loose.txt"), S("loose.txt"), S("added.txt"), S("added.txt"), S("added.txt"), S("added.txt")},
       {S("both.txt"), S("new.txt"), S("added.txt")},
       {S("both.txt"), S("new.txt"), S("loose.txt"), S("added.txt")}},
      {"ignored ones shown",
       std::vector<FileStatus>{entry(side(DeltaType::ignored, "build.o"), std::nullopt),
                               entry(side(DeltaType::modified, "a.txt"), std::nullopt)},
       true,
       false,
       false,
       true,
       false,
       2,
       {S("build.o"), S("build.o"), S("a.txt"), S("a.txt")},
       {},
       {},
       {S("build.o"), S("a.txt")}},
      {"a conflicted staged side is nothing staged",
       std::vector<FileStatus>{entry(std::nullopt, side(DeltaType::conflicted, "c.txt"))},
       false,
       false,
       false,
       false,
       false,
       1,
       {S("c.txt"), S("c.txt")},
       {},
       {S("c.txt")},
       {S("c.txt")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The setting lives on the document and decides what visiblePaths lists: build.o is left out
    // with it off and listed with it on.
    document->setShowingIgnored(c.showingIgnored);
    // Sets the statuses directly, without the transport. No value and an empty list are different
    // inputs, yet each query here answers the same for both.
    client->setWorkspaceStatuses(c.answer);
    EXPECT_EQ(client->hasUntrackedFiles(), c.untracked);
    EXPECT_EQ(client->hasStagedChanges(), c.stagedChanges);
    EXPECT_EQ(client->hasUnstagedChanges(), c.unstagedChanges);
    EXPECT_EQ(client->isEmpty(), c.empty);
    EXPECT_EQ(client->statusCount(), c.count);
    EXPECT_EQ(client->trackedChangePaths(), c.tracked);
    EXPECT_EQ(client->newFilePaths(), c.added);
    EXPECT_EQ(client->stagedPaths(), c.staged);
    EXPECT_EQ(client->visiblePaths(), c.visible);
  }

  client->setWorkspaceStatuses(std::vector<FileStatus>{
      entry(side(DeltaType::modified, "a.txt"), std::nullopt),
      entry(std::nullopt, side(DeltaType::added, "staged-new.txt")),
      entry(side(DeltaType::untracked, "loose.txt"), std::nullopt),
      entry(binary, std::nullopt),
  });
  struct PathCase {
    const char* path;
    bool isNew, isBinary;
  };
  // A file is new through an added staged side as well as through an untracked unstaged one. An
  // unknown path gives false for both questions.
  for (const PathCase& c : std::vector<PathCase>{{"a.txt", false, false},
                                                 {"staged-new.txt", true, false},
                                                 {"loose.txt", true, false},
                                                 {"image.png", false, true},
                                                 {"unknown.txt", false, false}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(client->isNewFile(S(c.path)), c.isNew);
    EXPECT_EQ(client->isBinary(S(c.path)), c.isBinary);
  }
  // With no submodule every status is a change of its own.
  EXPECT_FALSE(client->containsOnlySubmoduleChanges());
}

TEST_F(PathwardenClientTest, OnlySubmoduleChangesAreToldFromOthers) {
  RepositoryWithSubmodule made;
  // openWithFake would open the fixture's own repository, which has no submodule, so the same
  // steps are done here for the other one.
  document = open<BareDocument>(made.repo);
  client = PathwardenClient::make(document->repositoryController(), fake.maker());
  struct Case {
    const char* name;
    std::vector<FileStatus> answer;
    bool onlySubmodules;
  };
  // An empty list counts as submodule changes only, since no entry speaks against it. A match on
  // the old path is enough for an entry, and a single other file, a.txt, turns the answer to
  // false.
  const std::vector<Case> cases = {
      {"no statuses", {}, true},
      {"the submodule moved", {entry(side(DeltaType::modified, "sub"), std::nullopt)}, true},
      {"named by its old path only",
       {entry(std::nullopt, side(DeltaType::renamed, "elsewhere", "sub"))},
       true},
      {"and a file",
       {entry(side(DeltaType::modified, "sub"), std::nullopt),
        entry(side(DeltaType::modified, "a.txt"), std::nullopt)},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    client->setWorkspaceStatuses(c.answer);
    EXPECT_EQ(client->containsOnlySubmoduleChanges(), c.onlySubmodules);
  }
}

TEST_F(PathwardenClientTest, FetchesOnManualProgrammaticAndFileSystemRefreshesOnly) {
  openWithFake();
  ASSERT_EQ(fake.calls.size(), 1u) << "the first fetch starts with the client";
  // The client sends the path with symbolic links resolved, so the expected path has to be
  // canonical too; a temporary directory may lie behind a link.
  EXPECT_EQ(fake.calls.front().repositoryPath, QDir(repo.path()).canonicalPath());
  EXPECT_FALSE(fake.calls.front().bookmarkData.isEmpty());

  struct Case {
    const char* name;
    RefreshTrigger trigger;
    bool fetches;
  };
  const std::vector<Case> cases = {
      {"manual", RefreshTrigger::manual, true},
      {"programmatic", RefreshTrigger::programmatic, true},
      {"file system", RefreshTrigger::filesystem, true},
      {"file status change", RefreshTrigger::fileStatusChange, false},
      {"staged diff change", RefreshTrigger::stagedDiffChange, false},
      {"references change", RefreshTrigger::referencesChange, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Calls pile up over the cases, so each case counts from its own start.
    const std::size_t before = fake.calls.size();
    document->refresh(c.trigger, RefreshContext::manual);
    if (c.fetches) {
      EXPECT_TRUE(pumpMainUntil([&] { return fake.calls.size() == before + 1; }));
    } else {
      // That nothing is fetched can only be shown by waiting. Twice the throttle is long enough
      // for a refresh that the throttle held back to have come through.
      ASSERT_TRUE(pumpMainPastTimer(RepositoryDocument::kRefreshThrottle * 2));
      EXPECT_EQ(fake.calls.size(), before);
    }
  }
}

// A client whose first fetch waits for a refresh asks nothing (so starts
// no service) until a refresh that fetches comes, then asks as any client.
TEST_F(PathwardenClientTest, AFirstFetchThatWaitsForARefreshAsksNothingBefore) {
  repo.commitFile(S("a.txt"), S("a\n"), S("first"));
  document = open<BareDocument>(repo);
  // openWithFake makes a client that fetches at once, so this one is made by hand with the other
  // first-fetch mode.
  client = PathwardenClient::make(document->repositoryController(), fake.maker(),
                                  PathwardenClient::FirstFetch::atFirstRefresh);
  // A refresh that does not fetch must not use up the wait either: the client stays silent until
  // the file-system refresh below.
  document->refresh(RefreshTrigger::fileStatusChange, RefreshContext::manual);
  ASSERT_TRUE(pumpMainPastTimer(RepositoryDocument::kRefreshThrottle * 2));
  EXPECT_TRUE(fake.calls.empty());
  document->refresh(RefreshTrigger::filesystem, RefreshContext::manual);
  ASSERT_TRUE(pumpMainUntil([&] { return fake.calls.size() == 1; }));
  EXPECT_EQ(fake.calls.front().repositoryPath, QDir(repo.path()).canonicalPath());
  answer({entry(side(DeltaType::modified, "a.txt"), std::nullopt)});
}

TEST_F(PathwardenClientTest, EachFetchReadsTheDocumentsContextAndIgnoredSetting) {
  openWithFake();
  struct Case {
    const char* name;
    DiffContext context;
    bool showingIgnored;
  };
  // From the second case on, each differs from the one before in the ignored setting, so a check
  // that read an older call would fail.
  const std::vector<Case> cases = {
      {"workspace", DiffContext::workspace, false},
      {"commit, showing ignored", DiffContext::commit, true},
      {"stash", DiffContext::stash, false},
      {"workspace, showing ignored", DiffContext::workspace, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    document->setDiffContext(c.context);
    document->setShowingIgnored(c.showingIgnored);
    // The call is looked at straight after this without pumping, so fetchStatuses has to reach the
    // proxy before it returns.
    client->fetchStatuses();
    ASSERT_FALSE(fake.calls.empty());
    EXPECT_EQ(fake.calls.back().isShowingWorkspace, c.context == DiffContext::workspace);
    EXPECT_EQ(fake.calls.back().includeIgnoredFiles, c.showingIgnored);
  }
}

TEST_F(PathwardenClientTest, OnlyAnAnswerThatDiffersAsksTheStatusTrackerToUpdate) {
  openWithFake();
  // Taken before the first answer, so that the update which that answer causes is counted as 1.
  const std::uint64_t start = settledUpdateCount();
  const std::vector<FileStatus> statuses = {
      entry(side(DeltaType::modified, "a.txt"), std::nullopt),
      entry(std::nullopt, side(DeltaType::added, "b.txt")),
  };
  const std::vector<FileStatus> reordered = {statuses[1], statuses[0]};

  struct Step {
    const char* name;
    std::vector<FileStatus> answer;
    std::uint64_t updates;  // since the start
  };
  // The comparison respects order: the same two entries swapped count as a change and raise the
  // total from 1 to 2. The empty list raises it to 3, and its repetition leaves it there.
  const std::vector<Step> steps = {
      {"the first answer", statuses, 1},
      {"the same answer again", statuses, 1},
      {"the same entries in another order", reordered, 2},
      {"no entries", {}, 3},
      {"no entries again", {}, 3},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    client->fetchStatuses();
    answer(step.answer);
    // For a repeated answer the wait inside answer() ends at once. Pumping until idle gives an
    // unwanted update the time to show up in the count.
    ASSERT_TRUE(pumpMainUntilPoolIdle());
    EXPECT_EQ(status().forcedUpdateCount() - start, step.updates);
  }
}

TEST_F(PathwardenClientTest, AFailedOrUndecodableAnswerKeepsThePreviousStatuses) {
  openWithFake();
  const std::vector<FileStatus> statuses = {entry(side(DeltaType::modified, "a.txt"), std::nullopt)};
  answer(statuses);
  // Read after the good answer has settled, so that its own update is not taken for one caused by
  // a failure.
  const std::uint64_t start = settledUpdateCount();

  // An array that holds no statuses.
  xpc::Object notStatuses = xpc::Object::createArray();
  notStatuses.arrayAppend(xpc::Object::createString(S("not a status")));
  xpc::Object undecodable = xpc::Object::createDictionary();
  undecodable.dictionarySetValue(FileStatusWrapper::xpcKey(), notStatuses);
  // The wrapper itself decodes, because there is an array under its key; the bad element shows
  // only when the statuses are taken out. If this failed, the second case below would pass an
  // empty reply and merely repeat the first.
  ASSERT_TRUE(FileStatusWrapper::decode(undecodable));

  struct Case {
    const char* name;
    std::function<void()> fail;
    const char* logged;
  };
  // The first two cases answer the latest call, while the third leaves it unanswered and reports
  // through the error handler of the latest proxy.
  const std::vector<Case> cases = {
      {"an answer without statuses", [&] { fake.calls.back().reply(std::nullopt); },
       "answered without statuses"},
      {"an undecodable answer", [&] { fake.calls.back().reply(FileStatusWrapper::decode(undecodable)); },
       "Undecodable file statuses"},
      {"a call that cannot be delivered",
       [&] {
         fake.onError({xpc::ConnectionError::Kind::interrupted, S("the service went away")});
       },
       "Remote file status checker error: the service went away"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case, so that a message from an earlier one cannot satisfy the search
    // below.
    LogCapture log;
    client->fetchStatuses();
    c.fail();
    ASSERT_TRUE(pumpMainUntilPoolIdle());
    // A failure neither clears the statuses nor asks the tracker for an update.
    EXPECT_EQ(client->workspaceStatuses(), statuses);
    EXPECT_EQ(status().forcedUpdateCount(), start);
    const std::vector<QString> messages = log.messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                            [&](const QString& message) { return message.contains(S(c.logged)); }));
  }
}

// A client released with its window ends the call it had out: no error.
// While it lives, the connection's end is one.
TEST_F(PathwardenClientTest, TheCallEndedByReleasingTheClientIsNoError) {
  openWithFake();
  const xpc::ConnectionError released{xpc::ConnectionError::Kind::invalidated,
                                      S("The connection was released.")};
  // This handler is called once more after the client is gone, so it must not rely on the client
  // being alive.
  const xpc::Connection::ErrorHandler onError = fake.onError;
  {
    LogCapture log;
    // The same error is passed both times; only the client's lifetime differs. With the client
    // alive it is logged as one error.
    onError(released);
    EXPECT_EQ(log.errors().size(), 1u);
  }
  client.reset();
  // A second capture leaves out the error logged above. Pumping before the check also catches a
  // message that would be logged from queued work.
  LogCapture log;
  onError(released);
  ASSERT_TRUE(pumpMainUntilPoolIdle());
  EXPECT_EQ(log.errors(), std::vector<QString>());
}

TEST_F(PathwardenClientTest, ARepositoryThatCannotBeBookmarkedIsNeverAsked) {
  repo.commitFile(S("a.txt"), S("a\n"), S("first"));
  document = open<BareDocument>(repo);
  // The document's first reads may still write into the repository (the
  // index's lock file), which would make the removal fail.
  ASSERT_TRUE(pumpMainUntilPoolIdle());
  ASSERT_TRUE(QDir(repo.path()).removeRecursively());
  // Made only after the directory is gone, so the first fetch already finds nothing to bookmark.
  // Neither that fetch nor the manual refresh after it may reach the fake.
  client = PathwardenClient::make(document->repositoryController(), fake.maker());
  document->refresh(RefreshTrigger::manual, RefreshContext::manual);
  ASSERT_TRUE(pumpMainPastTimer(RepositoryDocument::kRefreshThrottle * 2));
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_FALSE(client->bookmarkData());
  EXPECT_FALSE(client->workspaceStatuses());
}

TEST_F(PathwardenClientTest, TheDocumentsClientFollowsTheWorkingCopyThroughTheService) {
  repo.writeFile(S("unstaged.txt"), S("1\n"));
  repo.writeFile(S("staged.txt"), S("1\n"));
  repo.writeFile(S("both.txt"), S("1\n"));
  repo.writeFile(S("old-name.txt"), S("rename me\n"));
  repo.writeFile(S("clean.txt"), S("1\n"));
  repo.writeFile(S("conflict.txt"), S("base\n"));
  repo.commitAll(S("base"));
  repo.git({S("checkout"), S("-q"), S("-b"), S("side")});
  repo.commitFile(S("conflict.txt"), S("side\n"), S("on side"));
  // The dash returns to the branch that was checked out before, so the test does not depend on its
  // name.
  repo.git({S("checkout"), S("-q"), S("-")});
  repo.commitFile(S("conflict.txt"), S("main\n"), S("on main"));
  int exitCode = 0;
  repo.git({S("merge"), S("-q"), S("side")}, &exitCode);
  // Without the conflict, conflict.txt would have no entry and the table below would not hold.
  ASSERT_NE(exitCode, 0) << "the merge stops at the conflict";
  repo.writeFile(S("unstaged.txt"), S("2\n"));
  repo.writeFile(S("staged.txt"), S("2\n"));
  repo.writeFile(S("both.txt"), S("2\n"));
  // Only these two go into the index. The later write leaves both.txt with 1 committed, 2 in the
  // index and 3 in the work tree, so it differs on both sides. For staged.txt the index and the
  // work tree agree on 2, which leaves the staged side alone.
  repo.git({S("add"), S("staged.txt"), S("both.txt")});
  repo.writeFile(S("both.txt"), S("3\n"));
  repo.git({S("mv"), S("old-name.txt"), S("new-name.txt")});

  // The full document runs its normal set-up and brings its own client, so the fixture's fake
  // plays no part here.
  std::shared_ptr<RepositoryDocument> opened = open<RepositoryDocument>(repo);
  const std::shared_ptr<PathwardenClient> documentClient = opened->pathwardenClient();
  ASSERT_TRUE(documentClient);
  ASSERT_TRUE(pumpMainUntil([&] { return documentClient->workspaceStatuses().has_value(); }, 30s));

  struct Case {
    const char* path;
    std::optional<StagedStatus> expected;
  };
  const std::vector<Case> cases = {
      {"unstaged.txt", StagedStatus::unstaged}, {"staged.txt", StagedStatus::staged},
      {"both.txt", StagedStatus::both},         {"new-name.txt", StagedStatus::staged},
      {"conflict.txt", StagedStatus::unstaged}, {"clean.txt", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(documentClient->stagedStatus(S(c.path)), c.expected);
  }

  // A change in the work tree reaches the client with the next refresh.
  const std::uint64_t updates = opened->repositoryController()->status()->forcedUpdateCount();
  repo.writeFile(S("clean.txt"), S("2\n"));
  opened->refresh(RefreshTrigger::filesystem, RefreshContext::manual);
  // clean.txt had no status before, so a value here can come only from an answer given after the
  // write.
  ASSERT_TRUE(pumpMainUntil([&] { return documentClient->stagedStatus(S("clean.txt")).has_value(); }, 30s));
  EXPECT_EQ(documentClient->stagedStatus(S("clean.txt")), StagedStatus::unstaged);
  EXPECT_TRUE(
      pumpMainUntil([&] { return opened->repositoryController()->status()->forcedUpdateCount() > updates; }));
}
