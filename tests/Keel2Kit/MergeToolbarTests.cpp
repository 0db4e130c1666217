/*
 * Tests the merge window's toolbar: which items it offers, how clicks and menus reach the view's
 * choose and navigation commands, and how its controls follow the selection and the Option key.
 * The fixture loads a small merge into a view, gives that view to a stub window and the window to
 * the toolbar controller. Tests then call the controller as a click would and read the result from
 * the middle pane. The last two tests use a real MergeToolWindow instead and send it key and
 * window events.
 */
#include "MergeFixture.h"

#include "Keel2Kit/compare/DrawnToolbarImages.h"
#include "Keel2Kit/compare/TrackingSegmentedControl.h"
#include "Keel2Kit/documents/MergeToolWindowController.h"
#include "Keel2Kit/window/MergeToolToolbarController.h"
#include "Keel2Kit/window/MergeToolWindow.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/commands/CommandRouter.h"

#include <QtTest/qtestspontaneevent.h>
#include <QAction>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace vantry;
using test::MergeSegment;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// Texts stand in the order left, middle, right. By index, 1 and 5 are conflicts, 3 is a plain
// change and the even ones are context; the tests below select by these numbers.
std::vector<MergeSegment> twoConflicts() {
  return {
      {SegmentType::context, s("a\n"), s("a\n"), s("a\n")},
      {SegmentType::conflict, s("l\n"), s(""), s("r\n")},
      {SegmentType::context, s("b\n"), s("b\n"), s("b\n")},
      {SegmentType::modification, s("old\n"), s("new\n"), s("new\n")},
      {SegmentType::context, s("c\n"), s("c\n"), s("c\n")},
      {SegmentType::conflict, s("x\n"), s(""), s("y\n")},
      {SegmentType::context, s("d\n"), s("d\n"), s("d\n")},
  };
}

// The least a toolbar needs of a window. Tests set git to switch between the two-file merge and
// git's mergetool.
class MergeWindow : public MergeToolWindowController {
 public:
  Keel2ViewController* keel2ViewController() const override { return view; }
  Encoding outputEncoding() const override { return Encoding::utf8(); }
  void setOutputEncoding(Encoding) override {}
  bool isCRLF() const override { return false; }
  bool isGitMergeTool() const override { return git; }

  Keel2ViewController* view = nullptr;
  bool git = false;
};

class MergeToolbar : public test::MergeViewTest {
 protected:
  void SetUp() override {
    load(twoConflicts());
    window.view = view.get();
    // Has to come before the first item() call: a choose control made without a window gets no
    // menus, as a later test shows.
    toolbar.setWindowController(&window);
  }
  MergeWindow window;
  MergeToolToolbarController toolbar;
};

TEST_F(MergeToolbar, OffersItsItemsOnceEachAndTheGitButtonsOnlyForGit) {
  using C = MergeToolToolbarController;
  EXPECT_EQ(toolbar.defaultItemIdentifiers(),
            (QStringList{C::kChoose, C::kFlexibleSpace, C::kChangeSummary, C::kNav}));
  // The toolbar already exists, so the second list shows that the window is asked anew at each
  // call.
  window.git = true;
  EXPECT_EQ(toolbar.defaultItemIdentifiers(), (QStringList{C::kChoose, C::kFlexibleSpace, C::kChangeSummary,
                                                           C::kNav, C::kFileHistory, C::kRepo}));
  EXPECT_EQ(toolbar.allowedItemIdentifiers(),
            (QStringList{C::kRepo, C::kFileHistory, C::kFlexibleSpace, C::kChoose, C::kSpace,
                         C::kChangeSummary, C::kNav}));
  QWidget* choose = toolbar.item(C::kChoose);
  ASSERT_NE(choose, nullptr);
  // An item is made once and handed out again, so the same pointer must come back.
  EXPECT_EQ(toolbar.item(C::kChoose), choose);
  EXPECT_EQ(toolbar.item(C::kNav), toolbar.item(C::kNav));
  EXPECT_EQ(toolbar.item(QStringLiteral("unknown")), nullptr);
  QToolBar bar;
  EXPECT_NE(toolbar.populate(bar, view.get()), nullptr) << "the change summary";
  // The bar took in the control made above instead of a second one. It is now the bar's child and
  // is deleted with it at the end of this test.
  EXPECT_EQ(choose->parent(), &bar);
  // A git window's nav control shows the conflict pictures until Option.
  EXPECT_FALSE(toolbar.navControl()->forceOption());
}

TEST_F(MergeToolbar, ClicksForwardTheChooseAndNavigationActions) {
  // Made for its effect alone, so that the choices below run with the control in place.
  toolbar.item(MergeToolToolbarController::kChoose);
  struct Case {
    const char* name;
    int segment;
    bool option;
    QString expected;
  };
  const std::vector<Case> chooses = {
      {"left", 0, false, s("l\n")},
      {"both, left first", 0, true, s("l\nr\n")},
      {"right", 1, false, s("r\n")},
      {"both, right first", 1, true, s("r\nl\n")},
  };
  for (const Case& c : chooses) {
    SCOPED_TRACE(c.name);
    // A fresh merge for each case, so that no choice builds on the one before.
    load(twoConflicts());
    select(1);
    toolbar.chooseSide(c.segment, c.option);
    EXPECT_EQ(segmentText(1), c.expected);
  }
  load(twoConflicts());
  select(1);
  // Starting at 1, the step without Option passes the plain change at 3 and lands on 5. The nav
  // control has not been made in this test, so the option argument alone decides between conflicts
  // and changes.
  toolbar.navUpOrDown(1, false);
  EXPECT_EQ(middle()->selectedEntryIndex(), 5) << "next conflict";
  toolbar.navUpOrDown(0, true);
  EXPECT_EQ(middle()->selectedEntryIndex(), 3) << "previous change";
  toolbar.navUpOrDown(0, false);
  EXPECT_EQ(middle()->selectedEntryIndex(), 1) << "previous conflict";
  toolbar.navUpOrDown(1, true);
  EXPECT_EQ(middle()->selectedEntryIndex(), 3) << "next change";
  // There are only segments 0 and 1, so 2 and -1 must do nothing. The untouched conflict's empty
  // middle shows as a lone line end.
  toolbar.chooseSide(2, false);
  toolbar.navUpOrDown(-1, false);
  EXPECT_EQ(segmentText(1), s("\n"));
}

// The most opaque pixel of a segment's picture, painted as the control
// paints it.
QColor inkOf(const platform::ui::SegmentedControl& control, int segment) {
  QImage image(toolbarImages::kToolbarImageSize, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels; without the fill they could count as ink.
  image.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the pixels are read.
    QPainter painter(&image);
    control.segmentIcon(segment).paint(&painter, image.rect());
  }
  QColor ink(Qt::transparent);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      // Edges are drawn partly transparent, so the most opaque pixel stands for the picture's real
      // colour. An empty picture gives transparent.
      if (pixel.alpha() > ink.alpha()) ink = pixel;
    }
  }
  return ink;
}

TEST_F(MergeToolbar, TheChooseControlIsEnabledInAChangeOnlyAndLooksIt) {
  TrackingSegmentedControl* choose =
      static_cast<TrackingSegmentedControl*>(toolbar.item(MergeToolToolbarController::kChoose));
  const bool dark = platform::ui::Appearance::isDark(QApplication::palette());
  const QColor label = platform::ui::SystemColors::color(platform::ui::SystemColor::label, dark);
  const QColor disabled = platform::ui::SystemColors::color(platform::ui::SystemColor::tertiaryLabel, dark);
  // The two colours must differ in opacity, or the checks below could not tell enabled from
  // disabled.
  ASSERT_LT(disabled.alpha(), label.alpha());
  // A difference of up to 3 in each channel leaves room for rounding while painting.
  const auto expectInk = [](const QColor& actual, const QColor& expected) {
    EXPECT_NEAR(actual.alpha(), expected.alpha(), 3);
    EXPECT_NEAR(actual.red(), expected.red(), 3);
    EXPECT_NEAR(actual.green(), expected.green(), 3);
    EXPECT_NEAR(actual.blue(), expected.blue(), 3);
  };
  // Segment 2 is context, where there is nothing to choose; segment 3, selected further down, is a
  // plain change and enables the control without being a conflict.
  select(2);
  EXPECT_FALSE(choose->isEnabled());
  for (int segment : {0, 1}) {
    SCOPED_TRACE(segment);
    expectInk(inkOf(*choose, segment), disabled);
  }
  select(3);
  EXPECT_TRUE(choose->isEnabled());
  for (int segment : {0, 1}) {
    SCOPED_TRACE(segment);
    expectInk(inkOf(*choose, segment), label);
  }
  // A comparison has no merged result to choose into.
  DiffToolAttributedStrings pair;
  load(pair);
  // The selections above reached the control by themselves; after this load the test asks for the
  // update.
  toolbar.updateToolbarItems();
  EXPECT_FALSE(choose->isEnabled());
}

TEST_F(MergeToolbar, TheSegmentMenusSendTheChooseCommands) {
  toolbar.item(MergeToolToolbarController::kChoose);
  // The empty string stands for the action that carries no command, between the single choices and
  // the choice of everything.
  const std::vector<std::vector<QString>> expected = {
      {Keel2ViewController::kChooseLeft, Keel2ViewController::kChooseBothLeftFirst, QString(),
       Keel2ViewController::kChooseAllFromLeft},
      {Keel2ViewController::kChooseRight, Keel2ViewController::kChooseBothRightFirst, QString(),
       Keel2ViewController::kChooseAllFromRight},
  };
  for (int segment = 0; segment < 2; ++segment) {
    SCOPED_TRACE(segment);
    QMenu* menu = toolbar.chooseMenu(segment);
    ASSERT_NE(menu, nullptr);
    std::vector<QString> commands;
    for (QAction* action : menu->actions())
      commands.push_back(platform::ui::CommandRouter::commandOf(action));
    EXPECT_EQ(commands, expected[size_t(segment)]);
  }
  // A control made with no window has no menus; the two-file merge's nav
  // control shows the change pictures for good.
  MergeToolToolbarController bare;
  bare.item(MergeToolToolbarController::kChoose);
  EXPECT_EQ(bare.chooseMenu(0), nullptr);
  // The nav control does not exist until its item is first asked for. It is made here with git
  // still false, which fixes it to the change pictures.
  EXPECT_TRUE(toolbar.navControl() == nullptr);
  static_cast<void>(toolbar.item(MergeToolToolbarController::kNav));
  EXPECT_TRUE(toolbar.navControl()->forceOption());
}

TEST_F(MergeToolbar, TheTwoFileMergeStepsThroughChangesAsItsControlShows) {
  // Making the control is what matters here: once it shows changes for good, a click without
  // Option steps from 1 to 3 and not on to the conflict at 5.
  static_cast<void>(toolbar.item(MergeToolToolbarController::kNav));
  select(1);
  toolbar.navUpOrDown(1, false);
  EXPECT_EQ(middle()->selectedEntryIndex(), 3) << "next change, not next conflict";
  toolbar.navUpOrDown(0, false);
  EXPECT_EQ(middle()->selectedEntryIndex(), 1);
}

TEST(MergeToolWindowTest, PublishesTheOptionKeyAtEveryModifierChange) {
  MergeToolWindow window;
  auto* view = new Keel2ViewController;
  // The window takes ownership of the view, so the test does not delete it.
  window.setCentralWidget(view);
  EXPECT_EQ(window.keel2ViewController(), view);
  window.show();
  // Active before the subscription, so that the activation's own reading of
  // the keyboard is not among what is published, and the keys go to this
  // window's focus widget, not to a window shown before.
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  std::vector<bool> published;
  // Held in a variable for the rest of the test, as the events below are to reach it.
  const platform::Subscription sink =
      window.optionKeyPublisher().subscribe([&](const bool& held) { published.push_back(held); });
  QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
  const auto send = [&](QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(type, key, modifiers);
    QApplication::sendEvent(focus, &event);
  };
  send(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
  send(QEvent::KeyPress, Qt::Key_Shift, Qt::AltModifier | Qt::ShiftModifier);
  send(QEvent::KeyRelease, Qt::Key_Shift, Qt::AltModifier);
  send(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
  send(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  // The first false comes from subscribing. The four Alt and Shift events then give true, true,
  // true and false, repeated values included, and the press of A adds nothing because no modifier
  // changed.
  EXPECT_EQ(published, (std::vector<bool>{false, true, true, true, false}));
}

TEST(MergeToolWindowTest, ReadsTheOptionKeyAgainWhenItBecomesActive) {
  MergeToolWindow window;
  window.setCentralWidget(new Keel2ViewController);
  MergeToolToolbarController items;
  auto* choose = static_cast<TrackingSegmentedControl*>(items.item(MergeToolToolbarController::kChoose));
  auto* bar = new QToolBar(&window);
  bar->addWidget(choose);
  window.addToolBar(Qt::TopToolBarArea, bar);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The key identifies the icon, so finding the same key later shows that the plain picture is
  // back.
  const qint64 plain = choose->segmentIcon(0).cacheKey();
  // As the window system delivers it, so that the keyboard's state follows.
  const auto sendAlt = [](QWidget* to, QEvent::Type type, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(type, Qt::Key_Alt, modifiers);
    QSpontaneKeyEvent::setSpontaneous(&event);
    // Called directly because sendEvent() would clear the spontaneous mark set just before.
    QApplication::instance()->notify(to, &event);
  };
  sendAlt(QApplication::focusWidget() ? QApplication::focusWidget() : &window, QEvent::KeyPress,
          Qt::AltModifier);
  ASSERT_TRUE(window.isOptionKeyPressed());
  // Makes sure the picture did change; otherwise the comparison with plain at the end would prove
  // nothing.
  ASSERT_NE(choose->segmentIcon(0).cacheKey(), plain) << "the pictures of choosing both";

  // Alt goes up while another window has the keyboard.
  QWidget other;
  other.show();
  // The application now knows that Alt is up, while the first window still holds its old state.
  sendAlt(&other, QEvent::KeyRelease, Qt::NoModifier);
  ASSERT_TRUE(window.isOptionKeyPressed()) << "this window saw no release";
  // Both events are sent by hand, so the outcome does not depend on how the window system moves
  // the focus.
  QEvent deactivate(QEvent::WindowDeactivate);
  QApplication::sendEvent(&window, &deactivate);
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(&window, &activate);
  EXPECT_FALSE(window.isOptionKeyPressed());
  EXPECT_EQ(choose->segmentIcon(0).cacheKey(), plain);

  // The same after a modal dialog over the window.
  sendAlt(QApplication::focusWidget() ? QApplication::focusWidget() : &window, QEvent::KeyPress,
          Qt::AltModifier);
  ASSERT_TRUE(window.isOptionKeyPressed());
  sendAlt(&other, QEvent::KeyRelease, Qt::NoModifier);
  // Qt sends this event to a window when the modal dialog that blocked it goes away. No activation
  // is sent this time, so this event alone must bring the new reading.
  QEvent unblocked(QEvent::WindowUnblocked);
  QApplication::sendEvent(&window, &unblocked);
  EXPECT_FALSE(window.isOptionKeyPressed());
  EXPECT_EQ(choose->segmentIcon(0).cacheKey(), plain);
}

}  // namespace
