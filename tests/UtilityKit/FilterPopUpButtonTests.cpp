/*
 * Drives a pop-up button and its filter window with simulated key presses, then checks two static
 * geometry functions against tables of rectangles and points. The fixture shows a button with four
 * actions. Its helper opens the menu, sends the first character there and the rest to the field of
 * the window that takes over. The tests then read the list, the highlight, the triggered signals
 * and the button's selection. Window changes that follow a key are checked after a turn of the
 * event loop.
 */
#include "UtilityKit/menus/FilterPopUpButton.h"
#include "UtilityKit/menus/MenuFilterWindow.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace vantry;

// Lets a test choose what itemToSelect() returns, through `current`, and call select() without
// going through the menu.
class BranchButton : public FilterPopUpButton {
 public:
  using FilterPopUpButton::select;
  QAction* current = nullptr;

 protected:
  QAction* itemToSelect() const override { return current; }
};

class FilterPopUpButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The button is the parent of the actions and deletes them; `items` only points at them.
    for (const char* title : {"main", "feature/login", "feature/logout", "release"}) {
      items.append(new QAction(QString::fromLatin1(title), &button));
    }
    button.setUnfilteredItems(items);
    button.current = items[0];
    button.resize(160, 24);
    button.show();
    QApplication::processEvents();
  }

  // Opens the menu and types `text` into it.
  MenuFilterWindow* typeIntoMenu(const QString& text) {
    button.openMenu();
    QApplication::processEvents();
    EXPECT_TRUE(button.isMenuOpen());
    QTest::keyClicks(button.menu(), text.left(1));
    MenuFilterWindow* window = button.filterWindow();
    // One character leaves the field without a key press of its own, so the window stays as it
    // opened. The result may be null, which is why callers assert on it before use.
    if (window && text.size() > 1) QTest::keyClicks(window->field(), text.mid(1));
    return window;
  }

  BranchButton button;
  QList<QAction*> items;
};

TEST_F(FilterPopUpButtonTest, TypingInTheMenuOpensTheFilteredList) {
  MenuFilterWindow* window = typeIntoMenu(QStringLiteral("lo"));
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(button.menu()->isVisible());
  EXPECT_EQ(window->field()->text(), QStringLiteral("lo"));
  // "lo" is in "feature/login" and "feature/logout" only. The list's model does not count the
  // field as a row.
  EXPECT_EQ(window->list()->model()->rowCount(), 2);
  EXPECT_EQ(window->selectedItem(), items[1]);  // the first item is highlighted
  EXPECT_GE(window->width(), FilterPopUpButton::kMinimumMenuWidth);
}

TEST_F(FilterPopUpButtonTest, KeysMoveCommitAndClose) {
  QSignalSpy logout(items[2], &QAction::triggered);
  MenuFilterWindow* window = typeIntoMenu(QStringLiteral("f"));
  ASSERT_NE(window, nullptr);
  QTest::keyClick(window->field(), Qt::Key_Down);
  QTest::keyClick(window->field(), Qt::Key_Down);  // stops at the last item
  QTest::keyClick(window->field(), Qt::Key_Up);
  EXPECT_EQ(window->selectedItem(), items[1]);
  // "f" leaves the two feature titles, so this step goes from items[1] to items[2], and Return
  // then triggers "feature/logout".
  QTest::keyClick(window->field(), Qt::Key_Down);
  QTest::keyClick(window->field(), Qt::Key_Return);
  EXPECT_EQ(logout.count(), 1);
  QApplication::processEvents();
  EXPECT_FALSE(button.filterWindow());
  EXPECT_EQ(button.text(), QStringLiteral("feature/logout"));
  EXPECT_EQ(button.selectedItem(), items[2]);

  // This opens a new round: the window of the round before is gone, so its pointer must be
  // replaced before it is used.
  window = typeIntoMenu(QStringLiteral("rel"));
  ASSERT_NE(window, nullptr);
  QTest::keyClick(window->field(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(button.filterWindow());
  EXPECT_EQ(button.selectedItem(), items[2]);  // nothing committed: the selection stays

  window = typeIntoMenu(QStringLiteral("zz"));
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->commitSelectedRow());  // no match, nothing to commit
  // Without a highlighted row a space is ordinary text; with one it would commit the row.
  QTest::keyClick(window->field(), Qt::Key_Space);
  EXPECT_EQ(window->field()->text(), QStringLiteral("zz "));
  window->close();
}

TEST(MenuFilterWindowTest, PlacementHangsFromTheButtonOrRisesFromIt) {
  const QRect screen(0, 0, 1000, 800);
  const QRect menu(100, 0, 220, 300);  // only its left edge and width count
  struct Case {
    const char* name;
    QRect button;
    int height;
    QRect expected;
  };
  // Room below counts from the button's bottom edge: 576 + 24 leaves 800 - 600 = 200 and the menu
  // rises, while 575 leaves 201 and it hangs. A hanging menu starts at the button's top edge, so a
  // height of 700 is cut to 800 - 300 = 500. A rising one ends at the button's bottom edge, 650 +
  // 24 = 674, and starts no higher than 8, which leaves 666.
  const std::vector<Case> cases = {
      {"room below: hangs", QRect(100, 300, 160, 24), 200, QRect(100, 300, 220, 200)},
      {"hangs, cut at the screen", QRect(100, 300, 160, 24), 700, QRect(100, 300, 220, 500)},
      {"exactly 200 below: rises", QRect(100, 576, 160, 24), 200, QRect(100, 400, 220, 200)},
      {"201 below: hangs", QRect(100, 575, 160, 24), 100, QRect(100, 575, 220, 100)},
      {"rises, kept off the top", QRect(100, 650, 160, 24), 900, QRect(100, 8, 220, 666)},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(MenuFilterWindow::placement(test.button, menu, test.height, screen), test.expected);
  }
}

TEST(MenuFilterWindowTest, AutoScrollGoesOnAtTheWindowsEdgesWithinItsSpan) {
  const QRect window(100, 100, 200, 300);
  struct Case {
    const char* name;
    QPoint pointer;
    bool scrolls;
  };
  // The window spans x from 100 to 299, so 299 still counts and 310 does not, though its y of 110
  // lies in the top band. Above and below, distance does not stop the scrolling.
  for (const Case& test : std::vector<Case>{{"inner area", QPoint(150, 250), false},
                                            {"top band", QPoint(150, 110), true},
                                            {"above the window", QPoint(150, 20), true},
                                            {"below the window", QPoint(299, 500), true},
                                            {"beside the window", QPoint(310, 110), false}}) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(MenuFilterWindow::shouldAutoScroll(window, test.pointer), test.scrolls);
  }
}

TEST_F(FilterPopUpButtonTest, OpensWithoutHighlightAndShowsBandsWhereThereIsMore) {
  // The four titles of the fixture stay in front, so items[4] is "tag 0".
  for (int index = 0; index < 60; ++index)
    items.append(new QAction(QStringLiteral("tag %1").arg(index), &button));
  button.setUnfilteredItems(items);
  MenuFilterWindow* window = typeIntoMenu(QStringLiteral("t"));
  ASSERT_NE(window, nullptr);
  QApplication::processEvents();
  EXPECT_EQ(window->selectedItem(), nullptr);  // the first typed character opened it: no highlight yet
  EXPECT_LT(window->width(), 2 * FilterPopUpButton::kMinimumMenuWidth);  // one column, however long
  EXPECT_FALSE(window->isOverlayShown(MenuFilterWindow::Edge::top));
  // Where all rows fit there is nothing to scroll and no band to expect, so these checks need a
  // scroll bar with a range.
  if (window->list()->verticalScrollBar()->maximum() > 0) {
    EXPECT_TRUE(window->isOverlayShown(MenuFilterWindow::Edge::bottom));
    window->list()->scrollToBottom();
    EXPECT_TRUE(window->isOverlayShown(MenuFilterWindow::Edge::top));
    EXPECT_FALSE(window->isOverlayShown(MenuFilterWindow::Edge::bottom));
  }
  // "t" also matched the two feature titles; "tag" leaves just the sixty new items.
  QTest::keyClicks(window->field(), QStringLiteral("ag"));
  EXPECT_EQ(window->list()->model()->rowCount(), 60);
  EXPECT_EQ(window->selectedItem(), items[4]);  // typing highlights the first item
  QSignalSpy chosen(items[4], &QAction::triggered);
  QTest::keyClick(window->field(), Qt::Key_Space);  // a space with a highlight commits it
  EXPECT_EQ(chosen.count(), 1);
}

// A literal "&" in an item's title is shown as one, not taken for the
// button's mnemonic marker.
TEST_F(FilterPopUpButtonTest, AnAmpersandInTheChosenTitleIsShownAsItIs) {
  // Being local, this action is destroyed before the button and leaves its parent's children, so
  // it is not deleted twice.
  QAction both(QStringLiteral("Ours && Theirs"), &button);
  button.select(&both);
  // A push button's text in mnemonic form: "&&" draws one "&".
  EXPECT_EQ(button.text(), QStringLiteral("Ours && Theirs"));
}

}  // namespace
