/*
 * Checks how the workspace row presents its two models: the conflict list model supplies the
 * summary and the unresolved files, the header model the highlight and the count. The view is
 * built once per test and the models are changed under it, so the expectations also show that it
 * follows them without being rebuilt. The last test covers the symbol pixmaps on their own, at
 * several device pixel ratios.
 */
#include "GitCore/repository/SummaryTracker.h"
#include "app/repository/ConflictListStyle.h"
#include "app/repository/ConflictListSymbol.h"
#include "app/repository/WorkspaceCellModel.h"
#include "app/repository/WorkspaceCellView.h"
#include "tests/App/ConflictListModelFixture.h"

#include <QLabel>
#include <QPixmap>

#include <cmath>

using namespace vantry;
using namespace vantry::test;

// Adds nothing to the conflict list fixture but a suite name of its own; the model, the defaults
// and the merge helpers are inherited.
class WorkspaceCellViewTest : public ConflictListModelTest {};

TEST_F(WorkspaceCellViewTest, TheSymbolFollowsUnresolvedFilesAndTheSizeFollowsTheSummary) {
  // Both sides change the only line of both files, each differently, so neither file can merge by
  // itself and two conflicts are left to resolve.
  mergeInConflict({{QStringLiteral("a.txt"), "base\n"}, {QStringLiteral("b.txt"), "base\n"}},
                  {{QStringLiteral("a.txt"), "ours\n"}, {QStringLiteral("b.txt"), "ours\n"}},
                  {{QStringLiteral("a.txt"), "theirs\n"}, {QStringLiteral("b.txt"), "theirs\n"}});
  open();
  // The merge's summary names its branches, read off the main thread.
  ASSERT_TRUE(pumpMainUntil([&] { return !model->summary().isEmpty(); }));
  const auto headerModel = std::make_shared<WorkspaceCellModel>();
  WorkspaceCellView view(model, headerModel);
  view.show();

  EXPECT_TRUE(view.hasSummary());
  EXPECT_EQ(view.summaryLabel()->text(), model->summary());
  EXPECT_FALSE(view.summaryLabel()->isHidden());
  EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("Workspace"));
  // The title takes the headline style while a summary stands with it; the next test expects
  // title2 without one.
  EXPECT_EQ(view.titleLabel()->font(), conflictListFont(ConflictListTextStyle::headline));
  EXPECT_FALSE(view.conflictSymbol()->isHidden());
  EXPECT_TRUE(view.folderSymbol()->isHidden());
  // The badge follows the row's highlight.
  EXPECT_TRUE(view.conflictSymbol()->isHighlighted());
  headerModel->setHighlighted(false);
  EXPECT_FALSE(view.conflictSymbol()->isHighlighted());

  // One of two files resolved is not enough: b.txt is still unresolved, so the conflict symbol
  // stays. Only after the second does the folder take its place, and the summary remains even
  // then.
  model->markResolved(QStringLiteral("a.txt"));
  EXPECT_FALSE(view.conflictSymbol()->isHidden());
  model->markResolved(QStringLiteral("b.txt"));
  EXPECT_TRUE(view.conflictSymbol()->isHidden());
  EXPECT_FALSE(view.folderSymbol()->isHidden());
  EXPECT_FALSE(view.summaryLabel()->isHidden());
}

TEST_F(WorkspaceCellViewTest, WithoutASummaryTheRowIsCompactAndTheBadgeShowsPositiveCounts) {
  // A model without a repository has neither rows nor a summary.
  model = ConflictListModel::make(
      nullptr, [] { return QList<QUrl>(); }, &defaults);
  // A fresh header model, so no count has been set when the badge is first looked at.
  const auto headerModel = std::make_shared<WorkspaceCellModel>();
  WorkspaceCellView view(model, headerModel);
  view.show();
  EXPECT_FALSE(view.hasSummary());
  EXPECT_TRUE(view.summaryLabel()->isHidden());
  EXPECT_EQ(view.titleLabel()->font(), conflictListFont(ConflictListTextStyle::title2));
  EXPECT_FALSE(view.folderSymbol()->isHidden());
  EXPECT_TRUE(view.conflictSymbol()->isHidden());

  struct Case {
    const char* name;
    int count;
    bool badge;
  };
  // The cases run on one view, in this order: the badge has to stay hidden through 0 and -2 before
  // the count of 1 brings it out.
  for (const Case& c : std::vector<Case>{
           {"none", 0, false}, {"below zero", -2, false}, {"one", 1, true}, {"many", 1234, true}}) {
    SCOPED_TRACE(c.name);
    headerModel->setDeltaOrConflictCount(c.count);
    // The view reports the count as it was set, even -2; only the badge leaves it out.
    EXPECT_EQ(view.count(), c.count);
    EXPECT_EQ(!view.badge()->isHidden(), c.badge);
    // A hidden badge gives up its spacing too, so the row keeps no gap for it.
    EXPECT_EQ(view.badgeSpacing(), c.badge ? WorkspaceCellView::kBadgeSpacing : 0);
    if (c.badge) {
      // Grouped by the default locale, so 1234 reads "1,234" in US English.
      EXPECT_EQ(view.badge()->text(), QLocale().toString(c.count));
      // Its rounded fill comes with the first count it shows.
      EXPECT_TRUE(view.badge()->styleSheet().contains(QStringLiteral("border-radius")));
    }
  }
}

// On a screen of two device pixels a pixel the symbols are drawn at that
// scale, not drawn at one and enlarged: as many device pixels as the
// screen shows, and the finer picture in them.
TEST(ConflictListSymbolPixmap, IsDrawnAtTheScreensScale) {
  const QColor ink(Qt::black);
  const QPixmap single = conflictListSymbolPixmap(QStringLiteral("folder.fill"), 16, ink, 1);
  ASSERT_FALSE(single.isNull());
  EXPECT_EQ(single.size(), QSize(16, 16));
  EXPECT_EQ(single.devicePixelRatio(), 1);
  // A fractional ratio is tried beside the whole one: 16 points make 32 device pixels at 2 and 24
  // at 1.5.
  for (const qreal ratio : {2.0, 1.5}) {
    SCOPED_TRACE(ratio);
    const QPixmap scaled = conflictListSymbolPixmap(QStringLiteral("folder.fill"), 16, ink, ratio);
    EXPECT_EQ(scaled.devicePixelRatio(), ratio);
    EXPECT_EQ(scaled.size(), QSize(int(std::ceil(16 * ratio)), int(std::ceil(16 * ratio))));
    // Divided by the ratio, the size is 16 by 16 again, so the symbol takes the same room in a
    // layout at any of these scales.
    EXPECT_EQ(scaled.deviceIndependentSize(), QSizeF(scaled.size()) / ratio);
    const QImage enlarged = single.toImage().scaled(scaled.size());
    // Images of different formats never compare equal, so without the conversion this could pass
    // on the format alone and say nothing about the picture.
    EXPECT_NE(scaled.toImage().convertToFormat(enlarged.format()), enlarged);
  }
}
