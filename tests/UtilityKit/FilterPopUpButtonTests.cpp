#include "UtilityKit/menus/FilterPopUpButton.h"
#include "UtilityKit/menus/MenuFilterWindow.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace vantry;

class BranchButton : public FilterPopUpButton {
 public:
  QAction* current = nullptr;

 protected:
  QAction* itemToSelect() const override { return current; }
};

class FilterPopUpButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
  QTest::keyClick(window->field(), Qt::Key_Down);
  QTest::keyClick(window->field(), Qt::Key_Return);
  EXPECT_EQ(logout.count(), 1);
  QApplication::processEvents();
  EXPECT_FALSE(button.filterWindow());
  EXPECT_EQ(button.text(), QStringLiteral("feature/logout"));
  EXPECT_EQ(button.selectedItem(), items[2]);

  window = typeIntoMenu(QStringLiteral("rel"));
  ASSERT_NE(window, nullptr);
  QTest::keyClick(window->field(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(button.filterWindow());
  EXPECT_EQ(button.selectedItem(), items[2]);  // nothing committed: the selection stays

  window = typeIntoMenu(QStringLiteral("zz"));
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->commitSelectedRow());  // no match, nothing to commit
  QTest::keyClick(window->field(), Qt::Key_Space);
  EXPECT_EQ(window->field()->text(), QStringLiteral("zz "));
  window->close();
}

TEST(MenuFilterWindowTest, PlacementHangsFromTheButtonOrRisesFromIt) {
  const QRect screen(0, 0, 1000, 800);
  const QRect button(100, 300, 160, 24);
  struct Case {
    const char* name;
    QRect menu;
    int height;
    QRect expected;
  };
  const std::vector<Case> cases = {
      {"below, fits", QRect(100, 324, 220, 400), 200, QRect(100, 300, 220, 200)},
      {"below, cut at the screen", QRect(100, 324, 220, 400), 700, QRect(100, 300, 220, 500)},
      {"above, rises", QRect(100, 0, 220, 300), 200, QRect(100, 124, 220, 200)},
      {"above, kept off the top", QRect(100, 0, 220, 300), 500, QRect(100, 8, 220, 316)},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(MenuFilterWindow::placement(button, test.menu, test.height, screen), test.expected);
  }
}

}  // namespace
