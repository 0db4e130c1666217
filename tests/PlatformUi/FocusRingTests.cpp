/*
 * Shows real windows and checks that keyboard focus is visible in them. The first test asks the
 * style's question, through the state flags a style option gets from the focused control, for
 * windows that open with focus, set it themselves or take it from a click. The second reads pixels
 * from a grabbed list view to see the frame's ring appear once the view gains focus, in light and
 * dark palettes. Both need an active window, since Qt reports a focus widget only then.
 */
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/controls/FocusFrame.h"
#include "platform/ui/controls/FocusRing.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyleOption>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace platform::ui;

// A failed wait returns from this helper alone, so the calling test goes on to its own checks.
void activate(QWidget& window) {
  window.show();
  window.activateWindow();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// What a style sees of a control when it decides whether to draw focus.
bool styleDrawsFocus(const QWidget& control) {
  QStyleOption option;
  option.initFrom(&control);
  // Qt fills the second flag from an attribute of the control's window, which a mouse click does
  // not normally set, so both flags are needed for the click case to prove anything.
  return (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange);
}

TEST(FocusRingTest, WindowsShowTheFocusTheyOpenWithAndKeepShowingIt) {
  FocusRing::showInEveryWindow();
  struct Case {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
    std::function<void(QWidget& window)> focus;
  };
  // The button is added before the field, so it comes first in the focus order. The returned
  // pointer owns the window and, through it, the layout and both controls.
  const auto withControls = [](QWidget* window) {
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(new QPushButton(QStringLiteral("First"), window));
    layout->addWidget(new QLineEdit(window));
    return std::unique_ptr<QWidget>(window);
  };
  const std::vector<Case> cases = {
      {"a window whose first control takes the focus on opening", [&] { return withControls(new QWidget); },
       [](QWidget&) {}},
      {"a dialog that puts the focus in its field itself", [&] { return withControls(new QDialog); },
       [](QWidget& window) { window.findChild<QLineEdit*>()->setFocus(Qt::OtherFocusReason); }},
      {"a click moves the focus", [&] { return withControls(new QWidget); },
       [](QWidget& window) { window.findChild<QLineEdit*>()->setFocus(Qt::MouseFocusReason); }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::unique_ptr<QWidget> window = test.make();
    activate(*window);
    test.focus(*window);
    QWidget* focused = QApplication::focusWidget();
    // Stops the test before the null pointer would be dereferenced below.
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->window(), window.get());
    EXPECT_TRUE(styleDrawsFocus(*focused));
  }
}

TEST(FocusRingTest, FrameRingsItsViewWhileTheViewHasTheFocus) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    QWidget window;
    window.setPalette(Appearance::palette(dark));
    auto* layout = new QVBoxLayout(&window);
    auto* list = new QListWidget(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(list);
    layout->addWidget(other);
    FocusFrame* frame = FocusFrame::attach(list);
    // Attaching twice gives back the same frame, so a view never carries two rings.
    EXPECT_EQ(FocusFrame::attach(list), frame);
    window.resize(300, 300);
    activate(window);
    // Focus goes to the other control first, so that the pixel read below shows the list's edge
    // without a ring.
    other->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(frame->isShowingFocus());
    const QColor ring = FocusRing::color(window.palette());
    // The middle of the top edge, in the list's own coordinates; the ring has to cover this pixel.
    const QPoint edge(list->width() / 2, 0);
    EXPECT_NE(list->grab().toImage().pixelColor(edge), ring);

    list->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(frame->isShowingFocus());
    EXPECT_EQ(frame->geometry(), list->rect());
    EXPECT_EQ(ring, SystemColors::color(SystemColor::controlAccent, dark));
    EXPECT_EQ(list->grab().toImage().pixelColor(edge), ring);
    // A child added later stays below the ring.
    auto* banner = new QLineEdit(list);
    // The banner covers the top 30 pixels, the probed one included, so the ring's colour survives
    // there only if the frame is stacked above it.
    banner->setGeometry(0, 0, list->width(), 30);
    banner->show();
    EXPECT_EQ(list->grab().toImage().pixelColor(edge), ring);
    // A screen reader finds the view's own children, not the ring.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list);
    for (int index = 0; index < accessible->childCount(); ++index)
      EXPECT_NE(accessible->child(index)->object(), frame);
  }
}

}  // namespace
