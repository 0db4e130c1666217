/*
 * Walks the accessibility tree that Qt exposes for the compare view and its controls, and checks
 * the names a screen reader would find there. One test reloads a single view as comparison, merge
 * and comparison again, and reads the pane names in order each time. The other reads the swap
 * button and the two navigation segments, whose names depend on the Option state.
 */
#include "MergeFixture.h"

#include "Keel2Core/compare/TwoWayComparison.h"
#include "Keel2Kit/compare/Keel2HeaderViewController.h"
#include "Keel2Kit/compare/MergeSplitViewController.h"
#include "Keel2Kit/compare/MergeToolSplitView.h"
#include "Keel2Kit/compare/TrackingSegmentedControl.h"
#include "Keel2Kit/difftool/KitToolbar.h"
#include "Keel2Kit/model/PaneIndex.h"

#include <QAccessible>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace vantry;
using test::MergeSegment;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// The names of the accessible objects under `root` whose role is `role`,
// in the order a screen reader walks them.
QStringList namesInOrder(QAccessibleInterface* root, QAccessible::Role role) {
  QStringList names;
  // The lambda is held in a std::function so that it can call itself. A node is recorded before
  // its children, which are visited by rising index, so the result has the tree's own order; null
  // children are passed over.
  std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
    if (!node) return;
    if (node->role() == role) names.append(node->text(QAccessible::Name));
    for (int index = 0; index < node->childCount(); ++index) walk(node->child(index));
  };
  walk(root);
  return names;
}

class ComparePaneAccessibility : public test::MergeViewTest {};

TEST_F(ComparePaneAccessibility, PanesAreNamedAndReadInTheirOrderOnScreen) {
  struct Case {
    const char* name;
    bool merge;
    QStringList panes;
  };
  // The last case goes back to two panes in the same view, so a middle pane still exposed after
  // the merge would show up as an extra name.
  const std::vector<Case> cases = {
      {"comparison", false, {s("Left side"), s("Right side")}},
      {"merge", true, {s("Left side"), s("Merged result"), s("Right side")}},
      {"comparison again", false, {s("Left side"), s("Right side")}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    if (test.merge) {
      load(std::vector<MergeSegment>{{SegmentType::context, s("a\n"), s("a\n"), s("a\n")},
                                     {SegmentType::conflict, s("l\n"), s(""), s("r\n")}});
    } else {
      load(*compareTexts(s("a\nb\n"), s("a\nc\n"), false, true, true));
    }
    QAccessibleInterface* split =
        QAccessible::queryAccessibleInterface(view->mergeSplitViewController()->splitView());
    ASSERT_TRUE(split);
    // The panes are picked out by their editable text role. The lists are compared whole, so a
    // wrong order, a missing pane or a further editable text under the split view fails.
    EXPECT_EQ(namesInOrder(split, QAccessible::EditableText), test.panes);
  }
}

TEST(CompareControlsAccessibility, ButtonsWithPicturesHaveNames) {
  Keel2HeaderViewController header;
  QAccessibleInterface* swap = QAccessible::queryAccessibleInterface(header.swapButton());
  ASSERT_TRUE(swap);
  EXPECT_EQ(swap->role(), QAccessible::Button);
  EXPECT_EQ(swap->text(QAccessible::Name), s("Swap the left and right sides"));

  QWidget host;
  TrackingSegmentedControl* navigation = kitToolbar::makeChangeNavigationControl(&host);
  // Option is set explicitly before the first names are read, and switched on later for the second
  // pair.
  navigation->setForceOption(false);
  QAccessibleInterface* group = QAccessible::queryAccessibleInterface(navigation);
  ASSERT_TRUE(group);
  ASSERT_EQ(group->childCount(), 2);
  EXPECT_EQ(group->child(0)->text(QAccessible::Name), s("Go to the previous change"));
  EXPECT_EQ(group->child(1)->text(QAccessible::Name), s("Go to the next change"));
  // With Option the segments step within the file, and say so.
  navigation->setForceOption(true);
  // The same group is asked again without a new query, so the names have to be worked out from the
  // current state, not kept from when the control was made.
  EXPECT_EQ(group->child(0)->text(QAccessible::Name), s("Go to the previous change in the file"));
  EXPECT_EQ(group->child(1)->text(QAccessible::Name), s("Go to the next change in the file"));
}

}  // namespace
