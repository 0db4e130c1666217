/*
 * Exercises the recent-documents list from three ends: the model that holds the items and the
 * selection, the controller that records URLs, and the welcome window that shows what a background
 * read found still there. Files and packages are made through a controller fixture, noted with the
 * controller, and then awaited by pumping the main loop, because the window's list arrives later
 * than the call that caused it. An item is identified by a string, "url:" plus its path or
 * "shelf:" for a readable comparison, and both the selection and the dropping of duplicates work
 * on what an item is, not on its row.
 */
#include "app/documents/RecentComparisons.h"
#include "app/shelf/Shelf.h"
#include "app/welcome/RecentDocuments.h"
#include "app/welcome/ShelfDetail.h"
#include "app/welcome/WelcomeHoverButton.h"
#include "app/welcome/WelcomeWindow.h"
#include "platform/Log.h"
#include "platform/RegularFileReader.h"
#include "tests/App/AppTestSupport.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantry::app;
using namespace vantry::app::test;

namespace {

// The items carry no shelf data, so each is identified by its URL, in the form idOf() builds. The
// paths need not exist, as the model tests do not touch the disk.
QList<RecentDocument> items(std::initializer_list<const char*> paths) {
  QList<RecentDocument> documents;
  for (const char* path : paths)
    documents.append({QUrl::fromLocalFile(QString::fromLatin1(path)), std::nullopt});
  return documents;
}

QString idOf(const char* path) { return QStringLiteral("url:") + QString::fromLatin1(path); }

// Overwrites whatever the file held. The open is checked with EXPECT because gtest's ASSERT macros
// cannot be used in a function that returns a value. The bytes reach the disk when the QFile
// closes on return.
QUrl existingFile(const ControllerFixture& fixture, const QString& name, const QByteArray& bytes = "text\n") {
  const QUrl url = fixture.file(name);
  QFile file(url.toLocalFile());
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return url;
}

// The URLs the welcome window's model lists, in order.
QList<QUrl> listed(WelcomeWindow& window) {
  QList<QUrl> urls;
  for (const RecentDocument& document : window.recentDocuments().recentDocuments()) urls.append(document.url);
  return urls;
}

// Saves a comparison of two clippings, as sides A and B, as a package at `path`.
void writeComparison(const QString& path, const QString& left, const QString& right) {
  Shelf shelf({ShelfEntry::clipping(left), ShelfEntry::clipping(right)});
  // The sides are taken from the shelf's own entries, so the package holds two entries, both of
  // them in use as sides.
  shelf.setAEntry(shelf.entries()[0]);
  shelf.setBEntry(shelf.entries()[1]);
  ShelfData::write(shelf, path);
}

// The log lines written while it lives, private arguments shown.
class LogLines {
 public:
  // Private arguments have to be shown for naming() to find a path or name in a message. The
  // observer captures this object, which the mutex member keeps from being copied or moved.
  LogLines() {
    platform::Log::setStderrEnabled(false);
    platform::Log::setPrivateShown(true);
    platform::Log::setObserver([this](const platform::LogEntry& entry) {
      // Messages may come from the thread that reads packages while the test counts on its own, so
      // both sides take the lock.
      std::lock_guard lock(m_mutex);
      m_lines.append(entry.message);
    });
  }
  // The observer goes first, since it points into this object. The two switches return to fixed
  // values, not to what they were before, so lifetimes should not overlap.
  ~LogLines() {
    platform::Log::setObserver(nullptr);
    platform::Log::setPrivateShown(false);
    platform::Log::setStderrEnabled(true);
  }
  // Counts lines, not occurrences: a line that holds the text twice counts once.
  qsizetype naming(const QString& text) {
    std::lock_guard lock(m_mutex);
    return std::ranges::count_if(m_lines, [&](const QString& line) { return line.contains(text); });
  }

 private:
  std::mutex m_mutex;
  QStringList m_lines;
};

}  // namespace

// Each case builds a model from one list, may move the selection, then replaces the list. In the
// fourth case "/b" is selected and the new list is only "/a": the selection still reads "url:/b",
// so the item would be selected again if it came back. In the last one "url:/a" was selected by
// the constructor and outlives the emptied list.
TEST(RecentDocuments, SelectionRule) {
  struct Case {
    const char* name;
    QList<RecentDocument> first;
    // No value means the selection is left as the constructor made it, not that it is cleared.
    std::optional<QString> select;
    QList<RecentDocument> then;
    std::optional<QString> expected;
  };
  const std::vector<Case> cases = {
      {"an empty list selects nothing", {}, std::nullopt, {}, std::nullopt},
      {"a list selects its first item", {}, std::nullopt, items({"/a", "/b", "/c"}), idOf("/a")},
      {"a moved selection stays", items({"/a", "/b"}), idOf("/b"), items({"/b", "/a"}), idOf("/b")},
      {"a vanished selection stays stored", items({"/a", "/b"}), idOf("/b"), items({"/a"}), idOf("/b")},
      {"an empty list keeps the selection", items({"/a"}), std::nullopt, {}, idOf("/a")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecentDocuments model(c.first);
    // Passing an empty value on would not be neutral: setSelected() answers it by selecting the
    // first item.
    if (c.select) model.setSelected(c.select);
    model.setRecentDocuments(c.then);
    EXPECT_EQ(model.selected(), c.expected);
  }
}

TEST(RecentDocuments, ClearingTheSelectionSelectsTheFirstItem) {
  RecentDocuments model(items({"/a", "/b"}));
  model.setSelected(idOf("/b"));
  model.setSelected(std::nullopt);
  EXPECT_EQ(model.selected(), idOf("/a"));
}

TEST(WelcomeWindow, ListsRecentDocumentsAndOpensTheSelectedOne) {
  ControllerFixture fixture;
  fixture.controller->finishLaunching();
  auto* window = new WelcomeWindow(*fixture.controller);
  // The window has not been shown, so isVisible() would be false here. isVisibleTo() tells whether
  // the label would appear once the window does.
  EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("WelcomeNoRecentFiles"))->isVisibleTo(window));

  const QUrl a = existingFile(fixture, QStringLiteral("a.txt"));
  const QUrl b = existingFile(fixture, QStringLiteral("b.txt"));
  fixture.controller->noteNewRecentDocumentUrl(a);
  // Waiting here before noting the second file matters: the first must be listed alone, and so
  // become the selection, for the later check that it stays selected in row 1.
  ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return listed(*window) == QList<QUrl>{a}; }));
  fixture.controller->noteNewRecentDocumentUrl(b);
  ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return listed(*window) == QList<QUrl>{b, a}; }));
  auto* list = window->findChild<QListWidget*>(QStringLiteral("WelcomeRecentList"));
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->currentRow(), 1) << "the first item listed stays selected as it moves down";
  EXPECT_EQ(window->recentDocuments().selected(), QStringLiteral("url:") + a.path());

  // The model stores an identity that is not on its list, so openSelected() has to cope with
  // finding no item for it.
  window->recentDocuments().setSelected(QStringLiteral("url:/nowhere"));
  window->openSelected();
  EXPECT_TRUE(fixture.controller->documents().empty()) << "a selection that names no item opens nothing";

  // Picking the row replaces the selection that named nothing. The key then goes to the window,
  // not to the list, so Return must work from there.
  list->setCurrentRow(0);
  QTest::keyClick(window, Qt::Key_Return);
  ASSERT_EQ(fixture.controller->documents().size(), 1u);
  EXPECT_EQ(dynamic_cast<RecordingComparison*>(fixture.controller->documents().front().get())->files(),
            QList<QUrl>{b});
  // The window was built on the fixture's controller, so it has to go before the fixture does at
  // the end of the scope.
  delete window;
}

// Each button takes the focus from Tab, and shows that it has it: the
// buttons have no bezel that would.
TEST(WelcomeWindow, TabReachesEachButtonAndItShowsTheFocus) {
  ControllerFixture fixture;
  auto* window = new WelcomeWindow(*fixture.controller);
  window->show();
  window->activateWindow();
  // Keyboard focus is given only within the active window, so the Tab walk cannot start before
  // this.
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  const QList<WelcomeHoverButton*> buttons = window->findChildren<WelcomeHoverButton*>();
  // Without a button the loop below would check nothing and still pass.
  ASSERT_FALSE(buttons.isEmpty());
  for (WelcomeHoverButton* button : buttons) {
    SCOPED_TRACE(button->text().toStdString());
    // Moves the focus off the previous button, so that the picture taken next shows this one
    // without focus and each walk starts from the same place.
    window->setFocus(Qt::OtherFocusReason);
    const QImage unfocused = button->grab().toImage();
    // The bound ends the walk if Tab cannot reach the button, and the assertion after it then
    // fails instead of the test hanging.
    for (int step = 0; step < 50 && QApplication::focusWidget() != button; ++step)
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), button);
    EXPECT_NE(button->grab().toImage(), unfocused);
  }
  delete window;
}

// Where the platform has no move of its own (offscreen, as any platform
// whose window cannot start one), a drag on the background still moves the
// window, by the pointer's travel.
TEST(WelcomeWindow, ADragOnTheBackgroundMovesTheWindowWithoutAPlatformMove) {
  ControllerFixture fixture;
  auto* window = new WelcomeWindow(*fixture.controller);
  window->move(100, 100);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  // Read back after showing, because the platform may place the window elsewhere than asked. Only
  // the travel from here is compared.
  const QPoint start = window->pos();
  const QPoint inside(20, window->height() / 2);
  const QPoint pressed = window->mapToGlobal(inside);
  QMouseEvent press(QEvent::MouseButtonPress, inside, pressed, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(window, &press);
  // The local position stays that of the press and only the global one moves, by (30, 40). From
  // (100, 100) the window should end at (130, 140). A move event names no button of its own, while
  // the held left button is in the button state.
  QMouseEvent drag(QEvent::MouseMove, inside, pressed + QPoint(30, 40), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(window, &drag);
  EXPECT_EQ(window->pos(), start + QPoint(30, 40));
  delete window;
}

// A clearing is followed by a fresh read of the list, which is where the
// controller tidies what the cleared items left behind.
TEST(WelcomeWindow, ReadsTheListAgainWhenItIsCleared) {
  ControllerFixture fixture;
  auto* window = new WelcomeWindow(*fixture.controller);
  const QUrl a = existingFile(fixture, QStringLiteral("a.txt"));
  fixture.controller->noteNewRecentDocumentUrl(a);
  ASSERT_TRUE(vantry::test::pumpMainUntil([&] { return listed(*window) == QList<QUrl>{a}; }));
  // Changed behind the controller's back: only a new read can see it.
  fixture.defaults.remove(QStringLiteral("recentDocumentURLs"));
  // Lets reads already under way finish, so the next check shows that the window does not notice
  // the removed key by itself.
  ASSERT_TRUE(vantry::test::pumpMainUntilPoolIdle());
  EXPECT_EQ(listed(*window), QList<QUrl>{a});
  // The test sends the signal itself, without a clearing by the controller. The list empties
  // because the new read finds the key gone.
  Q_EMIT fixture.controller->recentDocumentsCleared();
  EXPECT_TRUE(vantry::test::pumpMainUntil([&] { return listed(*window).isEmpty(); }));
  delete window;
}

// Both documents have a file URL, so what keeps the first off the list is its kind, not a missing
// location.
TEST(RecentDocuments, OnlyComparisonsAreRecorded) {
  ControllerFixture fixture;
  platform::ui::Document session;
  session.setFileUrl(fixture.file(QStringLiteral("session")));
  fixture.controller->noteNewRecentDocument(&session);
  RecordingComparison comparison;
  comparison.setFileUrl(fixture.file(QStringLiteral("kept.vantry")));
  fixture.controller->noteNewRecentDocument(&comparison);
  EXPECT_EQ(fixture.controller->recentDocumentUrls(),
            QList<QUrl>{fixture.file(QStringLiteral("kept.vantry"))});
}

TEST(RecentDocuments, ReadingTheListDropsKeptComparisonsThatAreNoLongerOnIt) {
  ControllerFixture fixture;
  const QString kept = RecentComparisons::folder() + QStringLiteral("/stale");
  ASSERT_TRUE(QDir().mkpath(kept + QStringLiteral("/a.vantry")));
  // Called for its side effect. The removal comes later, hence the wait, and it takes the whole
  // folder, not just the package inside it.
  fixture.controller->recentDocumentUrls();
  EXPECT_TRUE(vantry::test::pumpMainUntil([&] { return !QFileInfo::exists(kept); }));
}

namespace {

// The sides are indexes into the entries and must be in range; no value leaves a side unset. The
// same index twice puts one entry on both sides.
ShelfData shelfOf(QList<ShelfEntry> entries, std::optional<int> a, std::optional<int> b) {
  ShelfData data;
  data.entries = entries;
  if (a) data.aEntry = entries[*a];
  if (b) data.bEntry = entries[*b];
  return data;
}

}  // namespace

TEST(RecentDocuments, AComparisonRowShowsItsSidesAndHowManyMore) {
  const ShelfEntry one = ShelfEntry::file(QUrl::fromLocalFile(QStringLiteral("/src/one.c")));
  const ShelfEntry two = ShelfEntry::file(QUrl::fromLocalFile(QStringLiteral("/src/two.c")));
  const ShelfEntry three = ShelfEntry::file(QUrl::fromLocalFile(QStringLiteral("/src/three.c")));
  const ShelfEntry four = ShelfEntry::file(QUrl::fromLocalFile(QStringLiteral("/src/four.c")));
  const ShelfEntry five = ShelfEntry::file(QUrl::fromLocalFile(QStringLiteral("/src/five.c")));
  // Trimmed, the text equals the path of the first file. The title shows it trimmed and in quotes,
  // which tells it from that file's row.
  const ShelfEntry clip = ShelfEntry::clipping(QStringLiteral("  /src/one.c \n"));
  struct Line {
    bool a;
    bool b;
    const char* title;
  };
  struct Case {
    const char* name;
    ShelfData data;
    std::vector<Line> lines;
    const char* more;
  };
  // The count is the entries less the lines shown. Five entries with sides 0 and 1 give two lines
  // and 5 - 2 = 3 more. Four entries with entry 1 on both sides give one line with both badges and
  // 4 - 1 = 3 more. Nothing left over gives an empty text.
  const std::vector<Case> cases = {
      {"two distinct sides", shelfOf({one, two}, 0, 1), {{true, false, "one.c"}, {false, true, "two.c"}}, ""},
      {"five entries",
       shelfOf({one, two, three, four, five}, 0, 1),
       {{true, false, "one.c"}, {false, true, "two.c"}},
       "+ 3 more"},
      {"one entry on both sides",
       shelfOf({one, two, three, four}, 1, 1),
       {{true, true, "two.c"}},
       "+ 3 more"},
      {"only B", shelfOf({one, two}, std::nullopt, 1), {{false, true, "two.c"}}, "+ 1 more"},
      {"no sides", shelfOf({one, two, three}, std::nullopt, std::nullopt), {}, "+ 3 more"},
      {"nothing at all", shelfOf({}, std::nullopt, std::nullopt), {}, ""},
      {"a clipping is never its text's file",
       shelfOf({clip, one}, 0, 1),
       {{true, false, "\"/src/one.c\""}, {false, true, "one.c"}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ShelfDetail detail = ShelfDetail::of(c.data);
    // Stops here on a mismatch, as the loop indexes both lists by the expected length.
    ASSERT_EQ(detail.lines.size(), c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(detail.lines[i].aBadge, c.lines[i].a);
      EXPECT_EQ(detail.lines[i].bBadge, c.lines[i].b);
      EXPECT_EQ(detail.lines[i].title, QString::fromUtf8(c.lines[i].title));
    }
    EXPECT_EQ(detail.moreText(), QString::fromUtf8(c.more));
  }
}

// The identity follows what is compared, not where the package lies, and a
// package that does not read is listed as the file it is.
TEST(RecentDocuments, SavedComparisonsAreListedByWhatTheyCompare) {
  ControllerFixture fixture;
  const QUrl first = fixture.file(QStringLiteral("first.vantry"));
  const QUrl second = fixture.file(QStringLiteral("second.vantry"));
  // Holds the same comparison as the other two, so it would be dropped as a duplicate if its
  // extension were taken for a package's.
  const QUrl upper = fixture.file(QStringLiteral("upper.VANTRY"));
  for (const QUrl& package : {first, second, upper})
    writeComparison(package.toLocalFile(), QStringLiteral("left"), QStringLiteral("right"));
  const QUrl broken = fixture.file(QStringLiteral("broken.vantry"));
  // An empty folder with the package extension: it exists but has no comparison to read, so it
  // falls back to its URL.
  ASSERT_TRUE(QDir().mkpath(broken.toLocalFile()));

  const QList<RecentDocument> documents = RecentDocuments::fromUrls({first, second, broken, upper});
  ASSERT_EQ(documents.size(), 3) << "the second package compares what the first does";
  ASSERT_TRUE(documents[0].shelfData);
  EXPECT_TRUE(documents[0].id().startsWith(QStringLiteral("shelf:")));
  EXPECT_EQ(documents[0].url, first) << "the row opens the package";
  EXPECT_EQ(documents[1].id(), QStringLiteral("url:") + broken.path());
  EXPECT_FALSE(documents[2].shelfData) << "the extension is matched case-sensitively";
  EXPECT_EQ(ShelfDetail::of(*documents[0].shelfData).lines.size(), 2u);
}

// The welcome window's list offers what can still be opened, each once:
// an item whose file or package has gone is left out, and so is a later
// one that is the same as one before it (a saved comparison of the same
// entries, a file reached through a link). The packages and files are read
// off the main thread, so nothing is listed until that read comes back.
TEST(WelcomeWindow, ListsWhatExistsAndEachComparisonOnce) {
  ControllerFixture fixture;
  const QUrl kept = existingFile(fixture, QStringLiteral("kept.txt"));
  const QUrl throughLink = fixture.file(QStringLiteral("link-to-kept.txt"));
  const QUrl gone = fixture.file(QStringLiteral("gone.txt"));
  const QUrl older = fixture.file(QStringLiteral("older.vantry"));
  const QUrl newer = fixture.file(QStringLiteral("newer.vantry"));
  for (const QUrl& package : {older, newer})
    writeComparison(package.toLocalFile(), QStringLiteral("old"), QStringLiteral("new"));
  const QUrl vanished = fixture.file(QStringLiteral("vanished.vantry"));
  writeComparison(vanished.toLocalFile(), QStringLiteral("was"), QStringLiteral("here"));
  ASSERT_TRUE(QDir(vanished.toLocalFile()).removeRecursively());
  // Noted oldest first: the list holds the latest first.
  for (const QUrl& url : {throughLink, older, vanished, kept, gone, newer})
    fixture.controller->noteNewRecentDocumentUrl(url);
  // Made after it was noted, the link is an item of its own on the list.
  ASSERT_TRUE(QFile::link(kept.toLocalFile(), throughLink.toLocalFile()));
  // The controller's own list still has all six, so the filtering seen below is done on the way to
  // the window. Latest first they are newer, gone, kept, vanished, older and the link: two no
  // longer exist, older compares what newer does, and the link leads to kept, which leaves newer
  // and kept.
  ASSERT_EQ(fixture.controller->recentDocumentUrls().size(), 6);

  auto* window = new WelcomeWindow(*fixture.controller);
  EXPECT_TRUE(listed(*window).isEmpty());
  EXPECT_TRUE(vantry::test::pumpMainUntil([&] {
    return listed(*window) == QList<QUrl>{newer, kept};
  })) << listed(*window).size()
      << " items";
  EXPECT_EQ(window->findChild<QListWidget*>(QStringLiteral("WelcomeRecentList"))->count(), 2);
  EXPECT_EQ(window->recentDocuments().selected(), window->recentDocuments().recentDocuments().front().id());

  // Shown again after the newer package went: the older one stands in.
  ASSERT_TRUE(QDir(newer.toLocalFile()).removeRecursively());
  window->reloadRecentDocuments();
  // With newer gone, older is the first of its comparison. It comes after kept, because it keeps
  // its own place in the list and does not take over the one newer had.
  EXPECT_TRUE(vantry::test::pumpMainUntil([&] { return listed(*window) == QList<QUrl>{kept, older}; }));
  delete window;
}

// A kept comparison whose record cannot be read the way a recent list is
// (a link, a pipe, a file beyond the reader's bound) is removed, never
// followed, with one line in the log, and the list does not offer it.
TEST(WelcomeWindow, KeptComparisonsThatCannotBeReadAreRemovedAndNotListed) {
  ControllerFixture fixture;
  ASSERT_TRUE(vantry::test::pumpMainUntilPoolIdle());
  const QString record = fixture.folder.filePath(QStringLiteral("my-record.json"));
  // A valid record, so the link below leads to something that could be read if it were followed.
  // The bytes are compared again at the end.
  const QByteArray recordBytes = ShelfMetadata().encoded();
  {
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(recordBytes);
  }
  enum class Damage { linkToARecord, pipe, oversized };
  struct Case {
    const char* name;
    Damage damage;
  };
  const std::vector<Case> cases = {
      {"record is a link to a file of the user's", Damage::linkToARecord},
      {"record is a named pipe", Damage::pipe},
      {"record beyond the reader's bound", Damage::oversized},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString uuid = QStringLiteral("damaged-%1").arg(int(c.damage));
    const QString package =
        RecentComparisons::folder() + QLatin1Char('/') + uuid + QStringLiteral("/d.vantry");
    // On the list before the package is made, so that no pass takes it for
    // one the list has forgotten.
    fixture.controller->noteNewRecentDocumentUrl(QUrl::fromLocalFile(package));
    // The pass that noting the package sets off must be over before its folder appears.
    ASSERT_TRUE(vantry::test::pumpMainUntilPoolIdle());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(package).path()));
    // The identifier doubles as the second clipping, so the packages of different cases do not
    // compare the same thing.
    writeComparison(package, QStringLiteral("a"), uuid);
    const QByteArray metadata = QFile::encodeName(package + QStringLiteral("/metadata.json"));
    // Clears the name for its replacement, since symlink() and mkfifo() fail on a path that
    // exists. Success also shows that the package keeps its record there.
    ASSERT_EQ(::unlink(metadata.constData()), 0);
    switch (c.damage) {
      case Damage::linkToARecord:
        ASSERT_EQ(::symlink(QFile::encodeName(record).constData(), metadata.constData()), 0);
        break;
      case Damage::pipe:
        // A plain blocking open of a pipe for reading waits until someone opens it for writing,
        // and nobody does here, so a reader that simply opened it would hang.
        ASSERT_EQ(::mkfifo(metadata.constData(), 0600), 0);
        break;
      case Damage::oversized: {
        const int fd = ::open(metadata.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        // Sets the length to one byte past the bound without writing any content.
        EXPECT_EQ(::ftruncate(fd, platform::RegularFileReader::kMaximumSize + 1), 0);
        ::close(fd);
        break;
      }
    }
    // A sound file noted after the package. Its appearance in the window shows that the read has
    // come back.
    const QUrl listedKept = existingFile(fixture, QStringLiteral("listed-%1.txt").arg(int(c.damage)));
    LogLines log;
    fixture.controller->noteNewRecentDocumentUrl(listedKept);
    auto* window = new WelcomeWindow(*fixture.controller);
    EXPECT_TRUE(vantry::test::pumpMainUntil([&] {
      // Both halves are needed: the folder's removal alone could be seen while the list is still
      // empty, and the check that the package is not listed would then prove nothing.
      return !QFileInfo::exists(QFileInfo(package).path()) && listed(*window).contains(listedKept);
    }));
    EXPECT_FALSE(listed(*window).contains(QUrl::fromLocalFile(package)));
    // Lets any further pass finish first, so that a second line about the same package would be
    // counted.
    ASSERT_TRUE(vantry::test::pumpMainUntilPoolIdle());
    EXPECT_EQ(log.naming(uuid), 1);
    delete window;
  }
  // The link's target must have outlived the removal of the package, with its content unchanged.
  QFile file(record);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), recordBytes);
}
