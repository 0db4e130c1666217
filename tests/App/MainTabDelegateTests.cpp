/*
 * Checks which tab controller the delegate selects, depending on whether the document shows the
 * workspace and has a conflict list model. The fixture commits two versions of a file, reads the
 * folder into a document, gives that document a model and then builds its windows, which hooks the
 * delegate to the tab controller. After that the tests steer the delegate through the document's
 * public fields: they change one, ask for the content tab again, and look at the selected
 * controller and the number of conflict list tabs.
 */
#include "app/repository/ConflictListHost.h"
#include "app/repository/ConflictListModel.h"
#include "app/repository/ConflictListView.h"
#include "app/repository/MainTabDelegate.h"
#include "platform/UserDefaults.h"
#include "tests/GitKit/MainQueueMarker.h"
#include "tests/Keel2Kit/DocumentClosing.h"
#include "tests/Keel2Kit/RepositoryWindowFixture.h"
#include "tests/PlatformUi/ScriptedDialogs.h"

#include <QTemporaryDir>

using namespace vantry;
using namespace vantry::test;

namespace {

// A repository document with a window whose main tab asks the conflict
// list's delegate, as the application's does.
class ConflictTabDocument final : public Keel2BaseRepoDocument,
                                  public ConflictListHost,
                                  public VantryMainTabViewControllerDelegate::ContentInsetsHost {
 public:
  QString identifier() const override { return QStringLiteral("conflict-tab"); }
  bool showsWorkingCopyChanges() const override { return true; }
  bool isShowingWorkspace() const override { return showingWorkspace; }
  // The base call has to come first: it builds the window, and mainTabs() is null until there is
  // one. The delegate is a member with an initializer, so it already exists whenever this runs.
  void makeWindowControllers() override {
    Keel2BaseRepoDocument::makeWindowControllers();
    if (MainTabViewController* tabs = mainTabs()) tabs->setDelegate(tabDelegate);
  }
  // Null before the window exists, since qobject_cast passes null through, and null for a window
  // of another type.
  MainTabViewController* mainTabs() const {
    auto* window = qobject_cast<Keel2BaseRepoWindow*>(repositoryWindow());
    return window ? window->mainTabViewController() : nullptr;
  }
  std::shared_ptr<ConflictListModel> conflictListModel() const override { return listModel; }
  void openMergeTool(const QString&) override {}
  // Counts the calls, so that a test can tell one more appearance of the tabs from none.
  void updateContentInsets() override { ++contentInsetUpdates; }

  std::shared_ptr<VantryMainTabViewControllerDelegate> tabDelegate =
      std::make_shared<VantryMainTabViewControllerDelegate>();
  std::shared_ptr<ConflictListModel> listModel;
  bool showingWorkspace = false;
  int contentInsetUpdates = 0;
};

}  // namespace

class MainTabDelegateTest : public GitRepositoryFixture {
 protected:
  // Closes the document and drops the fixture's reference before the base class tears down what it
  // set up. A test that never opened a document skips the closing.
  void TearDown() override {
    if (document) {
      EXPECT_TRUE(closeDocuments(std::vector{document}));
    }
    document.reset();
    GitRepositoryFixture::TearDown();
  }

  // The order matters: the model is built from the document's repository controller, so the
  // repository must have arrived first, and the model is in place before the windows are made and
  // shown.
  void openAndShow() {
    write(QStringLiteral("a.txt"), "a\n");
    commitAll();
    write(QStringLiteral("a.txt"), "b\n");
    commitAll();
    document = std::make_shared<ConflictTabDocument>();
    const QUrl url = QUrl::fromLocalFile(root);
    document->setFileUrl(url);
    document->read(url, QStringLiteral("com.quendar.vantry.repo"));
    // The repository is not taken to be there when read() returns; the main loop runs until it
    // appears.
    ASSERT_TRUE(pumpMainUntil([&] { return document->repositoryController()->repository() != nullptr; }));
    document->listModel = ConflictListModel::make(
        document->repositoryController(), [] { return QList<QUrl>(); }, &defaults);
    document->makeWindowControllers();
    document->showWindows();
    ASSERT_TRUE(document->mainTabs());
    ASSERT_TRUE(pumpMainPastQueuedWork());
  }

  // Goes by the type of each tab's controller, so a second conflict list would raise the count
  // even if it were not selected.
  int conflictListTabs() const {
    int count = 0;
    for (int i = 0; i < document->mainTabs()->tabCount(); ++i)
      if (qobject_cast<ConflictListView*>(document->mainTabs()->tabViewController(i))) ++count;
    return count;
  }

  ScriptedAlerts alerts;
  // The model is given the address of the defaults. Members are destroyed in reverse order, so the
  // document goes first, then the defaults, then the folder holding their file.
  QTemporaryDir defaultsFolder;
  platform::UserDefaults defaults{defaultsFolder.filePath(QStringLiteral("defaults.ini"))};
  std::shared_ptr<ConflictTabDocument> document;
};

TEST_F(MainTabDelegateTest, TheWorkspaceShowsTheConflictListTabMadeOnce) {
  openAndShow();
  MainTabViewController& tabs = *document->mainTabs();
  // Showing the window has updated the insets at least once. How often is left open, so the next
  // check measures one further appearance from this count.
  EXPECT_GE(document->contentInsetUpdates, 1);
  const int appearances = document->contentInsetUpdates;
  tabs.viewWillAppear();
  EXPECT_EQ(document->contentInsetUpdates, appearances + 1);

  // Not showing the workspace: the tab controller's own choice.
  tabs.selectContentTab();
  EXPECT_EQ(conflictListTabs(), 0);
  // A bare QObject is enough as a proposal, since the checks compare pointers: getting this same
  // address back means the delegate kept the proposal.
  QObject proposal;
  EXPECT_EQ(document->tabDelegate->viewControllerToSelect(tabs, &proposal), &proposal);

  document->showingWorkspace = true;
  // Asked twice on purpose: the first request makes the tab and the second must find it again, so
  // the count stays at 1 instead of reaching 2.
  tabs.selectContentTab();
  tabs.selectContentTab();
  EXPECT_EQ(conflictListTabs(), 1);
  ConflictListView* list = VantryMainTabViewControllerDelegate::conflictListView(tabs);
  ASSERT_TRUE(list);
  EXPECT_EQ(tabs.selectedTabViewController(), list);
  // Whatever is proposed, the workspace shows the conflict list.
  EXPECT_EQ(document->tabDelegate->viewControllerToSelect(tabs, &proposal), list);

  // Leaving the workspace moves the selection away but keeps the tab, so the count is still 1.
  document->showingWorkspace = false;
  tabs.selectContentTab();
  EXPECT_NE(tabs.selectedTabViewController(), list);
  EXPECT_EQ(conflictListTabs(), 1);
}

TEST_F(MainTabDelegateTest, WithoutAConflictListTheProposalStands) {
  openAndShow();
  MainTabViewController& tabs = *document->mainTabs();
  // With the workspace showing, the missing model is what lets the proposal through. The window
  // was built with a model, so the delegate has to notice that it has gone since.
  document->listModel.reset();
  document->showingWorkspace = true;
  QObject proposal;
  EXPECT_EQ(document->tabDelegate->viewControllerToSelect(tabs, &proposal), &proposal);
  EXPECT_EQ(conflictListTabs(), 0);
}
