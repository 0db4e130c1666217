#include "Keel2Kit/window/Keel2BaseRepoWindowController.h"
#include "Keel2Kit/window/MainSplitViewController.h"
#include "Keel2Kit/window/MainTabViewController.h"
#include "platform/UserDefaults.h"
#include "tests/Keel2Kit/RepositoryWindowFixture.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QSplitterHandle>

#include <vector>

using namespace vantry;
using namespace std::chrono_literals;
using test::pumpMainUntil;

namespace {

using ItemWidth = MainSplitViewController::ItemWidth;
constexpr int kSidebarMinimum = 220;  // what the repository window gives its sidebar

// Drags the divider before item `index` by `dx` px, as the user does.
void dragDivider(MainSplitViewController& split, int index, int dx) {
  QSplitterHandle* handle = split.handle(index);
  const QPoint from = handle->rect().center();
  const auto send = [handle](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &event);
  };
  send(QEvent::MouseButtonPress, from, Qt::LeftButton);
  send(QEvent::MouseMove, from + QPoint(dx, 0), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, from + QPoint(dx, 0), Qt::NoButton);
}

class RepositorySplitWidthsTest : public test::RepositoryWindowFixture {
 protected:
  void SetUp() override {
    RepositoryWindowFixture::SetUp();
    platform::UserDefaults::standard().remove(MainSplitViewController::kAutosaveName);
    write(QStringLiteral("a.txt"), "one\n");
    commitAll();
  }
  void TearDown() override {
    RepositoryWindowFixture::TearDown();
    platform::UserDefaults::standard().remove(MainSplitViewController::kAutosaveName);
  }

  // A new window of the repository, `width` px wide, shown and laid out.
  MainSplitViewController* openWindow(int width) {
    if (document) document->close();
    openDocument();
    showWindow();
    Keel2BaseRepoWindow* window = document->window();
    window->resize(width, window->height());
    MainSplitViewController* split = window->mainSplitViewController();
    EXPECT_TRUE(pumpMainUntil([&] { return split->width() == width; }));
    return split;
  }
  MainSplitViewController* split() const { return document->window()->mainSplitViewController(); }
  bool infoShown() const { return !document->windowController()->isInfoCollapsed(); }
  int sidebar() const { return split()->sizes().value(0); }
  int info() const { return split()->sizes().value(2); }
};

}  // namespace

// The sidebar and the info pane keep their widths while the main tabs keep
// their minimum; short of room the info pane gives way before the history.
TEST(MainSplitLayout, TheEndsKeepTheirWidthsAndTheInfoPaneGivesWayFirst) {
  const ItemWidth sidebar{true, 420, kSidebarMinimum};
  const ItemWidth info{true, 340, 200, 500};
  const ItemWidth hidden{false, 340, 200, 500};
  struct Case {
    const char* name;
    int room;
    ItemWidth sidebar, info;
    QList<int> widths;
  };
  const std::vector<Case> cases = {
      {"room for all", 1500, sidebar, info, {420, 740, 340}},
      {"info hidden", 1100, sidebar, hidden, {420, 680, 0}},
      {"the info pane gives way", 1350, sidebar, info, {420, 660, 270}},
      {"then the sidebar", 1200, sidebar, info, {340, 660, 200}},
      {"neither below its minimum", 1000, sidebar, info, {220, 580, 200}},
      {"the info pane's maximum", 1600, sidebar, {true, 900, 200, 500}, {420, 680, 500}},
      {"sidebar hidden", 1100, {false, 420, kSidebarMinimum}, info, {0, 760, 340}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(MainSplitViewController::fit(test.room, test.sidebar, MainTabViewController::kMinimumWidth,
                                           test.info),
              test.widths);
  }
}

// Opening the info pane widens a window whose items cannot make room for it,
// as far as its screen allows: the application's first window, 1100 px wide
// on a 1600x1000 screen, shows the history, the main tabs and the info pane
// each at its first width.
TEST(MainSplitLayout, TheWindowGrowsForTheInfoPaneAsFarAsItsScreenAllows) {
  const QRect screen(0, 0, 1600, 1000);
  const QRect window(250, 120, 1100, 740);
  const int handles = 8;
  const int needed = MainSplitViewController::kSidebarFirstWidth + MainTabViewController::kMinimumWidth +
                     MainSplitViewController::kInfoFirstWidth + handles;
  struct Case {
    const char* name;
    int splitWidth;
    QRect frame, area;
    int growth;
  };
  const std::vector<Case> cases = {
      {"room on the screen", 1100, window, screen, needed - 1100},
      {"a smaller screen", 1100, window, QRect(0, 0, 1366, 768), 1366 - 1100},
      {"a window as wide as its screen", 1600, QRect(0, 0, 1600, 900), screen, 0},
      {"wide enough already", 1500, QRect(0, 0, 1500, 900), screen, 0},
      {"no screen", 1100, window, QRect(), 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(MainSplitViewController::growth(test.splitWidth, needed, test.frame, test.area), test.growth);
  }
  const int grown = 1100 + MainSplitViewController::growth(1100, needed, window, screen);
  EXPECT_EQ(MainSplitViewController::fit(grown - handles,
                                         {true, MainSplitViewController::kSidebarFirstWidth, kSidebarMinimum},
                                         MainTabViewController::kMinimumWidth,
                                         {true, MainSplitViewController::kInfoFirstWidth, 200, 500}),
            QList<int>({MainSplitViewController::kSidebarFirstWidth, MainTabViewController::kMinimumWidth,
                        MainSplitViewController::kInfoFirstWidth}));
}

// A new window opens with the first widths: the history keeps its width when
// the info pane opens beside it, and the info pane opens at its own.
TEST_F(RepositorySplitWidthsTest, AFirstWindowShowsTheHistoryAndTheInfoPaneAtTheirFirstWidths) {
  openWindow(1100);
  EXPECT_FALSE(infoShown());
  EXPECT_EQ(sidebar(), MainSplitViewController::kSidebarFirstWidth);
  EXPECT_GE(split()->sizes().value(1), MainTabViewController::kMinimumWidth);

  document->window()->resize(1500, document->window()->height());
  ASSERT_TRUE(pumpMainUntil([&] { return split()->width() == 1500; }));
  document->windowController()->showInfo();
  ASSERT_TRUE(pumpMainUntil([&] { return info() == MainSplitViewController::kInfoFirstWidth; }));
  EXPECT_EQ(sidebar(), MainSplitViewController::kSidebarFirstWidth);
  document->windowController()->toggleInfo();
  EXPECT_EQ(sidebar(), MainSplitViewController::kSidebarFirstWidth);
}

// The widths the user drags to are kept by the window, whatever its width
// does, and by the next window of the kind.
TEST_F(RepositorySplitWidthsTest, DraggedWidthsAreKeptForTheNextWindow) {
  openWindow(1700);
  document->windowController()->showInfo();
  ASSERT_TRUE(pumpMainUntil([&] { return info() == MainSplitViewController::kInfoFirstWidth; }));
  dragDivider(*split(), 1, 80);
  dragDivider(*split(), 2, -60);
  int dragged = MainSplitViewController::kSidebarFirstWidth + 80;
  ASSERT_EQ(sidebar(), dragged);
  ASSERT_EQ(info(), MainSplitViewController::kInfoFirstWidth + 60);

  // A narrower window squeezes the info pane, and widening gives it back,
  // also after the history was dragged meanwhile.
  document->window()->resize(1500, document->window()->height());
  ASSERT_TRUE(pumpMainUntil([&] { return split()->width() == 1500; }));
  EXPECT_EQ(sidebar(), dragged);
  EXPECT_LT(info(), MainSplitViewController::kInfoFirstWidth + 60);
  dragDivider(*split(), 1, -20);
  dragged -= 20;
  ASSERT_EQ(sidebar(), dragged);
  document->window()->resize(1700, document->window()->height());
  ASSERT_TRUE(pumpMainUntil([&] { return info() == MainSplitViewController::kInfoFirstWidth + 60; }));

  openWindow(1700);
  EXPECT_FALSE(infoShown()) << "the info pane waits to be asked for";
  EXPECT_EQ(sidebar(), dragged);
  document->windowController()->showInfo();
  ASSERT_TRUE(pumpMainUntil([&] { return info() == MainSplitViewController::kInfoFirstWidth + 60; }));
  EXPECT_EQ(sidebar(), dragged);

  // Dragging the info pane shut collapses it; showing it again brings back
  // its width.
  dragDivider(*split(), 2, 600);
  EXPECT_TRUE(document->windowController()->isInfoCollapsed());
  document->windowController()->showInfo();
  ASSERT_TRUE(pumpMainUntil([&] { return info() == MainSplitViewController::kInfoFirstWidth + 60; }));

  // A kept state that is not the split's own is passed over.
  platform::UserDefaults::standard().setValue(MainSplitViewController::kAutosaveName, QByteArray("\xff\x01"));
  openWindow(1700);
  EXPECT_EQ(sidebar(), MainSplitViewController::kSidebarFirstWidth);
}

// Opening the info pane widens a window that has room on its screen, and a
// window at the screen's right edge grows to the left.
TEST(MainSplitViewControllerTest, OpeningTheInfoPaneWidensTheWindowWithinItsScreen) {
  platform::UserDefaults::standard().remove(MainSplitViewController::kAutosaveName);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  for (const bool atRightEdge : {false, true}) {
    SCOPED_TRACE(atRightEdge ? "at the right edge" : "with room on the right");
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* split = new MainSplitViewController;
    for (const int minimum : {100, 150, 0}) {
      auto* item = new QWidget;
      item->setMinimumWidth(minimum);
      split->addItem(item);
    }
    split->viewDidLoad();
    layout->addWidget(split);
    split->setItemCollapsed(2, true);
    window.resize(area.width() / 2, 300);
    window.move(atRightEdge ? area.right() - area.width() / 2 : area.left(), area.top());
    window.show();
    ASSERT_TRUE(pumpMainUntil([&] { return split->width() == area.width() / 2; }));
    split->setItemCollapsed(2, false);
    ASSERT_TRUE(pumpMainUntil([&] { return window.frameGeometry().width() == area.width(); }))
        << window.frameGeometry().width() << " of " << area.width();
    EXPECT_TRUE(area.contains(window.frameGeometry()));
    EXPECT_EQ(split->sizes().value(0), MainSplitViewController::kSidebarFirstWidth);
  }
  platform::UserDefaults::standard().remove(MainSplitViewController::kAutosaveName);
}
