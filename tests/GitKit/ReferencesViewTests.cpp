/*
 * Checks how reference chips are placed in a history row, folded into an overflow chip, drawn and
 * kept up to date. The layout tests call ReferencesLayout::place() with plain widths and look at
 * the placement it returns for each title. The view tests use a real repository, opened as a
 * document with a window, and go on from placement to painting, tooltips and refreshes. As
 * references load asynchronously, they are awaited before a view is built or a change is expected
 * to show.
 */
#include "GitCore/repository/ReferenceManager.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/document/RepositoryWindowController.h"
#include "GitKit/historyview/references/ReferencesLayout.h"
#include "GitKit/historyview/references/ReferencesView.h"
#include "UtilityKit/Colourway.h"
#include "platform/ui/appearance/SystemColors.h"
#include "tests/GitKit/RepositoryDocumentFixture.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QToolTip>

#include <random>

using namespace vantry;
using namespace vantry::test;
using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

// The layout tests take as many titles from the front as they have widths, so a case can have five
// chips at most.
const QStringList kTitles = {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
                             QStringLiteral("four"), QStringLiteral("five")};

// Every title is drawn in a full chip or named by a drawn overflow chip.
void expectNothingVanishes(const QStringList& titles, const QList<ReferencesLayout::Placement>& placements) {
  // One placement can show its own title and an overflow chip at once. Its title is therefore
  // added before the folded ones, which keeps `named` in the order of `titles`.
  QStringList named;
  for (qsizetype i = 0; i < placements.size(); ++i) {
    if (placements[i].showsFullLabel) named.append(titles[i]);
    if (placements[i].showsOverflowLabel)
      named += placements[i].overflowHelp.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
  EXPECT_EQ(named, titles);
}

}  // namespace

TEST(ReferencesLayout, FitsTheChipsIntoTheWidthGiven) {
  struct Expect {
    bool full;
    bool overflow;
    QString help;
  };
  struct Case {
    const char* name;
    QList<double> widths;
    double width;
    std::vector<Expect> expected;
  };
  const QString twoThree = QStringLiteral("two\nthree");
  // Chips lie end to end without gaps, so each starts at the sum of the widths before it. With
  // {150, 40, 100} in 200 the second runs from 150 to 190, past 179, and is folded together with
  // the third. With {180, 80} the second would start at 180 with 20 left, so the first keeps its
  // full chip and also carries the overflow chip.
  const std::vector<Case> cases = {
      {"all fit", {50, 40, 30}, 200, {{true, false, {}}, {true, false, {}}, {true, false, {}}}},
      {"the second has 50 left and ends past 179: the overflow chip names the rest",
       {150, 40, 100},
       200,
       {{true, false, {}}, {false, true, twoThree}, {false, false, {}}}},
      {"a short last chip is drawn whenever it starts before 179",
       {150, 10},
       200,
       {{true, false, {}}, {true, false, {}}}},
      {"a last chip 30 before the edge is drawn cut", {170, 80}, 200, {{true, false, {}}, {true, false, {}}}},
      {"a last chip 20 before the edge draws nothing, so the one before names it",
       {180, 80},
       200,
       {{true, true, QStringLiteral("two")}, {false, false, {}}}},
      {"too little room for its own chip yet ending early: it folds into the overflow chip",
       {150, 10, 100},
       200,
       {{true, false, {}}, {false, true, twoThree}, {false, false, {}}}},
      {"a wide first chip with more after it is drawn and followed by the overflow chip",
       {300, 40, 40},
       200,
       {{true, true, twoThree}, {false, false, {}}, {false, false, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QStringList titles = kTitles.mid(0, c.widths.size());
    const QList<ReferencesLayout::Placement> placements = ReferencesLayout::place(titles, c.widths, c.width);
    // Fatal on a mismatch, because the loop below indexes the placements by the expected count.
    ASSERT_EQ(placements.size(), qsizetype(c.expected.size()));
    for (size_t i = 0; i < c.expected.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(placements[qsizetype(i)].showsFullLabel, c.expected[i].full);
      EXPECT_EQ(placements[qsizetype(i)].showsOverflowLabel, c.expected[i].overflow);
      EXPECT_EQ(placements[qsizetype(i)].overflowHelp, c.expected[i].help);
    }
    expectNothingVanishes(titles, placements);
  }
  const QList<ReferencesLayout::Placement> cut = ReferencesLayout::place(kTitles.mid(0, 2), {170, 80}, 200);
  // The second chip starts at 170, so 200 - 170 = 30 of its 80 can be seen.
  EXPECT_DOUBLE_EQ(cut[1].visibleWidth, 30);
}

TEST(ReferencesLayout, NoChipVanishesAtAnyWidth) {
  // The fixed seed repeats the same widths on each run with a given standard library, and the
  // trace below names the round and width that failed.
  std::mt19937 random(20261227);
  std::uniform_int_distribution<int> chipWidth(26, 140);
  std::uniform_int_distribution<int> chipCount(1, 5);
  for (int round = 0; round < 300; ++round) {
    QList<double> widths;
    // The count is drawn once, when the loop starts; after that each pass draws one width.
    for (int k = chipCount(random); k > 0; --k) widths.append(chipWidth(random));
    const QStringList titles = kTitles.mid(0, widths.size());
    // Wide enough for the overflow chip at least.
    for (double width = ReferencesLayout::kOverflowLabelWidth; width <= 400; width += 7) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", width " << width);
      expectNothingVanishes(titles, ReferencesLayout::place(titles, widths, width));
    }
  }
}

TEST(ReferencesView, ConflictChipsAreOutlinedUntilTheRowIsHighlighted) {
  ReferenceLabel label({QStringLiteral("OURS"), QColor::fromRgbF(0, 0, 0, 0.555f),
                        [](bool) { return QColor(Qt::yellow); }, QFont::Medium, true});
  EXPECT_EQ(label.textColour(), QColor::fromRgbF(0, 0, 0, 0.555f));
  EXPECT_EQ(label.borderColour(), QColor::fromRgbF(0, 0, 0, 0.555f));
  EXPECT_EQ(label.backgroundColour(), QColor(Qt::yellow));
  label.setHighlighted(true);
  EXPECT_EQ(label.textColour(), QColor(Qt::white));
  EXPECT_EQ(label.borderColour().alpha(), 0);
  // Compared through rgb(), which has eight bits per channel and leaves alpha out.
  EXPECT_EQ(label.backgroundColour().rgb(), QColor::fromRgbF(0.175f, 0.175f, 0.175f).rgb());

  const ReferenceData overflow = ReferencesView::overflowData();
  EXPECT_EQ(overflow.title, QStringLiteral("\u2026"));
}

class ReferencesViewTest : public RepositoryDocumentTest {
 protected:
  void SetUp() override {
    repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("one\n"), QStringLiteral("one"));
    head = repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("two\n"), QStringLiteral("two"));
    repo.git({QStringLiteral("tag"), QStringLiteral("v1")});
    repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/main"), head});
    document = openDocument(repo);
    // The document loads its references in the background. Without this wait a view could be built
    // before the tag and the remote-tracking branch are known.
    ASSERT_TRUE(pumpMainUntil([&] {
      const auto references = document->repositoryController()->referenceManager();
      return references && references->state().headCommit && !references->tags(oid()).isEmpty() &&
             !references->remoteBranches(oid()).isEmpty();
    }));
    auto made = std::make_unique<RepositoryWindowController>(std::make_unique<RepositoryWindow>());
    // Read before the controller moves into the document; the fixture only borrows the window.
    window = qobject_cast<RepositoryWindow*>(made->window());
    document->addRepositoryWindowController(std::move(made));
  }

  OID oid() const { return *OID::fromRawValue(head); }

  GitRepo repo;
  QString head;
  std::shared_ptr<RepositoryDocument> document;
  RepositoryWindow* window = nullptr;
};

TEST_F(ReferencesViewTest, ShowsHeadTheTagThenTheBranchesAndFoldsWhatDoesNotFit) {
  // No controller is given, so the view finds the document through `window`, which as its parent
  // also deletes it.
  auto* view = new ReferencesView(oid(), true, true, {}, window);
  window->show();
  QStringList titles;
  for (const ReferenceData& data : view->references()) titles.append(data.title);
  EXPECT_EQ(titles, (QStringList{QStringLiteral("HEAD"), QStringLiteral("v1"), QStringLiteral("main"),
                                 QStringLiteral("origin/main")}));
  const QList<ReferenceData> data = view->references();
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // Index 1 is the tag v1. Its colour is computed per appearance, with more black in dark mode
    // (0.36) than in light (0.125).
    EXPECT_EQ(data[1].colour(dark),
              ColourwayShades::blend(SystemColors::color(SystemColor::systemOrange, dark), Qt::black,
                                     dark ? 0.36 : 0.125));
  }

  view->resize(view->sizeHint().width() + 10, 20);
  EXPECT_EQ(view->drawnLabels().size(), 4);
  EXPECT_EQ(view->overflowLabel(), nullptr);

  view->resize(60, 20);
  // At 60 wide the four chips no longer fit; fatal on null because the tooltip is read from this
  // label.
  ASSERT_NE(view->overflowLabel(), nullptr);
  const QStringList folded = view->overflowLabel()->toolTip().split(QLatin1Char('\n'));
  EXPECT_EQ(folded.last(), QStringLiteral("origin/main"));
  for (const ReferenceLabel* label : view->drawnLabels())
    EXPECT_LE(label->geometry().right(), 60) << label->data().title.toStdString();

  // The chips are drawn in their places, and the pointer resting on one
  // shows its title, on the overflow chip the titles it folds.
  QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, so it is filled before the view is rendered into it.
  image.fill(Qt::white);
  view->render(&image);
  QList<const ReferenceLabel*> chips = view->drawnLabels();
  ASSERT_GE(chips.size(), 2);
  for (const ReferenceLabel* chip : chips) {
    SCOPED_TRACE(chip->data().title.toStdString());
    const QRect place = chip->geometry();
    // In a chip this narrow, the pixel probed 2 from its left edge would not be clear of the
    // opposite edge.
    if (place.width() < 4) continue;
    // Left of the title, clear of the rounded corners.
    EXPECT_EQ(image.pixel(place.left() + 2, place.center().y()), chip->backgroundColour().rgb()) << "filled";
    QToolTip::hideText();
    // Sending the event directly avoids waiting for a real pointer to rest, and sendEvent()
    // returns only after the view has handled it, so the text can be read at once.
    QHelpEvent help(QEvent::ToolTip, place.center(), view->mapToGlobal(place.center()));
    QApplication::sendEvent(view, &help);
    EXPECT_EQ(QToolTip::text(),
              chip == view->overflowLabel() ? view->overflowLabel()->toolTip() : chip->data().title);
  }
  const QPoint past(chips.last()->geometry().right() + 2, 10);
  QToolTip::hideText();
  QHelpEvent help(QEvent::ToolTip, past, view->mapToGlobal(past));
  QApplication::sendEvent(view, &help);
  // Qt events start out accepted, so a false here means the event was actively turned down.
  EXPECT_FALSE(help.isAccepted()) << "no chip past the last answers";
  QToolTip::hideText();

  // Without the normal references only conflict sides could show.
  const ReferencesView conflictsOnly(oid(), true, false, {}, window);
  EXPECT_TRUE(conflictsOnly.references().isEmpty());
  // With nothing to show, the view asks for no room in the row.
  EXPECT_EQ(conflictsOnly.sizeHint(), QSize(0, 0));
}

TEST_F(ReferencesViewTest, FollowsTheTrackersWhenTheyPublish) {
  struct Case {
    const char* name;
    bool givenController;
    const char* tag;
  };
  // Each case adds a tag of its own: with v2 in both, the second would find it already there and
  // prove nothing about following a change.
  for (const Case& c :
       {Case{"found through its window", false, "v2"}, Case{"given its controller", true, "v3"}}) {
    SCOPED_TRACE(c.name);
    // A view given its controller needs no window around it.
    std::unique_ptr<ReferencesView> owned;
    ReferencesView* view = nullptr;
    if (c.givenController) {
      owned = std::make_unique<ReferencesView>(oid(), true, true, document->repositoryController());
      view = owned.get();
    } else {
      // Owned by the window, whereas the view in the other case belongs to `owned` and goes at the
      // end of the pass.
      view = new ReferencesView(oid(), true, true, {}, window);
    }
    // Wide enough for the new tag to get a chip of its own, since the wait below looks for its
    // title among the drawn labels and not in the overflow tooltip.
    view->resize(600, 20);
    repo.git({QStringLiteral("tag"), QString::fromUtf8(c.tag)});
    document->refresh(RefreshTrigger::manual);
    // The refresh finishes later, so the labels are asked for again on each try instead of being
    // kept from before.
    EXPECT_TRUE(pumpMainUntil([&] {
      for (const ReferenceLabel* label : view->drawnLabels())
        if (label->data().title == QString::fromUtf8(c.tag)) return true;
      return false;
    }));
  }
}
