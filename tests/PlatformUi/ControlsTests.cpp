/*
 * Drives a segmented control and a popover the way a user would and checks what they report back.
 * The segmented control tests set a tracking mode, widths or labels, click by index or by mouse,
 * and then read the selection, the geometry and the drawn pixels. The popover tests check the
 * placement arithmetic on plain rectangles, then the signals around showing and closing, and
 * finally that a tip leaves keyboard and mouse to its window. Tables of cases run under
 * SCOPED_TRACE, so a failure names its case. The widgets need a QApplication that exists before
 * the test bodies run.
 */
#include "platform/UserDefaults.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/controls/Popover.h"
#include "platform/ui/controls/SegmentedControl.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace platform::ui;

TEST(SegmentedControlTest, ClicksFollowTheTrackingMode) {
  struct Case {
    const char* name;
    SegmentedControl::TrackingMode mode;
    std::vector<int> clicks;
    std::vector<bool> selected;
    // Expected selectedSegment() after the last click: -1 when nothing is selected. In "any
    // toggles" the clicks 0, 2, 2 switch segment 2 on and off again, so the answer falls back to
    // 0, the one still selected.
    int selectedSegment;
  };
  using Mode = SegmentedControl::TrackingMode;
  const std::vector<Case> cases = {{"one", Mode::selectOne, {0, 2}, {false, false, true}, 2},
                                   {"one twice", Mode::selectOne, {1, 1}, {false, true, false}, 1},
                                   {"any", Mode::selectAny, {0, 2}, {true, false, true}, 2},
                                   {"any toggles", Mode::selectAny, {0, 2, 2}, {true, false, false}, 0},
                                   {"momentary", Mode::momentary, {0, 1}, {false, false, false}, -1},
                                   {"disabled", Mode::selectOne, {3}, {false, false, false}, -1}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    SegmentedControl control;
    control.setTrackingMode(test.mode);
    control.setSegmentCount(4);
    // Segment 3 is the disabled one. The loop below reads only segments 0 to 2, so for the
    // "disabled" case it is selectedSegment() staying -1 that shows the click selected nothing.
    control.setSegmentEnabled(3, false);
    QSignalSpy activated(&control, &SegmentedControl::activated);
    for (int segment : test.clicks) control.click(segment);
    for (int segment = 0; segment < 3; ++segment)
      EXPECT_EQ(control.isSelected(segment), test.selected[size_t(segment)]);
    EXPECT_EQ(control.selectedSegment(), test.selectedSegment);
    // Each click on an enabled segment counts, also one that changes nothing: "one twice" expects
    // 2 signals. The name is wrapped in std::string so that the text is compared and not the
    // pointers.
    EXPECT_EQ(activated.count(), test.name == std::string("disabled") ? 0 : qsizetype(test.clicks.size()));
  }
}

TEST(SegmentedControlTest, SegmentsLieSideBySideAtTheirWidths) {
  SegmentedControl control;
  control.setSegmentCount(3);
  control.setSegmentWidth(0, 38);
  control.setSegmentWidth(1, 28);
  // Segment 2 gets no width of its own, so its width has to come from the label.
  control.setLabel(2, QStringLiteral("Wide label"));
  control.resize(control.sizeHint());
  EXPECT_EQ(control.segmentRect(1).left(), 38);
  EXPECT_EQ(control.segmentRect(1).width(), 28);
  EXPECT_GT(control.segmentRect(2).width(), 28);
  // QRect::right() is the last column inside the rectangle (left + width - 1), hence the + 1 to
  // get a width.
  EXPECT_EQ(control.sizeHint().width(), control.segmentRect(2).right() + 1);
  // Segment 0 is 38 wide and covers columns 0 to 37, so 37 is its last column and 38 the first of
  // segment 1. A point outside gives -1.
  EXPECT_EQ(control.segmentAt(QPoint(37, 5)), 0);
  EXPECT_EQ(control.segmentAt(QPoint(38, 5)), 1);
  EXPECT_EQ(control.segmentAt(QPoint(-1, 5)), -1);
}

TEST(SegmentedControlTest, MouseClickSelectsAndTheSelectionIsDrawnInTheAccentColour) {
  QTemporaryDir folder;
  // The settings live in the temporary folder, so the mode set here does not reach the user's own.
  // The folder is declared first and therefore outlives both the defaults and the appearance that
  // uses them.
  platform::UserDefaults defaults(folder.filePath(QStringLiteral("defaults")));
  // The palette belongs to the whole application, so it is put back at the end; otherwise later
  // tests could run with the colours of the last mode.
  const QPalette saved = QApplication::palette();
  Appearance appearance(defaults);
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    appearance.setMode(dark ? Appearance::Mode::dark : Appearance::Mode::light);
    // Made anew after the mode is set, so that no selection or colour carries over from the other
    // mode.
    SegmentedControl control;
    control.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    control.setSegmentCount(2);
    control.setLabel(0, QStringLiteral("Left"));
    control.setLabel(1, QStringLiteral("Right"));
    control.resize(control.sizeHint());
    control.show();
    const QRect right = control.segmentRect(1);
    QTest::mouseClick(&control, Qt::LeftButton, {}, right.center());
    EXPECT_EQ(control.selectedSegment(), 1);
    const QImage image = control.grab().toImage();
    const QColor accent = SystemColors::color(SystemColor::controlAccent);
    // The sample lies three pixels in from a corner, off the outermost pixels. rgb() leaves the
    // alpha out of the comparison.
    EXPECT_EQ(image.pixelColor(right.right() - 3, right.top() + 3).rgb(), accent.rgb());
    const QRect left = control.segmentRect(0);
    EXPECT_EQ(image.pixelColor(left.left() + 3, left.bottom() - 3).rgb(),
              SystemColors::color(SystemColor::textBackground).rgb());
  }
  QApplication::setPalette(saved);
}

TEST(PopoverTest, PlacementPrefersItsEdgeFlipsWhenThereIsNoRoomAndStaysOnScreen) {
  const QRect screen(0, 0, 1000, 800);
  const QSize size(200, 100);
  using Edge = Popover::Edge;
  struct Case {
    const char* name;
    QRect anchor;
    Edge edge;
    QRect expected;
  };
  // The popover keeps a gap of 4 and is centred on the anchor. For "below", y is 100 + 20 + 4 =
  // 124, and x is the anchor's centre 449 less half of 200, which is 349; QRect::center() rounds
  // 449.5 down. At the bottom, 750 + 20 + 4 + 100 = 874 exceeds 800, so it flips to 750 - 4 - 100
  // = 646. At the left edge, 9 - 100 = -91 is moved to 0.
  const std::vector<Case> cases = {
      {"below", QRect(400, 100, 100, 20), Edge::bottom, QRect(349, 124, 200, 100)},
      {"above", QRect(400, 300, 100, 20), Edge::top, QRect(349, 196, 200, 100)},
      {"below flips up at the bottom", QRect(400, 750, 100, 20), Edge::bottom, QRect(349, 646, 200, 100)},
      {"right flips left at the edge", QRect(900, 300, 50, 20), Edge::right, QRect(696, 259, 200, 100)},
      {"slides inside the left edge", QRect(0, 100, 20, 20), Edge::bottom, QRect(0, 124, 200, 100)},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(Popover::placement(test.anchor, size, screen, test.edge), test.expected);
  }
}

TEST(PopoverTest, ClosingAnnouncesItself) {
  QWidget anchor;
  anchor.resize(100, 30);
  anchor.show();
  Popover popover(new QLabel(QStringLiteral("Hello")), &anchor);
  // The spies are connected before the popover is shown, since a spy counts only what is emitted
  // after its creation.
  QSignalSpy willShow(&popover, &Popover::willShow);
  QSignalSpy willClose(&popover, &Popover::willClose);
  popover.showRelativeTo(anchor.rect(), &anchor, Popover::Edge::bottom);
  EXPECT_TRUE(popover.isVisible());
  popover.close();
  EXPECT_EQ(willShow.count(), 1);
  EXPECT_EQ(willClose.count(), 1);
}

// A tip takes none of the input meant for its window: the keys and the
// click that follow it reach the window, and the first of them closes it.
TEST(PopoverTest, ATipLeavesEveryKeyAndClickToItsWindow) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* field = new QLineEdit(&window);
  auto* button = new QPushButton(QStringLiteral("Go"), &window);
  layout->addWidget(field);
  layout->addWidget(button);
  window.resize(300, 120);
  window.show();
  window.activateWindow();
  // Without an active window QApplication::focusWidget() stays null and the focus check below
  // could not hold.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  field->setFocus();
  QSignalSpy clicked(button, &QPushButton::clicked);
  // Input goes to the QWindow and not to a widget, so it takes Qt's own routing, where an open
  // popup could catch it. Sent straight to the field it would arrive whatever the tip does. The
  // handle exists only once the window has been shown.
  QWindow* handle = window.windowHandle();

  struct Case {
    const char* name;
    std::function<void()> act;
    std::function<bool()> reached;
  };
  // The cases build on each other: End moves the cursor from 0 to 6 only because the first case
  // left "commit" in the field, and the click spy counts over the whole test.
  const std::vector<Case> cases = {
      {"the first word typed",
       [&] {
         for (const char key : std::string("commit")) QTest::keyClick(handle, key);
       },
       [&] { return field->text() == QStringLiteral("commit"); }},
      {"End",
       [&] {
         field->setCursorPosition(0);
         QTest::keyClick(handle, Qt::Key_End);
       },
       [&] { return field->cursorPosition() == field->text().size(); }},
      {"a click",
       [&] {
         // The position is relative to the window that receives the event, so the button's centre
         // is mapped to it.
         QTest::mouseClick(handle, Qt::LeftButton, {}, button->mapTo(&window, button->rect().center()));
       },
       [&] { return clicked.count() == 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tip deletes itself after closing, so it is held by a QPointer, which turns null instead
    // of dangling.
    QPointer<Popover> tip = new Popover(new QLabel(QStringLiteral("Tip")), &window, Popover::Behaviour::tip);
    tip->setAttribute(Qt::WA_DeleteOnClose);
    QSignalSpy willClose(tip.data(), &Popover::willClose);
    tip->showRelativeTo(window.rect(), &window, Popover::Edge::right);
    ASSERT_TRUE(tip->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), field) << "the window keeps the keyboard";
    c.act();
    EXPECT_TRUE(c.reached());
    // Typing "commit" sends six keys, of which the first closes the tip; the count stays 1 because
    // the other five find it closed already.
    EXPECT_EQ(willClose.count(), 1) << "the first key or click closes the tip";
    // The click can move the focus to the button; each case is to start with the field focused.
    field->setFocus();
  }
}

}  // namespace
