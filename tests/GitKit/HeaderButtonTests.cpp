/*
 * Checks the tint, shape and refreshes of the header button by asking the button and by looking at
 * the pixels it paints. The fixture shows a window with one button, places the cursor and sends
 * the enter or leave event itself. Tests that need the cursor first move it over the button and
 * skip if the platform did not follow. The tint depends on selection, enabled state, mouse and
 * appearance, and the button has to refresh when one of them changes how it looks.
 */
#include "GitKit/difftext/HeaderButton.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/SystemColors.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QPixmap>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>

using namespace vantry;
using namespace vantry::test;
using platform::ui::SystemColor;
using platform::ui::SystemColors;
using Shape = HeaderButton::Shape;

namespace {

// Counts the calls and passes them on, so the button behaves as usual while a test compares the
// count before and after a change.
class CountingButton final : public HeaderButton {
 public:
  using HeaderButton::HeaderButton;
  void refresh() override {
    ++refreshes;
    HeaderButton::refresh();
  }
  int refreshes = 0;
};

// `colour` drawn over `background` as the screen shows it.
QColor over(const QColor& colour, const QColor& background) {
  // Each channel is alpha * top + (1 - alpha) * bottom, rounded. Black at alpha 0.6 over white
  // gives 0.4 * 255 = 102. An opaque colour comes out unchanged.
  const double alpha = colour.alphaF();
  const auto mix = [alpha](int top, int bottom) {
    return int(std::lround(alpha * top + (1 - alpha) * bottom));
  };
  return QColor(mix(colour.red(), background.red()), mix(colour.green(), background.green()),
                mix(colour.blue(), background.blue()));
}

// Allows a difference of 2 in each channel, because the painter may round its blending differently
// from over().
bool near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
         std::abs(a.blue() - b.blue()) <= 2;
}

std::string describe(const QColor& colour) { return colour.name().toStdString(); }

// A window in one appearance holding one button whose icon is a solid
// square, so that every pixel of the icon shows the tint.
class HeaderButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.setAutoFillBackground(true);
    window.resize(120, 60);
    QPixmap square(16, 16);
    square.fill(Qt::black);
    button = new CountingButton(&window);
    button->setIcon(QIcon(square));
    button->setIconSize(square.size());
    button->setGeometry(10, 10, 24, 24);
    window.show();
    // The window must be on screen before positions are mapped to global coordinates and the
    // cursor is placed.
    ASSERT_TRUE(pumpMainUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    // Starts with the cursor beside the button, wherever the pointer was before the test.
    moveCursor(false);
  }

  void setDark(bool dark) { window.setPalette(platform::ui::Appearance::palette(dark)); }

  // Puts the cursor over the button or over the window beside it, and
  // tells the button as the platform would.
  void moveCursor(bool inside) {
    // The outside point lies 40 pixels right of the button: 24 + 40 = 64 in its own coordinates,
    // 74 in the window's, which is within the window's width of 120.
    const QPoint local = inside ? button->rect().center() : QPoint(button->width() + 40, 5);
    QCursor::setPos(button->mapToGlobal(local));
    if (inside) {
      // sendEvent() delivers at once, so the button has handled the event when this method
      // returns.
      QEnterEvent enter(local, local, button->mapToGlobal(local));
      QCoreApplication::sendEvent(button, &enter);
    } else {
      QEvent leave(QEvent::Leave);
      QCoreApplication::sendEvent(button, &leave);
    }
  }
  // Tells whether QCursor::setPos() took effect. It compares with the button's centre, so it means
  // something only after moveCursor(true).
  bool cursorMoves() { return button->mapFromGlobal(QCursor::pos()) == button->rect().center(); }

  QColor iconPixel() { return window.grab().toImage().pixelColor(button->geometry().center()); }
  QColor background() { return window.palette().color(QPalette::Window); }

  QWidget window;
  // Owned by its parent widget, which is the window unless a test moves the button elsewhere.
  CountingButton* button = nullptr;
};

}  // namespace

TEST_F(HeaderButtonTest, TheIconsTintFollowsTheStateInBothAppearances) {
  moveCursor(true);
  if (!cursorMoves()) GTEST_SKIP() << "the platform does not move the cursor";
  struct Case {
    const char* name;
    bool selected;
    bool enabled;
    bool hovered;
    std::optional<SystemColor> colour;  // none: white
    Shape lightShape;
  };
  // Selection wins over the rest and gives white. Without it the accent colour needs a button that
  // is both enabled and under the mouse; otherwise the secondary label colour remains.
  const std::vector<Case> cases = {
      {"at rest", false, true, false, SystemColor::secondaryLabel, Shape::stroke},
      {"under the mouse", false, true, true, SystemColor::controlAccent, Shape::fill},
      {"disabled under the mouse", false, false, true, SystemColor::secondaryLabel, Shape::stroke},
      {"disabled", false, false, false, SystemColor::secondaryLabel, Shape::stroke},
      {"selected", true, true, false, std::nullopt, Shape::fill},
      {"selected under the mouse", true, true, true, std::nullopt, Shape::fill},
      {"selected and disabled under the mouse", true, false, true, std::nullopt, Shape::fill},
  };
  for (const bool dark : {false, true}) {
    setDark(dark);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (dark ? ", dark" : ", light"));
      button->setSelected(c.selected);
      button->setEnabled(c.enabled);
      moveCursor(c.hovered);
      // The mouse counts as inside even when the button is disabled; the disabled state alone
      // keeps the accent colour away.
      EXPECT_EQ(button->isMouseInside(), c.hovered);
      const QColor tint = c.colour ? SystemColors::color(*c.colour, dark) : QColor(Qt::white);
      EXPECT_EQ(button->tint(), tint);
      // System colours may be translucent, so the tint is blended with the window's background
      // before it is compared with the painted pixel.
      const QColor expected = over(tint, background());
      const QColor seen = iconPixel();
      EXPECT_TRUE(near(seen, expected)) << describe(seen) << " instead of " << describe(expected);
      // The shape follows the state in the light appearance only; in the dark one it is filled in
      // each case.
      EXPECT_EQ(button->shape(), dark ? Shape::fill : c.lightShape);
    }
  }
  // Outside the icon the button draws nothing.
  const QPoint corner = button->geometry().topLeft() + QPoint(1, 1);
  EXPECT_TRUE(near(window.grab().toImage().pixelColor(corner), background()));
}

TEST_F(HeaderButtonTest, SelectingRefreshesOnlyOnAChange) {
  const int before = button->refreshes;
  // The button starts unselected, so this changes nothing and must not refresh.
  button->setSelected(false);
  EXPECT_EQ(button->refreshes, before);
  button->setSelected(true);
  EXPECT_EQ(button->refreshes, before + 1);
  button->setSelected(true);
  EXPECT_EQ(button->refreshes, before + 1);
  EXPECT_EQ(button->tint(), QColor(Qt::white));
}

TEST_F(HeaderButtonTest, TheMouseIsNeverInsideAHiddenButtonOrOneWithoutAWindow) {
  moveCursor(true);
  if (!cursorMoves()) GTEST_SKIP() << "the platform does not move the cursor";
  EXPECT_TRUE(button->isMouseInside());

  auto* container = new QWidget(&window);
  container->setGeometry(window.rect());
  auto* nested = new HeaderButton(container);
  // Placed exactly over the first button, so the cursor is at its centre too. The test sends it no
  // enter event.
  nested->setGeometry(button->geometry());
  container->show();
  EXPECT_TRUE(nested->isMouseInside());
  container->hide();
  EXPECT_FALSE(nested->isMouseInside()) << "an ancestor is hidden";
  button->hide();
  EXPECT_FALSE(button->isMouseInside());

  HeaderButton alone;
  // It has the same geometry but neither a parent nor a shown window, so its numbers alone must
  // not count as a hit.
  alone.setGeometry(button->geometry());
  EXPECT_FALSE(alone.isMouseInside());
}

TEST_F(HeaderButtonTest, ANewAppearanceOrPlaceRefreshesTheTint) {
  struct Step {
    const char* name;
    std::function<void()> change;
    bool dark;
    bool deferred;
  };
  QWidget otherWindow;
  otherWindow.setPalette(platform::ui::Appearance::palette(true));
  // The third step moves the button into a window that is already dark, so the new colour comes
  // from the change of place and not from a palette set afterwards. From then on otherWindow owns
  // the button and deletes it when the test ends.
  const std::vector<Step> steps = {
      {"a dark palette", [&] { setDark(true); }, true, false},
      {"a light palette", [&] { setDark(false); }, false, false},
      {"a window in the dark appearance", [&] { button->setParent(&otherWindow); }, true, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const int before = button->refreshes;
    step.change();
    // At least one refresh is required and more are allowed, since one change may reach the button
    // through several events.
    EXPECT_GT(button->refreshes, before);
    EXPECT_EQ(button->tint(), SystemColors::color(SystemColor::secondaryLabel, step.dark));
    if (step.deferred) {
      // Counted after the immediate refresh, so the wait ends only with a further one from a later
      // turn of the event loop.
      const int now = button->refreshes;
      EXPECT_TRUE(pumpMainUntil([&] { return button->refreshes > now; })) << "once the move has settled";
    }
  }
}
