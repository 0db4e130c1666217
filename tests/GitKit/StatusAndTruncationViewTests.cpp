/*
 * Tests two views that stand in for a diff's text: a one-line status label, and a notice for a
 * truncated delta that asks a controller for the whole patch. The truncation tests place the view
 * in a text view's viewport, bind a block to it, and then drive a fake controller's scrolling and
 * update publishers by hand. What they check is mostly the running number of requests the fake has
 * recorded. Parenting matters as much as binding, since the view stops observing when it is taken
 * out of the text.
 */
#include "GitKit/difftext/BinaryBlock.h"
#include "GitKit/difftext/ModeChangeBlock.h"
#include "GitKit/difftext/RenamedBlock.h"
#include "GitKit/difftext/SimpleDiffStatusBlockView.h"
#include "GitKit/difftext/TruncatedBlock.h"
#include "GitKit/difftext/TruncatedDeltaBlockView.h"
#include "GitKit/difftext/UnreadableBlock.h"
#include "GitKit/difftext/UntrackedBlock.h"
#include "GitKit/difftext/UntruncationController.h"
#include "tests/GitKit/DecoratedTextFixture.h"
#include "tests/GitKit/DiffTextFixture.h"

#include <QLabel>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace vantry {
namespace {

using platform::TextRange;

// The label's text as the user reads it.
QString shownText(const QLabel& label) {
  // The label holds HTML, so it is read through a text document, which drops the tags and decodes
  // entities. The expected strings can then be plain text.
  QTextDocument document;
  document.setHtml(label.text());
  return document.toPlainText();
}

// One view serves the whole table, so order counts: the last two rows follow "binary" and show
// that a block without a status line, or no block, clears the text left by the row before.
TEST(SimpleDiffStatusBlockView, ShowsEachStatusBlocksLineCentredSixtySixPointsIn) {
  // The modes are octal literals, and the status line shows them in octal too: 0100644 appears as
  // "100644".
  const auto modes = std::make_shared<const Delta>(test::pathDelta(
      QStringLiteral("run.sh"), QStringLiteral("run.sh"), DeltaType::modified, 0100644, 0100755));
  const auto lite = std::make_shared<const DeltaLite>(
      File::withPath(QStringLiteral("a")), File::withPath(QStringLiteral("a")), DeltaType::modified);
  struct Case {
    const char* name;
    std::shared_ptr<platform::TextBlock> block;
    QString shown;
  };
  const std::vector<Case> cases = {
      {"renamed", std::make_shared<RenamedBlock>(QStringLiteral("a/x.txt"), QStringLiteral("b/x.txt")),
       QStringLiteral("renamed: a/x.txt → b/x.txt")},
      {"mode changed", std::make_shared<ModeChangeBlock>(modes),
       QStringLiteral("mode changed: 100644 → 100755")},
      {"untracked", std::make_shared<UntrackedBlock>(), QStringLiteral("untracked")},
      {"unreadable", std::make_shared<UnreadableBlock>(), QStringLiteral("unreadable")},
      {"binary", std::make_shared<BinaryBlock>(), QStringLiteral("binary")},
      {"a block that is no status block", std::make_shared<TruncatedBlock>(lite), QString()},
      {"no block", nullptr, QString()},
  };
  SimpleDiffStatusBlockView view;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view.setBlock(c.block);
    // The cast gives null both for a block of another type and for no block, and both rows then
    // expect an empty label.
    const auto* status = dynamic_cast<const SimpleDiffStatusBlock*>(c.block.get());
    const auto text = status ? status->statusText() : std::nullopt;
    EXPECT_EQ(shownText(*view.label()), text ? text->string() : QString());
    // The exact text was compared just above. Here runs of white space are collapsed, so the table
    // need not repeat any spacing in the status line.
    EXPECT_EQ(shownText(*view.label()).simplified(), c.shown);
    EXPECT_TRUE(view.label()->text().contains(QLatin1String("align=\"center\"")));
    EXPECT_EQ(view.label()->pos(), QPoint(66, 0));
  }
  EXPECT_FALSE(view.drawsBackground());
}

// Stands in for the owner of the diff text. The scrolling query and its publisher read the same
// Published value, so a view that asks and a view that listens get the same answer. A request is
// only recorded by path and changes nothing else.
struct FakeController : UntruncationController {
  bool isScrolling() const override { return scrolling.value(); }
  platform::Publisher<bool> isScrollingPublisher() const override { return scrolling.publisher(); }
  platform::Publisher<int> diffTextUpdateCounterPublisher() const override { return counter.publisher(); }
  void untruncateDelta(const Delta& delta) override { asked.push_back(delta.displayPath()); }

  platform::Published<bool> scrolling{false};
  platform::Published<int> counter{0};
  std::vector<QString> asked;
};

// The controller is declared before the text view that points to it. Members are destroyed in
// reverse order, so the text view and the views parented into it go first and never outlive the
// controller.
struct TruncationFixture {
  TruncationFixture() {
    text.controller = &controller;
    // Seven characters with the line break, which is what the range {0, 7} given to the view in
    // the next test covers.
    text.textStorage()->setAttributedString(platform::AttributedString(QStringLiteral("notice\n")));
  }
  std::shared_ptr<TruncatedBlock> truncated(const QString& path = QStringLiteral("big.bin")) const {
    return std::make_shared<TruncatedBlock>(
        std::make_shared<const Delta>(test::pathDelta(path, path, DeltaType::modified)));
  }
  std::size_t asked() const { return controller.asked.size(); }

  FakeController controller;
  test::DecoratedTestView text;
};

TEST(TruncatedDeltaBlockView, AsksForTheWholePatchOnlyOnceScrollingHasStopped) {
  TruncationFixture f;
  // Sent before the view is bound, so that binding already meets a scrolling text and has to hold
  // its request back.
  f.controller.scrolling.send(true);
  auto* view = new TruncatedDeltaBlockView;
  view->setParent(f.text.viewport());
  view->setBlock(f.truncated());
  view->setRange(TextRange{0, 7});
  EXPECT_EQ(f.asked(), 0u) << "bound while scrolling";

  struct Step {
    const char* name;
    std::function<void()> event;
    // The total since the start of the test, not the number added by this step.
    std::size_t asked;
  };
  // The total goes 0, 1, 1, 2, 2, 2, 3. A repeated false is no new stop and asks nothing. An
  // update asks at once when the text is still, while one that arrives during scrolling asks
  // nothing until scrolling stops, which brings the third request.
  const std::vector<Step> steps = {
      {"scrolling stops", [&] { f.controller.scrolling.send(false); }, 1},
      {"a repeated 'not scrolling'", [&] { f.controller.scrolling.send(false); }, 1},
      {"the diff text is updated", [&] { f.controller.counter.send(1); }, 2},
      {"scrolling starts", [&] { f.controller.scrolling.send(true); }, 2},
      {"an update while scrolling", [&] { f.controller.counter.send(2); }, 2},
      {"scrolling stops again", [&] { f.controller.scrolling.send(false); }, 3},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.event();
    EXPECT_EQ(f.asked(), step.asked);
  }
  EXPECT_EQ(f.controller.asked.back(), QStringLiteral("big.bin"));
}

TEST(TruncatedDeltaBlockView, StopsAskingOutsideTheTextAndKeepsItsSubscriptionWithoutAController) {
  TruncationFixture f;
  auto* view = new TruncatedDeltaBlockView;
  view->setParent(f.text.viewport());
  view->setBlock(f.truncated());
  // Entering the viewport and binding may each cause a request, so only a lower bound is checked,
  // and the later steps compare with this count instead of a fixed number.
  const std::size_t whenBound = f.asked();
  EXPECT_GE(whenBound, 1u);
  // Leaving the viewport ends the observation, which the update sent next confirms by adding no
  // request. It also makes the test the view's owner until it is parented again.
  view->setParent(nullptr);
  EXPECT_FALSE(view->isObservingScrolling());
  f.controller.counter.send(5);
  EXPECT_EQ(f.asked(), whenBound);

  view->setParent(f.text.viewport());
  EXPECT_TRUE(view->isObservingScrolling());
  const std::size_t back = f.asked();
  EXPECT_GT(back, whenBound) << "re-entering asks again";

  // Only the text view's pointer is cleared; the fake and its publishers live on. The update below
  // can therefore still reach the view, which then finds nobody to ask.
  f.text.controller = nullptr;
  view->observeScrolling();
  EXPECT_TRUE(view->isObservingScrolling());
  f.controller.counter.send(6);
  EXPECT_EQ(f.asked(), back) << "no controller to ask, though still subscribed";
  delete view;
}

// A lite delta gives no request even though the text is still and an update arrives, the very
// conditions under which a full delta is asked for.
TEST(TruncatedDeltaBlockView, ALiteDeltaIsNeverAskedForAndTheIndicatorFadesInAnewOnEachBinding) {
  TruncationFixture f;
  auto* view = new TruncatedDeltaBlockView;
  view->setParent(f.text.viewport());
  view->setBlock(std::make_shared<TruncatedBlock>(std::make_shared<const DeltaLite>(
      File::withPath(QStringLiteral("l")), File::withPath(QStringLiteral("l")), DeltaType::modified)));
  f.controller.counter.send(1);
  EXPECT_EQ(f.asked(), 0u);

  // Moves the fade to 400 of its 600 milliseconds, so that a time of 0 after the next binding can
  // only come from a restart.
  view->fadeAnimation()->setCurrentTime(400);
  view->setBlock(f.truncated());
  EXPECT_EQ(view->fadeAnimation()->state(), QAbstractAnimation::Running);
  EXPECT_EQ(view->fadeAnimation()->currentTime(), 0);
  EXPECT_EQ(view->fadeAnimation()->startValue().toDouble(), 0.0);
  EXPECT_EQ(view->fadeAnimation()->duration(), 600);
  EXPECT_EQ(view->progressView()->minimum(), view->progressView()->maximum()) << "a busy indicator";
}

}  // namespace
}  // namespace vantry
