/*
 * Tests the header drawn above each file of a diff: when it builds its content, which text range
 * it stands for, how it floats, and how it reaches its window. A header gets a file block and a
 * range, and finds its repository through the RepositoryWindowLink of the window it is placed in;
 * TestWindow plays that part and records what is asked of it. Content appears once the window is
 * entered and its document is there, and later blocks change the model behind the same content
 * view. The remaining tests cover refresh subscriptions, visible rectangles, painting in both
 * appearances and the file icon.
 */
#include "GitCore/repository/RefreshCenter.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/difftext/DeltaHeaderView.h"
#include "GitKit/difftext/DeltaHeaderViewModel.h"
#include "GitKit/difftext/FileIcon.h"
#include "GitKit/difftext/FileTableBlock.h"
#include "GitKit/difftext/HeaderIconView.h"
#include "GitKit/difftext/HeaderView.h"
#include "GitKit/difftext/HunkBlock.h"
#include "GitKit/difftext/MiddleElidedLabel.h"
#include "GitKit/difftext/RepositoryWindowLink.h"
#include "GitKit/difftext/TextBlockDecorator.h"
#include "platform/ui/appearance/Appearance.h"
#include "platform/ui/appearance/SystemColors.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/GitKit/DecoratedTextFixture.h"
#include "tests/GitKit/DiffTextFixture.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vantry {
namespace {

using platform::TextRange;
using test::GitRepo;

// A repository window: its controller, and work that waits for its
// document until `attach`.
struct TestWindow : QWidget, RepositoryWindowLink {
  std::shared_ptr<RepositoryController> repositoryController() const override { return controller; }
  // Runs the task at once when the document is there and otherwise keeps it for attach(), in the
  // order received.
  void perform(bool, std::function<void()> task) override {
    if (attached)
      task();
    else
      deferred.push_back(std::move(task));
  }
  ConflictShower* conflictShower() const override { return nullptr; }
  // Keeps the paths of each call as a separate entry, so a test can check the number of calls as
  // well as their arguments.
  void openRepositoryPaths(const QStringList& paths) override { opened.push_back(paths); }
  std::shared_ptr<RefreshCenter> refreshCenter() const override { return center; }

  // Makes a first commit so that the repository is not empty, then opens it. Until this is called
  // the window hands out a null controller.
  void open(GitRepo& repo) {
    repo.commitFile(QStringLiteral("README"), QStringLiteral("garden\n"), QStringLiteral("first"));
    controller = RepositoryController::make(nullptr);
    controller->openRepository(repo.url(), false);
  }
  void attach() {
    // Set before the tasks run, so a task that calls perform() again is run directly. Taking the
    // list out first keeps such calls from changing it during the loop.
    attached = true;
    for (auto& task : std::exchange(deferred, {})) task();
  }

  // Refreshes nothing by itself. It notes each trigger that is subscribed to and hands out one
  // signal for all of them, through which a test sends the notification.
  struct Center : RefreshCenter {
    void refresh(RefreshTrigger, RefreshContext) override {}
    platform::Publisher<platform::Notification> refreshPublisher(RefreshTrigger trigger) override {
      triggers.push_back(trigger);
      return notifications.publisher();
    }
    std::vector<RefreshTrigger> triggers;
    platform::Signal<platform::Notification> notifications;
  };

  std::shared_ptr<RepositoryController> controller;
  std::shared_ptr<Center> center = std::make_shared<Center>();
  bool attached = true;
  std::vector<std::function<void()>> deferred;
  std::vector<QStringList> opened;
};

// A modified file with the same path on both sides. The length stands for the characters of the
// file's whole section in the diff text, which is what the header's range spans.
std::shared_ptr<FileTableBlock> headerOf(const QString& path, qsizetype length = 40) {
  auto block = std::make_shared<FileTableBlock>(
      std::make_shared<const Delta>(test::pathDelta(path, path, DeltaType::modified)));
  block->setCharacterLength(length);
  return block;
}

TEST(HeaderView, BuildsItsContentOnEnteringARepositoryWindowOnceItHasItsDocument) {
  GitRepo repo;
  TestWindow window;
  window.open(repo);
  // Set before the header enters the window, so that building the content has to wait.
  window.attached = false;
  auto* header = new HeaderView;
  header->setBlock(headerOf(QStringLiteral("src/main.c")));
  header->setRange(TextRange{0, 1});
  header->setParent(&window);
  EXPECT_EQ(header->content(), nullptr) << "the window has no document yet";
  window.attach();
  ASSERT_TRUE(header->model());
  // The window is not shown in this test, so the layout is run by hand before the position is
  // read.
  header->layout()->activate();
  EXPECT_EQ(header->model()->repoPath(), repo.url().toLocalFile());
  EXPECT_EQ(header->content()->titleLabel()->text(), QStringLiteral("main.c"));
  EXPECT_EQ(header->content()->directoryLabel()->text(), QStringLiteral("src"));
  // The content begins 12 pixels below the top edge of the header.
  EXPECT_EQ(header->content()->y(), 12);

  // Another file's block only changes the model; a block of no delta clears it.
  DeltaHeaderView* content = header->content();
  header->setBlock(headerOf(QStringLiteral("doc/guide.md")));
  // The same view object is kept and follows the model; only the file shown is different.
  EXPECT_EQ(header->content(), content);
  EXPECT_EQ(content->titleLabel()->text(), QStringLiteral("guide.md"));
  header->setBlock(std::make_shared<platform::TextBlock>());
  EXPECT_EQ(header->model()->delta(), nullptr);

  GitRepo second;
  TestWindow other;
  other.open(second);
  // Entering another window must replace the model, as the old one still names the first
  // repository.
  header->setParent(&other);
  ASSERT_TRUE(header->model());
  EXPECT_EQ(header->model()->repoPath(), second.url().toLocalFile());
}

// The floating header's view is made inside its text view before that is
// placed in a window: it hears of the window only when shown.
TEST(HeaderView, AHeaderWhoseAncestorsMoveIntoAWindowBuildsItsContentWhenShown) {
  GitRepo repo;
  TestWindow window;
  window.open(repo);
  auto* host = new QWidget;
  QFont diffFont(QStringLiteral("Monospace"), 17);
  diffFont.setStyleHint(QFont::Monospace);
  // Widgets inherit their parent's font. With the diff font on the host, a title that merely
  // inherited would show the wrong family below.
  host->setFont(diffFont);
  auto* header = new HeaderView;
  header->setBlock(headerOf(QStringLiteral("src/main.c")));
  header->setRange(TextRange{0, 1});
  header->setParent(host);
  EXPECT_EQ(header->content(), nullptr) << "no window yet";
  // Qt sends the parent change to the host alone, not to the widgets inside it, so the header
  // learns of the window through being shown.
  host->setParent(&window);
  window.resize(400, 200);
  window.show();
  ASSERT_NE(header->content(), nullptr);
  EXPECT_TRUE(header->content()->isVisible());
  const QFont title = header->content()->titleLabel()->font();
  EXPECT_EQ(title.family(), QApplication::font().family()) << "the system font, never the diff font";
  EXPECT_TRUE(title.bold());

  // Floating, the view is taller by its padding and the content keeps to the band above it.
  header->setFloating(true);
  header->resize(300, int(header->blockHeight()));
  header->layout()->activate();
  EXPECT_EQ(header->content()->geometry().top(), 12);
  // QRect::bottom() is the last row inside the rectangle, so one is added to get the edge. It lies
  // 12 pixels above the bottom of the floating header.
  EXPECT_EQ(header->content()->geometry().bottom() + 1, header->height() - 12);
}

TEST(TextBlockDecoratorView, RefreshesOnTheWindowsRepositoryRefreshesWhileInIt) {
  struct CountingView : TextBlockDecoratorView {
    void refresh() override {
      ++refreshes;
      TextBlockDecoratorView::refresh();
    }
    int refreshes = 0;
  };
  TestWindow window;
  auto* view = new CountingView;
  // Entering the window does not subscribe at once; the list of triggers stays empty until events
  // are processed.
  view->setParent(&window);
  EXPECT_TRUE(window.center->triggers.empty()) << "the subscription waits for the next turn";
  QApplication::processEvents();
  ASSERT_EQ(window.center->triggers.size(), 1u);
  EXPECT_EQ(window.center->triggers[0], RefreshTrigger(11));
  // Entering the window may already have refreshed the view, so the count starts over before the
  // notification is sent.
  view->refreshes = 0;
  window.center->notifications.send(platform::Notification{QStringLiteral("refresh"), nullptr, {}});
  EXPECT_EQ(view->refreshes, 1);

  // Without a parent the view belongs to the test, which deletes it at the end.
  view->setParent(nullptr);
  view->refreshes = 0;
  window.center->notifications.send(platform::Notification{QStringLiteral("refresh"), nullptr, {}});
  EXPECT_EQ(view->refreshes, 0) << "leaving the window ends the subscription";
  delete view;
}

TEST(HeaderView, AHeaderRowsRangeSpansItsWholeFile) {
  HeaderView header;
  header.setBlock(headerOf(QStringLiteral("a.txt"), 250));
  header.setRange(TextRange{100, 1});
  // The row itself covers one character at 100, but the header answers for its file: the location
  // stays and the length becomes the block's 250.
  EXPECT_EQ(header.range(), (TextRange{100, 250}));
  header.setBlock(std::make_shared<platform::TextBlock>());
  // A block that is no file header has no length to lend, so the range comes back as it was set,
  // which shows that the widening happens on reading.
  EXPECT_EQ(header.range(), (TextRange{100, 1}));
  header.setRange(std::nullopt);
  EXPECT_EQ(header.range(), std::nullopt);
}

TEST(HeaderView, TheVisibleRectOfAFileOutsideThePreparedAreaIsTheWholeFile) {
  test::DecoratedTestView text;
  std::vector<DeltaRichText> texts;
  for (const Delta& delta : test::modifiedFiles(3, 6)) texts.push_back(test::built(delta));
  // Three files in one text, so that the last one starts far enough down to lie outside a small
  // prepared area.
  text.textStorage()->setAttributedString(test::diffTextOf(texts));
  text.resize(500, 300);
  TextBlockDecorator<FileTableBlock> decorator(text, [] { return new HeaderView; });
  const auto headers = decorator.blocks(TextRange{0, text.textStorage()->length()});
  auto* header = new HeaderView;
  header->setParent(text.viewport());
  header->setBlock(headers[2].block);
  header->setRange(headers[2].range);
  // The decorator gives the range of the header's row; the header's own range() spans the whole
  // file.
  const TextRange file = *header->range();
  ASSERT_EQ(file.length, headers[2].block->characterLength());

  // These ten characters are at the start of the text and do not touch the third file, so there is
  // nothing to cut to and the whole file's rectangle is given.
  text.prepared = TextRange{0, 10};
  EXPECT_EQ(header->visibleBlockRect(), text.boundingRect(file));
  // Now the prepared area covers the first five characters of the file, and the rectangle shrinks
  // to them.
  text.prepared = TextRange{file.location, 5};
  EXPECT_EQ(header->visibleBlockRect(), text.boundingRect(TextRange{file.location, 5}));
  // A header that is in no text view has nothing to measure against and gives a null rectangle.
  HeaderView alone;
  EXPECT_TRUE(alone.visibleBlockRect().isNull());
}

TEST(HeaderView, FloatsTallerWithoutBackgroundAndFadesItsContent) {
  GitRepo repo;
  TestWindow window;
  window.open(repo);
  auto* header = new HeaderView;
  header->setParent(&window);
  header->setBlock(headerOf(QStringLiteral("a.txt")));
  header->setRange(TextRange{0, 1});
  ASSERT_TRUE(header->content());

  header->setFloating(true);
  header->setFloatingFactor(0.5);
  // The factor set above is applied to the content here, so the opacity is read after this call.
  header->updateFloatingAppearance();
  // Floating adds 12 to the ordinary height of 75.
  EXPECT_DOUBLE_EQ(header->blockHeight(), 87);
  EXPECT_FALSE(header->drawsBackground());
  const auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(header->content()->graphicsEffect());
  ASSERT_TRUE(opacity);
  // The opacity falls faster than the factor: 0.5 gives 0.25, while 1.0 gives full opacity.
  EXPECT_DOUBLE_EQ(opacity->opacity(), 0.25);

  // Ending the floating state also puts the factor and the opacity back to 1, without another call
  // to update the appearance.
  header->setFloating(false);
  EXPECT_DOUBLE_EQ(header->blockHeight(), 75);
  EXPECT_TRUE(header->drawsBackground());
  EXPECT_DOUBLE_EQ(header->floatingFactor(), 1.0);
  EXPECT_DOUBLE_EQ(opacity->opacity(), 1.0);
}

// Sends the event straight to the widget and returns after it has been handled, so what the window
// recorded can be read at once.
void doubleClick(QWidget* widget, QPoint at) {
  QMouseEvent event(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

TEST(HeaderView, ADoubleClickOpensTheFileAndAPathlessDeltaOpensTheEmptyPath) {
  GitRepo repo;
  TestWindow window;
  window.open(repo);
  window.resize(400, 100);
  auto* header = new HeaderView;
  header->setParent(&window);
  header->setGeometry(0, 0, 400, 75);
  header->setBlock(headerOf(QStringLiteral("src/x.c")));
  header->setRange(TextRange{0, 1});
  // A point inside the header's 400 by 75 pixels, and the same one for both clicks, so that only
  // the block differs.
  doubleClick(header, QPoint(200, 60));
  header->setBlock(std::make_shared<FileTableBlock>(
      std::make_shared<const DeltaLite>(std::nullopt, std::nullopt, DeltaType::modified)));
  doubleClick(header, QPoint(200, 60));
  // The delta without a path on either side still makes a call, with one empty path in the list,
  // rather than being ignored.
  EXPECT_EQ(window.opened, (std::vector<QStringList>{{QStringLiteral("src/x.c")}, {QString()}}));
}

// Over the text the header covers it with the text background of the
// appearance, and its folder line takes the appearance's secondary colour.
TEST(HeaderView, PaintsInTheLightAndTheDarkAppearance) {
  GitRepo repo;
  const QPalette original = QApplication::palette();
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // The palette belongs to the whole application and is set before the window is made. The
    // original is put back after the loop for the tests that follow.
    QApplication::setPalette(platform::ui::Appearance::palette(dark));
    TestWindow window;
    window.open(repo);
    auto* header = new HeaderView;
    header->setParent(&window);
    header->setBlock(std::make_shared<FileTableBlock>(
        std::make_shared<const DeltaLite>(File::withPath(QStringLiteral("lib/old_util.h")),
                                          File::withPath(QStringLiteral("lib/util.h")), DeltaType::renamed)));
    header->setRange(TextRange{0, 1});
    header->setGeometry(0, 0, 500, 75);
    window.resize(500, 75);
    window.show();
    // Lets the layout settle and the first painting happen before the picture is taken.
    QApplication::processEvents();
    const QImage image = header->grab().toImage();
    const QColor background =
        platform::ui::SystemColors::color(platform::ui::SystemColor::textBackground, dark);
    // The point is 5 pixels from the right edge of a header 500 wide, where no content is drawn.
    // rgb() leaves the alpha out of the comparison.
    EXPECT_EQ(image.pixelColor(495, 4).rgb(), background.rgb()) << "the corner beside the content";
    EXPECT_EQ(header->content()->directoryLabel()->palette().color(QPalette::WindowText).rgb(),
              platform::ui::SystemColors::color(platform::ui::SystemColor::secondaryLabel, dark).rgb());
    // The title's glyphs and the file's icon differ from the background
    // somewhere across their middle.
    const auto inked = [&](QWidget* part) {
      // The part's geometry is relative to the content view, so the content's position is added to
      // get coordinates in the picture of the header.
      const QRect rect = part->geometry().translated(header->content()->pos());
      // Looks along the middle row alone; one pixel that differs from the background is enough.
      for (int x = rect.left(); x < rect.right(); ++x)
        if (image.pixelColor(x, rect.center().y()).rgb() != background.rgb()) return true;
      return false;
    };
    EXPECT_TRUE(inked(header->content()->titleLabel()));
    EXPECT_TRUE(inked(header->content()->iconView()));
  }
  QApplication::setPalette(original);
}

TEST(HeaderIconView, ShowsTheFilesIconOrItsTypesAndTakesNoDrops) {
  QTemporaryDir folder;
  // The file is not created, so its icon can come only from the type its name suggests.
  const QString missing = folder.filePath(QStringLiteral("notes.txt"));
  HeaderIconView icon;
  icon.resize(48, 48);
  icon.setUrl(QUrl::fromLocalFile(missing));
  // MatchExtension goes by the name alone and does not need the file to exist.
  const QString typeIcon = QMimeDatabase().mimeTypeForFile(missing, QMimeDatabase::MatchExtension).iconName();
  EXPECT_EQ(icon.icon().name(), QIcon::fromTheme(typeIcon).name());
  EXPECT_FALSE(icon.icon().isNull());

  // The path ends in the same extension as before, but the URL is not a local file, so the generic
  // icon is shown. No URL gives the same result.
  icon.setUrl(QUrl(QStringLiteral("https://example.org/notes.txt")));
  EXPECT_EQ(icon.icon().name(), genericDataIcon().name());
  icon.setUrl(std::nullopt);
  EXPECT_EQ(icon.icon().name(), genericDataIcon().name());

  // The same URL again is not looked at again, even once the file exists.
  icon.setUrl(QUrl::fromLocalFile(folder.path()));
  const QString folderIcon = icon.icon().name();
  icon.setUrl(QUrl::fromLocalFile(folder.path()));
  EXPECT_EQ(icon.icon().name(), folderIcon);
  EXPECT_FALSE(icon.acceptDrops());
}

}  // namespace
}  // namespace vantry
