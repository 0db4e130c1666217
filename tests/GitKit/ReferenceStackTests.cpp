/*
 * Checks how a row of reference chips shares out a limited width, and how the chips are coloured.
 * The static fit() decides from widths alone how many chips stay and whether an overflow chip is
 * needed; the view tests then resize a real stack and compare its shown titles and overflow
 * tooltip with the full list. The common rule is that a title is either shown or named in the
 * tooltip, in the order the chips were added.
 */
#include "GitKit/historyview/references/ReferenceChip.h"
#include "GitKit/historyview/references/ReferenceStackView.h"
#include "UtilityKit/Colourway.h"
#include "platform/ui/appearance/SystemColors.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace vantry;
using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

using Fit = ReferenceStackView::Fit;

// Every chip either has its place or is named by the shown overflow chip.
void expectNoChipVanishes(const ReferenceStackView& view) {
  // Shown titles come first and folded ones after, so the comparison also catches a title that is
  // named twice or out of order. A hidden chip without an overflow chip fails too, since the
  // tooltip counts only while that chip is shown.
  QStringList named = view.visibleTitles();
  if (view.showsOverflow()) named += view.overflowToolTip().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  QStringList all;
  for (const ReferenceChip* chip : view.chips()) all.append(chip->title());
  EXPECT_EQ(named, all);
}

}  // namespace

TEST(ReferenceStackView, TheChipsAddedLastGiveWayFirst) {
  const QList<int> three = {40, 40, 40};
  struct Case {
    const char* name;
    QList<int> widths;
    int available;
    Fit fit;
  };
  // Gaps of 3 explain the numbers: 3 * 40 + 2 * 3 = 126 fits exactly. At 125, two chips and the 21
  // wide overflow chip take 83 + 3 + 21 = 107. At 60 even one chip would need 40 + 3 + 21 = 64, so
  // none stays.
  const std::vector<Case> cases = {
      {"room to spare", three, 200, {3, false}},
      {"exactly enough", three, 126, {3, false}},
      {"a point short: the third gives way", three, 125, {2, true}},
      {"room for the overflow chip alone", three, 60, {0, true}},
      {"no room at all: the overflow chip still names them", three, 0, {0, true}},
      {"no chips", {}, 100, {0, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReferenceStackView::fit(c.widths, 21, c.available), c.fit);
  }
  const QList<int> many(1000, 1);
  // Room is no limit here, as 1000 chips of width 1 need far less than 100000; the cap on shown
  // chips alone brings in the overflow chip.
  EXPECT_EQ(ReferenceStackView::fit(many, 21, 100000), (Fit{ReferenceStackView::kMostShownChips, true}));
}

TEST(ReferenceStackView, NamesEveryChipThatGaveWayAtEveryWidth) {
  ReferenceStackView view;
  view.show();
  EXPECT_FALSE(view.hasVisibleReferences());
  EXPECT_FALSE(view.showsOverflow());
  const QColor blue = SystemColors::color(SystemColor::systemBlue);
  for (const char* title : {"HEAD", "v1.0", "main", "origin/main", "origin/a-much-longer-branch-name"})
    view.addReference(QString::fromLatin1(title), blue, std::nullopt, QFont::Light);
  const int full = view.sizeHint().width();
  for (int width = 0; width <= full + 10; ++width) {
    SCOPED_TRACE(width);
    view.resize(width, view.sizeHint().height());
    expectNoChipVanishes(view);
    // True even at width 0, where the overflow chip stands in for the references.
    EXPECT_TRUE(view.hasVisibleReferences());
    EXPECT_EQ(view.showsOverflow(), width < full);
  }
  view.resize(full / 2, view.sizeHint().height());
  const QStringList shown = view.visibleTitles();
  ASSERT_FALSE(shown.isEmpty());
  // HEAD was added first, so it is the last to give way.
  EXPECT_EQ(shown.first(), QStringLiteral("HEAD"));
  EXPECT_TRUE(view.overflowToolTip().endsWith(QStringLiteral("origin/a-much-longer-branch-name")));

  // Grown again, every chip comes back and the overflow chip goes.
  view.resize(full, view.sizeHint().height());
  EXPECT_EQ(view.visibleTitles().size(), 5);
  EXPECT_FALSE(view.showsOverflow());

  view.removeAllReferences();
  EXPECT_TRUE(view.chips().isEmpty());
  EXPECT_FALSE(view.hasVisibleReferences());
  view.addReference(QStringLiteral("x"), blue, QStringLiteral("tip"), QFont::Normal);
  view.resize(200, 20);
  EXPECT_EQ(view.visibleTitles(), QStringList{QStringLiteral("x")});
  EXPECT_GE(view.chips().first()->width(), ReferenceChip::kMinimumWidth);
  EXPECT_EQ(view.chips().first()->toolTip(), QStringLiteral("tip"));
}

TEST(ReferenceStackView, ChipsOfAHighlightedRowTakeTheDarkenedAccent) {
  ReferenceStackView view;
  const QColor orange = SystemColors::color(SystemColor::systemOrange);
  view.addReference(QStringLiteral("v1"), orange, std::nullopt, QFont::Light);
  view.resize(200, 30);
  // Fetched once and kept across the loop: highlighting has to recolour the existing chip, not
  // replace it.
  const ReferenceChip* chip = view.chips().first();
  const QColor background = SystemColors::color(SystemColor::textBackground);
  struct Case {
    const char* name;
    bool highlighted;
    QColor base;
  };
  const std::vector<Case> cases = {
      {"own colour", false, orange},
      {"highlighted", true,
       ColourwayShades::blend(SystemColors::color(SystemColor::controlAccent), Qt::black, 0.4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view.setHighlighted(c.highlighted);
    // In both states the base colour is mixed with a tenth of the text background.
    const QColor expected = ColourwayShades::blend(c.base, background, 0.1);
    EXPECT_EQ(chip->fillColor(), expected);
    // Probed in the padding left of the text, clear of the rounded corners.
    const QImage image = const_cast<ReferenceChip*>(chip)->grab().toImage();
    const QColor probe = image.pixelColor(3, image.height() / 2);
    // The tolerance of 3 leaves room for rounding while the colour is painted and read back.
    EXPECT_NEAR(probe.red(), expected.red(), 3);
    EXPECT_NEAR(probe.green(), expected.green(), 3);
    EXPECT_NEAR(probe.blue(), expected.blue(), 3);
  }
}
