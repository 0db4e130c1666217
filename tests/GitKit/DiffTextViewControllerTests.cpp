/*
 * Drives a diff text view controller from the loading of its views to the time its view outlives
 * it, with deltas, conflicts, loading box, scrolling and floating header in between. A fixture
 * puts the controller's view in a window that starts hidden; showing that window makes the
 * controller build its diff text controller, which asks the test subclass for the deltas to show.
 * Much of the work ends on a later turn of the main loop, so tests pump the loop until a condition
 * holds and check afterwards. Highlight requests go to a silent transport whose counter one test
 * reads. Two tests build real git repositories, one to compare the text with git's own output and
 * one to bring about a merge conflict.
 */
#include "GitCore/git/LibGitHandle.h"
#include "GitCore/git/LibGitScope.h"
#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/difftext/DeltaRichTextManager.h"
#include "GitKit/difftext/DiffTextController.h"
#include "GitKit/difftext/DiffTextDocument.h"
#include "GitKit/difftext/HeaderView.h"
#include "GitKit/difftext/RepositoryWindowLink.h"
#include "GitKit/diffview/DiffLayoutManager.h"
#include "GitKit/diffview/DiffPaintStyle.h"
#include "GitKit/diffview/DiffTextView.h"
#include "GitKit/diffview/DiffTextViewController.h"
#include "GitKit/diffview/DiffView.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/text/TextStorage.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/GitKit/DiffTextFixture.h"
#include "tests/GitKit/SilentTransport.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <thread>

using platform::TextRange;
using vantry::test::S;
using vantry::test::SilentTransport;

namespace vantry {
namespace {

// Stands in for a document without a repository: its manager gets an empty weak pointer.
class FakeDocument : public DiffTextDocument {
 public:
  std::shared_ptr<DeltaRichTextManager> richTextManager() const override { return manager; }
  int maxVisibleLineCount() const override { return 70; }
  platform::Publisher<platform::Notification> refreshPublisher(RefreshTrigger) override {
    // The subscriber is ignored, so no refresh ever arrives this way and a test has to ask for an
    // update through setDeltas.
    return platform::Publisher<platform::Notification>([](auto) { return platform::Subscription(); });
  }
  std::shared_ptr<DeltaRichTextManager> manager =
      std::make_shared<DeltaRichTextManager>(std::weak_ptr<RepositoryController>());
};

// Shows the deltas it is given, as a commit's diff would.
class DeltasViewController : public DiffTextViewController {
 public:
  DeltasViewController(std::shared_ptr<DiffTextDocument> document, HighlightTransport& transport)
      : DiffTextViewController(transport), m_document(std::move(document)) {}

  // Works before and after the first appearance. Without a diff text controller the deltas are
  // just kept, and makeDiffTextController asks for the update that picks them up.
  void setDeltas(std::vector<Delta> deltas) {
    m_deltas = std::move(deltas);
    if (diffTextController()) diffTextController()->setNeedsUpdate();
  }
  std::optional<DiffContext> diffContext() const override { return DiffContext::commit; }
  // Counts the calls of makeDiffTextController, so a test can tell a kept controller from a second
  // one.
  int made = 0;

 protected:
  std::shared_ptr<DiffTextController> makeDiffTextController() override {
    ++made;
    // weak_from_this gives a filled pointer only while a shared_ptr owns this object, so tests
    // must create it with make_shared. The lambda reads m_deltas each time it is called, which is
    // how a later setDeltas reaches the same diff text controller.
    auto controller = DiffTextController::make(m_document, weak_from_this(), RefreshTrigger(), true,
                                               [this] { return test::shared(m_deltas); });
    // Asked for here because setDeltas may have run before there was a controller to tell.
    controller->setNeedsUpdate();
    return controller;
  }

 private:
  std::shared_ptr<DiffTextDocument> m_document;
  std::vector<Delta> m_deltas;
};

// The deltas of commit `sha` against its first parent, as libgit2 gives them.
std::vector<Delta> commitDeltas(const test::GitRepo& repo, const QString& sha) {
  // Declared first so that it is destroyed last, after all the handles below have been released.
  const LibGitScope libgit;
  LibGitHandle<git_repository> repository;
  EXPECT_EQ(git_repository_open(out(repository), repo.path().toUtf8().constData()), 0);
  git_oid id;
  EXPECT_EQ(git_oid_fromstr(&id, sha.toLatin1().constData()), 0);
  LibGitHandle<git_commit> commit, parent;
  EXPECT_EQ(git_commit_lookup(out(commit), repository.get(), &id), 0);
  // Parent 0 is the first parent. The call fails for a root commit, so `sha` must name a commit
  // that has a parent.
  EXPECT_EQ(git_commit_parent(out(parent), commit.get(), 0), 0);
  LibGitHandle<git_tree> tree, parentTree;
  EXPECT_EQ(git_commit_tree(out(tree), commit.get()), 0);
  EXPECT_EQ(git_commit_tree(out(parentTree), parent.get()), 0);
  LibGitHandle<git_diff> diff;
  // The parent's tree is the old side and the commit's tree the new one; the other way round,
  // additions would come out as deletions.
  EXPECT_EQ(git_diff_tree_to_tree(out(diff), repository.get(), parentTree.get(), tree.get(), nullptr), 0);
  std::vector<Delta> deltas;
  for (size_t i = 0; i < git_diff_num_deltas(diff.get()); ++i)
    deltas.push_back(Delta::fromDiff(diff.get(), i, true, PatchMaker(), repository.get()));
  return deltas;
}

// SetUp loads the view but leaves the window hidden, so a test can look at the state before the
// first appearance and then call show() itself.
class DiffTextViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    controller = std::make_shared<DeltasViewController>(std::make_shared<FakeDocument>(), transport);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Asking for the view loads it, and the layout makes the window its parent. From then on the
    // window owns the widget, not the controller.
    layout->addWidget(controller->view());
    window.resize(640, 900);
  }
  void show() {
    window.show();
    // Delivers the pending show and layout events, so that callers find the geometry settled.
    QApplication::processEvents();
  }
  // Waits for an update that has left text behind. The length check is needed because an update
  // over no deltas also finishes, with the text still empty; for such a case this would not become
  // true.
  bool updated() {
    return test::pumpMainUntil([&] {
      return controller->diffTextController() && !controller->diffTextController()->isUpdating() &&
             controller->textStorage()->length() > 0;
    });
  }
  QString text() const { return controller->textView()->textStorage()->attributedString().string(); }

  // The controller gets the transport by reference. Members are destroyed in reverse order, so the
  // controller goes first, then the window, and the transport last.
  SilentTransport transport;
  QWidget window;
  std::shared_ptr<DeltasViewController> controller;
};

// Needs a controller of its own, because SetUp has already loaded the fixture's. The checks of the
// unloaded state must come before the first view() call, which does the loading.
TEST_F(DiffTextViewControllerTest, AssemblesTheTextSystemWhenTheViewIsFirstAsked) {
  const auto fresh = std::make_shared<DeltasViewController>(std::make_shared<FakeDocument>(), transport);
  EXPECT_FALSE(fresh->isViewLoaded());
  EXPECT_TRUE(fresh->decorators().empty());
  DiffView* view = fresh->view();
  EXPECT_EQ(fresh->view(), view);
  DiffTextView* textView = fresh->textView();
  ASSERT_NE(textView, nullptr);
  EXPECT_EQ(view->textView(), textView);
  EXPECT_EQ(textView->layoutManager(), fresh->layoutManager());
  // The controller itself fills both roles. The casts give the address of the matching base part,
  // which can differ from the address of the whole object.
  EXPECT_EQ(textView->decoratorManager(), static_cast<TextBlockDecoratorManager*>(fresh.get()));
  EXPECT_EQ(textView->untruncationController(), static_cast<UntruncationController*>(fresh.get()));
  EXPECT_EQ(textView->diffContext(), DiffContext::commit);
  EXPECT_NE(fresh->highlighter(), nullptr);
  const std::vector<TextBlockDecoratable*> decorators = fresh->decorators();
  ASSERT_EQ(decorators.size(), 3u);
  EXPECT_EQ(decorators.front(), fresh->fileBlockDecorator());
  ASSERT_NE(fresh->floatingHeaderView(), nullptr);
  EXPECT_EQ(fresh->floatingHeaderView()->parentWidget(), textView) << "it floats over the text";
  EXPECT_TRUE(fresh->hasFloatingHeader());
  EXPECT_TRUE(fresh->placeholder()->isHidden());
  EXPECT_TRUE(fresh->loadingBox()->isHidden());
  EXPECT_FALSE(textView->isHidden());
  EXPECT_EQ(fresh->diffTextController(), nullptr) << "made on the first appearance only";
}

// A commit's deltas appear with their headers and bands, line for line as
// git shows the commit.
TEST_F(DiffTextViewControllerTest, ShowsACommitsDeltasAsGitShowsThem) {
  test::GitRepo repo;
  repo.commitFile(S("a.txt"), S("one\ntwo\nthree\nfour\n"), S("first"));
  repo.writeFile(S("b/c.txt"), S("alpha\nbeta\n"));
  repo.writeFile(S("z.txt"), S("gone\n"));
  repo.commitAll(S("second"));
  // The third commit covers a changed line, appended lines and a deleted file. The expected lines
  // are -two, +TWO and +five from a.txt, +gamma from b/c.txt and -gone from z.txt, in that order.
  repo.writeFile(S("a.txt"), S("one\nTWO\nthree\nfour\nfive\n"));
  repo.writeFile(S("b/c.txt"), S("alpha\nbeta\ngamma\n"));
  repo.git({S("rm"), S("-q"), S("z.txt")});
  const QString sha = repo.commitAll(S("third"));

  show();
  ASSERT_NE(controller->diffTextController(), nullptr);
  controller->setDeltas(commitDeltas(repo, sha));
  ASSERT_TRUE(updated());

  // Context lines and header rows are left out on both sides, so the comparison covers the changed
  // lines and their order.
  std::vector<QString> shown;
  for (const QString& paragraph : test::paragraphs(controller->textView()->textStorage()->attributedString()))
    if (paragraph.startsWith(QLatin1Char('+')) || paragraph.startsWith(QLatin1Char('-')))
      shown.push_back(paragraph);
  std::vector<QString> shownByGit;
  // The empty format drops the commit message. The file header lines starting with +++ and --- are
  // skipped, which would also skip a removed line whose own text starts with two dashes, so the
  // files above must not hold one.
  for (const QString& line : repo.git({S("show"), S("--format="), sha}).split(QLatin1Char('\n')))
    if ((line.startsWith(QLatin1Char('+')) && !line.startsWith(S("+++"))) ||
        (line.startsWith(QLatin1Char('-')) && !line.startsWith(S("---"))))
      shownByGit.push_back(line);
  EXPECT_EQ(shown, shownByGit);

  // Every file has its header over its header row.
  TextBlockDecorator<FileTableBlock>& headers = *controller->fileBlockDecorator();
  // The header views come on a later turn than the text, so their number is awaited before any is
  // looked up.
  ASSERT_TRUE(test::pumpMainUntil([&] { return headers.blockViewCount() == 3; }));
  const auto rows = headers.blocks(TextRange{0, controller->textStorage()->length()});
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& row : rows) {
    const TextBlockDecoratorView* header = headers.viewFor(row.block);
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->isVisible());
    // The block's bounds are in text coordinates. Taking off the scroll offset gives the place in
    // the view, rounded because widgets sit on whole pixels.
    EXPECT_EQ(header->geometry().top(), qRound(controller->textView()->blockBounds(row.range.location).top() -
                                               controller->textView()->contentOffset().y()));
  }

  // The added line's band reaches the right edge, past its glyphs.
  const DiffPaintStyle& style = controller->layoutManager()->style();
  // The search minds case, so it finds the added line and not the removed "two" above it.
  const qsizetype added = text().indexOf(S("TWO"));
  const QRectF line = controller->textView()->boundingRect(TextRange{added, 3});
  const QImage image = controller->textView()->viewport()->grab().toImage();
  // Four pixels in from the right edge, where a line this short has no glyphs and the pixel shows
  // the band alone.
  const QPointF edge(controller->textView()->viewport()->width() - 4, line.center().y());
  EXPECT_EQ(image.pixelColor((edge - controller->textView()->contentOffset()).toPoint()).rgb(),
            style.added.faintFill.rgb());
}

// Compares the number of highlight requests at the moment all forty files are in the text with the
// number after the update has ended.
TEST_F(DiffTextViewControllerTest, WhileALongUpdateBringsTheTextInOnlyTheHunksInSightAreColoured) {
  show();
  ASSERT_NE(controller->diffTextController(), nullptr);
  // Forty files of one hunk each: more lines than the window shows, so the
  // text comes in over several turns.
  std::vector<Delta> deltas;
  for (int file = 0; file < 40; ++file) {
    QByteArray before, after;
    for (int line = 0; line < 12; ++line) {
      before += "line " + QByteArray::number(line) + "\n";
      after += (line == 6 ? "LINE " : "line ") + QByteArray::number(line) + "\n";
    }
    // The number is padded to two digits, so file 3 becomes "f03.py" and all names have the same
    // length.
    deltas.push_back(
        test::bufferDelta(before, after, QStringLiteral("f%1.py").arg(file, 2, 10, QLatin1Char('0'))));
  }
  // Stays at -1 if the forty deltas are never seen together, and the check for more than 0 then
  // fails.
  int requestsWhenAllWereIn = -1;
  bool deferredWhileUpdating = false;
  // Connected before setDeltas, so that no step of the update passes unseen. The flag keeps a true
  // once it has seen one, as deferring is over again by the time the test can check it.
  QObject::connect(
      controller->diffTextController().get(), &DiffTextController::representedDeltasDidChange, [&] {
        deferredWhileUpdating = deferredWhileUpdating || controller->highlighter()->isDeferring();
        if (controller->diffTextController()->representedDeltas().size() == 40)
          requestsWhenAllWereIn = transport.requests;
      });
  controller->setDeltas(deltas);
  ASSERT_TRUE(updated());
  EXPECT_TRUE(deferredWhileUpdating);
  EXPECT_GT(requestsWhenAllWereIn, 0) << "the files in sight are coloured as they come";
  EXPECT_LT(requestsWhenAllWereIn, 40) << "the rest waits for the end of the update";
  // Then every hunk, once.
  EXPECT_FALSE(controller->highlighter()->isDeferring());
  // The first wait ends as soon as forty requests are reached, even if more are on the way.
  // Waiting for the pool to go idle lets extra ones arrive, so the exact count shows that no hunk
  // was asked for twice.
  ASSERT_TRUE(test::pumpMainUntil([&] { return transport.requests >= 40; }));
  ASSERT_TRUE(test::pumpMainUntilPoolIdle());
  EXPECT_EQ(transport.requests, 40);
}

TEST_F(DiffTextViewControllerTest, MakesItsDiffTextControllerOnceTheViewIsShown) {
  // Called by hand while the window is still hidden, so the appearance must not count.
  controller->viewDidAppear();
  EXPECT_EQ(controller->diffTextController(), nullptr) << "not while hidden";
  show();
  const std::shared_ptr<DiffTextController> made = controller->diffTextController();
  ASSERT_NE(made, nullptr);
  // A second appearance must find the controller of the first, so both the pointer and the number
  // made are checked.
  window.hide();
  window.show();
  QApplication::processEvents();
  EXPECT_EQ(controller->diffTextController(), made);
  EXPECT_EQ(controller->made, 1);
}

// The window is never shown here, so there is no diff text controller whose update could replace
// the text set by hand.
TEST_F(DiffTextViewControllerTest, AnEmptyTextAlwaysReloadsInFull) {
  EXPECT_TRUE(controller->wantsFullReload());
  controller->textStorage()->setAttributedString(platform::AttributedString(S("text\n")));
  EXPECT_FALSE(controller->wantsFullReload()) << "outside a repository window nothing is conflicted";
}

// A repository window: only its repository controller counts here.
struct LinkedWindow : QWidget, RepositoryWindowLink {
  std::shared_ptr<RepositoryController> repositoryController() const override { return controller; }
  // Runs the task at once on the caller's thread, whatever the flag says.
  void perform(bool, std::function<void()> task) override { task(); }
  ConflictShower* conflictShower() const override { return nullptr; }
  void openRepositoryPaths(const QStringList&) override {}

  std::shared_ptr<RepositoryController> controller = RepositoryController::make(nullptr);
};

// Does without the fixture, because the view has to sit in a window that is also a
// RepositoryWindowLink. That is where the conflicts come from.
TEST(DiffTextViewControllerReload, AShownTextReloadsInFullWhileTheRepositoryHasConflicts) {
  test::GitRepo repo;
  repo.commitFile(S("a.txt"), S("base\n"), S("base"));
  repo.git({S("checkout"), S("-q"), S("-b"), S("feature")});
  repo.commitFile(S("a.txt"), S("theirs\n"), S("theirs"));
  repo.git({S("checkout"), S("-q"), S("main")});
  // Both branches now change the one line of a.txt away from "base", so merging them must
  // conflict.
  repo.commitFile(S("a.txt"), S("ours\n"), S("ours"));
  int code = 0;
  repo.git({S("merge"), S("-q"), S("feature")}, &code);
  // git merge exits with a nonzero code when it stops at a conflict. With a zero code there would
  // be nothing to test.
  ASSERT_NE(code, 0);

  SilentTransport transport;
  LinkedWindow window;
  window.controller->openRepository(repo.url(), false);
  const auto controller = std::make_shared<DeltasViewController>(std::make_shared<FakeDocument>(), transport);
  (new QVBoxLayout(&window))->addWidget(controller->view());
  const std::shared_ptr<ConflictStatus> conflicts = window.controller->conflictStatus();
  // The status is worked out in later turns of the main loop; one conflicted file gives a count of
  // 1.
  ASSERT_TRUE(test::pumpMainUntil([&] { return conflicts && conflicts->state().conflictCount == 1; }));
  EXPECT_TRUE(controller->wantsFullReload()) << "an empty text";
  controller->textStorage()->setAttributedString(platform::AttributedString(S("text\n")));
  EXPECT_TRUE(controller->wantsFullReload());

  // The text stays as it is, so the change of answer from true to false can come only from the
  // conflict count falling to 0.
  repo.git({S("merge"), S("--abort")});
  ASSERT_TRUE(test::pumpMainUntil([&] { return conflicts->state().conflictCount == 0; }));
  EXPECT_FALSE(controller->wantsFullReload());
}

TEST_F(DiffTextViewControllerTest, ShowsThePlaceholderOrTheDiffFromAnyThread) {
  show();
  // The worker hands the call over and goes on; a later turn of the main
  // thread shows the placeholder.
  std::thread worker([&] { controller->showPlaceholder(); });
  // Joined before the main loop is pumped: if showPlaceholder waited for the main thread, the test
  // would hang here.
  worker.join();
  EXPECT_TRUE(test::pumpMainUntil([&] { return controller->placeholder()->isVisible(); }));
  EXPECT_FALSE(controller->textView()->isVisible());
  EXPECT_EQ(controller->placeholder()->text(), S("Empty Diff"));
  // On the main thread the switch takes effect within the call, so nothing is pumped before the
  // checks.
  controller->showDiff();
  EXPECT_FALSE(controller->placeholder()->isVisible());
  EXPECT_TRUE(controller->textView()->isVisible());
  EXPECT_EQ(controller->textView()->geometry(), controller->view()->rect());
}

// The box counts as visible from the start but is fully transparent, and its alpha then rises from
// 0 to 1.
TEST_F(DiffTextViewControllerTest, TheLoadingBoxFadesInLateAndAHideKeepsItHidden) {
  show();
  controller->showLoadingIndicator();
  EXPECT_TRUE(controller->loadingBox()->isVisible());
  EXPECT_EQ(controller->loadingBoxAlpha(), 0);
  EXPECT_EQ(controller->progressView()->maximum(), 0) << "the busy bar runs";
  EXPECT_EQ(controller->loadingBox()->geometry().center(), controller->view()->rect().center());
  EXPECT_GE(controller->loadingBox()->width(), 72);
  // Hidden in the middle of the fade. The alpha still runs on to 1, and the box must not come back
  // when it gets there.
  controller->hideLoadingIndicator();
  EXPECT_FALSE(controller->loadingBox()->isVisible());
  EXPECT_NE(controller->progressView()->maximum(), 0);
  EXPECT_TRUE(test::pumpMainUntil([&] { return controller->loadingBoxAlpha() == 1; }));
  EXPECT_FALSE(controller->loadingBox()->isVisible());

  // The alpha is 1 from the fade before, so the 0 checked next shows that a new show starts over.
  controller->showLoadingIndicator();
  EXPECT_EQ(controller->loadingBoxAlpha(), 0) << "every show starts transparent";
  EXPECT_TRUE(test::pumpMainUntil([&] { return controller->loadingBoxAlpha() == 1; }));
}

TEST_F(DiffTextViewControllerTest, ABurstOfTextChangesCountsOnceAfterItSettles) {
  show();
  std::vector<int> counts;
  // The subscription delivers the current count at once, which is the leading 0 in the expected
  // list.
  const platform::Subscription counting = controller->diffTextUpdateCounterPublisher().subscribe(
      [&](const int& count) { counts.push_back(count); });
  controller->showLoadingIndicator();
  // The burst comes within one turn of the main loop, so however slow the
  // machine, it ends before the quiet interval does.
  for (int i = 0; i < 10; ++i) {
    // The first change already hides the loading box, without waiting for the burst to settle; the
    // counter follows later.
    controller->diffTextDidUpdate();
    EXPECT_FALSE(controller->loadingBox()->isVisible());
  }
  EXPECT_TRUE(test::pumpMainUntil([&] { return controller->diffTextUpdateCounter() == 1; }));
  controller->diffTextDidUpdate();
  EXPECT_TRUE(test::pumpMainUntil([&] { return controller->diffTextUpdateCounter() == 2; }));
  EXPECT_EQ(counts, std::vector<int>({0, 1, 2})) << "one count a burst";
}

TEST_F(DiffTextViewControllerTest, ScrollingLastsUntilAShortWhileAfterTheLastScroll) {
  show();
  // Past the diff text controller's first update, which empties the text.
  ASSERT_TRUE(test::pumpMainUntil([&] { return !controller->diffTextController()->isUpdating(); }));
  // Five hundred lines are far taller than the window, which gives the scroll bar room to move.
  controller->textStorage()->setAttributedString(platform::AttributedString(S("line\n").repeated(500)));
  std::vector<bool> states;
  const platform::Subscription watching = controller->isScrollingPublisher().subscribe(
      [&](const bool& scrolling) { states.push_back(scrolling); });
  QScrollBar* bar = controller->textView()->verticalScrollBar();
  // A scroll bar cuts a value down to its maximum, so the steps to 10, 20 and 30 need a maximum
  // above 30 to be three real moves.
  ASSERT_TRUE(test::pumpMainUntil([&] { return bar->maximum() > 30; }));
  for (int step = 1; step <= 3; ++step) bar->setValue(step * 10);
  EXPECT_TRUE(controller->isScrolling());
  EXPECT_TRUE(test::pumpMainUntil([&] { return !controller->isScrolling(); }));
  // One true for every scroll (a scroll may move the overscroll too), then
  // one false.
  ASSERT_GE(states.size(), 5u);
  EXPECT_EQ(states.front(), false);
  EXPECT_EQ(states.back(), false);
  // One false comes on subscribing and one after the last scroll. A third would mean that
  // scrolling was reported as over between two steps.
  EXPECT_EQ(std::count(states.begin(), states.end(), false), 2);
}

TEST_F(DiffTextViewControllerTest, TellsTheFloatingHeaderToFollowTheText) {
  std::vector<bool> forced;
  // Set before the window is shown, so that the call made on appearing is recorded.
  controller->setFloatingHeader([&](bool force) { forced.push_back(force); });
  show();
  EXPECT_EQ(std::count(forced.begin(), forced.end(), true), 1) << "once on appearing";
  forced.clear();
  // A scroll asks for an unforced update, and so does a text change at first; the forced one
  // follows when the update counter moves.
  controller->handleScroll();
  EXPECT_EQ(forced, std::vector<bool>({false}));
  forced.clear();
  controller->diffTextDidUpdate();
  EXPECT_EQ(forced, std::vector<bool>({false}));
  EXPECT_TRUE(test::pumpMainUntil([&] { return controller->diffTextUpdateCounter() == 1; }));
  EXPECT_EQ(forced.back(), true) << "forced once the text settled";
}

TEST_F(DiffTextViewControllerTest, AViewThatOutlivesItsControllerKeepsWorking) {
  show();
  // The window owns the text view, so it should survive the controller. The QPointer turns null if
  // it does not, and the assertion below stops the test before the view is used.
  QPointer<DiffTextView> textView = controller->textView();
  controller.reset();
  ASSERT_TRUE(textView);
  EXPECT_EQ(textView->decoratorManager(), nullptr);
  EXPECT_EQ(textView->untruncationController(), nullptr);
  // A text change and a scroll are what the controller used to react to, so they would show up a
  // link that still leads to it.
  textView->textStorage()->setAttributedString(test::textOf(test::built(test::bufferDelta("a\n", "b\n"))));
  textView->verticalScrollBar()->setValue(5);
  QApplication::processEvents();
}

}  // namespace
}  // namespace vantry
