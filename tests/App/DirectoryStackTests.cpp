/*
 * Checks which element of a folder path is expanded, how a limited width is shared out, and how
 * the pointer drives both. The first two tests use the model alone. The last one sends events to
 * the widget and reads the hover index back from its model.
 */
#include "app/welcome/DirectoryStack.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace vantry::app;

TEST(DirectoryStack, ExpandedElementAndTooltip) {
  DirectoryStackModel model({QStringLiteral("projects"), QStringLiteral("app"), QStringLiteral("src")});
  EXPECT_EQ(model.toolTip(), QStringLiteral("projects/app/src"));
  // Without a hover the last element is the expanded one; a hover moves that to the hovered
  // element until it is cleared.
  EXPECT_TRUE(model.isExpanded(2));
  EXPECT_FALSE(model.isExpanded(0));
  model.setHoverIndex(0);
  EXPECT_TRUE(model.isExpanded(0));
  EXPECT_FALSE(model.isExpanded(2));
  EXPECT_GT(model.priority(0), model.priority(2));
  model.setHoverIndex(std::nullopt);
  EXPECT_TRUE(model.isExpanded(2));

  EXPECT_EQ(DirectoryStackModel().toolTip(), QString());
  EXPECT_TRUE(DirectoryStackModel({QStringLiteral("one")}).isExpanded(0));
  DirectoryStackModel repeated({QStringLiteral("a"), QStringLiteral("a")});
  repeated.setHoverIndex(0);
  EXPECT_FALSE(repeated.isExpanded(1)) << "repeated names are distinct elements";
}

TEST(DirectoryStack, WidthGoesToTheHoveredThenTheLaterElements) {
  DirectoryStackModel model({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
  const std::vector<int> natural = {100, 100, 100};
  const std::vector<int> minimum = {20, 20, 20};
  struct Case {
    const char* name;
    std::optional<int> hover;
    int available;
    std::vector<int> expected;
  };
  // The widths add up to 300. With 150 available and no hover, 150 must go: the first gives 80 and
  // stops at its minimum of 20, the second gives 70 and keeps 30. With the first hovered, the
  // second gives 80 and the third 70. With 10 available the minimums win, and the total of 60
  // exceeds the space.
  const std::vector<Case> cases = {
      {"room for all", std::nullopt, 400, {100, 100, 100}},
      {"the first shrinks first", std::nullopt, 250, {50, 100, 100}},
      {"then the second", std::nullopt, 150, {20, 30, 100}},
      {"the hovered one keeps its width", 0, 150, {100, 20, 30}},
      {"never below the minimum", std::nullopt, 10, {20, 20, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model.setHoverIndex(c.hover);
    EXPECT_EQ(model.distributeWidths(natural, minimum, c.available), c.expected);
  }
}

TEST(DirectoryStack, PointerSetsAndLeavingClearsTheHover) {
  DirectoryStack stack({QStringLiteral("projects"), QStringLiteral("app"), QStringLiteral("src")});
  // The widget is never shown, so it needs a size before a position in it means anything.
  stack.resize(stack.sizeHint());
  EXPECT_EQ(stack.toolTip(), QStringLiteral("projects/app/src"));
  const QPointF inFirst(10, stack.height() / 2.0);
  QMouseEvent move(QEvent::MouseMove, inFirst, stack.mapToGlobal(inFirst), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(&stack, &move);
  EXPECT_EQ(stack.model().hoverIndex(), 0);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&stack, &leave);
  EXPECT_EQ(stack.model().hoverIndex(), std::nullopt);
}
