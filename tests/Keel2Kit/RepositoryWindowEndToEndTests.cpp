/*
 * Drives a shown repository window over a real git history and checks the diffs it displays
 * against git's own output. SetUp writes the commits and leaves uncommitted changes before the
 * document opens; the tests then only change the document's selection or send a window command. A
 * selection goes from the document to the main tabs, which ask their delegate what to show, and
 * the delegate gives the working copy a container of its own. Diffs load while the main queue
 * runs, so text is read only after pumpMainUntil has seen the loading finish.
 */
#include "GitCore/diff/Line.h"
#include "GitCore/diff/LineOrigin.h"
#include "GitKit/difftext/DiffTextAttributes.h"
#include "GitKit/difftext/DiffTextController.h"
#include "GitKit/difftext/HeaderView.h"
#include "GitKit/diffview/DiffTextContainerViewController.h"
#include "GitKit/diffview/DiffTextView.h"
#include "GitKit/document/CommitDiffTextViewController.h"
#include "GitKit/document/LocalChangesDiffManager.h"
#include "GitKit/document/LocalChangesDiffTextViewController.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/difftool/DiffToolLoadTask.h"
#include "Keel2Kit/difftool/DiffToolViewController.h"
#include "platform/ui/text/TextStorage.h"
#include "tests/Keel2Kit/RepositoryWindowFixture.h"

#include <QImage>

using namespace vantry;
using namespace std::chrono_literals;
using test::pumpMainUntil;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// What the application's repository document does for the Workspace row:
// it shows the working copy's diff in a tab of its own.
class WorkspaceTabDelegate : public MainTabViewControllerDelegate {
 public:
  explicit WorkspaceTabDelegate(std::weak_ptr<test::ShellDocument> document)
      : m_document(std::move(document)) {}

  // Returns null for everything but a lone localCombined changeset, which leaves the choice to the
  // tabs: a selected commit then ends in their own diff container. An empty selection or one of
  // two changesets takes the same path.
  QObject* viewControllerToSelect(MainTabViewController& tabs, QObject*) override {
    const std::shared_ptr<test::ShellDocument> document = m_document.lock();
    if (!document) return nullptr;
    const std::vector<Changeset> selection = document->selectedChangesets();
    const bool workspace =
        selection.size() == 1 && selection.front().kind() == Changeset::Kind::localCombined;
    // Set before the early return, so that leaving the working copy clears the flag as well.
    document->setShowingLocalChanges(workspace);
    if (!workspace) return nullptr;
    const std::shared_ptr<DiffTextContainerViewController> container =
        LocalChangesDiffTextViewController::embeddedContainer(
            std::static_pointer_cast<LocalChangesDiffTextContainerOwner>(document));
    // The container is added only while the tabs do not hold it, so selecting the working copy
    // again adds no second tab for it.
    if (tabs.indexOfTab(container.get()) < 0) tabs.addTab(container, container->view());
    return container.get();
  }
  void mainTabViewControllerWillAppear(MainTabViewController&) override {}

 private:
  // Weak because the document owns this delegate through tabDelegate: a strong pointer would close
  // a cycle and keep both alive.
  std::weak_ptr<test::ShellDocument> m_document;
};

// A history with a branch merged twice, a tag and a stash; each commit
// changes its own file or a shared one.
class RepositoryWindowEndToEnd : public test::RepositoryWindowFixture {
 protected:
  void SetUp() override {
    RepositoryWindowFixture::SetUp();
    QByteArray shared;
    for (int i = 1; i <= 40; ++i) shared += "line " + QByteArray::number(i) + "\n";
    write(S("shared.txt"), shared);
    write(S("README"), "readme\n");
    commitAll(S("base"));
    git({S("checkout"), S("-q"), S("-b"), S("feature")});
    write(S("feature/one.txt"), "one\n");
    commitAll(S("feature one"));
    git({S("checkout"), S("-q"), S("main")});
    write(S("shared.txt"), QByteArray(shared).replace("line 3\n", "line three\n"));
    changed = commitAll(S("main change"));
    git({S("merge"), S("-q"), S("--no-ff"), S("-m"), S("merge one"), S("feature")});
    git({S("tag"), S("v1")});
    git({S("checkout"), S("-q"), S("feature")});
    write(S("feature/two.txt"), "two\nlines\n");
    write(S("README"), "readme\nmore\n");
    feature = commitAll(S("feature two"));
    git({S("checkout"), S("-q"), S("main")});
    git({S("merge"), S("-q"), S("--no-ff"), S("-m"), S("merge two"), S("feature")});
    write(S("shared.txt"), QByteArray(shared).replace("line 30\n", ""));
    git({S("stash"), S("-q")});
    stash = git({S("rev-parse"), S("stash@{0}")});
    // The working copy's own changes, left for the Workspace row.
    write(S("README"), "readme\nmore\nand more\n");
    // Emptied, not deleted: the file stays in place and its diff is the single line "-one".
    write(S("feature/one.txt"), "");
    openDocument(true);
    // Has to come before showWindow, whose makeWindowControllers hands tabDelegate to the tabs; a
    // delegate set afterwards would not reach them.
    document->tabDelegate = std::make_shared<WorkspaceTabDelegate>(document);
    showWindow();
  }

  CommitDiffTextViewController* commitDiff() const {
    return qobject_cast<CommitDiffTextViewController*>(document->mainTabs()->diffTextViewController());
  }
  // Whether the commit diff comes to show `sha`'s whole diff.
  bool shows(const QString& sha) const {
    CommitDiffTextViewController* view = commitDiff();
    return pumpMainUntil(
        [&] {
          // The sha must match, so the finished diff of the commit shown before cannot end the
          // wait. A diff alone is not enough either: its text must have stopped updating and hold
          // characters before a test reads it.
          return view->commit() && view->commit()->oid().rawValue() == sha && view->diff() &&
                 view->diffTextController() && !view->diffTextController()->isUpdating() &&
                 view->textStorage()->length() > 0;
        },
        30s);
  }
  // The added and removed lines the text shows, in order.
  static std::vector<QString> changedLines(const platform::AttributedString& text) {
    std::vector<QString> lines;
    const QString string = text.string();
    // A last line without a newline ends at the text's size, so start becomes size + 1 and the
    // loop stops. An empty text never enters it.
    for (qsizetype start = 0; start < string.size();) {
      qsizetype end = string.indexOf(QLatin1Char('\n'), start);
      if (end < 0) end = string.size();
      // Looked up at the line's first character only; a line without the attribute there is
      // skipped. The result is built from the Line, not from the displayed text: origin '+' and
      // content "more" give "+more", the form git prints.
      if (const auto line = text.attribute(diffLineAttribute(), start).as<Line>()) {
        const QChar origin = QChar::fromLatin1(originCharacter(line->lineOrigin));
        if (origin == QLatin1Char('+') || origin == QLatin1Char('-')) lines.push_back(origin + line->content);
      }
      start = end + 1;
    }
    return lines;
  }
  // The empty format drops the commit's header and message, so no message line can pass for a
  // change. File headers are left out by their prefix, which means a line in the fixture's files
  // must not itself begin with "++" or "--". For `feature` this gives "+more", "+two" and
  // "+lines".
  std::vector<QString> gitShowLines(const QString& sha) const {
    std::vector<QString> lines;
    for (const QString& line : git({S("show"), S("--format="), sha}).split(QLatin1Char('\n')))
      if ((line.startsWith(QLatin1Char('+')) && !line.startsWith(S("+++"))) ||
          (line.startsWith(QLatin1Char('-')) && !line.startsWith(S("---"))))
        lines.push_back(line);
    return lines;
  }

  QString changed, feature, stash;
};

}  // namespace

TEST_F(RepositoryWindowEndToEnd, ASelectedCommitShowsTheLinesGitShowShows) {
  MainTabViewController* tabs = document->mainTabs();
  // Both commits have a single parent; for a merge, git show would print a combined diff in
  // another form.
  for (const QString& sha : {changed, feature}) {
    SCOPED_TRACE(sha.toStdString());
    document->setSelectedChangesets({commitChangeset(sha)});
    // Checked without pumping: the tab has to change within the call that sets the selection.
    EXPECT_EQ(tabs->selectedTabViewController(),
              static_cast<QObject*>(tabs->diffTextContainerViewController()));
    ASSERT_TRUE(shows(sha));
    EXPECT_EQ(changedLines(commitDiff()->textStorage()->attributedString()), gitShowLines(sha));
  }
  // The file headers over the text reach the repository through the window.
  EXPECT_TRUE(pumpMainUntil([&] {
    for (const HeaderView* header : document->window()->findChildren<HeaderView*>())
      if (header->content()) return true;
    return false;
  }));
}

TEST_F(RepositoryWindowEndToEnd, TheWorkspaceRowShowsTheWorkingCopysDiff) {
  ASSERT_TRUE(pumpMainUntil([&] { return document->localChangesDiffManager() != nullptr; }));
  document->setSelectedChangesets({Changeset::localCombined(repository())});
  MainTabViewController* tabs = document->mainTabs();
  auto* container = qobject_cast<DiffTextContainerViewController*>(tabs->selectedTabViewController());
  ASSERT_NE(container, nullptr);
  EXPECT_NE(static_cast<QObject*>(container), static_cast<QObject*>(tabs->diffTextContainerViewController()))
      << "the working copy has its own container";
  auto* view = qobject_cast<LocalChangesDiffTextViewController*>(container->contentViewController().get());
  ASSERT_NE(view, nullptr);
  const std::shared_ptr<LocalChangesDiffManager> manager = document->localChangesDiffManager();
  ASSERT_TRUE(pumpMainUntil(
      [&] {
        // Waits for the manager's result as well as for the view's text. An empty diff does not
        // count, since SetUp left two changed files.
        const LocalChangesDiffManager::Result result = manager->result();
        return result && view->diff() && !view->diff()->empty() && view->diffTextController() &&
               !view->diffTextController()->isUpdating() && view->textStorage()->length() > 0;
      },
      30s));
  std::vector<QString> expected;
  // Comparing with HEAD covers staged and unstaged changes alike. Here it gives "+and more" from
  // README, then "-one" from feature/one.txt.
  for (const QString& line : git({S("diff"), S("HEAD")}).split(QLatin1Char('\n')))
    if ((line.startsWith(QLatin1Char('+')) && !line.startsWith(S("+++"))) ||
        (line.startsWith(QLatin1Char('-')) && !line.startsWith(S("---"))))
      expected.push_back(line);
  EXPECT_EQ(changedLines(view->textStorage()->attributedString()), expected);

  // Back to a commit: the commit's diff is shown again.
  document->setSelectedChangesets({commitChangeset(feature)});
  EXPECT_EQ(tabs->selectedTabViewController(),
            static_cast<QObject*>(tabs->diffTextContainerViewController()));
  EXPECT_FALSE(document->isShowingLocalChanges());
}

TEST_F(RepositoryWindowEndToEnd, TwoSelectedCommitsShowTheirComparison) {
  // The trees of these commits differ in README, feature/one.txt, feature/two.txt and shared.txt,
  // so there is a next file to step to.
  document->setSelectedChangesets({commitChangeset(changed), commitChangeset(feature)});
  DiffToolViewController* comparison = document->mainTabs()->diffToolViewController();
  ASSERT_EQ(document->mainTabs()->selectedTabViewController(), static_cast<QObject*>(comparison));
  ASSERT_TRUE(pumpMainUntil(
      [&] {
        const auto selection = comparison->relativePathAndDeltaType();
        return selection && selection->first && comparison->task() && comparison->task()->isFinished();
      },
      30s));
  EXPECT_FALSE(comparison->isShowingPlaceholder());

  // The window's change steps run on into the next file and back.
  const auto shownPath = [&] {
    const auto selection = comparison->relativePathAndDeltaType();
    return selection && selection->first ? *selection->first : QString();
  };
  const auto step = [&](int segment) {
    document->windowController()->perform({Keel2BaseRepoWindowController::kNavUpOrDownCommand, segment, {}});
  };
  // Each file of the comparison holds one change: one step reaches the
  // next file, and one step back the first again.
  const QString opened = shownPath();
  step(1);
  // An empty path means that no file is selected, so a gap between two files is not taken for the
  // next one.
  ASSERT_TRUE(pumpMainUntil([&] { return !shownPath().isEmpty() && shownPath() != opened; }, 30s));
  // Waiting for the task as well as the path makes the step back start from a file that has
  // finished loading.
  ASSERT_TRUE(pumpMainUntil([&] { return comparison->task() && comparison->task()->isFinished(); }, 30s));
  step(0);
  EXPECT_TRUE(pumpMainUntil([&] { return shownPath() == opened; }, 30s));
  ASSERT_TRUE(pumpMainUntil([&] { return comparison->task() && comparison->task()->isFinished(); }, 30s));
  // Compared again after the load, to catch a selection that moves on once the file is there.
  EXPECT_EQ(shownPath(), opened);
}
