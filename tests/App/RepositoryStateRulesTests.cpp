/*
 * Checks how selections, conflicts and side choices turn into document state and usage signals.
 * The tests call the static rules with a recording host in place of the document's side, then
 * compare the states written to it and the signals it collected. Tests on a real repository get
 * two commits from SetUp and must call open() before they use host or document; tests on plain
 * values need neither. Some rules queue their work, so those tests pump the main loop before they
 * look at the result.
 */
#include "GitCore/git/Repository.h"
#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/RepositoryDocument.h"
#include "app/repository/RepositoryStateRules.h"
#include "platform/NotificationCenter.h"
#include "tests/Keel2Kit/GitRepositoryFixture.h"
#include "tests/PlatformUi/ScriptedDialogs.h"

using namespace vantry;
using namespace vantry::test;

namespace {

// The document side of the rules, recording what they did.
class RecordingHost : public RepositoryStateRulesHost {
 public:
  // The document may be null. The controller and the history context are then null too, which is
  // how a test gets a host without a repository.
  explicit RecordingHost(std::shared_ptr<RepositoryDocument> document) : m_document(std::move(document)) {}

  RepositoryDocumentState state() const override { return current; }
  // Keeps each written state besides the latest one, so a test can tell two writes from one even
  // if they end in the same state.
  void setState(RepositoryDocumentState state) override {
    current = state;
    written.push_back(state);
  }
  std::shared_ptr<RepositoryController> repositoryController() const override {
    return m_document ? m_document->repositoryController() : nullptr;
  }
  ChangesetContext* historyContext() override { return m_document.get(); }
  SelectedRelativePaths selectedRelativePaths() const override { return paths; }
  void setSelectedRelativePaths(SelectedRelativePaths selected) override { paths = std::move(selected); }
  void selectWorkspaceRow() override { ++workspaceRowSelections; }
  // Answers false without recording anything when there is no info tab, so an empty
  // infoTabShowsPlaceholder means that no tab was changed.
  bool showInfoTab(bool placeholder) override {
    if (!hasInfoTab) return false;
    infoTabShowsPlaceholder = placeholder;
    return true;
  }
  // The int serves only as an address that belongs to this host. It stays the same for the host's
  // lifetime, so an observer registered with it can be matched to this host.
  std::shared_ptr<void> notificationObject() override { return m_object; }
  void sendUsageSignal(const RepositoryUsageSignal& signal) override { signals_.push_back(signal); }

  QStringList actions() const {
    QStringList names;
    for (const RepositoryUsageSignal& signal : signals_) names.append(signal.action);
    return names;
  }

  // Tests set this directly to choose a starting state; unlike setState(), that adds nothing to
  // written.
  RepositoryDocumentState current;
  std::vector<RepositoryDocumentState> written;
  SelectedRelativePaths paths;
  int workspaceRowSelections = 0;
  bool hasInfoTab = true;
  std::optional<bool> infoTabShowsPlaceholder;
  std::vector<RepositoryUsageSignal> signals_;

 private:
  std::shared_ptr<RepositoryDocument> m_document;
  std::shared_ptr<int> m_object = std::make_shared<int>(0);
};

// Counts one notification posted with one object.
struct NotificationLogger {
  // The callback captures this, so a logger has to stay at the address where it was built: a copy
  // or a moved one would leave the callback counting in the old object.
  NotificationLogger(const QString& name, const std::shared_ptr<void>& object)
      : subscription(platform::NotificationCenter::defaultCenter().addObserver(
            name, object.get(), [this](const platform::Notification&) { ++count; })) {}
  // Declared before the subscription so that it is initialised before the callback can run, and is
  // destroyed after the subscription.
  int count = 0;
  platform::Subscription subscription;
};

// The three flags share one type, so swapping them still compiles. stateOf(true, false, true, 2)
// means workspace shown, no diff tool, workspace selected, two conflicts.
RepositoryDocumentState stateOf(bool workspace, bool diffTool, bool workspaceSelected,
                                std::int64_t conflicts) {
  return {workspace, diffTool, workspaceSelected, conflicts};
}

// The sides go through their setters, ours first, so the rule about exclusive sides applies here
// too: with mergeable false, asking for both would leave only theirs. The default of true lets a
// case start with both sides chosen.
ConflictedFileSelectionState file(const char* path, bool ours, bool theirs, bool resolved,
                                  bool mergeable = true) {
  ConflictedFileSelectionState state(QString::fromUtf8(path), DeltaType::modified, DeltaType::modified,
                                     mergeable, false);
  state.setOursSelected(ours);
  state.setTheirsSelected(theirs);
  state.isResolved = resolved;
  return state;
}

// An empty key leaves the properties empty, but an empty value is still stored under its key. A
// file without an extension therefore gives a signal that differs from one without properties.
RepositoryUsageSignal usage(const QString& action, const QString& key = QString(),
                            const QString& value = QString()) {
  RepositoryUsageSignal signal{action, {}};
  if (!key.isEmpty()) signal.properties.insert(key, value);
  return signal;
}

}  // namespace

// A repository with two commits, opened by a repository document.
class RepositoryStateRulesTest : public GitRepositoryFixture {
 protected:
  // The two contents differ so that the second commit has a change to record. The document is not
  // opened here, which lets a test add branches or a merge first.
  void SetUp() override {
    GitRepositoryFixture::SetUp();
    write(QStringLiteral("f.txt"), "one\n");
    first = commitAll(QStringLiteral("one"));
    write(QStringLiteral("f.txt"), "two\n");
    second = commitAll(QStringLiteral("two"));
  }
  // The host holds a share of the document, so both must be released before it can go away, and
  // that has to happen before the base fixture tears down the repository's surroundings.
  void TearDown() override {
    host.reset();
    document.reset();
    GitRepositoryFixture::TearDown();
  }

  // Reading may finish after read() returns, so the main loop is pumped until the controller has a
  // repository. The host is made after that, and rules called on it find the repository in place.
  void open() {
    document = std::make_shared<RepositoryDocument>();
    const QUrl url = QUrl::fromLocalFile(root);
    document->setFileUrl(url);
    document->read(url, QStringLiteral("com.quendar.vantry.repo"));
    ASSERT_TRUE(pumpMainUntil([&] { return document->repositoryController()->repository() != nullptr; }));
    host = std::make_shared<RecordingHost>(document);
  }

  // Both lookups are dereferenced directly, so sha has to be the hash of a commit in the opened
  // repository, such as first or second.
  Changeset commit(const QString& sha) const {
    return Changeset::forCommit(*repository()->commit(*OID::fromRawValue(sha)));
  }
  std::shared_ptr<Repository> repository() const { return document->repositoryController()->repository(); }
  Changeset workspace() const { return Changeset::localCombined(repository()); }

  ScriptedAlerts alerts;
  QString first;
  QString second;
  std::shared_ptr<RepositoryDocument> document;
  std::shared_ptr<RecordingHost> host;
};

// The workspace alone shows the workspace, exactly two changesets show the diff tool, and none,
// one commit or three show neither. The third flag follows whether the workspace is part of the
// selection, whatever is shown. The conflict count of 2 passes through untouched, and the rule
// writes once per call even when the state stays the same.
TEST_F(RepositoryStateRulesTest, TheSelectionDecidesWhatTheMainTabShows) {
  open();
  const RepositoryDocumentState showingCommit = stateOf(false, false, false, 2);
  const RepositoryDocumentState showingWorkspace = stateOf(true, false, true, 2);
  const QString showCommitList = repositoryUsage::kShowCommitList;
  struct Case {
    const char* name;
    RepositoryDocumentState before;
    std::vector<Changeset> selection;
    RepositoryDocumentState after;
    QStringList actions;
  };
  // The signal marks the step from a hidden to a shown workspace. Selecting the workspace from
  // showingCommit sends it; the same selection from showingWorkspace writes the state but sends
  // nothing.
  const std::vector<Case> cases = {
      {"nothing", showingWorkspace, {}, stateOf(false, false, false, 2), {}},
      {"one commit", showingWorkspace, {commit(second)}, stateOf(false, false, false, 2), {}},
      {"the workspace after a commit",
       showingCommit,
       {workspace()},
       stateOf(true, false, true, 2),
       {showCommitList}},
      {"the workspace again", showingWorkspace, {workspace()}, showingWorkspace, {}},
      {"the workspace and a commit",
       showingWorkspace,
       {workspace(), commit(second)},
       stateOf(false, true, true, 2),
       {}},
      {"two commits", showingCommit, {commit(first), commit(second)}, stateOf(false, true, false, 2), {}},
      {"three",
       showingCommit,
       {workspace(), commit(first), commit(second)},
       stateOf(false, false, true, 2),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One host serves the whole table, so both records are emptied as well; entries from the case
    // before would upset the checks on size and actions.
    host->current = c.before;
    host->signals_.clear();
    host->written.clear();
    RepositoryStateRules::selectedChangesetsChanged(*host, c.selection);
    EXPECT_EQ(host->current, c.after);
    EXPECT_EQ(host->written.size(), 1u);
    EXPECT_EQ(host->actions(), c.actions);
  }
  // The signal carries the count the state holds.
  host->current = showingCommit;
  host->signals_.clear();
  RepositoryStateRules::selectedChangesetsChanged(*host, {workspace()});
  EXPECT_EQ(host->signals_, std::vector{usage(showCommitList, repositoryUsage::kNumberOfConflictedFiles,
                                              QStringLiteral("2"))});

  // Without a repository nothing is written.
  RecordingHost orphan(nullptr);
  // An empty selection does write once when there is a repository, as the case "nothing" shows, so
  // the empty record here comes from the missing controller.
  RepositoryStateRules::selectedChangesetsChanged(orphan, {});
  EXPECT_TRUE(orphan.written.empty());
}

// The view switches when the count rises from zero and the workspace is not shown yet: 0 to 3
// turns the workspace on, while 3 to 4 or 3 to 0 just stores the number. Switching also turns the
// diff tool off but leaves the selection flag alone, so a workspace shown without being selected
// is a valid result.
TEST(RepositoryDocumentState, TheConflictCountSwitchesToTheWorkspaceOnlyWhenConflictsAppear) {
  struct Case {
    const char* name;
    RepositoryDocumentState before;
    // Empty when there is no conflict status; the state then stores 0 and no signal goes out.
    std::optional<std::int64_t> count;
    std::int64_t previous;
    RepositoryDocumentState after;
    std::vector<RepositoryUsageSignal> sent;
  };
  const RepositoryDocumentState showingCommit = stateOf(false, false, false, 0);
  const RepositoryDocumentState comparing = stateOf(false, true, true, 0);
  // The signal carries the count after the change, so going from 0 to 3 sends "3". Property values
  // are strings, hence the text argument.
  const auto showCommitList = [](const char* count) {
    return usage(repositoryUsage::kShowCommitList, repositoryUsage::kNumberOfConflictedFiles,
                 QString::fromUtf8(count));
  };
  const std::vector<Case> cases = {
      {"conflicts appear while a commit shows",
       showingCommit,
       3,
       0,
       stateOf(true, false, false, 3),
       {showCommitList("3")}},
      {"conflicts appear while comparing",
       comparing,
       1,
       0,
       stateOf(true, false, true, 1),
       {showCommitList("1")}},
      {"conflicts appear while the workspace shows",
       stateOf(true, false, true, 0),
       2,
       0,
       stateOf(true, false, true, 2),
       {}},
      {"from three to four", stateOf(false, false, false, 3), 4, 3, stateOf(false, false, false, 4), {}},
      {"conflicts go", stateOf(false, false, false, 3), 0, 3, stateOf(false, false, false, 0), {}},
      {"no conflict status",
       stateOf(false, false, false, 3),
       std::nullopt,
       0,
       stateOf(false, false, false, 0),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RepositoryDocumentState state = c.before;
    std::vector<RepositoryUsageSignal> sent;
    // Signals leave through a callback, so this logic can be tested without a host or a
    // repository.
    state.applyConflictCount(c.count, c.previous, [&](const RepositoryUsageSignal& s) { sent.push_back(s); });
    EXPECT_EQ(state, c.after);
    EXPECT_EQ(sent, c.sent);
  }
}

// Makes a real merge stop at two files. The branch starts at the first commit and rewrites f.txt,
// which main changed to "two" in the second; g.txt is added on both branches with different text.
// That is the count of 2 expected further down.
TEST_F(RepositoryStateRulesTest, ConflictsSwitchToTheWorkspaceAndPointTheHistoryAtTheMergeHeads) {
  git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("other"),
       first});
  write(QStringLiteral("f.txt"), "theirs\n");
  write(QStringLiteral("g.txt"), "theirs\n");
  commitAll(QStringLiteral("theirs"));
  git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
  write(QStringLiteral("g.txt"), "ours\n");
  commitAll(QStringLiteral("ours"));
  int exitCode = 0;
  git({QStringLiteral("merge"), QStringLiteral("other")}, &exitCode);
  // git merge exits with a non-zero code when it stops at conflicts, so this confirms the setup
  // before the rules are tried.
  ASSERT_NE(exitCode, 0);
  open();
  // open() waits for the repository alone. The conflict status is waited for separately, because
  // the rule takes its count from there and would otherwise find an earlier number.
  ASSERT_TRUE(pumpMainUntil(
      [&] { return document->repositoryController()->conflictStatus()->state().conflictCount == 2; }));

  // The state starts at 0 although the status already says 2, which keeps the two writes apart:
  // the first still holds 0, the second 2.
  host->current = stateOf(false, false, false, 0);
  RepositoryStateRules::conflictsChanged(*host, true);
  // The first write switches, the second takes the count.
  ASSERT_EQ(host->written.size(), 2u);
  EXPECT_EQ(host->written[0], stateOf(true, false, false, 0));
  EXPECT_EQ(host->written[1], stateOf(true, false, false, 2));
  // The signal tells the count from before the update.
  EXPECT_EQ(host->signals_,
            std::vector{usage(repositoryUsage::kShowCommitList, repositoryUsage::kNumberOfConflictedFiles,
                              QStringLiteral("0"))});
  // The recording host hands out the document as the history context, so the new source can be
  // read from the document.
  EXPECT_EQ(document->selectedSourceItem(), SelectedSourceItem(SelectedSourceItem::MergeHeads{}));

  // Without conflicts only the count is taken; a refresh does the same.
  host->written.clear();
  host->current = stateOf(false, false, false, 2);
  RepositoryStateRules::conflictsChanged(*host, false);
  EXPECT_EQ(host->written, std::vector{stateOf(false, false, false, 2)});
  // Starting from 0 makes the two conflicts count as newly appeared, so refresh also turns the
  // workspace on. Starting from 2, as just above, leaves it off.
  host->current = stateOf(false, false, false, 0);
  RepositoryStateRules::refresh(*host);
  EXPECT_EQ(host->current, stateOf(true, false, false, 2));
}

// Showing the workspace selects its row, hiding it does not, yet both post a notification: two
// calls give one row selection and two posts. The rules that queue work are handed the shared
// pointer itself, while those that finish at once take a plain reference.
TEST_F(RepositoryStateRulesTest, WorkspaceRowInfoTabAndPathSelection) {
  open();
  NotificationLogger log(changesetNotifications::kDocumentNeedsCommitInspectorUpdate,
                         host->notificationObject());

  RepositoryStateRules::workspaceShownChanged(host, true);
  RepositoryStateRules::workspaceShownChanged(host, false);
  EXPECT_EQ(host->workspaceRowSelections, 1);
  EXPECT_EQ(log.count, 0);  // queued, after the current pass
  ASSERT_TRUE(pumpMainUntil([&] { return log.count == 2; }));

  struct Case {
    const char* name;
    std::vector<Delta> deltas;
    DiffContext context;
    bool hasInfoTab;
    std::optional<bool> placeholder;
    int posted;
  };
  // The placeholder needs both the workspace context and an empty list of changes. The
  // notification follows the workspace context alone, provided there is a tab: one changed file
  // still posts, while a commit or a missing tab does not.
  const std::vector<Case> cases = {
      {"no working-copy changes", {}, DiffContext::workspace, true, true, 1},
      {"one changed file",
       {Delta(DeltaLite(), {}, QString(), false)},
       DiffContext::workspace,
       true,
       false,
       1},
      {"a commit", {}, DiffContext::commit, true, false, 0},
      {"no info tab", {}, DiffContext::workspace, false, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.count = 0;
    host->hasInfoTab = c.hasInfoTab;
    host->infoTabShowsPlaceholder.reset();
    RepositoryStateRules::infoTabInputsChanged(host, c.deltas, c.context);
    // Nothing may reach the tab during the call itself; the value appears once the queued work has
    // run.
    EXPECT_FALSE(host->infoTabShowsPlaceholder.has_value());
    // Waits for idleness instead of a notification, since two of the cases expect none and would
    // give a wait on the count nothing to end on.
    ASSERT_TRUE(pumpMainUntilPoolIdle());
    EXPECT_EQ(host->infoTabShowsPlaceholder, c.placeholder);
    EXPECT_EQ(log.count, c.posted);
  }

  // A single stash clears the paths of its own context only.
  host->paths = {{DiffContext::workspace, {QStringLiteral("a")}},
                 {DiffContext::stash, {QStringLiteral("b")}}};
  RepositoryStateRules::singleChangesetSelected(*host, Changeset::stash(*repository()->headCommit()));
  // The cleared context keeps its key with an empty list instead of being dropped from the map.
  EXPECT_EQ(host->paths, (SelectedRelativePaths{{DiffContext::workspace, {QStringLiteral("a")}},
                                                {DiffContext::stash, {}}}));
  RepositoryStateRules::singleChangesetSelected(*host, commit(first));
  EXPECT_EQ(host->paths.value(DiffContext::commit), QStringList());
  EXPECT_EQ(host->paths.value(DiffContext::workspace), QStringList{QStringLiteral("a")});
}

// One and two changesets have a signal each, while none and three are silent, as is a missing
// path. The extension is what follows the last dot of the file name: "dir.d/read.me.md" gives
// "md", and "Makefile" gives an empty extension that is still sent.
TEST_F(RepositoryStateRulesTest, SelectionSignals) {
  open();
  RepositoryStateRules::commitSelectionSignal(*host, {});
  RepositoryStateRules::commitSelectionSignal(*host, {commit(first)});
  RepositoryStateRules::commitSelectionSignal(*host, {commit(first), commit(second)});
  RepositoryStateRules::commitSelectionSignal(*host, {commit(first), commit(second), workspace()});
  RepositoryStateRules::conflictedFileSelectionSignal(*host, std::nullopt);
  RepositoryStateRules::conflictedFileSelectionSignal(*host, QStringLiteral("dir.d/read.me.md"));
  RepositoryStateRules::conflictedFileSelectionSignal(*host, QStringLiteral("Makefile"));
  RepositoryStateRules::referenceSelectionSignal(*host);
  const QString extension = repositoryUsage::kFileExtension;
  EXPECT_EQ(host->signals_,
            (std::vector{usage(repositoryUsage::kSelectOneCommit), usage(repositoryUsage::kSelectTwoCommits),
                         usage(repositoryUsage::kSelectedConflictedFile, extension, QStringLiteral("md")),
                         usage(repositoryUsage::kSelectedConflictedFile, extension, QString()),
                         usage(repositoryUsage::kSelectReference)}));
}

// The rule compares each file with its earlier state and speaks of those that were unresolved and
// have changed. A chosen side gives the one-side or both-sides signal, and a file resolved in the
// merge tool without a side gives neither. The signal for all files follows when something was
// unresolved before and nothing is now.
TEST(RepositoryStateRules, SideChoicesAndResolutionsSendTheirSignals) {
  const QString extension = repositoryUsage::kFileExtension;
  const auto one = [&](const char* ext) {
    return usage(repositoryUsage::kChoseOneSideOfConflictedFile, extension, QString::fromUtf8(ext));
  };
  const auto both = [&](const char* ext) {
    return usage(repositoryUsage::kChoseBothSidesOfConflictedFile, extension, QString::fromUtf8(ext));
  };
  // Comes in addition to the one-side signal. When b.c goes from theirs chosen to theirs chosen
  // and resolved, both are sent, although the choice itself did not change. Resolving with both
  // sides does not send it.
  const auto resolvedWith = [&](const char* ext) {
    return usage(repositoryUsage::kResolveWithSide, extension, QString::fromUtf8(ext));
  };
  // The count is the length of the current list, including files resolved earlier: two resolved
  // files give "2", and a list that has emptied gives "0".
  const auto all = [](const char* count) {
    return usage(repositoryUsage::kResolvedAllFiles, repositoryUsage::kNumberOfConflictedFiles,
                 QString::fromUtf8(count));
  };
  struct Case {
    const char* name;
    QList<ConflictedFileSelectionState> previous;
    QList<ConflictedFileSelectionState> current;
    std::vector<RepositoryUsageSignal> sent;
  };
  const std::vector<Case> cases = {
      {"choosing ours",
       {file("a.txt", false, false, false)},
       {file("a.txt", true, false, false)},
       {one("txt")}},
      {"choosing theirs as well",
       {file("a.txt", true, false, false)},
       {file("a.txt", true, true, false)},
       {both("txt")}},
      {"an unchanged choice",
       {file("a.txt", true, false, false), file("b.c", false, false, false)},
       {file("a.txt", true, false, false), file("b.c", false, false, false)},
       {}},
      {"resolving the last file with one side",
       {file("a.txt", false, false, true), file("b.c", false, true, false)},
       {file("a.txt", false, false, true), file("b.c", false, true, true)},
       {one("c"), resolvedWith("c"), all("2")}},
      {"resolving in the merge tool",
       {file("a.txt", false, false, false)},
       {file("a.txt", false, false, true)},
       {all("1")}},
      {"resolving with both sides",
       {file("a.txt", true, true, false)},
       {file("a.txt", true, true, true)},
       {both("txt"), all("1")}},
      // Only files that were listed unresolved count: the first entry of the
      // previous list says nothing about the others.
      {"an already resolved file behind an unresolved one",
       {file("a.txt", false, false, false), file("b.c", false, true, true)},
       {file("a.txt", true, false, false), file("b.c", false, true, true)},
       {one("txt")}},
      {"a newly resolved file behind a resolved one",
       {file("a.txt", true, false, true), file("b.c", true, false, false), file("d.h", false, false, false)},
       {file("a.txt", true, false, true), file("b.c", true, false, true), file("d.h", false, false, false)},
       {one("c"), resolvedWith("c")}},
      {"the list emptied after a conflict", {file("a.txt", false, false, false)}, {}, {all("0")}},
      {"an empty list stays empty", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rule works from the two lists alone, so no document is needed, and a new host per case
    // starts without signals.
    RecordingHost host(nullptr);
    RepositoryStateRules::selectionStatesChanged(host, c.previous, c.current);
    EXPECT_EQ(host.signals_, c.sent);
  }
}

// For a conflict that cannot be merged the later choice replaces the earlier one, so ours followed
// by theirs leaves theirs. A mergeable one keeps both. The delta types are the same in all three
// cases, so the mergeable flag alone makes the difference.
TEST(ConflictedFileSelectionState, ChoosingASideClearsTheOtherUnlessTheConflictMerges) {
  struct Case {
    const char* name;
    bool mergeable;
    bool oursFirst;
    bool ours;
    bool theirs;
  };
  const std::vector<Case> cases = {
      {"not mergeable, theirs last", false, true, false, true},
      {"not mergeable, ours last", false, false, true, false},
      {"mergeable", true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConflictedFileSelectionState state(QStringLiteral("a"), DeltaType::modified, DeltaType::deleted,
                                       c.mergeable, false);
    // Both sides are chosen in either branch; what differs is which comes last.
    if (c.oursFirst) {
      state.setOursSelected(true);
      state.setTheirsSelected(true);
    } else {
      state.setTheirsSelected(true);
      state.setOursSelected(true);
    }
    EXPECT_EQ(state.isOursSelected(), c.ours);
    EXPECT_EQ(state.isTheirsSelected(), c.theirs);
    // Clearing one side touches nothing else.
    state.setOursSelected(false);
    EXPECT_EQ(state.isTheirsSelected(), c.theirs);
  }
}
