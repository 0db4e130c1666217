/*
 * Checks a repository document against real git repositories: its state, its URL, the source its
 * history lists, and how its window, search field and diffs follow the selection. Loading,
 * listing, searching and diffing finish later on the main queue, so the tests change something and
 * then pump that queue until the expected result shows, while values that change at once are
 * compared directly. A base fixture makes one commit and closes the document afterwards, and a
 * derived one adds a merge that stops on a conflict. Tests that need the window have to open the
 * document first.
 */
#include "GitCore/git/Repository.h"
#include "GitCore/repository/CommitFilter.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/LocalChangesDiffManager.h"
#include "GitKit/document/LocalChangesDiffResult.h"
#include "GitKit/historyview/list/CommitListModel.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "GitKit/search/FileAttachment.h"
#include "GitKit/search/SearchClient.h"
#include "GitKit/search/SearchField.h"
#include "GitKit/search/SearchFieldModel.h"
#include "GitKit/search/SearchIndex.h"
#include "GitKit/search/SearchManager.h"
#include "Keel2Kit/window/Keel2BaseRepoWindow.h"
#include "Keel2Kit/window/ReferenceControl.h"
#include "UtilityKit/controls/Toolbar.h"
#include "app/repository/ConflictListModel.h"
#include "app/repository/VantryRepoDocument.h"
#include "platform/CrashReporter.h"
#include "platform/UsageAnalytics.h"
#include "platform/UserDefaults.h"
#include "platform/ui/document/WindowController.h"
#include "tests/GitKit/MainQueueMarker.h"
#include "tests/GitKit/SearchFixture.h"
#include "tests/Keel2Kit/DocumentClosing.h"
#include "tests/Keel2Kit/GitRepositoryFixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace vantry::test {
namespace {

class VantryRepoDocumentTests : public GitRepositoryFixture {
 protected:
  // The base fixture goes first, because write() and commitAll() need the repository it sets up.
  // Every test then starts with one commit of a.txt, whose id is kept in first.
  void SetUp() override {
    GitRepositoryFixture::SetUp();
    write(QStringLiteral("a.txt"), "one\n");
    first = commitAll(QStringLiteral("first"));
  }
  // The document is closed and released before the base fixture cleans up, since it works on that
  // repository. A test may end without having opened one, so null is allowed.
  void TearDown() override {
    if (document) {
      EXPECT_TRUE(closeDocuments(std::vector{document}));
    }
    document.reset();
    GitRepositoryFixture::TearDown();
  }

  // Reading only starts the load; the repository arrives later, so this waits for it. The other
  // helpers dereference the controller's repository and rely on that. A failed ASSERT leaves only
  // this helper, not the test that called it.
  void open(const QUrl& url) {
    document = std::make_shared<VantryRepoDocument>();
    document->read(url, QStringLiteral("com.quendar.vantry.repo"));
    ASSERT_TRUE(pumpMainUntil([&] { return document->repositoryController()->repository() != nullptr; }));
  }
  void open() { open(QUrl::fromLocalFile(root)); }
  // Needs an open document. The window exists only after its controllers are made, and the work
  // that showing it queues is finished before the test goes on.
  void showWindow() {
    document->makeWindowControllers();
    ASSERT_NE(window(), nullptr);
    document->showWindows();
    ASSERT_TRUE(pumpMainPastQueuedWork());
  }
  // Gives null if the document's window is of another type, which showWindow() checks for.
  Keel2BaseRepoWindow* window() const {
    return qobject_cast<Keel2BaseRepoWindow*>(document->repositoryWindow());
  }
  Changeset workspace() const {
    return Changeset::localCombined(document->repositoryController()->repository());
  }
  // The id must name a commit of the open repository, because both lookups are dereferenced.
  Changeset commit(const QString& sha) const {
    return Changeset::forCommit(
        *document->repositoryController()->repository()->commit(*OID::fromRawValue(sha)));
  }
  std::vector<DeltaLite> selectedDeltas() {
    // An optional separates "no answer yet" from an answer with no deltas, which several tests
    // expect. The callback writes to this local, so the function waits for the answer before it
    // returns.
    std::optional<std::vector<DeltaLite>> deltas;
    document->loadSelectedDeltas([&](std::vector<DeltaLite> answer) { deltas = std::move(answer); });
    EXPECT_TRUE(pumpMainUntil([&] { return deltas.has_value(); }));
    return deltas.value_or(std::vector<DeltaLite>());
  }

  QString first;
  std::shared_ptr<VantryRepoDocument> document;
};

TEST_F(VantryRepoDocumentTests, ANewDocumentShowsTheWorkspaceWithoutConflicts) {
  // Nothing has been read into this document, so it has no repository and therefore no conflict
  // list; opening one creates it.
  const VantryRepoDocument fresh;
  EXPECT_EQ(fresh.state(), (RepositoryDocumentState{true, false, true, 0}));
  EXPECT_EQ(fresh.conflictListModel(), nullptr);
  EXPECT_FALSE(fresh.isShowingLocalChanges());

  open();
  ASSERT_NE(document->conflictListModel(), nullptr);
  EXPECT_EQ(document->localChangesDiffManager() != nullptr, true);
  // Nothing is selected yet: neither the workspace nor a comparison shows.
  EXPECT_EQ(document->state(), (RepositoryDocumentState{false, false, false, 0}));
  EXPECT_EQ(document->diffContext(), DiffContext::commit);
}

TEST_F(VantryRepoDocumentTests, EveryStateWriteSetsTheDiffContext) {
  open();
  // Starts from the current state and changes one flag, so the other fields keep the values the
  // document gave them.
  RepositoryDocumentState commits = document->state();
  commits.isShowingWorkspace = false;
  document->setState(commits);
  EXPECT_EQ(document->diffContext(), DiffContext::commit);

  // The same state again still puts the context back.
  document->setDiffContext(DiffContext::workspace);
  document->setState(commits);
  EXPECT_EQ(document->diffContext(), DiffContext::commit);

  std::vector<RepositoryDocumentState> published;
  // A new subscriber gets the current state at once: one value arrives although nothing changes
  // after subscribing. The subscription is held in a variable so that it lasts until the checks
  // are done.
  const platform::Subscription subscription = document->statePublisher().subscribe(
      [&](const RepositoryDocumentState& state) { published.push_back(state); });
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published.front(), commits);
}

TEST_F(VantryRepoDocumentTests, Keel2URLIsTheRepoFormOfTheFolderUnlessWritten) {
  // The document is opened through a symbolic link, yet its URL must name the real folder, so the
  // expected value is built from root and not from the link.
  const QString link = m_folder.path() + QStringLiteral("/link");
  ASSERT_TRUE(QFile::link(root, link));
  open(QUrl::fromLocalFile(link));
  // The path begins with a slash, so the result has three slashes and an empty host. It is taken
  // in encoded form, so that special characters in the temporary path do not break the comparison.
  const QUrl expected = QUrl(QStringLiteral("repo://") + QUrl::fromLocalFile(root).path(QUrl::FullyEncoded));
  EXPECT_EQ(document->keel2URL(), expected);
  EXPECT_EQ(document->keel2URL(), expected);

  struct Case {
    const char* name;
    QUrl url;
    bool matches;
  };
  // Links are resolved and both schemes are accepted, but the folder has to be the same one:
  // neither its parent nor a folder inside matches. The web address has the same path and fails on
  // its scheme.
  const std::vector<Case> cases{
      {"the folder", QUrl::fromLocalFile(root), true},
      {"the folder through a link", QUrl::fromLocalFile(link), true},
      {"the repo form", expected, true},
      {"the repo form through a link", QUrl(QStringLiteral("repo://") + QUrl::fromLocalFile(link).path()),
       true},
      {"a folder inside", QUrl::fromLocalFile(root + QStringLiteral("/sub")), false},
      {"another folder", QUrl::fromLocalFile(m_folder.path()), false},
      {"a web address", QUrl(QStringLiteral("https://example.com") + root), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(document->hasKeel2URL(c.url), c.matches);
  }

  // A URL that was set takes the place of the derived one, even when it names another folder.
  const QUrl written(QStringLiteral("repo:///elsewhere"));
  document->setKeel2URL(written);
  EXPECT_EQ(document->keel2URL(), written);
}

TEST_F(VantryRepoDocumentTests, ClearingTheHistoryQueryShowsTheDefaultSource) {
  open();
  const SelectedSourceItem heads(SelectedSourceItem::MergeHeads{});
  document->setSelectedSourceItem(heads);
  // Setting query text leaves the selected source alone; only clearing it, checked below, resets
  // the source.
  document->setHistoryQuery(platform::AttributedString(QStringLiteral("fix")));
  EXPECT_EQ(document->selectedSourceItem(), heads);

  for (const std::optional<platform::AttributedString>& cleared :
       {std::optional<platform::AttributedString>(), std::optional(platform::AttributedString(QString()))}) {
    // The heads are selected again in each round. Otherwise the second round would start from the
    // default source and pass without the query doing anything.
    document->setSelectedSourceItem(heads);
    document->setHistoryQuery(cleared);
    EXPECT_EQ(document->selectedSourceItem(), SelectedSourceItem(SelectedSourceItem::None{}));
  }
}

// A search stands in for the reference the user chose only while it runs:
// a file token searches every branch and tag, as the reference control then
// shows, and clearing the field brings the chosen reference back.
TEST_F(VantryRepoDocumentTests, EndingASearchBringsBackTheReferenceChosenBeforeIt) {
  open();
  // A commit can be chosen as the source too, which gives a value that cannot be mistaken for the
  // default.
  const SelectedSourceItem chosenCommit(
      *document->repositoryController()->repository()->commit(*OID::fromRawValue(first)));
  struct Case {
    const char* name;
    SelectedSourceItem chosen;
    bool fileToken;
  };
  const std::vector<Case> cases = {
      {"a commit, a file token", chosenCommit, true},
      {"a commit, typed text", chosenCommit, false},
      {"both heads, a file token", SelectedSourceItem(SelectedSourceItem::MergeHeads{}), true},
      {"everything, typed text", SelectedSourceItem(SelectedSourceItem::None{}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    document->setSelectedSourceItem(c.chosen);
    // Each case has its own field, so no text or remembered reference carries over from the case
    // before.
    SearchFieldModel field;
    field.attach(std::static_pointer_cast<SearchClient>(document));
    if (c.fileToken) {
      ASSERT_TRUE(field.insertToken(FileAttachment::make(QUrl::fromLocalFile(root + QStringLiteral("/a.txt")),
                                                         QStringLiteral("a.txt"))));
      const std::optional<SelectedSourceItem> item = document->selectedSourceItem();
      ASSERT_TRUE(item && item->isSearch());
      const auto& search = std::get<SelectedSourceItem::Search>(item->value());
      ASSERT_TRUE(search.filter);
      // The filter is limited to the one path but spans every branch and tag, whatever reference
      // was chosen.
      EXPECT_EQ(search.filter->source(), Source::allBranchesAndTags());
      EXPECT_EQ(search.filter->paths(), QStringList{QStringLiteral("a.txt")});
    } else {
      // The word is typed in two steps, "fi" and then "rst" at position 2. The second edit comes
      // while a search is already selected, so it would reveal a search being remembered as the
      // user's choice.
      ASSERT_TRUE(field.replaceCharacters({0, 0}, QStringLiteral("fi")));
      ASSERT_TRUE(field.replaceCharacters({2, 0}, QStringLiteral("rst")));
      ASSERT_TRUE(document->selectedSourceItem() && document->selectedSourceItem()->isSearch());
    }
    // Deleted character by character, as the user would.
    while (field.text().length() > 0)
      ASSERT_TRUE(field.replaceCharacters({field.text().length() - 1, 1}, QString()));
    // Deleting "first" takes five edits, and the first four leave a shorter text behind. The
    // chosen reference has to survive all of them and be back once the field is empty.
    EXPECT_EQ(document->selectedSourceItem(), c.chosen);
  }
}

// In the window: while a file token searches every branch and tag, the
// reference control says so and names the branch chosen before; when the
// token goes, the history lists that branch again and the note goes.
TEST_F(VantryRepoDocumentTests, AFileTokenSaysItSpansAllReferencesAndGivesTheBranchBack) {
  open();
  showWindow();
  auto* control = window()->findChild<ReferenceControl*>();
  SearchField* field = window()->searchField();
  ASSERT_NE(control, nullptr);
  ASSERT_NE(field, nullptr);
  // The branch is chosen before the token is inserted, because the note has to name the reference
  // that was in use before the search.
  const SelectedSourceItem chosen(
      Branch(document->repositoryController()->repository(), QStringLiteral("main"), false));
  document->setSelectedSourceItem(chosen);
  ASSERT_TRUE(field->model().insertToken(
      FileAttachment::make(QUrl::fromLocalFile(root + QStringLiteral("/a.txt")), QStringLiteral("a.txt"))));
  const QString note = QStringLiteral(
      "A file search looks through all branches and tags; main comes back when the search is cleared.");
  // The control catches up with the document later, so its tool tip is awaited; the text it really
  // has is printed if the wait fails.
  EXPECT_TRUE(pumpMainUntil([&] { return control->toolTip() == note; })) << control->toolTip().toStdString();

  // A token takes up one character in the field's text, so removing the range {0, 1} removes all
  // of it.
  ASSERT_TRUE(field->model().replaceCharacters({0, 1}, QString()));
  // The document switches back at once, without pumping, while the control below needs time to
  // follow.
  EXPECT_EQ(document->selectedSourceItem(), chosen);
  // The control shows the branch again, and no note.
  EXPECT_TRUE(pumpMainUntil([&] {
    return control->toolTip().isEmpty() && control->text() == QStringLiteral("main");
  })) << control->toolTip().toStdString()
      << " " << control->text().toStdString();
}

TEST_F(VantryRepoDocumentTests, TheWorkspaceAnswersTheWorkingCopyDeltas) {
  // The second commit changes the same file, so the comparison of the two commits further down has
  // exactly one delta.
  write(QStringLiteral("a.txt"), "two\n");
  const QString second = commitAll(QStringLiteral("second"));
  open();
  const std::shared_ptr<LocalChangesDiffManager> manager = document->localChangesDiffManager();
  ASSERT_NE(manager, nullptr);

  // No working-copy answer yet, then one without changes: both are empty.
  document->setSelectedChangesets({workspace()});
  // A null result means that the working copy has not been examined yet; the next one says that it
  // was and had no changes. Callers get an empty list for both and must not wait for ever on the
  // first.
  manager->setResult(nullptr);
  EXPECT_TRUE(selectedDeltas().empty());
  manager->setResult(std::make_shared<LocalChangesDiffResult>(std::vector<Delta>(), root));
  EXPECT_TRUE(selectedDeltas().empty());

  // A commit is answered by the base class from its diff.
  document->setSelectedChangesets({commit(second), commit(first)});
  const std::vector<DeltaLite> twoCommits = selectedDeltas();
  ASSERT_EQ(twoCommits.size(), 1u);
  EXPECT_EQ(twoCommits.front().newFile->path, QStringLiteral("a.txt"));
}

TEST_F(VantryRepoDocumentTests, TheWindowHasItsSizeAndNoRepositoryItem) {
  open();
  showWindow();
  Keel2BaseRepoWindow* shown = window();
  // A hidden toolbar takes no space. A visible one adds its height to the window, while the
  // content keeps its fixed size.
  const int toolbarHeight = shown->toolbar()->isHidden() ? 0 : shown->toolbar()->sizeHint().height();
  EXPECT_EQ(shown->size(), VantryRepoDocument::kContentSize + QSize(0, toolbarHeight));
  // The item could be present as an action or as the widget that stands for it, so both names are
  // checked.
  for (QAction* action : shown->toolbar()->actions()) {
    EXPECT_NE(action->objectName(), VantryRepoDocument::kRepositoryToolbarItem);
    if (const QWidget* widget = shown->toolbar()->widgetForAction(action)) {
      EXPECT_NE(widget->objectName(), VantryRepoDocument::kRepositoryToolbarItem);
    }
  }
}

TEST_F(VantryRepoDocumentTests, TheHistoryListsTheWorkspaceRowAboveTheCommits) {
  open();
  showWindow();
  CommitListViewController* list = window()->commitListViewController();
  ASSERT_NE(list, nullptr);
  // The list must use the header object the document owns, not an equal one, so the addresses are
  // compared.
  EXPECT_EQ(list->headerDelegate(), &document->commitListHeader());
  EXPECT_EQ(document->commitListHeader().document(), document);
  EXPECT_EQ(document->commitListHeader().tableView(), window()->commitListTableView());
  // Two rows are expected, the workspace and the single commit. The list fills in the background,
  // so the rows are read only once both are there.
  ASSERT_TRUE(pumpMainUntil([&] { return list->model()->rowCount() == 2; }));
  EXPECT_EQ(list->changeset(0), workspace());
  EXPECT_EQ(list->changeset(1), commit(first));

  // Showing the workspace again selects its row.
  document->setSelectedChangesets({commit(first)});
  // Selecting a commit has to leave the workspace first; otherwise showWorkspace() would have
  // nothing to change and the checks after it would prove nothing.
  ASSERT_FALSE(document->state().isShowingWorkspace);
  document->showWorkspace();
  EXPECT_TRUE(document->state().isShowingWorkspace);
  // The state changes at once, but the selection is made through the list and follows later.
  EXPECT_TRUE(
      pumpMainUntil([&] { return document->selectedChangesets() == std::vector<Changeset>{workspace()}; }));
}

// A merge that stops on one conflicted file.
class ConflictedRepoDocumentTests : public VantryRepoDocumentTests {
 protected:
  // Both branches start from the first commit and rewrite the only line of a.txt differently, so
  // git cannot merge them by itself.
  void SetUp() override {
    VantryRepoDocumentTests::SetUp();
    git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("side")});
    write(QStringLiteral("a.txt"), "theirs\n");
    commitAll(QStringLiteral("theirs"));
    git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
    write(QStringLiteral("a.txt"), "ours\n");
    commitAll(QStringLiteral("ours"));
    int status = 0;
    git({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("side")}, &status);
    // A merge that succeeded would leave no conflict, and the tests built on this would check the
    // wrong situation, so a failing exit status is required.
    ASSERT_NE(status, 0);
  }
};

TEST_F(ConflictedRepoDocumentTests, ConflictsShowTheWorkspaceAndReachTheUsageSignals) {
  const QTemporaryDir settings;
  platform::UserDefaults defaults(settings.path() + QStringLiteral("/defaults.ini"));
  platform::UsageAnalytics::shared().reset();
  // The client is bound to settings of the test's own before the document opens, so that the
  // actions it sends are recorded. Without a configured client no breadcrumb would be left.
  ASSERT_TRUE(platform::UsageAnalytics::shared().configure(defaults));
  platform::CrashReporter::clearBreadcrumbs();

  open();
  // The conflicts are found after the repository has loaded, so their number is awaited. What
  // follows from them, the workspace and the merge heads as source, is then already in place.
  ASSERT_TRUE(pumpMainUntil([&] { return document->state().numberOfConflicts == 1; }));
  EXPECT_TRUE(document->state().isShowingWorkspace);
  EXPECT_FALSE(document->state().isShowingDiffTool);
  EXPECT_EQ(document->selectedSourceItem(), SelectedSourceItem(SelectedSourceItem::MergeHeads{}));

  document->setSelectedChangesets({commit(first)});
  // The space after the name makes it match as a whole: a breadcrumb reads "action:name - [...]",
  // so an action whose name merely begins the same way is not taken for it.
  const auto sent = [](const QString& action) {
    for (const platform::Breadcrumb& crumb : platform::CrashReporter::breadcrumbs())
      if (crumb.message.startsWith(QStringLiteral("action:") + action + QLatin1Char(' '))) return true;
    return false;
  };
  EXPECT_TRUE(sent(QStringLiteral("selectOneCommit")));
  EXPECT_FALSE(document->state().isShowingWorkspace);
  EXPECT_EQ(document->diffContext(), DiffContext::commit);
  // The shared client is detached here because the settings it is bound to are local and end with
  // this test.
  platform::UsageAnalytics::shared().reset();
}

// After a search is cleared, the row the history highlights and the diff
// the window shows are of one commit, whichever result was selected.
TEST_F(VantryRepoDocumentTests, ClearingASearchLeavesTheSelectedRowAndTheDiffOnOneCommit) {
  ScopedCacheHome cacheHome;
  // With the fixture's first commit the history has four commits. A search for "pars" finds two of
  // them by message, "Add the parser" and "Fix a crash when parsing", with the unrelated read me
  // commit between them.
  write(QStringLiteral("src/parser.c"), "int parse;\n");
  const QString parser = commitAll(QStringLiteral("Add the parser"));
  write(QStringLiteral("docs/readme.md"), "# Read me\n");
  commitAll(QStringLiteral("Write the read me"));
  write(QStringLiteral("src/parser.c"), "int parse = 0;\n");
  const QString crash = commitAll(QStringLiteral("Fix a crash when parsing"));
  open();
  showWindow();
  document->setDiffContext(DiffContext::commit);
  CommitListViewController* list = window()->commitListViewController();
  SearchField* field = window()->searchField();
  ASSERT_NE(list, nullptr);
  ASSERT_NE(field, nullptr);
  const std::shared_ptr<SearchManager> manager = document->searchManager();
  // The search relies on the message index, which is built in the background. Waiting for the
  // parser commit to be in it keeps the first search from running against an index that lacks a
  // result.
  ASSERT_TRUE(pumpMainUntil(
      [&] {
        return manager && manager->messageIndex() &&
               manager->messageIndex()->containsDocument(searchDocumentURL(*OID::fromRawValue(parser)));
      },
      std::chrono::seconds(30)));
  // Lists the commit ids in row order and skips rows without a commit, such as the workspace. A
  // position in this list is therefore not a row number.
  const auto shownCommits = [&] {
    QStringList shas;
    for (int row = 0; row < list->model()->rowCount(); ++row)
      if (const std::optional<Changeset> changeset = list->changeset(row); changeset && changeset->commit())
        shas.append(changeset->commit()->oid().rawValue());
    return shas;
  };
  // Reads the ids from the rows the table highlights, not from the document's selection, because
  // the test is about the two agreeing.
  const auto selectedRowCommits = [&] {
    QStringList shas;
    for (const int row : list->tableView()->selectedRows())
      if (const std::optional<Changeset> changeset = list->changeset(row); changeset && changeset->commit())
        shas.append(changeset->commit()->oid().rawValue());
    return shas;
  };
  // Empty while no diff has arrived, so a wait for a given commit simply goes on until then.
  const auto diffCommit = [&] {
    const std::shared_ptr<const CommitDiffResult> diff = document->selectedCommitDiff();
    return diff ? diff->commitSHA() : QString();
  };
  struct Case {
    const char* name;
    QString selected;
  };
  const std::vector<Case> cases = {
      {"the newest result", crash},
      {"an older result", parser},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces whatever the field holds in one edit, so each case starts the same search.
    ASSERT_TRUE(
        field->model().replaceCharacters({0, field->model().text().length()}, QStringLiteral("pars")));
    ASSERT_TRUE(pumpMainUntil(
        [&] {
          const QStringList shown = shownCommits();
          return shown.size() == 2 && shown.contains(crash) && shown.contains(parser);
        },
        std::chrono::seconds(30)))
        << shownCommits().join(QLatin1Char(' ')).toStdString();
    // Positions among the commits are shifted by the header rows: with one header row, the commit
    // at position 1 is in row 2.
    list->selectRows({list->model()->rows().numberOfHeaderRows() + int(shownCommits().indexOf(c.selected))});
    // The diff of the chosen result has to arrive before the search is cleared. Otherwise a late
    // answer could not be told from one caused by the clearing.
    ASSERT_TRUE(pumpMainUntil([&] { return diffCommit() == c.selected; }, std::chrono::seconds(30)));

    ASSERT_TRUE(field->model().replaceCharacters({0, field->model().text().length()}, QString()));
    // Settled: the whole history listed, and the diff of the selection the
    // document holds arrived.
    EXPECT_TRUE(pumpMainUntil(
        [&] {
          // One copy is used for all the conditions, so the size and the first element belong to
          // the same selection.
          const std::vector<Changeset> selection = document->selectedChangesets();
          // The diff is compared with the document's own selection and not with the result chosen
          // earlier: clearing may settle on another commit, as long as everything agrees on it.
          return shownCommits().size() == 4 && selection.size() == 1 && selection.front().commit() &&
                 diffCommit() == selection.front().commit()->oid().rawValue();
        },
        std::chrono::seconds(30)))
        << shownCommits().size() << " commits shown, " << document->selectedChangesets().size()
        << " selected, the diff of " << diffCommit().toStdString();
    // Exactly one row may be highlighted, and it must show the commit of the diff. Comparing whole
    // lists also catches an extra row or none.
    EXPECT_EQ(selectedRowCommits(), QStringList{diffCommit()})
        << "rows " << list->tableView()->selectedRows().front() << " selected " << c.selected.toStdString()
        << " row shows " << selectedRowCommits().join(QLatin1Char(' ')).toStdString() << " diff "
        << diffCommit().toStdString() << " history " << shownCommits().join(QLatin1Char(' ')).toStdString();
  }
}

}  // namespace
}  // namespace vantry::test
