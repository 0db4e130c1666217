/*
 * Drives LocalChangesDiffManager through a real document and repository, and checks which answers
 * of the diff service become its result, its first screen or its failure. Tests of the live
 * service change the working copy and pump the main loop until the result follows. The others wait
 * for a first answer where they need real deltas, call invalidate() to cut the service off, and
 * then feed answers in through handleDiff() or setResult(). Answers are handled asynchronously, so
 * a test that expects nothing to happen sends a recognisable control answer or drains the pool
 * before it looks. UntruncationTest builds on the same fixture to replace placeholders by whole
 * deltas.
 */
#include "GitCore/diff/Diff.h"
#include "GitCore/diff/LocalChangesDiffWrapper.h"
#include "GitCore/git/Repository.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/difftext/RawAction.h"
#include "GitKit/document/LocalChangesDiffManager.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/document/RepositoryWindowController.h"
#include "tests/GitKit/RepositoryDocumentFixture.h"
#include "tests/common/LooseObjectDamage.h"

#include <QDir>

#include <signal.h>

#include <algorithm>
#include <map>

using namespace vantry;
using namespace vantry::test;
using namespace std::chrono_literals;

namespace {

// A repository document whose window shows the working copy's changes.
class WorkingCopyDocument final : public RepositoryDocument {
 public:
  bool showsWorkingCopyChanges() const override { return true; }
};

// Each result's display paths, for comparing lists.
QStringList pathsOf(const LocalChangesDiffManager::Result& result) {
  // A null result and an empty one both give an empty list, so the paths alone cannot tell a
  // missing answer from an unchanged working copy.
  QStringList paths;
  if (result) {
    for (const Delta& delta : result->diff()) paths << delta.displayPath();
  }
  return paths;
}

// Owns the repository, the document opened on it and the manager under test. open() has to run
// before waitForPaths() or stageNewFile(), which use what it sets. The published list gathers what
// allResultsPublisher() sends, null results included, so tests clear it just before the step whose
// publications they count.
class LocalChangesDiffManagerTest : public RepositoryDocumentTest {
 protected:
  // Opens `folder` in a document with a window, showing the working copy
  // when `showing`.
  void open(const QString& folder, bool showing = true) {
    document = std::make_shared<WorkingCopyDocument>();
    const QUrl url = QUrl::fromLocalFile(folder);
    document->setFileUrl(url);
    document->setFileType(kRepoType);
    document->setShowingLocalChanges(showing);
    document->addRepositoryWindowController(
        std::make_unique<RepositoryWindowController>(std::make_unique<RepositoryWindow>()));
    // The flag and the window are set before reading starts, so they are in place by the time the
    // manager is there to be tested.
    document->read(url, kRepoType);
    ASSERT_TRUE(pumpMainUntil([&] { return document->localChangesDiffManager() != nullptr; }));
    manager = document->localChangesDiffManager();
    subscriptions.push_back(manager->allResultsPublisher().subscribe(
        [this](const LocalChangesDiffManager::Result& result) { published.push_back(result); }));
  }

  // Whether the result comes to list exactly `paths`.
  bool waitForPaths(const QStringList& paths) {
    // The lists are compared in order, so callers must name the paths in the order of the diff.
    return pumpMainUntil([&] { return pathsOf(manager->result()) == paths; }, 30s);
  }

  // Stages a new file and has the status read the repository again.
  void stageNewFile(const QString& name) {
    repo.writeFile(name, QStringLiteral("new\n"));
    repo.git({QStringLiteral("add"), name});
    document->repositoryController()->status()->scheduleUpdate();
  }

  GitRepo repo;
  std::shared_ptr<WorkingCopyDocument> document;
  std::shared_ptr<LocalChangesDiffManager> manager;
  std::vector<LocalChangesDiffManager::Result> published;
  // Declared last and therefore destroyed first: the callback from open() writes to the published
  // list, which has to outlive it.
  std::vector<platform::Subscription> subscriptions;
};

const QString kA = QStringLiteral("a.txt");
const QString kB = QStringLiteral("b.txt");

}  // namespace

// The service opens the folder it is sent as a plain path.
TEST_F(LocalChangesDiffManagerTest, DiffsRepositoriesWhateverTheirFolderIsCalled) {
  // The last name holds a literal "%20", which would become a space if the path were
  // percent-decoded on its way to the service.
  const std::vector<std::pair<const char*, QString>> cases = {
      {"plain", QStringLiteral("repository")},
      {"a space", QStringLiteral("my repository")},
      {"non-ASCII", S("d\u00e9p\u00f4t-\u65e5\u672c")},
      {"both and a percent sign", S("r\u00e9po 100%20 x")},
  };
  for (const auto& [name, folderName] : cases) {
    SCOPED_TRACE(name);
    // Each case is a repository of its own inside the fixture's folder. The git calls below name
    // that folder as their last argument so that they act on it and not on the outer repository.
    const QString folder = repo.path() + QLatin1Char('/') + folderName;
    ASSERT_TRUE(QDir().mkpath(folder));
    repo.git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")},
             nullptr, folder);
    repo.writeFile(folderName + QLatin1Char('/') + kA, QStringLiteral("one\n"));
    repo.git({QStringLiteral("add"), QStringLiteral(".")}, nullptr, folder);
    repo.git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("one")},
             nullptr, folder);
    repo.writeFile(folderName + QLatin1Char('/') + kA, QStringLiteral("two\n"));

    open(folder);
    ASSERT_TRUE(waitForPaths({kA}));
    // Canonical paths are compared because the same folder may be spelt differently, for instance
    // when the temporary directory is reached through a symbolic link.
    EXPECT_EQ(QDir(manager->result()->repositoryPath()).canonicalPath(), QDir(folder).canonicalPath());
    EXPECT_EQ(manager->result()->context(), DiffContext::workspace);
  }
}

TEST_F(LocalChangesDiffManagerTest, AChangedStateIsDiffedAgainWhileTheChangesAreShown) {
  repo.commitFile(kA, QStringLiteral("one\n"), QStringLiteral("one"));
  repo.writeFile(kA, QStringLiteral("two\n"));
  open(repo.path());
  ASSERT_TRUE(waitForPaths({kA}));

  stageNewFile(kB);
  EXPECT_TRUE(waitForPaths({kA, kB}));
  // With the changes shown, the request has gone out and been answered, so none is left waiting.
  EXPECT_FALSE(manager->isPending());
}

TEST_F(LocalChangesDiffManagerTest, AStateChangedWhileHiddenIsDiffedWhenTheChangesAreShown) {
  repo.commitFile(kA, QStringLiteral("one\n"), QStringLiteral("one"));
  repo.writeFile(kA, QStringLiteral("two\n"));
  open(repo.path());
  ASSERT_TRUE(waitForPaths({kA}));

  document->setShowingLocalChanges(false);
  stageNewFile(kB);
  // Waiting for the pending request proves that the manager has heard of the new state. Without
  // it, the check for the old list below could pass merely because nothing had happened yet.
  ASSERT_TRUE(pumpMainUntil([&] { return manager->isPending(); }));
  // Hiding them again leaves the request waiting.
  document->setShowingLocalChanges(false);
  EXPECT_TRUE(manager->isPending());
  // The old result stays in place while hidden: b.txt is already staged but must not be listed
  // yet.
  EXPECT_EQ(pathsOf(manager->result()), QStringList{kA});

  document->setShowingLocalChanges(true);
  EXPECT_TRUE(waitForPaths({kA, kB}));
  EXPECT_FALSE(manager->isPending());
}

// Each interruption before the next answer asks once; once an answer came,
// the next interruption asks again.
TEST_F(LocalChangesDiffManagerTest, AnInterruptedServiceIsAskedAgain) {
  repo.commitFile(kA, QStringLiteral("one\n"), QStringLiteral("one"));
  repo.writeFile(kA, QStringLiteral("two\n"));
  open(repo.path());
  ASSERT_TRUE(waitForPaths({kA}));

  for (int interruption = 1; interruption <= 2; ++interruption) {
    SCOPED_TRACE(interruption);
    // Keeping this pointer also keeps the old result alive, so a new result cannot be given the
    // same address and the pointer comparison below is reliable.
    const LocalChangesDiffManager::Result before = manager->result();
    // Read afresh in each round, since the first kill leaves a different process to be killed in
    // the second.
    const pid_t service = manager->serviceProcessIdentifier();
    ASSERT_GT(service, 0);
    ASSERT_EQ(::kill(service, SIGKILL), 0);
    ASSERT_TRUE(pumpMainUntil(
        [&] {
          // Both signs are needed: a new result object shows that the question was asked again,
          // and a nonzero, different process identifier shows that another service is running for
          // the next round to kill.
          const pid_t now = manager->serviceProcessIdentifier();
          return manager->result() != before && now != 0 && now != service;
        },
        30s));
    // The objects differ but their contents must not, because the working copy was left alone.
    EXPECT_EQ(*manager->result(), *before);
  }
}

// An answer that cannot be read says nothing about the working copy: it
// must not read as a clean one.
TEST_F(LocalChangesDiffManagerTest, AnAnswerThatDoesNotDecodeKeepsThePreviousResult) {
  repo.commitFile(kA, QStringLiteral("one\n"), QStringLiteral("one"));
  repo.writeFile(kA, QStringLiteral("two\n"));
  open(repo.path());
  ASSERT_TRUE(waitForPaths({kA}));
  // From here on the test alone answers.
  manager->invalidate();
  const LocalChangesDiffManager::Result shown = manager->result();

  // Builds the encoded answer by hand, because the typed constructor takes real deltas and could
  // not carry junk. The outer dictionary must still be well formed, as the decoded wrapper is
  // dereferenced directly; the deltas inside are what fails to decode, and the manager has to
  // notice that.
  const auto answer = [](const QString& path, xpc::Object deltas) {
    xpc::Object object = xpc::Object::createDictionary();
    object.dictionarySetValue(QByteArrayLiteral("repositoryPath"), xpc::Object::createString(path));
    object.dictionarySetValue(QByteArrayLiteral("status"), xpc::Object::createString(QStringLiteral("full")));
    object.dictionarySetValue(QByteArrayLiteral("xpcObject"), std::move(deltas));
    return *LocalChangesDiffWrapper::decode(object);
  };
  // Two ways to be unreadable: an array element of the wrong type, and a dictionary with none of a
  // delta's fields.
  xpc::Object notADelta = xpc::Object::createArray();
  notADelta.arrayAppend(xpc::Object::createString(QStringLiteral("junk")));
  xpc::Object anEmptyDelta = xpc::Object::createArray();
  anEmptyDelta.arrayAppend(xpc::Object::createDictionary());

  LogCapture log;
  published.clear();
  manager->handleDiff(answer(QStringLiteral("/not-a-delta"), notADelta));
  manager->handleDiff(answer(QStringLiteral("/an-empty-delta"), anEmptyDelta));
  // A later answer that decodes is the live control.
  manager->handleDiff(LocalChangesDiffWrapper(QStringLiteral("/control"), DiffResolverStatus::full,
                                              std::vector<Delta>(shown->diff())));
  ASSERT_TRUE(
      pumpMainUntil([&] { return manager->result()->repositoryPath() == QStringLiteral("/control"); }));
  // The control's arrival does not show that work on the junk answers has ended. Draining the pool
  // lets a result wrongly made from them appear before the count.
  ASSERT_TRUE(pumpMainUntilPoolIdle());

  // The single publication is the control's; a junk answer taken for an empty diff would add
  // another.
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published.front()->diff(), shown->diff());
  const std::vector<QString> messages = log.messages();
  // Each dropped answer must be logged with its own path, so that one message cannot stand for
  // both.
  for (const char* path : {"/not-a-delta", "/an-empty-delta"}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const QString& message) {
      return message.contains(QStringLiteral("does not decode")) && message.contains(QLatin1String(path));
    }));
  }
}

// The first files the service sends ahead of a long diff are no result,
// so that nothing counts them as the working copy's changes; the whole
// answer behind them replaces them.
TEST_F(LocalChangesDiffManagerTest, AFirstScreenIsNoResult) {
  repo.commitFile(kA, QStringLiteral("one\n"), QStringLiteral("one"));
  repo.writeFile(kA, QStringLiteral("two\n"));
  open(repo.path());
  ASSERT_TRUE(waitForPaths({kA}));
  manager->invalidate();
  const LocalChangesDiffManager::Result shown = manager->result();
  ASSERT_FALSE(manager->firstScreen());
  published.clear();

  // The status decides where the answer goes: these deltas sent as visibleLines reach
  // firstScreen(), and the same deltas sent as full below reach result().
  manager->handleDiff(LocalChangesDiffWrapper(QStringLiteral("/first"), DiffResolverStatus::visibleLines,
                                              std::vector<Delta>(shown->diff())));
  ASSERT_TRUE(pumpMainUntil([&] { return manager->firstScreen() != nullptr; }));
  EXPECT_EQ(manager->firstScreen()->repositoryPath(), QStringLiteral("/first"));
  EXPECT_EQ(manager->firstScreen()->diff(), shown->diff());
  // Compares pointers: the result must be the very same object, not an equal one set anew.
  EXPECT_EQ(manager->result(), shown);
  EXPECT_TRUE(published.empty());

  manager->handleDiff(LocalChangesDiffWrapper(QStringLiteral("/whole"), DiffResolverStatus::full,
                                              std::vector<Delta>(shown->diff())));
  ASSERT_TRUE(pumpMainUntil([&] { return manager->result()->repositoryPath() == QStringLiteral("/whole"); }));
  // The whole answer clears the first screen as it sets the result, so followers are not left with
  // two versions.
  EXPECT_FALSE(manager->firstScreen());
  EXPECT_EQ(published.size(), 1u);
}

// An answer sent in parts is one result, of all the parts joined, with the
// last; the parts before are no result, but each joined part shows the
// parts so far as the first screen. A part that does not follow the one
// before, a part of an answer older than the latest one begun, and an
// answer with a part that does not decode are no result.
TEST_F(LocalChangesDiffManagerTest, AnAnswerInPartsIsJoined) {
  // Four files let an answer be cut into several parts, each a different slice of the same diff.
  for (int i = 0; i < 4; ++i) repo.writeFile(QStringLiteral("f%1.txt").arg(i), QStringLiteral("one\n"));
  repo.commitAll(QStringLiteral("one"));
  for (int i = 0; i < 4; ++i) repo.writeFile(QStringLiteral("f%1.txt").arg(i), QStringLiteral("two\n"));
  open(repo.path());
  ASSERT_TRUE(pumpMainUntil([&] { return manager->result() && manager->result()->diff().size() == 4; }));
  manager->invalidate();
  const std::vector<Delta> all = manager->result()->diff();

  using Part = LocalChangesDiffWrapper::Part;
  // One part to send: the half-open slice from begin to end of the four deltas, under an answer
  // number. An end below begin is no slice but a signal to the loop to send a part with junk in
  // place of its deltas.
  struct Sent {
    std::uint64_t answer;
    std::size_t begin;
    std::size_t end;
    bool last;
  };
  struct Case {
    const char* name;
    std::vector<Sent> parts;
    bool joined;                  // whether the result comes to hold all four
    std::vector<size_t> screens;  // the first screens' lengths
  };
  // In order, the first part shows 2 files, the second brings them to 3, and the last makes the
  // result instead of a screen. With a part missing, 2 files are held when a part beginning at 3
  // arrives, so nothing is joined. The numbers rise from case to case because all cases share one
  // manager, which drops answers older than the latest begun. Number 99 does not spoil the later
  // cases: its part begins at 2 and so begins no answer.
  const std::vector<Case> cases{
      {"in order", {{10, 0, 2, false}, {10, 2, 3, false}, {10, 3, 4, true}}, true, {2, 3}},
      {"a part missing", {{11, 0, 2, false}, {11, 3, 4, true}}, false, {2}},
      {"a part of another answer", {{12, 0, 2, false}, {99, 2, 4, true}}, false, {2}},
      {"an older answer begun after a newer one",
       {{14, 0, 1, false}, {13, 0, 4, true}, {14, 1, 4, true}},
       true,
       {1}},
      {"a part that does not decode", {{15, 0, 2, false}, {15, 2, 0, false}, {15, 2, 4, true}}, false, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = QStringLiteral("/") + QLatin1String(c.name);
    std::vector<size_t> screens;
    // Lives for one case and is destroyed before the list and the path that its callback refers
    // to. The path check skips null screens and those of other answers.
    const platform::Subscription screenFollower =
        manager->firstScreenPublisher().subscribe([&](const LocalChangesDiffManager::Result& first) {
          if (!first || first->repositoryPath() != path) return;
          screens.push_back(first->diff().size());
          // Compares with the beginning of the full list: a screen of 3 must hold exactly the
          // first three deltas, in order.
          EXPECT_TRUE(std::equal(first->diff().begin(), first->diff().end(), all.begin()));
        });
    LogCapture log;
    for (const Sent& sent : c.parts) {
      const DiffResolverStatus status =
          sent.last ? DiffResolverStatus::full : DiffResolverStatus::visibleLines;
      const Part part{sent.answer, sent.begin};
      // Has to be handled before the slice is taken below, since end - begin would wrap around for
      // unsigned values.
      if (sent.end < sent.begin) {
        // A valid part is encoded first and just its deltas are swapped for junk, so the answer
        // number and position still decode and the failure lies in the deltas alone.
        xpc::Object junk = LocalChangesDiffWrapper(path, status, std::vector<Delta>{}, part).encode();
        xpc::Object notADelta = xpc::Object::createArray();
        notADelta.arrayAppend(xpc::Object::createString(QStringLiteral("junk")));
        junk.dictionarySetValue(QByteArrayLiteral("xpcObject"), notADelta);
        manager->handleDiff(*LocalChangesDiffWrapper::decode(junk));
        continue;
      }
      manager->handleDiff(LocalChangesDiffWrapper(
          path, status, std::span<const Delta>(all).subspan(sent.begin, sent.end - sent.begin), part));
    }
    // A whole answer after the parts is the live control.
    const QString control = path + QStringLiteral("-control");
    manager->handleDiff(LocalChangesDiffWrapper(control, DiffResolverStatus::full, std::vector<Delta>{}));
    ASSERT_TRUE(pumpMainUntil([&] { return manager->result()->repositoryPath() == control; }));
    // By now the control has replaced any joined result, so the proof has to come from the
    // published list.
    const bool joined = std::any_of(published.begin(), published.end(), [&](const auto& result) {
      return result && result->repositoryPath() == path && result->diff() == all;
    });
    EXPECT_EQ(joined, c.joined);
    EXPECT_EQ(screens, c.screens);
    EXPECT_FALSE(manager->firstScreen());
    // Looks at the path alone, which also catches a partial list published as a result: a joined
    // answer may appear once, any other not at all.
    EXPECT_EQ(std::count_if(published.begin(), published.end(),
                            [&](const auto& result) { return result && result->repositoryPath() == path; }),
              c.joined ? 1 : 0);
    // The list belongs to the fixture and would otherwise carry results over into the next case.
    published.clear();
  }
}

// Once the parts so far hold every file a diff text shows, the parts after
// them are no first screen: they would show nothing more. The last still
// makes the result of all of them.
TEST_F(LocalChangesDiffManagerTest, PartsPastWhatTheTextShowsAreNoFirstScreen) {
  repo.commitFile(kA, QStringLiteral("one\n"), QStringLiteral("one"));
  repo.writeFile(kA, QStringLiteral("two\n"));
  open(repo.path());
  ASSERT_TRUE(waitForPaths({kA}));
  manager->invalidate();
  // Copies of one delta are enough, as just the lengths matter here. Two more than the limit
  // leaves one part past it that is not the last, and then the last.
  const std::vector<Delta> many(kMaxRepresentedDeltas + 2, manager->result()->diff().front());
  const QString path = QStringLiteral("/many");
  std::vector<size_t> screens;
  const platform::Subscription screenFollower =
      manager->firstScreenPublisher().subscribe([&](const LocalChangesDiffManager::Result& first) {
        if (first && first->repositoryPath() == path) screens.push_back(first->diff().size());
      });
  // The parts bring the total to one below the limit, to the limit, and to one and two above it.
  // The first two give screens. The third starts when the limit is already reached and must give
  // none, and the fourth completes the result.
  const std::vector<std::pair<size_t, size_t>> parts{{0, kMaxRepresentedDeltas - 1},
                                                     {kMaxRepresentedDeltas - 1, kMaxRepresentedDeltas},
                                                     {kMaxRepresentedDeltas, kMaxRepresentedDeltas + 1},
                                                     {kMaxRepresentedDeltas + 1, kMaxRepresentedDeltas + 2}};
  for (const auto& [begin, end] : parts) {
    const bool last = end == many.size();
    manager->handleDiff(LocalChangesDiffWrapper(
        path, last ? DiffResolverStatus::full : DiffResolverStatus::visibleLines,
        std::span<const Delta>(many).subspan(begin, end - begin), LocalChangesDiffWrapper::Part{77, begin}));
  }
  ASSERT_TRUE(pumpMainUntil([&] { return manager->result()->repositoryPath() == path; }));
  EXPECT_EQ(manager->result()->diff().size(), many.size());
  EXPECT_EQ(screens, (std::vector<size_t>{kMaxRepresentedDeltas - 1, kMaxRepresentedDeltas}));
  EXPECT_FALSE(manager->firstScreen());
}

TEST_F(LocalChangesDiffManagerTest, OnlyPresentResultsReachTheResultPublisher) {
  repo.commitFile(kA, QStringLiteral("one\n"), QStringLiteral("one"));
  open(repo.path());
  // Cuts the service off so that its own answer cannot slip in among the results set below.
  manager->invalidate();
  std::vector<QString> present;
  subscriptions.push_back(manager->resultPublisher().subscribe(
      [&](const LocalChangesDiffResult& result) { present.push_back(result.repositoryPath()); }));
  published.clear();

  // An empty diff still counts as a present result; just the null one set next is kept from
  // resultPublisher(), while allResultsPublisher() sends both. The checks follow without pumping,
  // so setResult() has to publish before it returns.
  manager->setResult(
      std::make_shared<const LocalChangesDiffResult>(std::vector<Delta>(), QStringLiteral("/x")));
  manager->setResult(nullptr);
  EXPECT_EQ(present, std::vector<QString>{QStringLiteral("/x")});
  ASSERT_EQ(published.size(), 2u);
  EXPECT_FALSE(published.back());
}

namespace {

// The placeholder an answer cut to its visible lines holds for `delta`.
Delta truncated(const Delta& delta) { return Delta(delta.lite(), {}, Diff::placeholderHashString(), true); }

// Both conditions matter: a placeholder that merely lost its truncated flag would still have no
// hunks and must not pass for the real delta.
bool isWhole(const Delta& delta) { return !delta.isTruncated() && !delta.patch.hunks.empty(); }

// Two changed files whose whole deltas the service sent, then a manager
// that hears nothing more from it, so that the test alone sets its result.
class UntruncationTest : public LocalChangesDiffManagerTest {
 protected:
  void SetUp() override {
    LocalChangesDiffManagerTest::SetUp();
    repo.writeFile(kA, QStringLiteral("a\n"));
    repo.commitFile(kB, QStringLiteral("b\n"), QStringLiteral("both"));
    repo.writeFile(kA, QStringLiteral("a2\n"));
    repo.writeFile(kB, QStringLiteral("b2\n"));
    open(repo.path());
    ASSERT_TRUE(waitForPaths({kA, kB}));
    // The wait above has fixed the order, so index 0 is a.txt and index 1 is b.txt. The deltas are
    // copied here because show() replaces the result that holds them.
    wholeA = manager->result()->diff()[0];
    wholeB = manager->result()->diff()[1];
    manager->invalidate();
    // Must be read before show() below puts a result with the path "/answer" in its place.
    ownPath = manager->result()->repositoryPath();
    show({truncated(*wholeA), *wholeB}, QStringLiteral("/answer"));
  }

  void show(std::vector<Delta> diff, const QString& path) {
    manager->setResult(std::make_shared<const LocalChangesDiffResult>(std::move(diff), path));
    // Cleared after the result is set, so that its own publication is not counted and the list
    // holds just what untruncate() brings about.
    published.clear();
  }

  std::optional<Delta> wholeA, wholeB;
  QString ownPath;
};

}  // namespace

TEST_F(UntruncationTest, PutsTheWholeDeltaInPlaceOfItsPlaceholder) {
  manager->untruncate(manager->result()->diff()[0]);
  ASSERT_TRUE(pumpMainUntil([&] { return isWhole(manager->result()->diff()[0]); }));
  EXPECT_EQ(manager->result()->diff()[0], *wholeA);
  EXPECT_EQ(manager->result()->diff()[1], *wholeB);
  // The result is the manager's own, whatever path the answer carried.
  EXPECT_EQ(manager->result()->repositoryPath(), ownPath);
  EXPECT_EQ(published.size(), 1u);
}

TEST_F(UntruncationTest, ASecondRequestWhileTheFirstRunsDoesNothing) {
  // A copy, because the result that holds this placeholder is replaced once the whole delta
  // arrives, and the placeholder is needed again further down.
  const Delta placeholder = manager->result()->diff()[0];
  manager->untruncate(placeholder);
  manager->untruncate(placeholder);
  ASSERT_TRUE(pumpMainUntil([&] { return isWhole(manager->result()->diff()[0]); }));
  // A second recomputation, had it been started, might finish after the first. The count means
  // something only once the pool is idle.
  ASSERT_TRUE(pumpMainUntilPoolIdle());
  EXPECT_EQ(published.size(), 1u);

  // Once done, the same placeholder can be recomputed again.
  show({placeholder, *wholeB}, QStringLiteral("/answer"));
  manager->untruncate(placeholder);
  EXPECT_TRUE(pumpMainUntil([&] { return isWhole(manager->result()->diff()[0]); }));
}

// A newer result came while the delta was recomputed.
TEST_F(UntruncationTest, TheWholeDeltaReplacesItsPlaceholderInTheCurrentResult) {
  struct Case {
    const char* name;
    std::vector<Delta> newer;
    std::vector<Delta> expected;
  };
  // The recomputed delta has to find its placeholder by what it is, not by its old index: in the
  // first case it has moved from 0 to 1. In the other two there is no placeholder left to replace,
  // so the newer result must stay as it is.
  const std::vector<Case> cases = {
      {"moved", {*wholeB, truncated(*wholeA)}, {*wholeB, *wholeA}},
      {"gone", {*wholeB}, {*wholeB}},
      {"already whole", {*wholeA, *wholeB}, {*wholeA, *wholeB}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    show({truncated(*wholeA), *wholeB}, QStringLiteral("/answer"));
    manager->untruncate(manager->result()->diff()[0]);
    // Follows without pumping the main loop, so that the newer result is in place before the
    // recomputed delta is delivered.
    show(c.newer, QStringLiteral("/newer"));
    ASSERT_TRUE(pumpMainUntilPoolIdle());
    EXPECT_EQ(manager->result()->diff(), c.expected);
    // Expects a publication just where something is replaced: one for the moved placeholder, none
    // for the two cases whose newer list already equals the expected one. The call to show() has
    // emptied the list beforehand.
    EXPECT_EQ(published.size(), c.newer == c.expected ? 0u : 1u);
  }
}

TEST_F(UntruncationTest, RequestsThatCannotBeMetChangeNothing) {
  struct Case {
    const char* name;
    Delta delta;
  };
  // In the second case b.txt is in the result, but as a whole delta, so a placeholder for it
  // matches nothing there.
  const std::vector<Case> cases = {
      {"not truncated", *wholeB},
      {"not in the result", truncated(*wholeB)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager->untruncate(c.delta);
    ASSERT_TRUE(pumpMainUntilPoolIdle());
    EXPECT_TRUE(published.empty());
  }
}

// The service's diff and the one made here for a truncated delta alike.
TEST_F(LocalChangesDiffManagerTest, ALineThatBeginsWithFEFFKeepsIt) {
  // The UTF-8 bytes of U+FEFF. At the start of a file, decoders commonly take it for a byte order
  // mark and drop it, which would make the changed line look unchanged; hence one case there and
  // one at the start of a later line.
  const QByteArray feff("\xEF\xBB\xBF");
  const QString kFEFF(QChar(0xFEFF));
  struct Case {
    QString path;
    QByteArray bytes;
    QString addedLine;
  };
  const std::vector<Case> cases = {
      {QStringLiteral("first.txt"), feff + "a\nb\n", kFEFF + QStringLiteral("a")},
      {QStringLiteral("second.txt"), "a\n" + feff + "b\n", kFEFF + QStringLiteral("b")},
  };
  // The committed version differs by that one character alone, so each file's diff has exactly one
  // added line.
  for (const Case& c : cases) repo.writeFile(c.path, QStringLiteral("a\nb\n"));
  repo.commitAll(QStringLiteral("plain"));
  for (const Case& c : cases) repo.writeBytes(c.path, c.bytes);
  open(repo.path());
  ASSERT_TRUE(waitForPaths({cases[0].path, cases[1].path}));

  const auto addedLines = [](const Delta& delta) {
    QStringList added;
    for (const Hunk& hunk : delta.patch.hunks) {
      for (const Line& line : hunk.lines)
        if (line.lineOrigin == LineOrigin::addition) added << line.content;
    }
    return added;
  };
  const std::vector<Delta> answered = manager->result()->diff();
  // The indexes of the diff and of the cases agree because the wait above checked the paths in
  // this order.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].path.toStdString());
    EXPECT_EQ(addedLines(answered[i]), QStringList{cases[i].addedLine});
  }

  manager->invalidate();
  // Replacing both deltas by placeholders makes the manager compute them itself, with the service
  // already cut off.
  manager->setResult(std::make_shared<const LocalChangesDiffResult>(
      std::vector<Delta>{truncated(answered[0]), truncated(answered[1])}, QStringLiteral("/answer")));
  // Goes over a copy, because the result may be replaced while requests are still being made.
  for (const Delta& placeholder : std::vector<Delta>(manager->result()->diff()))
    manager->untruncate(placeholder);
  ASSERT_TRUE(pumpMainUntil([&] {
    const std::vector<Delta>& diff = manager->result()->diff();
    return std::all_of(diff.begin(), diff.end(), isWhole);
  }));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].path.toStdString());
    EXPECT_EQ(addedLines(manager->result()->diff()[i]), QStringList{cases[i].addedLine});
  }
}

// A working copy whose HEAD tree cannot be read is never published as a
// diff (it would list every file as changed): the failure is, naming the
// tree, and a diff that is made later takes its place.
TEST_F(LocalChangesDiffManagerTest, AnUnreadableHeadTreeIsPublishedAsTheFailure) {
  repo.commitFile(kA, QStringLiteral("one\n"), QStringLiteral("one"));
  repo.writeFile(kA, QStringLiteral("two\n"));
  // The suffix "^{tree}" makes git resolve the commit to the identifier of its root tree, the same
  // one the failure has to name.
  const QString tree = repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD^{tree}")});
  const QByteArray stored = fileBytes(looseObjectPath(repo, tree));
  // Half of the stored bytes leaves an object that exists but cannot be read in full. This is done
  // before opening, so that the first diff already meets the damage.
  replaceLooseObject(repo, tree, stored.left(stored.size() / 2));
  LogCapture quiet;
  open(repo.path());
  ASSERT_TRUE(pumpMainUntil([&] { return manager->failure().has_value(); }, 30s));
  EXPECT_EQ(manager->failure()->kind(), DiffFailure::Kind::damagedTree);
  EXPECT_EQ(manager->failure()->object(), tree);
  // Neither a result nor a first screen may appear beside the failure, not even an empty one.
  EXPECT_FALSE(manager->result());
  EXPECT_FALSE(manager->firstScreen());

  manager->invalidate();
  // An empty diff is enough: a result that lists nothing is still not null, and its arrival must
  // clear the failure.
  manager->handleDiff(
      LocalChangesDiffWrapper(QStringLiteral("/control"), DiffResolverStatus::full, std::vector<Delta>()));
  ASSERT_TRUE(pumpMainUntil([&] { return manager->result() != nullptr; }));
  EXPECT_FALSE(manager->failure());
}
