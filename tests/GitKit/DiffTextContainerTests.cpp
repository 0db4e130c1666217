/*
 * Checks the banner that a diff container puts above its text when a file selection or the
 * 500-file cap narrows what is shown. The fakes supply the inputs: a result with a chosen number
 * of files, a selection kept per context, and a context publishing both. Most tests set the
 * selection's paths and then call updateBanner directly, while the button test drives the whole
 * loop through publishers, from a result sent on a worker thread to a click that clears the
 * selection. The rest measure the laid-out geometry and the painted colours, so the fixture needs
 * a real, exposed window.
 */
#include "GitKit/diffview/DiffTextContainerViewController.h"
#include "GitKit/diffview/DiffTextView.h"
#include "GitKit/diffview/FileSelectionBannerBox.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/text/TextFindBar.h"
#include "platform/ui/text/TextStorage.h"
#include "tests/GitKit/DiffTextFixture.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace vantry {
namespace {

// Drops the handler and returns an empty request, so no highlight tokens arrive to recolour text
// during a test.
class NoTransport : public HighlightTransport {
 public:
  std::unique_ptr<Request> requestTokens(const QString&, const QString&, HighlightClient::Handler) override {
    return std::make_unique<Request>();
  }
};

// A commit's diff view whose text the test writes itself.
class ContentController : public DiffTextViewController {
 public:
  explicit ContentController(HighlightTransport& transport) : DiffTextViewController(transport) {}
  std::optional<DiffContext> diffContext() const override { return DiffContext::commit; }

 protected:
  std::shared_ptr<DiffTextController> makeDiffTextController() override { return nullptr; }
};

// Tells "never picked" (no key, nullopt) from "picked, then emptied" (key with an empty list).
// Tests that write paths directly publish nothing; only clearSelectedRelativePaths does.
class Selection : public DiffFileSelection {
 public:
  std::optional<QStringList> selectedRelativePaths(DiffContext context) const override {
    if (!paths.contains(context)) return std::nullopt;
    return paths.value(context);
  }
  void clearSelectedRelativePaths(DiffContext context) override {
    // Stores an empty list rather than removing the key, so later lookups for this context return
    // an empty list, not nullopt.
    paths[context] = {};
    // Subscribers get the commit context's list, which is the context that Context and Result
    // report.
    published.send(paths.value(DiffContext::commit));
  }
  QMap<DiffContext, QStringList> paths;
  platform::Published<QStringList> published{QStringList()};
};

class Result : public DiffResult {
 public:
  // Files are named "0" to "files - 1", the same names paths() makes, so paths(3) picks the first
  // three files of Result(10).
  explicit Result(int files) {
    for (int i = 0; i < files; ++i)
      m_diff.push_back(test::pathDelta(QString::number(i), QString::number(i), DeltaType::modified));
  }
  const std::vector<Delta>& diff() const override { return m_diff; }
  DiffContext context() const override { return DiffContext::commit; }

 private:
  std::vector<Delta> m_diff;
};

class Context : public DiffTextContainerContext {
 public:
  explicit Context(Selection& selection) : m_selection(selection) {}
  DiffContext diffContext() const override { return DiffContext::commit; }
  std::optional<platform::Publisher<std::shared_ptr<const DiffResult>>> diffResultPublisher() const override {
    return results.publisher();
  }
  std::optional<platform::Publisher<QStringList>> selectedPathsPublisher() const override {
    return m_selection.published.publisher();
  }
  // Starts as null, so there is no diff result until a test sends one.
  platform::Published<std::shared_ptr<const DiffResult>> results{nullptr};

 private:
  Selection& m_selection;
};

QStringList paths(int count) {
  QStringList list;
  for (int i = 0; i < count; ++i) list << QString::number(i);
  return list;
}

class DiffTextContainerTest : public ::testing::Test {
 protected:
  // The window must be exposed before a test runs, because the tests read visibility, global
  // positions and rendered pixels. A failed ASSERT here skips the test body.
  void SetUp() override {
    content = std::make_shared<ContentController>(transport);
    container.setContentViewController(content);
    // Hands out the fixture's own selection, so a test can change the paths at any time and the
    // next lookup sees them.
    container.setFileSelectionLookup([this] { return &selection; });
    container.view()->resize(600, 400);
    container.view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(container.view()));
    container.viewDidAppear();
  }

  DiffTextView* textView() const { return content->textView(); }
  FileSelectionBannerBox* box() { return container.view()->box(); }
  // The banner's bottom edge in the text view's coordinates.
  int bannerBottom() {
    // Goes through global coordinates, so the result doesn't depend on how the banner and the text
    // view are nested.
    SuperDiffHeaderView* banner = container.view()->bannerView();
    return textView()->mapFromGlobal(banner->mapToGlobal(QPoint(0, banner->height()))).y();
  }

  // Members are destroyed in reverse order: the container goes first, while the selection its
  // lookup points to and the transport given to the content still exist. Keep the container last.
  NoTransport transport;
  Selection selection;
  std::shared_ptr<ContentController> content;
  DiffTextContainerViewController container;
};

// With a selection the total is the picked count once that passes the cap: 550 picked of 600 reads
// "500 of 550", while 450 picked reads "450 of 600". An emptied selection counts as none, so 10
// files show no banner and 600 show the capped text. Picking all 10 of 10 still shows the banner
// with its button.
TEST_F(DiffTextContainerTest, TheBannerSaysHowManyFilesAreShown) {
  struct Case {
    const char* name;
    int files;
    std::optional<int> selected;  // none: nothing ever picked
    std::optional<QString> text;
    bool action;
  };
  const std::vector<Case> cases = {
      {"one file, one picked", 1, 1, std::nullopt, false},
      {"all files of a small diff", 10, std::nullopt, std::nullopt, false},
      {"a picked subset", 10, 3, QStringLiteral("Showing 3 of 10 files"), true},
      {"every file picked", 10, 10, QStringLiteral("Showing 10 of 10 files"), true},
      {"the selection emptied", 10, 0, std::nullopt, false},
      {"over the cap, none picked", 600, 0,
       QStringLiteral("Showing first 500 of 600 files. Select other files to view them."), false},
      {"over the cap, never picked", 600, std::nullopt,
       QStringLiteral("Showing first 500 of 600 files. Select other files to view them."), false},
      {"more picked than the cap", 600, 550,
       QStringLiteral("Showing first 500 of 550 files. Select other files to view them."), false},
      {"fewer picked than the cap", 600, 450, QStringLiteral("Showing 450 of 600 files"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this a case with no selection would inherit the paths of the case before it.
    selection.paths.clear();
    if (c.selected) selection.paths[DiffContext::commit] = paths(*c.selected);
    container.updateBanner(Result(c.files));
    EXPECT_EQ(container.labelText(), c.text);
    EXPECT_EQ(container.isShowingBanner(), c.text.has_value());
    // isHidden reads the banner's own flag, whatever the visibility of its parents.
    EXPECT_EQ(container.view()->bannerView()->isHidden(), !c.text.has_value());
    if (!c.text) continue;
    EXPECT_EQ(box()->infoLabel()->text(), *c.text);
    // A label narrower than its size hint would cut the message off.
    EXPECT_GE(box()->infoLabel()->width(), box()->infoLabel()->sizeHint().width());
    EXPECT_EQ(box()->actionLabel()->isVisible(), c.action);
    EXPECT_EQ(box()->button()->isEnabled(), c.action);
    EXPECT_EQ(box()->button()->accessibleName(), QStringLiteral("Show All Files"));
    EXPECT_EQ(box()->button()->accessibleDescription(), *c.text);
  }
}

TEST_F(DiffTextContainerTest, PressingTheBannerShowsAllFilesAgain) {
  auto context = std::make_shared<Context>(selection);
  container.setContext(context);
  container.viewDidAppear();
  selection.paths[DiffContext::commit] = paths(3);
  // A control: the click must clear the commit paths and leave these two alone.
  selection.paths[DiffContext::workspace] = paths(2);
  // Results arrive on another thread; the banner follows on the main thread.
  std::thread([&] { context->results.send(std::make_shared<Result>(10)); }).join();
  // The join only ends the sending; the label changes once the main event loop has run, hence the
  // wait.
  ASSERT_TRUE(QTest::qWaitFor([&] { return container.labelText().has_value(); }));
  EXPECT_EQ(*container.labelText(), QStringLiteral("Showing 3 of 10 files"));

  QTest::mouseClick(box()->button(), Qt::LeftButton);
  EXPECT_EQ(selection.paths.value(DiffContext::commit), QStringList());
  EXPECT_EQ(selection.paths.value(DiffContext::workspace), paths(2));
  // Clearing publishes the empty list, and 10 files with nothing picked need no banner.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !container.labelText().has_value(); }));
  EXPECT_FALSE(container.isShowingBanner());
}

// The second call yields the same "3 of 10" text, so showingBannerChanged must not be emitted
// again.
TEST_F(DiffTextContainerTest, TheSameTextTwiceLaysTheBannerOutOnce) {
  QSignalSpy layouts(&container, &DiffTextContainerViewController::showingBannerChanged);
  selection.paths[DiffContext::commit] = paths(3);
  container.updateBanner(Result(10));
  container.updateBanner(Result(10));
  EXPECT_EQ(layouts.count(), 1);
}

TEST_F(DiffTextContainerTest, TheFirstLineStaysBelowTheBannerWithOrWithoutTheFindBar) {
  textView()->textStorage()->setAttributedString(
      platform::AttributedString(QStringLiteral("first\nsecond\n")));
  selection.paths[DiffContext::commit] = paths(3);
  container.updateBanner(Result(10));
  ASSERT_TRUE(container.isShowingBanner());
  EXPECT_EQ(container.bannerInset(), SuperDiffHeaderView::kStandardHeight);
  EXPECT_EQ(textView()->contentInsets().top(), bannerBottom());
  EXPECT_EQ(bannerBottom(), container.bannerInset());
  EXPECT_GE(textView()->viewport()->y(), container.bannerInset());

  struct Step {
    const char* name;
    bool findBar;
    bool banner;
  };
  // The steps share one view and build on each other, starting from a visible banner without a
  // find bar, so their order matters.
  const std::vector<Step> steps = {
      {"find bar shown under the banner", true, true},
      {"banner gone, find bar stays", true, false},
      {"banner back", true, true},
      {"find bar hidden", false, true},
      {"both gone", false, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.findBar)
      textView()->showFindBar();
    else
      textView()->hideFindBar();
    // The three picked paths stay set throughout; a diff of one file is what removes the banner.
    container.updateBanner(Result(s.banner ? 10 : 1));
    // Expects a literal 0 without a banner, so an inset left over from the previous step fails the
    // check.
    const int inset = s.banner ? container.bannerInset() : 0;
    EXPECT_EQ(textView()->contentInsets().top(), inset);
    const int bar = s.findBar ? textView()->findBar()->height() : 0;
    if (s.findBar) {
      EXPECT_TRUE(textView()->findBar()->isVisible());
      EXPECT_EQ(textView()->findBar()->y(), textView()->frameWidth() + inset);
    }
    // The text begins below both.
    EXPECT_EQ(textView()->viewport()->y(), textView()->frameWidth() + inset + bar);
  }
}

// The banner tells how many files show: an informational tint of the
// appearance, never an error's red, with the appearance's text on it.
TEST_F(DiffTextContainerTest, TheBannerTakesTheInformationalTintOfEachAppearance) {
  selection.paths[DiffContext::commit] = paths(3);
  container.updateBanner(Result(10));
  // Pointer away from the banner: the plain colours.
  QCursor::setPos(container.view()->mapToGlobal(QPoint(300, 300)));
  // Recomputes the fill for the pointer's new position at once, without waiting for a mouse event.
  box()->updateColours();
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    container.view()->setPalette(platform::ui::Appearance::palette(dark));
    const QImage image = container.view()->grab().toImage();
    // Left of the text, inside the banner.
    const QColor fill = image.pixelColor(3, 15);
    EXPECT_EQ(fill.rgb(), FileSelectionBannerBox::bannerColor(dark).rgb());
    EXPECT_GT(fill.blue(), fill.red() + 20) << "blue, not red";
    // Lightness runs from 0 to 255, so 128 splits light fills from dark ones.
    EXPECT_EQ(fill.lightness() > 128, !dark) << "a tint of the appearance's own ground";
    const QColor text = box()->infoLabel()->palette().color(QPalette::WindowText);
    EXPECT_GT(std::abs(text.lightness() - fill.lightness()), 110) << "the text reads on it";
    // The text's background below it follows the appearance.
    const QColor below = image.pixelColor(300, 300);
    EXPECT_EQ(platform::ui::Appearance::isDark(container.view()->palette()), dark);
    EXPECT_NE(below.rgb(), fill.rgb());
  }
}

TEST_F(DiffTextContainerTest, OnlyAnEnabledBannerLightsUpUnderThePointer) {
  struct Case {
    const char* name;
    int files;
    bool lights;
  };
  const std::vector<Case> cases = {
      {"filter banner, button enabled", 10, true},
      {"truncated banner, button disabled", 600, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Three of 10 picked gives the banner with an enabled button; an emptied selection of 600
    // files gives the capped one, whose button is disabled.
    selection.paths[DiffContext::commit] = paths(c.files == 10 ? 3 : 0);
    container.updateBanner(Result(c.files));
    ASSERT_TRUE(container.isShowingBanner());
    QCursor::setPos(box()->mapToGlobal(QPoint(5, 5)));
    box()->updateColours();
    const bool dark = platform::ui::Appearance::isDark(box()->palette());
    EXPECT_EQ(box()->fillColor() != FileSelectionBannerBox::bannerColor(dark), c.lights);
    // Moving the pointer well below the banner must bring back the plain colour, which also resets
    // the state for the next case.
    QCursor::setPos(container.view()->mapToGlobal(QPoint(300, 300)));
    box()->updateColours();
    EXPECT_EQ(box()->fillColor(), FileSelectionBannerBox::bannerColor(dark));
  }
}

}  // namespace
}  // namespace vantry
