#include "Keel2Kit/window/BaseRepoToolbar.h"
#include "Keel2Kit/window/MainSplitViewController.h"
#include "tests/Keel2Kit/RepositoryWindowFixture.h"

#include <QAccessible>
#include <QSplitterHandle>

#include <gtest/gtest.h>

#include <functional>

using namespace vantry;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// The controls under `root` that a screen reader announces by name, shown or
// not, with the object name of the nearest widget for the failure message.
struct Control {
  QAccessible::Role role;
  QString name;
  QString where;
};
std::vector<Control> controlsUnder(QAccessibleInterface* root) {
  static const QList<QAccessible::Role> kinds = {QAccessible::Button, QAccessible::ButtonMenu,
                                                 QAccessible::RadioButton, QAccessible::CheckBox,
                                                 QAccessible::EditableText};
  std::vector<Control> controls;
  std::function<void(QAccessibleInterface*, QString)> walk = [&](QAccessibleInterface* node, QString where) {
    if (!node) return;
    if (node->object() && !node->object()->objectName().isEmpty()) where = node->object()->objectName();
    if (kinds.contains(node->role()))
      controls.push_back({node->role(), node->text(QAccessible::Name), where});
    for (int index = 0; index < node->childCount(); ++index) walk(node->child(index), where);
  };
  walk(root, QString());
  return controls;
}

class RepositoryWindowAccessibility : public test::RepositoryWindowFixture {
 protected:
  void SetUp() override {
    RepositoryWindowFixture::SetUp();
    write(S("a.txt"), "one\n");
    commitAll();
    openDocument();
    showWindow();
  }
};

}  // namespace

// Every control of the toolbar has a name, those that show only a picture,
// the search field and the button of the items a narrow window cannot show
// too.
TEST_F(RepositoryWindowAccessibility, EveryToolbarControlHasAName) {
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(document->window()->toolbar());
  ASSERT_TRUE(bar);
  const std::vector<Control> controls = controlsUnder(bar);
  ASSERT_GE(controls.size(), 6u);
  for (const Control& control : controls) {
    SCOPED_TRACE(control.where.toStdString());
    EXPECT_FALSE(control.name.isEmpty());
  }
  const auto named = [&](const QString& where) {
    for (const Control& control : controls)
      if (control.where == where) return control.name;
    return S("(none)");
  };
  EXPECT_EQ(named(S("searchField")), S("Search Commits"));
  EXPECT_EQ(named(S("ignoreWhitespace")), S("Ignore whitespace"));
  EXPECT_EQ(named(S("qt_toolbar_ext_button")), S("More toolbar items"));
}

// A screen reader walks the split's items in their order on screen: the
// history, the diff, then the info pane, whether shown or collapsed.
TEST_F(RepositoryWindowAccessibility, TheSplitListsItsItemsInTheirOrderOnScreen) {
  MainSplitViewController* split = document->window()->mainSplitViewController();
  ASSERT_NE(split, nullptr);
  for (bool infoShown : {false, true, false}) {
    SCOPED_TRACE(infoShown);
    split->setItemCollapsed(split->count() - 1, !infoShown);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(split);
    ASSERT_TRUE(node);
    QStringList items;
    for (int index = 0; index < node->childCount(); ++index) {
      QObject* object = node->child(index)->object();
      if (object && !qobject_cast<QSplitterHandle*>(object)) items.append(object->objectName());
    }
    EXPECT_EQ(items, (QStringList{S("SidebarSplitView"), S("MainTabView"), S("InfoTabView")}));
  }
}
