/*
 * Passes hand-built key and mouse events to SearchKeyRouting::handleWindowKeyEvent and checks both
 * its answer and its side effects on a real, active test window. A return of true means the window
 * goes on to deliver the event, and false means the routing consumed it. The tests share a fixture
 * that attaches the search field to an indexed repository and starts with focus on the list. They
 * cover typing that starts a search, contexts that keep their keys, and the closing and arrow
 * navigation of the menu.
 */
#include "GitKit/search/SearchKeyRouting.h"
#include "GitKit/search/SearchMenuTableView.h"
#include "tests/GitKit/SearchFieldFixture.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace vantry;
using namespace vantry::test;

namespace {

// The window is declared after the repository fixture, so it is destroyed first, while the client
// its field was attached to still exists.
class SearchKeyRoutingTests : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fixture.manager && fixture.waitUntilIndexed());
    window.field->attach(fixture.client, &window);
    window.show();
    QApplication::setActiveWindow(&window);
    // Focus only takes effect in an active window, so this wait has to come before setFocus. A
    // failed assertion here makes gtest skip the test body.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.list->setFocus();
  }

  // Whether the window would go on to deliver the key.
  bool dispatches(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                  const QString& text = QString()) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    return SearchKeyRouting::handleWindowKeyEvent(window, &window, &event);
  }

  // Selecting all and pressing Backspace empties the field first, so a second call in the same
  // test again ends with exactly "read". The menu appears some time after typing, hence the wait,
  // which checks the pointer before using it.
  void openMenu() {
    window.field->setFocus();
    window.field->selectAll();
    QTest::keyClick(window.field, Qt::Key_Backspace);
    QTest::keyClicks(window.field, QStringLiteral("read"));
    ASSERT_TRUE(OpenedRepository::waitFor([&] { return window.menu && window.menu->isVisible(); }));
  }

  SearchFieldRepository fixture;
  TestSearchWindow window;
};

TEST_F(SearchKeyRoutingTests, KeysTypedOverTheHistoryStartASearch) {
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool typesThrough;
  };
  // The modifier names follow macOS, where Qt reports Command as ControlModifier and Control as
  // MetaModifier. A quotation mark types through, but a plus sign does not.
  const std::vector<Case> cases = {
      {"a letter", Qt::Key_F, Qt::NoModifier, QStringLiteral("f"), true},
      {"shift and a letter", Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"), true},
      {"a digit", Qt::Key_4, Qt::NoModifier, QStringLiteral("4"), true},
      {"punctuation", Qt::Key_QuoteDbl, Qt::ShiftModifier, QStringLiteral("\""), true},
      {"a letter with a mark", Qt::Key_unknown, Qt::NoModifier, QStringLiteral("é"), true},
      {"command", Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"), false},
      {"option", Qt::Key_A, Qt::AltModifier, QStringLiteral("a"), false},
      {"control", Qt::Key_A, Qt::MetaModifier, QStringLiteral("a"), false},
      {"space", Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), false},
      {"tab", Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), false},
      {"an arrow", Qt::Key_Left, Qt::NoModifier, QString(), false},
      {"a symbol", Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A key that types through lands in the field, and the field keeps its own keys, so each case
    // must start from the list again. The field's text is deliberately not reset, because the
    // final check reads the accumulated characters.
    window.list->setFocus();
    window.interpretedWhileTypingThrough.clear();
    const bool dispatched = dispatches(c.key, c.modifiers, c.text);
    EXPECT_EQ(dispatched, !c.typesThrough);
    // This vector constructor takes a count and a value: a key that types through must leave
    // exactly one true entry, and other keys must leave none.
    EXPECT_EQ(window.interpretedWhileTypingThrough, std::vector<bool>(c.typesThrough ? 1 : 0, true));
    EXPECT_FALSE(window.isTypingThrough());
  }
  // The typed keys reached the field, which searched them.
  EXPECT_EQ(window.field->text(), QStringLiteral("fA4\"é"));
}

TEST_F(SearchKeyRoutingTests, EditableTextAndOtherContextsKeepTheirKeys) {
  auto* editor = new QLineEdit(&window);
  // A child added to a window that is already visible stays hidden until shown, and a hidden
  // widget cannot take focus.
  editor->show();
  struct Case {
    const char* name;
    std::optional<DiffContext> context;
    QWidget* focus;
    bool readOnly;
    bool typesThrough;
  };
  // The readOnly column only affects the editor. The last row differs from "an editable text" in
  // that flag alone, which flips the expected result.
  const std::vector<Case> cases = {
      {"the working copy", DiffContext::workspace, window.list, false, false},
      {"the stash builder", DiffContext::stashBuilder, window.list, false, false},
      {"no document", std::nullopt, window.list, false, false},
      {"an editable text", DiffContext::commit, editor, false, false},
      {"the search field itself", DiffContext::commit, window.field, false, false},
      {"a read-only text", DiffContext::commit, editor, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.diffContext = c.context;
    editor->setReadOnly(c.readOnly);
    c.focus->setFocus();
    window.interpretedWhileTypingThrough.clear();
    EXPECT_EQ(dispatches(Qt::Key_F, Qt::NoModifier, QStringLiteral("f")), !c.typesThrough);
    EXPECT_EQ(window.interpretedWhileTypingThrough.size(), c.typesThrough ? 1u : 0u);
  }
}

TEST_F(SearchKeyRoutingTests, EscapeAndClicksCloseTheMenu) {
  openMenu();
  // Shift+Escape is passed on and leaves the menu open, whereas plain Escape is consumed by
  // closing it.
  EXPECT_TRUE(dispatches(Qt::Key_Escape, Qt::ShiftModifier));
  EXPECT_TRUE(window.menu->isVisible());
  EXPECT_FALSE(dispatches(Qt::Key_Escape));
  EXPECT_FALSE(window.menu->isVisible());

  openMenu();
  QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), window.mapToGlobal(QPointF(5, 5)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // Unlike Escape, a click closes the menu and is still delivered, so whatever was clicked can
  // respond.
  EXPECT_TRUE(SearchKeyRouting::handleWindowKeyEvent(window, &window, &click));
  EXPECT_FALSE(window.menu->isVisible());
  // With the menu closed, Escape goes on as usual.
  EXPECT_TRUE(dispatches(Qt::Key_Escape));
}

TEST_F(SearchKeyRoutingTests, ArrowsMoveTheMenusHighlightWhileTheCaretStays) {
  window.field->setFocus();
  // Before the menu opens, Down is not intercepted.
  EXPECT_TRUE(dispatches(Qt::Key_Down));
  openMenu();
  SearchMenuTableView* table = window.field->searchMenuTableView();
  ASSERT_TRUE(table);
  // With nothing highlighted the row is -1, and Up is passed on without changing it. Two Downs
  // then go from -1 to 0 to 1, and one Up returns to 0.
  EXPECT_TRUE(dispatches(Qt::Key_Up));
  EXPECT_EQ(table->selectedRow(), -1);
  EXPECT_FALSE(dispatches(Qt::Key_Down));
  EXPECT_FALSE(dispatches(Qt::Key_Down));
  EXPECT_EQ(table->selectedRow(), 1);
  EXPECT_FALSE(dispatches(Qt::Key_Up));
  EXPECT_EQ(table->selectedRow(), 0);
  // Arrows with a modifier are left to the field, where they can serve caret movement or
  // selection, so the highlight must still be on row 0 afterwards.
  for (Qt::KeyboardModifier modifier :
       {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier}) {
    EXPECT_TRUE(dispatches(Qt::Key_Down, modifier));
    EXPECT_TRUE(dispatches(Qt::Key_Up, modifier));
  }
  EXPECT_EQ(table->selectedRow(), 0);
  EXPECT_EQ(window.field->text(), QStringLiteral("read"));
}

}  // namespace
