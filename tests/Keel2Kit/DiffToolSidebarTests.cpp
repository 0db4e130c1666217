/*
 * Tests the sidebar of the diff window on a real revision diff: its file list, its toolbar switch,
 * the filter command and the state it keeps from one window to the next. The fixture commits two
 * revisions, opens them through its own document controller and makes the window once the
 * repository has loaded. Much of the interface settles on later turns of the event loop, so the
 * tests pump the loop until a condition holds. The sidebar's state is stored in the standard
 * defaults and is cleared before and after a test.
 */
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/historyview/filelist/FileListFilter.h"
#include "GitKit/historyview/inspector/CommitInspectorContentView.h"
#include "GitKit/historyview/inspector/CommitInspectorFilterBar.h"
#include "GitKit/historyview/inspector/CommitInspectorOutlineView.h"
#include "GitKit/historyview/inspector/CommitInspectorViewController.h"
#include "Keel2Kit/compare/ChangeSummaryToolbarItem.h"
#include "Keel2Kit/compare/TrackingSeparatorToolbarItem.h"
#include "Keel2Kit/difftool/DiffToolLoadTask.h"
#include "Keel2Kit/difftool/DiffToolSplitViewController.h"
#include "Keel2Kit/difftool/DiffToolViewController.h"
#include "Keel2Kit/difftool/DiffToolWindow.h"
#include "Keel2Kit/difftool/DiffToolWindowController.h"
#include "Keel2Kit/difftool/FilePopupButton.h"
#include "Keel2Kit/difftool/IgnoreWhitespaceToolbarItem.h"
#include "Keel2Kit/documents/Keel2DiffDocument.h"
#include "Keel2Kit/documents/Keel2DocumentController.h"
#include "handoff/UniversalLink.h"
#include "platform/UserDefaults.h"
#include "platform/ui/appearance/Appearance.h"
#include "tests/Keel2Kit/DocumentClosing.h"
#include "tests/Keel2Kit/GitRepositoryFixture.h"
#include "tests/common/TestSupport.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

using namespace vantry;
using test::pumpMainUntil;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// A revision diff of two commits that change three files, in its window.
class DiffToolSidebarTest : public test::GitRepositoryFixture {
 protected:
  void SetUp() override {
    GitRepositoryFixture::SetUp();
    // A width or collapse stored by an earlier window would come back in the next one and upset
    // the tests that expect kSidebarWidth. The controller's own defaults below are separate, so
    // the key has to go from the standard ones.
    platform::UserDefaults::standard().remove(DiffToolSplitViewController::kAutosaveName);
    write(S("a.txt"), "one\ntwo\n");
    write(S("lib/c.txt"), "x\n");
    first = commitAll();
    write(S("a.txt"), "one\n2\n");
    write(S("b.txt"), "new\n");
    write(S("lib/c.txt"), "y\n");
    second = commitAll();
  }
  void TearDown() override {
    // The windows close first, so that nothing stored while they are open outlasts the removal of
    // the key.
    EXPECT_TRUE(test::closeDocuments(m_opened));
    platform::UserDefaults::standard().remove(DiffToolSplitViewController::kAutosaveName);
    GitRepositoryFixture::TearDown();
  }

  // Opens the revision diff in a new window of its own.
  DiffToolWindowController* openWindow() {
    platform::ui::Document* opened = nullptr;
    // The callback fills a local that is read straight after the call, so the open has to be
    // answered before openDocument returns. If no Keel2DiffDocument arrives, the cast gives null
    // and so does this method.
    controller.openDocument(*diffLink(root, first, second, {}), false,
                            [&](platform::ui::Document* document, bool, auto error) {
                              opened = document;
                              if (error) ADD_FAILURE() << error->message().toStdString();
                            });
    auto* document = qobject_cast<Keel2DiffDocument*>(opened);
    if (!document) return nullptr;
    // Recorded before the first wait, so that TearDown closes the document even if a later step
    // fails.
    m_opened.push_back(document);
    EXPECT_TRUE(pumpMainUntil([&] { return document->repositoryController()->repository() != nullptr; }));
    document->makeWindowControllers();
    document->showWindows();
    auto* window = qobject_cast<DiffToolWindowController*>(document->windowControllers().front());
    // Wide enough for any sidebar the tests give it beside the comparison.
    if (window) window->window()->resize(1400, 800);
    return window;
  }
  // Keeps the rows that carry a file and passes over those without one. The result is in the
  // outline's order, which the tests compare.
  static QStringList files(CommitInspectorViewController* inspector) {
    QStringList result;
    CommitInspectorOutlineView* outline = inspector->outlineView();
    for (int row = 0; row < outline->numberOfRows(); ++row)
      if (const LiteDelta* file = outline->itemAtRow(row).file()) result << file->displayPath();
    return result;
  }

  // The order of these members matters: defaults has its file in the folder, the controller uses
  // defaults, and installed refers to the controller. Destruction runs in reverse, so each
  // outlives what depends on it.
  QTemporaryDir m_defaultsFolder;
  platform::UserDefaults defaults{m_defaultsFolder.filePath(S("defaults"))};
  Keel2DocumentController controller{defaults};
  const platform::ui::DocumentController::Installation installed{controller};
  std::vector<platform::ui::Document*> m_opened;
  QString first, second;
};

}  // namespace

// The steps build on each other: each leaves the sidebar collapsed or expanded for the next check.
TEST_F(DiffToolSidebarTest, TheSidebarListsTheChangedFilesAndTheToolbarLeadsWithItsSwitchAndDivider) {
  DiffToolWindowController* window = openWindow();
  ASSERT_NE(window, nullptr);
  DiffToolSplitViewController* split = window->splitViewController();
  CommitInspectorViewController* inspector = window->commitInspectorViewController();
  ASSERT_NE(inspector, nullptr);
  EXPECT_EQ(split->widget(0), inspector->view()) << "the sidebar leads";
  EXPECT_EQ(split->widget(split->count() - 1), window->diffToolViewController());
  EXPECT_TRUE(inspector->includeFileList());
  EXPECT_FALSE(split->isSidebarCollapsed());
  ASSERT_TRUE(pumpMainUntil([&] { return files(inspector).size() == 3; }))
      << files(inspector).join(S(", ")).toStdString();
  EXPECT_EQ(files(inspector), (QStringList{S("a.txt"), S("b.txt"), S("lib/c.txt")}));

  // Choosing a file in the sidebar shows its pair.
  CommitInspectorOutlineView* outline = inspector->outlineView();
  for (int row = 0; row < outline->numberOfRows(); ++row)
    if (const LiteDelta* file = outline->itemAtRow(row).file(); file && file->displayPath() == S("lib/c.txt"))
      outline->selectRows({row}, false);
  DiffToolViewController* pane = window->diffToolViewController();
  EXPECT_TRUE(pumpMainUntil([&] {
    const auto selection = pane->relativePathAndDeltaType();
    return selection && selection->first == S("lib/c.txt");
  }));

  EXPECT_EQ(window->toolbarItemIdentifiers(),
            (QStringList{S("sidebar"), S("divider"), S("repo"), S("flexibleSpace"),
                         IgnoreWhitespaceToolbarItem::kIdentifier, S("flexibleSpace"),
                         ChangeSummaryToolbarItem::kIdentifier, S("nav")}));
  ASSERT_NE(window->dividerItem(), nullptr);
  auto* divider =
      qobject_cast<TrackingSeparatorToolbarItem*>(window->toolbar()->widgetForAction(window->dividerItem()));
  ASSERT_NE(divider, nullptr);
  EXPECT_EQ(divider->splitView(), split);
  // Divider 0 lies between the sidebar, which is widget 0, and the widget after it, so the
  // separator follows the sidebar's edge.
  EXPECT_EQ(divider->dividerIndex(), 0);
  auto* sidebarButton = qobject_cast<QToolButton*>(window->toolbar()->widgetForAction(window->sidebarItem()));
  ASSERT_NE(sidebarButton, nullptr);
  EXPECT_EQ(sidebarButton->toolTip(), S("Show or hide info"));

  // The switch collapses and expands the sidebar; showInfo only expands.
  window->sidebarItem()->trigger();
  EXPECT_TRUE(split->isSidebarCollapsed());
  window->showInfo();
  EXPECT_FALSE(split->isSidebarCollapsed());
  window->showInfo();
  EXPECT_FALSE(split->isSidebarCollapsed()) << "showing a shown sidebar keeps it";

  // A popup of a single entry asks for the sidebar along the command chain.
  window->sidebarItem()->trigger();
  FilePopupButton* popup = window->diffToolViewController()->findChild<FilePopupButton*>();
  ASSERT_NE(popup, nullptr);
  // The sidebar has just been collapsed, so it can come back only because showPopup, in single
  // mode, asks for it.
  popup->setSingleMode(true);
  popup->showPopup();
  EXPECT_FALSE(split->isSidebarCollapsed());
}

TEST_F(DiffToolSidebarTest, FilteringTheFileListShowsTheSidebarAndFocusesTheFilter) {
  DiffToolWindowController* window = openWindow();
  ASSERT_NE(window, nullptr);
  DiffToolSplitViewController* split = window->splitViewController();
  split->setSidebarCollapsed(true);
  window->perform({DiffToolWindowController::kFilterFileListCommand, {}, {}});
  EXPECT_FALSE(split->isSidebarCollapsed());
  auto* bar = qobject_cast<CommitInspectorFilterBar*>(window->commitInspectorViewController()->filterBar());
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(pumpMainUntil([&] { return bar->filter()->searchField()->hasFocus(); }));
}

TEST_F(DiffToolSidebarTest, TheSidebarsWidthAndCollapseSurviveANewWindow) {
  DiffToolWindowController* window = openWindow();
  ASSERT_NE(window, nullptr);
  DiffToolSplitViewController* split = window->splitViewController();
  // A splitter has its real sizes only once it is shown and laid out, so the default width is
  // awaited.
  EXPECT_TRUE(pumpMainUntil([&] {
    return split->isVisible() && split->sizes().value(0) == DiffToolSplitViewController::kSidebarWidth;
  })) << split->sizes().value(0);

  // The user drags the divider, then closes the sidebar.
  const int wanted = DiffToolSplitViewController::kSidebarWidth + 90;
  // The two sizes and the handle add up to the splitter's width, so the sidebar gets exactly
  // wanted. In a splitter 1400 wide with a handle of 1, a sidebar of 300 would leave 1099.
  split->setSizes({wanted, split->width() - wanted - split->handleWidth()});
  // setSizes does not emit splitterMoved, so the signal of a drag is sent by hand. Its index is 1
  // because QSplitter counts a hidden handle before widget 0.
  Q_EMIT split->splitterMoved(wanted, 1);
  EXPECT_EQ(split->sidebarWidth(), wanted);

  // The old window closes before the new one opens, so the width can only come from what was
  // stored. The list is emptied because TearDown must not close these documents again.
  ASSERT_TRUE(test::closeDocuments(m_opened));
  m_opened.clear();
  DiffToolWindowController* again = openWindow();
  ASSERT_NE(again, nullptr);
  DiffToolSplitViewController* reopened = again->splitViewController();
  EXPECT_TRUE(pumpMainUntil([&] { return reopened->isVisible() && reopened->sizes().value(0) == wanted; }))
      << reopened->sizes().value(0);

  // A collapsed widget has size 0 in a splitter, so the width has to be kept apart from the
  // current sizes. The third window starts collapsed and must still expand to wanted.
  reopened->setSidebarCollapsed(true);
  ASSERT_TRUE(test::closeDocuments(m_opened));
  m_opened.clear();
  DiffToolWindowController* third = openWindow();
  ASSERT_NE(third, nullptr);
  EXPECT_TRUE(third->splitViewController()->isSidebarCollapsed());
  third->showInfo();
  EXPECT_TRUE(pumpMainUntil([&] { return third->splitViewController()->sizes().value(0) == wanted; }))
      << "the width it had before it collapsed: " << third->splitViewController()->sizes().value(0);
}

// The sidebar beside the comparison in either appearance; VANTRY_GRAB_DIR
// keeps the pictures.
TEST_F(DiffToolSidebarTest, TheSidebarListsTheFilesInLightAndDark) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    platform::ui::Appearance::shared().setMode(dark ? platform::ui::Appearance::Mode::dark
                                                    : platform::ui::Appearance::Mode::light);
    // The first pass has nothing to close; the second closes the light window before it opens the
    // dark one, which is left to TearDown.
    ASSERT_TRUE(test::closeDocuments(m_opened));
    m_opened.clear();
    DiffToolWindowController* window = openWindow();
    ASSERT_NE(window, nullptr);
    CommitInspectorViewController* inspector = window->commitInspectorViewController();
    ASSERT_TRUE(pumpMainUntil([&] { return files(inspector).size() == 3; }));
    ASSERT_TRUE(pumpMainUntil([&] {
      return window->diffToolViewController()->task() &&
             window->diffToolViewController()->task()->isFinished();
    }));
    // Both views are widgets of the splitter, so their rectangles share its coordinates and can be
    // compared directly.
    const QRect sidebar = inspector->view()->geometry();
    EXPECT_EQ(sidebar.width(), DiffToolSplitViewController::kSidebarWidth);
    EXPECT_LT(sidebar.right(), window->diffToolViewController()->geometry().left());
    if (const char* folder = std::getenv("VANTRY_GRAB_DIR"))
      window->window()->grab().save(
          S("%1/difftool-sidebar-%2.png").arg(QString::fromLocal8Bit(folder), dark ? S("dark") : S("light")));
  }
  // The appearance is one shared object, so a dark mode left here would carry over into later
  // tests.
  platform::ui::Appearance::shared().setMode(platform::ui::Appearance::Mode::light);
}
