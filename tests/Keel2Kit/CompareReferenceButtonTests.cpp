/*
 * Checks where the compare view puts its two reference buttons, which type they have and whether
 * they show while the view changes between merge, comparison, single text and binary notice.
 * placeOf searches the header's heading rows for a button and turns its position into a Place,
 * which tests compare with the expected one; describe words a Place for failure messages. The
 * fixture holds one shown view, and place and shown read its current layout, so a test changes the
 * view first and asks afterwards.
 */
#include "GitKit/historyview/summary/FileInReferenceButton.h"
#include "GitKit/historyview/summary/FileInReferenceButtonHostingView.h"
#include "GitKit/historyview/summary/FileInReferenceButtonModel.h"
#include "Keel2Core/compare/TwoWayComparison.h"
#include "Keel2Kit/compare/Keel2HeaderViewController.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/compare/OneTwoWayTabViewController.h"
#include "tests/Keel2Kit/MergeFixture.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QHBoxLayout>

#include <gtest/gtest.h>

using namespace vantry;
using ButtonType = FileInReferenceButtonModel::ButtonType;

namespace {

// Where a widget sits in the header: which heading, and whether before the
// heading's stretch (its leading end) or after it.
struct Place {
  // Empty when neither heading's row holds the widget. `leading` is then false, so a default Place
  // equals the answer for a widget that was not found.
  std::optional<Side> heading;
  bool leading = false;
  friend bool operator==(const Place&, const Place&) = default;
};

// Walks the items of both rows in layout order. A row of button, stretch, label gives {side, true}
// for the button; label, stretch, button gives {side, false}. Items inside a nested layout are not
// searched.
Place placeOf(const Keel2ViewController& view, const QWidget* widget) {
  for (const Side side : kSides) {
    QHBoxLayout* row = view.headerViewController()->heading(side);
    bool beforeStretch = true;
    for (int i = 0; i < row->count(); ++i) {
      QLayoutItem* item = row->itemAt(i);
      // Cleared at the first stretch and not set again within the row; the next side starts over
      // with true.
      if (item->spacerItem()) beforeStretch = false;
      if (item->widget() == widget) return {side, beforeStretch};
    }
  }
  return {};
}

std::string describe(const Place& place) {
  if (!place.heading) return "nowhere";
  return std::string(*place.heading == Side::left ? "left" : "right") +
         (place.leading ? " leading" : " trailing");
}

class CompareReferenceButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    view.resize(800, 400);
    view.show();
    // Layout work posted by show() has to be done before a test reads positions.
    QApplication::processEvents();
  }

  void loadComparison() {
    // The texts differ in their second line. Equal texts would give no comparison and fail the
    // assertion below.
    std::optional<DiffToolAttributedStrings> texts =
        compareTexts(QStringLiteral("one\ntwo\n"), QStringLiteral("one\nthree\n"), false, true, true);
    ASSERT_TRUE(texts);
    view.load(*texts);
  }

  Place place(Side side) const { return placeOf(view, view.referenceButton(side)); }
  // isVisibleTo tells whether the button would show if the view did, so the state of the window
  // itself does not matter.
  bool shown(Side side) const { return view.referenceButton(side)->isVisibleTo(&view); }

  Keel2ViewController view;
};

}  // namespace

TEST_F(CompareReferenceButtons, EachSideHasItsButtonAtTheLeadingEndOfItsHeading) {
  // Nothing is loaded yet: ours and theirs at the leading ends is the state a new view starts in.
  for (const auto& [side, type] :
       {std::pair{Side::left, ButtonType::ours}, std::pair{Side::right, ButtonType::theirs}}) {
    SCOPED_TRACE(side == Side::left ? "left" : "right");
    EXPECT_EQ(view.referenceModel(side).buttonType(), type);
    EXPECT_EQ(place(side), (Place{side, true})) << describe(place(side));
    ASSERT_NE(view.referenceButton(side)->button(), nullptr)
        << "the button shows without a repository window";
    // Compares pointers, so the button has to hold the view's own model and not an equal copy.
    EXPECT_EQ(view.referenceButton(side)->model().get(), &view.referenceModel(side));
    EXPECT_TRUE(shown(side));
  }
}

TEST_F(CompareReferenceButtons, AMergeKeepsOursAndTheirsAndAComparisonTurnsThemIntoAAndB) {
  view.load(test::mergeTexts(
      {{SegmentType::context, QStringLiteral("a\n"), QStringLiteral("a\n"), QStringLiteral("a\n")},
       {SegmentType::conflict, QStringLiteral("b\n"), QStringLiteral("c\n"), QStringLiteral("d\n")}}));
  EXPECT_EQ(view.referenceModel(Side::left).buttonType(), ButtonType::ours);
  EXPECT_EQ(view.referenceModel(Side::right).buttonType(), ButtonType::theirs);

  // A fresh view, because the fixture's already holds a merge; this one goes from its starting
  // state straight to a comparison.
  Keel2ViewController comparison;
  comparison.show();
  std::optional<DiffToolAttributedStrings> texts =
      compareTexts(QStringLiteral("one\n"), QStringLiteral("two\n"), false, true, true);
  ASSERT_TRUE(texts);
  comparison.load(*texts);
  EXPECT_EQ(comparison.referenceModel(Side::left).buttonType(), ButtonType::a);
  EXPECT_EQ(comparison.referenceModel(Side::right).buttonType(), ButtonType::b);
  EXPECT_EQ(placeOf(comparison, comparison.referenceButton(Side::left)), (Place{Side::left, true}))
      << "outside a repository the left button stays where it was";
  EXPECT_FALSE(comparison.headerViewController()->middleStack()->isVisibleTo(&comparison));
}

// The difftool keeps to two panes with the left button moved beside the
// divider; then one text or the binary notice puts both buttons in the
// left heading, and the split gives the right one its heading back.
TEST_F(CompareReferenceButtons, TheButtonsFollowTheLayoutAndTheTabShown) {
  view.configureTwoPaneLayout(true);
  // No text is loaded here, so the layout call alone has changed the types to a and b.
  EXPECT_EQ(view.referenceModel(Side::left).buttonType(), ButtonType::a);
  EXPECT_EQ(view.referenceModel(Side::right).buttonType(), ButtonType::b);
  EXPECT_EQ(place(Side::left), (Place{Side::left, false})) << describe(place(Side::left));

  struct Case {
    const char* name;
    std::function<void()> show;
    Place right;
  };
  // The order matters: a case starts from the layout the one before it left, so the two splits
  // check the way back from the single text and from the binary notice.
  const std::vector<Case> cases{
      {"single text",
       [&] { view.loadSingleText(platform::AttributedString(QStringLiteral("only\n"))); },
       {Side::left, false}},
      {"split", [&] { loadComparison(); }, {Side::right, true}},
      {"binary", [&] { view.showBinary(); }, {Side::left, false}},
      {"split again", [&] { loadComparison(); }, {Side::right, true}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    each.show();
    QApplication::processEvents();
    EXPECT_EQ(place(Side::right), each.right) << describe(place(Side::right));
    EXPECT_EQ(place(Side::left), (Place{Side::left, false})) << describe(place(Side::left));
    EXPECT_TRUE(shown(Side::right));
  }
}

TEST_F(CompareReferenceButtons, AHiddenButtonStaysHiddenWhereverItMoves) {
  view.setReferenceButtonHidden(Side::right, true);
  EXPECT_TRUE(view.isReferenceButtonHidden(Side::right));
  EXPECT_FALSE(view.isReferenceButtonHidden(Side::left));
  EXPECT_FALSE(shown(Side::right));
  // Moving the button into another heading's row must not show it again.
  view.loadSingleText(platform::AttributedString(QStringLiteral("only\n")));
  QApplication::processEvents();
  EXPECT_FALSE(shown(Side::right)) << "moved into the left heading";
  view.setReferenceButtonHidden(Side::right, false);
  loadComparison();
  QApplication::processEvents();
  EXPECT_TRUE(shown(Side::right));
  EXPECT_TRUE(shown(Side::left));
}
