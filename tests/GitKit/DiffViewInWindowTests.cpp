#include "GitCore/diff/Line.h"
#include "GitKit/difftext/DiffTextAttributes.h"
#include "GitKit/difftext/DiffTextController.h"
#include "GitKit/diffview/DiffLayoutManager.h"
#include "GitKit/diffview/DiffTextContainerViewController.h"
#include "GitKit/diffview/DiffTextView.h"
#include "GitKit/diffview/DiffView.h"
#include "GitKit/diffview/FloatingHeaderView.h"
#include "GitKit/document/CommitDiffTextViewController.h"
#include "GitKit/document/LocalChangesDiffManager.h"
#include "GitKit/document/LocalChangesDiffTextContainerOwner.h"
#include "GitKit/document/LocalChangesDiffTextViewController.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/document/RepositoryWindowController.h"
#include "GitKit/document/RepositoryWindowManager.h"
#include "UtilityKit/ContrastFloor.h"
#include "platform/DispatchQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/commands/CommandRouter.h"
#include "platform/ui/text/TextAttributes.h"
#include "platform/ui/text/TextFindBar.h"
#include "platform/ui/text/TextStorage.h"
#include "tests/GitKit/RepositoryDocumentFixture.h"
#include "tests/GitKit/SilentTransport.h"
#include "tests/GitKit/WorkingCopyDocument.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>

#include <cstdlib>

using namespace vantry;
using namespace vantry::test;
using namespace std::chrono_literals;
using platform::TextRange;

namespace {

enum class Kind { workingCopy, commit };

QString numbered(int count) {
  QString text;
  for (int i = 1; i <= count; ++i) text += QStringLiteral("line %1\n").arg(i);
  return text;
}

// A colour as the painter holds it: 8 bits a channel, opaque.
QColor painted(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  return QColor(rgb.red(), rgb.green(), rgb.blue());
}

int distance(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The diff of a new file of 300 lines and of two changes near the end of a
// file of 12000 lines, "needle" once in each file, as the repository window
// shows it: the working copy's changes in their container, or the same
// changes committed and the commit selected.
class DiffViewInWindow : public RepositoryDocumentTest, public ::testing::WithParamInterface<Kind> {
 protected:
  void SetUp() override {
    repo.writeFile(S("long.txt"), numbered(12000));
    repo.commitAll(S("base"));
    QString added;
    for (int i = 1; i <= 300; ++i)
      added += i == 200 ? S("the needle here\n") : QStringLiteral("new %1\n").arg(i);
    repo.writeFile(S("added.txt"), added);
    QString changed = numbered(12000);
    changed.replace(S("line 10500\n"), S("line 10500 needle\n"));
    changed.replace(S("line 11990\n"), S("line eleven\n"));
    repo.writeFile(S("long.txt"), changed);
  }
  void TearDown() override {
    window.reset();
    if (document) document->close();
    platform::ui::Appearance::shared().setMode(platform::ui::Appearance::Mode::light);
  }

  void open() {
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    if (GetParam() == Kind::workingCopy) {
      auto workingCopy = std::make_shared<WorkingCopyDocument>();
      workingCopy->setFileUrl(repo.url());
      workingCopy->setFileType(kRepoType);
      workingCopy->setShowingLocalChanges(true);
      workingCopy->addRepositoryWindowController(
          std::make_unique<RepositoryWindowController>(std::make_unique<RepositoryWindow>()));
      workingCopy->read(repo.url(), kRepoType);
      document = workingCopy;
      ASSERT_TRUE(pumpMainUntil([&] { return document->localChangesDiffManager() != nullptr; }));
      container = LocalChangesDiffTextViewController::embeddedContainer(workingCopy, transport);
      controller = container->contentViewController();
      layout->addWidget(container->view());
    } else {
      const QString sha = repo.commitAll(S("changes"));
      document = openDocument(repo);
      auto commitDiff = std::make_shared<CommitDiffTextViewController>(transport);
      controller = commitDiff;
      layout->addWidget(commitDiff->view());
      document->setSelectedChangesets({Changeset::forCommit(commit(*document, sha))});
    }
    window->resize(640, 700);
    RepositoryWindowManager::shared().setController(window.get(), document->repositoryController());
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    if (container) container->viewDidAppear();
    // Both files whole, the text settled.
    ASSERT_TRUE(pumpMainUntil(
        [&] {
          return controller->diffTextController() && !controller->diffTextController()->isUpdating() &&
                 text().contains(S("line 10500 needle")) && text().contains(S("the needle here")) &&
                 controller->loadingBox()->isHidden();
        },
        30s));
    view()->setFocus();
  }

  DiffTextView* view() const { return controller->textView(); }
  QString text() const { return view()->textStorage()->attributedString().string(); }
  // The diff line that reads `content`.
  TextRange lineOf(const QString& content) const {
    const qsizetype at = text().indexOf(content + QLatin1Char('\n'));
    EXPECT_GE(at, 0) << content.toStdString();
    return TextRange{at, content.size()};
  }
  // The hunks of the text, as their attribute covers them.
  std::vector<TextRange> hunks() const {
    std::vector<TextRange> found;
    const platform::AttributedString& string = view()->textStorage()->attributedString();
    platform::AttributeValue last;
    string.enumerateAttribute(
        diffHunkAttribute(), TextRange{0, string.length()},
        [&](const platform::AttributeValue& value, TextRange run, bool&) {
          if (value.isNull()) return;
          if (!found.empty() && found.back().end() == run.location && value.isSameObject(last))
            found.back().length += run.length;
          else
            found.push_back(run);
          last = value;
        });
    return found;
  }
  // A document rect of the text view in its own widget coordinates.
  QRectF inView(const QRectF& rect) const {
    return rect.translated(view()->viewport()->x() - view()->contentOffset().x(),
                           view()->viewport()->y() - view()->scrollY());
  }
  void saveGrab(const char* name) const {
    if (const char* folder = std::getenv("VANTRY_GRAB_DIR"))
      window->grab().save(S("%1/diff-view-%2-%3.png")
                              .arg(QString::fromLocal8Bit(folder), S(name),
                                   GetParam() == Kind::commit ? S("commit") : S("working-copy")));
  }

  GitRepo repo;
  SilentTransport transport;
  std::shared_ptr<RepositoryDocument> document;
  std::shared_ptr<DiffTextContainerViewController> container;
  std::shared_ptr<DiffTextViewController> controller;
  std::unique_ptr<QWidget> window;
};

}  // namespace

// A window resized in steps, as a drag resizes it, tells the end of the
// resize once, after the last step, with its text view as the object.
TEST_P(DiffViewInWindow, AResizeTellsItsEndOnceAfterTheLastStep) {
  ASSERT_NO_FATAL_FAILURE(open());
  int ended = 0;
  const platform::Subscription observation = platform::NotificationCenter::defaultCenter().addObserver(
      DiffTextView::kDidEndLiveResizeNotification, view(), [&](const platform::Notification&) { ++ended; });
  // A shown widget takes each size at once; the event loop runs only after.
  for (int width = 660; width <= 760; width += 20) window->resize(width, 700);
  EXPECT_EQ(ended, 0) << "told while the resize goes on";
  ASSERT_TRUE(pumpMainUntil([&] { return ended > 0; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(ended, 1);
}

// An edit of the text below what is in sight repaints none of the view,
// though it sends the views over the blocks to lay themselves out again: the
// window's next paint, which a widget beside the view asks for, leaves the
// view alone.
TEST_P(DiffViewInWindow, AnEditBelowTheTextInSightRepaintsNothingOfIt) {
  ASSERT_NO_FATAL_FAILURE(open());
  // A blinking caret repaints the view on a timer of its own.
  view()->clearFocus();
  // Counts the paints a widget gets.
  class PaintCounter : public QObject {
   public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++paints;
      return false;
    }
  };
  auto* beside = new QWidget;
  beside->setFixedHeight(20);
  window->layout()->addWidget(beside);
  PaintCounter viewPaints;
  PaintCounter besidePaints;
  ASSERT_TRUE(
      pumpMainUntil([&] { return beside->isVisible() && !controller->diffTextController()->isUpdating(); }));
  QCoreApplication::processEvents();
  view()->viewport()->installEventFilter(&viewPaints);
  beside->installEventFilter(&besidePaints);
  // Whatever was still due to be painted goes out with this first paint.
  beside->update();
  ASSERT_TRUE(pumpMainUntil([&] { return besidePaints.paints > 0; }));
  viewPaints.paints = 0;
  besidePaints.paints = 0;

  platform::ui::TextStorage& storage = *view()->textStorage();
  const qsizetype end = storage.length() - 1;
  ASSERT_GT(view()->heights().top(view()->paragraphs().paragraphAt(end)),
            view()->scrollY() + view()->viewport()->height());
  storage.beginEditing();
  storage.replaceCharacters(TextRange{end, 0}, S("x"));
  storage.endEditing();
  // The layout pass the edit asked for runs before this.
  bool laidOut = false;
  platform::DispatchQueue::main().async([&] { laidOut = true; });
  ASSERT_TRUE(pumpMainUntil([&] { return laidOut; }));
  beside->update();
  ASSERT_TRUE(pumpMainUntil([&] { return besidePaints.paints > 0; }));
  EXPECT_EQ(viewPaints.paints, 0);
}

// However the find comes to its match (down the text, on to the next file,
// round from the end to a match above the view, or backwards), the match
// shows in full below the find bar and the sticky file header.
TEST_P(DiffViewInWindow, AFindRevealsItsMatchBelowTheFindBarAndTheStickyHeader) {
  ASSERT_NO_FATAL_FAILURE(open());
  view()->showFindBar();
  platform::ui::TextFindBar* bar = view()->findBar();
  bar->setNeedle(S("needle"));
  FloatingHeaderView* header = controller->floatingHeaderView();
  struct Step {
    const char* name;
    bool backwards;
    const char* line;
  };
  const std::vector<Step> steps = {
      {"down to a match below the fold", false, "the needle here"},
      {"on to the next file", false, "line 10500 needle"},
      {"round to a match above the view", false, "the needle here"},
      {"backwards round the start", true, "line 10500 needle"},
      {"backwards to a match above the view", true, "the needle here"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    bar->find(step.backwards);
    const TextRange match = view()->selectedRange();
    ASSERT_EQ(text().mid(match.location, match.length), S("needle"));
    EXPECT_EQ(view()->paragraphs().paragraphAt(match.location),
              view()->paragraphs().paragraphAt(lineOf(S(step.line)).location));
    QApplication::processEvents();
    // What is left of the viewport for the text.
    QRectF sight = view()->viewport()->geometry();
    ASSERT_FALSE(bar->isHidden());
    EXPECT_GE(sight.top(), bar->geometry().bottom() + 1) << "the find bar is above the text";
    if (header->isVisible()) {
      EXPECT_GE(header->anchor(), bar->geometry().bottom() + 1) << "the header hangs below the find bar";
      sight.setTop(std::max(sight.top(), double(header->geometry().bottom() + 1)));
    }
    for (const QRectF& rect : view()->rangeRects(match)) {
      const QRectF shown = inView(rect);
      EXPECT_TRUE(sight.contains(shown)) << "match at " << shown.top() << "-" << shown.bottom() << ", sight "
                                         << sight.top() << "-" << sight.bottom();
    }
    saveGrab(step.backwards ? "find-backwards" : "find");
  }
}

// A five-digit number ends where any other does, one digit before the
// text, and starts clear of the change bar of its band and of the
// selection; numbers of the same file share one column.
TEST_P(DiffViewInWindow, LongLineNumbersStayClearOfTheChangeBar) {
  ASSERT_NO_FATAL_FAILURE(open());
  view()->scrollRangeToVisible(lineOf(S("line 10500 needle")));
  QApplication::processEvents();
  const QImage shot = view()->grab().toImage();
  saveGrab("numbers");
  LineNumberRenderer& renderer = controller->layoutManager()->lineNumberRenderer();
  const double cell = renderer.digitAdvance();
  const DiffPaintStyle& style = controller->layoutManager()->style();
  struct Case {
    const char* line;
    long long number;  // as the gutter shows it
    const QColor* bar;
  };
  const std::vector<Case> cases = {
      {"line 10500 needle", 10500, &style.added.selectedFill},
      {"line 10500", -1, &style.removed.selectedFill},
      {"line 10499", 10499, nullptr},
  };
  std::optional<double> textColumn;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const TextRange line = lineOf(S(c.line));
    QRectF used;
    const QRectF fragment = view()->lineFragmentRect(line.location, &used);
    const QRectF row = inView(fragment);
    ASSERT_TRUE(view()->viewport()->geometry().contains(row.toRect())) << "in sight";
    const double anchor = inView(used).left();
    if (textColumn) {
      EXPECT_EQ(anchor, *textColumn) << "one column for the file";
    }
    textColumn = anchor;
    const std::vector<double> offsets = renderer.glyphOffsets(c.number);
    ASSERT_FALSE(offsets.empty());
    const QRectF number(anchor + offsets.front(), row.top(), -cell - offsets.front(), row.height());
    if (!c.bar) continue;
    // The bar is the run of its colour at the band's left, on the row's
    // middle.
    const int y = int(row.center().y());
    int barRight = -1;
    for (int x = 0; x < int(number.right()); ++x)
      if (distance(shot.pixelColor(x, y), painted(*c.bar)) < 24) barRight = x;
    ASSERT_GE(barRight, 0) << "the bar is drawn";
    EXPECT_GT(number.left(), barRight + 1) << "the number starts clear of the bar";
  }

  // A selected line is tinted up to its wider gutter: its number stays
  // clear of the selection.
  const TextRange selected = lineOf(S("line 10500 needle"));
  view()->setSelectedRange(selected);
  QApplication::processEvents();
  const QImage selectedShot = view()->grab().toImage();
  QRectF used;
  const QRectF row = inView(view()->lineFragmentRect(selected.location, &used));
  const double anchor = inView(used).left();
  // Clear of any glyph (a selected line's number takes another colour):
  // the row's middle, just right of the number's last digit and inside
  // the space after "line".
  const int y = int(row.center().y());
  const int afterNumber = int(anchor - cell) + 1;
  const int space = int(inView(view()->boundingRect(TextRange{selected.location + 4, 1})).center().x());
  EXPECT_EQ(selectedShot.pixelColor(afterNumber, y), shot.pixelColor(afterNumber, y)) << "the gutter";
  EXPECT_NE(selectedShot.pixelColor(space, y), shot.pixelColor(space, y)) << "the text";
}

// In the dark, on the application's own page and on a system palette's
// other page, a band of added or removed lines stands off the page and
// its text reads on it, as measured in what the view paints.
TEST_P(DiffViewInWindow, DarkBandsReachTheirContrastFloorsOnThePagePainted) {
  platform::ui::Appearance::shared().setMode(platform::ui::Appearance::Mode::dark);
  ASSERT_NO_FATAL_FAILURE(open());
  struct Case {
    const char* name;
    std::optional<QColor> page;  // none: the application's dark palette
  };
  for (const Case& c : {Case{"own palette", std::nullopt}, Case{"system palette", QColor(41, 42, 48)},
                        Case{"black", Qt::black}}) {
    SCOPED_TRACE(c.name);
    QPalette palette = platform::ui::Appearance::palette(true);
    if (c.page) palette.setColor(QPalette::Base, *c.page);
    // As the appearance applies the system's palette.
    QApplication::setPalette(palette);
    view()->scrollRangeToVisible(lineOf(S("line 10500 needle")));
    QApplication::processEvents();
    const QImage shot = view()->grab().toImage();
    saveGrab("dark");
    // Far right of a row is band or page, clear of text and bars.
    const auto colourAt = [&](const char* content) {
      const QRectF row = inView(view()->lineFragmentRect(lineOf(S(content)).location));
      return shot.pixelColor(int(row.right()) - 8, int(row.center().y()));
    };
    const QColor page = colourAt("line 10499");
    EXPECT_EQ(page, painted(palette.color(QPalette::Base)));
    const QColor text = painted(
        *view()
             ->textStorage()
             ->attributedString()
             .attribute(platform::ui::foregroundColorAttribute(), lineOf(S("line 10500 needle")).location)
             .as<QColor>());
    for (const char* line : {"line 10500 needle", "line 10500"}) {
      SCOPED_TRACE(line);
      const QColor band = colourAt(line);
      EXPECT_GE(contrastRatio(band, page), 1.25) << "band on page";
      EXPECT_GE(contrastRatio(text, band), 3.0) << "text on band";
    }
  }
}

// The window's change steps go from hunk to hunk, as Alt+Down and Alt+Up
// do, and are offered while there is a hunk to go to.
TEST_P(DiffViewInWindow, TheWindowsChangeStepsGoFromHunkToHunk) {
  ASSERT_NO_FATAL_FAILURE(open());
  platform::ui::CommandRouter& router = platform::ui::CommandRouter::shared();
  const auto offered = [&](const char* command) {
    return router.validate({S(command), {}, {}}, view()).enabled;
  };
  const auto step = [&](const char* command) {
    EXPECT_TRUE(router.send({S(command), {}, {}}, view()));
    return view()->selectedRange().location;
  };
  view()->setSelectedRange(TextRange{0, 0});
  EXPECT_FALSE(offered("previousChange")) << "nothing before the first hunk";
  std::vector<qsizetype> stops;
  while (offered("nextChange")) {
    stops.push_back(step("nextChange"));
    ASSERT_LT(stops.size(), 10u);
  }
  // The start of the new file's hunk and of the long file's two, then the
  // end of the last.
  const std::vector<TextRange> shown = hunks();
  ASSERT_EQ(shown.size(), 3u);
  for (const auto& [hunk, line] : {std::pair{shown[0], "new 1"}, std::pair{shown[1], "line 10500 needle"},
                                   std::pair{shown[2], "line eleven"}})
    EXPECT_TRUE(hunk.contains(lineOf(S(line)).location)) << line;
  EXPECT_EQ(stops, (std::vector<qsizetype>{shown[0].location, shown[1].location, shown[2].location,
                                           shown[2].end()}));
  std::vector<qsizetype> back;
  while (offered("previousChange")) {
    back.push_back(step("previousChange"));
    ASSERT_LT(back.size(), 10u);
  }
  EXPECT_EQ(back, (std::vector<qsizetype>{stops[2], stops[1], stops[0]}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DiffViewInWindow, ::testing::Values(Kind::workingCopy, Kind::commit),
                         [](const ::testing::TestParamInfo<Kind>& kind) {
                           return kind.param == Kind::commit ? "Commit" : "WorkingCopy";
                         });
