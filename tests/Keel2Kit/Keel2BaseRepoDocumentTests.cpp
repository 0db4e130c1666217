/*
 * Opens repository documents on a real two-commit git repository and checks their windows, menu
 * commands, commit search and indexing. The fixture puts a recording factory in place of the
 * window the application would make, and its open() reads a document, pumps the main loop until
 * the repository is there and keeps the document for TearDown to close. What happens
 * asynchronously is awaited by pumping that loop. The two search tests close their document
 * themselves and let go of the fixture's reference, so that the search ends while its own caches
 * folder still stands.
 */
#include "GitCore/git/Repository.h"
#include "GitCore/history/CommitListFacade.h"
#include "GitCore/history/GrowingCommitRowItemList.h"
#include "GitCore/history/SourcedCommitList.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/search/SearchIndex.h"
#include "GitKit/search/SearchManager.h"
#include "GitKit/search/SearchResultsPublisher.h"
#include "Keel2Kit/documents/Keel2BaseRepoDocument.h"
#include "Keel2Kit/documents/Keel2DiffDocument.h"
#include "Keel2Kit/documents/Keel2DocumentController.h"
#include "Keel2Kit/documents/Keel2WindowFactories.h"
#include "platform/UserDefaults.h"
#include "tests/GitKit/SearchFixture.h"
#include "tests/Keel2Kit/GitRepositoryFixture.h"
#include "tests/Keel2Kit/NoWindowFactories.h"
#include "tests/common/TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace vantry;
using test::pumpMainFor;
using test::pumpMainUntil;

namespace {

// Two kinds of repository document, as the application's and the file
// history are.
class RepoDocument : public Keel2BaseRepoDocument {
 public:
  QString identifier() const override { return QStringLiteral("repo"); }
};
// Inherits the identifier "repo", so the two kinds differ by class alone. That is what lets the
// first test show that the frame key follows the class and not the identifier.
class HistoryDocument final : public RepoDocument {};

// What the window factory was asked for.
struct FactoryCall {
  QString frameKey;
  std::optional<QString> tabbingIdentifier;
};

class Keel2BaseRepoDocumentTest : public test::GitRepositoryFixture {
 protected:
  void SetUp() override {
    GitRepositoryFixture::SetUp();
    write(QStringLiteral("a.txt"), "one\n");
    first = commitAll();
    write(QStringLiteral("a.txt"), "two\n");
    second = commitAll();
    // The recorder captures this fixture, so it must not stay registered longer than the fixture
    // lives. It wraps a bare QWidget, which gives the document a window controller without
    // building the repository window.
    Keel2WindowFactories::shared().repository = [this](const QString& frameKey,
                                                       const std::optional<QString>& tabbingIdentifier) {
      calls.push_back({frameKey, tabbingIdentifier});
      return std::make_unique<RepositoryWindowController>(std::make_unique<QWidget>());
    };
  }
  void TearDown() override {
    // Documents close before the base fixture tears down, and the short pump lets work that
    // closing left on the main loop run first.
    for (const auto& document : documents) document->close();
    pumpMainFor(std::chrono::milliseconds(20));
    GitRepositoryFixture::TearDown();
  }

  // Reads the folder as a document of the wanted kind and returns once its repository has arrived.
  // The wait is an EXPECT because a fatal assertion cannot be used in a function that returns a
  // value; after a timeout the caller still gets a document, with no repository.
  template <typename T>
  std::shared_ptr<T> open(const QString& folder) {
    auto document = std::make_shared<T>();
    const QUrl url = QUrl::fromLocalFile(folder);
    document->setFileUrl(url);
    document->read(url, QStringLiteral("com.quendar.vantry.repo"));
    EXPECT_TRUE(pumpMainUntil([&] { return document->repositoryController()->repository() != nullptr; }));
    documents.push_back(document);
    return document;
  }
  // Needs a document that came out of open(): the controller, the repository, the parsed id and
  // the commit are all dereferenced without a check.
  Changeset changeset(const Keel2BaseRepoDocument& document, const QString& sha) {
    return Changeset::forCommit(
        *document.repositoryControllerIfMade()->repository()->commit(*OID::fromRawValue(sha)));
  }

  // As a member it is constructed before SetUp registers the recorder and destroyed after TearDown
  // has closed the documents.
  test::NoWindowFactories restoresFactories;
  std::vector<FactoryCall> calls;
  // Shares ownership with the tests. One that wants its document gone must erase it here as well
  // as drop its own pointer.
  std::vector<std::shared_ptr<Keel2BaseRepoDocument>> documents;
  QString first, second;
};

}  // namespace

// Each kind keeps its own frame; the windows of one repository are grouped.
TEST_F(Keel2BaseRepoDocumentTest, WindowsKeepTheirFramePerClassAndGroupPerRepository) {
  const auto repo = open<RepoDocument>(root);
  const auto history = open<HistoryDocument>(root);
  repo->makeWindowControllers();
  history->makeWindowControllers();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].frameKey, QStringLiteral("RepoDocument"));
  EXPECT_EQ(calls[1].frameKey, QStringLiteral("HistoryDocument"));
  ASSERT_TRUE(calls[0].tabbingIdentifier.has_value());
  // The identifier is the repository folder's URL, so two documents of different classes on one
  // folder get the same one, while a document on another folder would not.
  EXPECT_EQ(calls[0].tabbingIdentifier, calls[1].tabbingIdentifier);
  EXPECT_EQ(QUrl(*calls[0].tabbingIdentifier).toLocalFile(), root);
  EXPECT_EQ(repo->windowControllers().size(), 1u);
  EXPECT_EQ(repo->windowControllers().front()->document(), repo.get());
}

TEST_F(Keel2BaseRepoDocumentTest, WithoutARegisteredWindowTheDocumentStaysWindowless) {
  const auto repo = open<RepoDocument>(root);
  // Cleared only after the document is open, which shows that the factory is looked up when the
  // windows are made and not when the document is read.
  Keel2WindowFactories::shared().repository = nullptr;
  repo->makeWindowControllers();
  EXPECT_TRUE(repo->windowControllers().empty());
}

TEST_F(Keel2BaseRepoDocumentTest, SavingIsNeverOffered) {
  const auto repo = open<RepoDocument>(root);
  for (const QString& command :
       {Keel2BaseRepoDocument::kSaveDocumentCommand, Keel2BaseRepoDocument::kSaveDocumentAsCommand}) {
    SCOPED_TRACE(command.toStdString());
    // The document has to claim the command for its validate() to be the one that answers. It
    // handles Save and Save As and then reports them as disabled.
    ASSERT_TRUE(repo->handles(command));
    platform::ui::CommandItemState state;
    repo->validate({command, {}, {}}, state);
    EXPECT_FALSE(state.enabled);
  }
  EXPECT_TRUE(repo->handles(Keel2BaseRepoDocument::kOpenDiffToolInNewTabCommand));
}

// Fewer than two selected changesets only beep; two open their comparison
// as a revision diff with the file picked in the commit context.
TEST_F(Keel2BaseRepoDocumentTest, OpenInTabComparesTheTwoSelectedChangesets) {
  QTemporaryDir defaultsFolder;
  // The defaults live in a temporary folder, declared first so that it outlasts them, and the
  // user's own settings stay untouched.
  platform::UserDefaults defaults(defaultsFolder.filePath(QStringLiteral("defaults")));
  Keel2DocumentController controller(defaults);
  const platform::ui::DocumentController::Installation installed(controller);
  const auto repo = open<RepoDocument>(root);
  QSignalSpy beeps(repo.get(), &Keel2BaseRepoDocument::beeped);

  struct Case {
    const char* name;
    std::vector<QString> selected;
    QStringList pickedFiles;
    bool opens;
  };
  const std::vector<Case> cases = {
      {"nothing selected", {}, {}, false},
      {"one commit", {second}, {QStringLiteral("a.txt")}, false},
      {"two commits, no file picked", {first, second}, {}, true},
      {"two commits and a picked file", {first, second}, {QStringLiteral("a.txt")}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Changeset> selection;
    for (const QString& sha : c.selected) selection.push_back(changeset(*repo, sha));
    repo->setSelectedChangesets(selection);
    SelectedRelativePaths picked;
    // With nothing picked the commit context gets no entry at all. The later value() lookup then
    // yields an empty list, which equals the case's pickedFiles.
    if (!c.pickedFiles.isEmpty()) picked[DiffContext::commit] = c.pickedFiles;
    repo->setSelectedRelativePaths(picked);
    // Spy and controller serve all the cases, so each one is judged by the change it makes. The
    // first two cases beep once each, so the third starts from 2 beeps and must end with 2.
    const int beepsBefore = int(beeps.count());
    const std::size_t before = controller.documents().size();

    repo->perform({Keel2BaseRepoDocument::kOpenDiffToolInNewTabCommand, {}, {}});
    // A fixed wait and not a condition, since the beeping cases must also show that no document
    // turns up late.
    pumpMainFor(std::chrono::milliseconds(50));
    if (!c.opens) {
      EXPECT_EQ(beeps.count(), beepsBefore + 1);
      EXPECT_EQ(controller.documents().size(), before);
      continue;
    }
    EXPECT_EQ(beeps.count(), beepsBefore);
    ASSERT_EQ(controller.documents().size(), before + 1);
    auto* opened = qobject_cast<Keel2DiffDocument*>(controller.documents().back().get());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->revspecA(), first);
    EXPECT_EQ(opened->revspecB(), second);
    EXPECT_EQ(opened->selectedRelativePaths().value(DiffContext::commit), c.pickedFiles);
    // Both opening cases compare the same two commits, so the first comparison is closed before
    // the second is asked for.
    opened->close();
    pumpMainFor(std::chrono::milliseconds(20));
  }
}

// The document owns the repository's commit search from its set-up on,
// keeping the index under the caches folder of the test.
TEST_F(Keel2BaseRepoDocumentTest, SetUpMakesTheRepositorysCommitSearch) {
  EXPECT_EQ(RepoDocument().searchManager(), nullptr);
  struct Case {
    const char* name;
    bool hasCacheFolder;
  };
  for (const Case& c : {Case{"with a caches folder", true}, Case{"without one", false}}) {
    SCOPED_TRACE(c.name);
    QTemporaryDir scratch;
    // A plain file stands where the caches folder should be. No folder can be made beneath a file,
    // so the index has nowhere to go.
    const QString notAFolder = scratch.filePath(QStringLiteral("file"));
    QFile(notAFolder).open(QIODevice::WriteOnly);
    test::ScopedCacheHome cache =
        c.hasCacheFolder ? test::ScopedCacheHome() : test::ScopedCacheHome(notAFolder);
    const auto repo = open<RepoDocument>(root);
    const std::shared_ptr<SearchManager> manager = repo->searchManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->repositoryController(), repo->repositoryController());
    // The stored index opens on the pool.
    EXPECT_TRUE(pumpMainUntil([&] { return !manager->isOpening(); }));
    // Without a place for the index there is no indexer, yet the manager itself exists and can
    // still search.
    EXPECT_EQ(manager->indexer() != nullptr, c.hasCacheFolder);
    const std::optional<QString> state = manager->indexStateURL();
    EXPECT_EQ(state.has_value(), c.hasCacheFolder);
    if (state) {
      // The added slash makes this a test for lying inside the folder: for a cache at /tmp/a, the
      // path /tmp/ab/index would pass a bare prefix check.
      EXPECT_TRUE(state->startsWith(cache.path() + QLatin1Char('/')));
    }

    // The search finds the newest commit by its revision either way.
    const std::shared_ptr<SearchResultsPublisher> owner = manager->makeSearcherOwner();
    ASSERT_NE(owner, nullptr);
    // Declared ahead of the subscription, whose callback writes to it, so that it is destroyed
    // after the subscription has ended.
    QList<OID> found;
    const platform::Subscription subscription =
        owner->commitResultsPublisher().subscribe([&](const QList<OID>& ids) { found = ids; });
    // Ten leading digits of the id are searched for, and the result has to carry the full id.
    owner->search(second.left(10));
    EXPECT_TRUE(pumpMainUntil([&] { return found.contains(*OID::fromRawValue(second)); }));
    repo->close();
    std::erase(documents, repo);
    pumpMainFor(std::chrono::milliseconds(20));
  }
}

// The search index's passes wait for the history's walk, which reads the
// same objects: the document lets them run once its rows are all read, and
// the pass then indexes every commit.
TEST_F(Keel2BaseRepoDocumentTest, IndexingWaitsForTheHistorysWalk) {
  test::ScopedCacheHome cache;
  auto repo = open<RepoDocument>(root);
  std::shared_ptr<SearchManager> manager = repo->searchManager();
  ASSERT_TRUE(manager && pumpMainUntil([&] { return !manager->isOpening(); }));
  ASSERT_TRUE(manager->indexer() && repo->commitList() && repo->commitList()->commitList());
  const std::shared_ptr<SourcedCommitList> history = repo->commitList()->commitList();
  bool releasedDuringWalk = false;
  EXPECT_TRUE(pumpMainUntil([&] {
    const std::shared_ptr<GrowingCommitRowItemList> rows = history->commitRowItems();
    // Sampled on every poll, including the one that first sees the passes released. Rows that are
    // missing count as a walk still going on, just like rows that are loading.
    if (!manager->holdsPasses() && (!rows || rows->isLoading())) releasedDuringWalk = true;
    return !manager->holdsPasses();
  }));
  EXPECT_FALSE(releasedDuringWalk);
  EXPECT_TRUE(pumpMainUntil([&] {
    return manager->messageIndex()->containsDocument(searchDocumentURL(*OID::fromRawValue(second)));
  }));

  // The index's last writes land in this test's caches folder while it
  // stands, never in one made again after it is removed.
  const std::weak_ptr<SearchManager> closing = manager;
  manager.reset();
  repo->close();
  std::erase(documents, repo);
  repo.reset();
  EXPECT_TRUE(pumpMainUntil([&] { return closing.expired(); }));
}
