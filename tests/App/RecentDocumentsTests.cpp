#include "app/documents/RecentComparisons.h"
#include "app/shelf/Shelf.h"
#include "app/welcome/RecentDocuments.h"
#include "app/welcome/ShelfDetail.h"
#include "app/welcome/WelcomeHoverButton.h"
#include "app/welcome/WelcomeWindow.h"
#include "tests/App/AppTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace vantry::app;
using namespace vantry::app::test;

namespace {

QList<RecentDocument> items(std::initializer_list<const char*> paths) {
  QList<RecentDocument> documents;
  for (const char* path : paths)
    documents.append({QUrl::fromLocalFile(QString::fromLatin1(path)), std::nullopt});
  return documents;
}

QString idOf(const char* path) { return QStringLiteral("url:") + QString::fromLatin1(path); }

}  // namespace

TEST(RecentDocuments, SelectionRule) {
  struct Case {
    const char* name;
    QList<RecentDocument> first;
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
  EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("WelcomeNoRecentFiles"))->isVisibleTo(window));

  fixture.controller->noteNewRecentDocumentUrl(fixture.file(QStringLiteral("a.txt")));
  fixture.controller->noteNewRecentDocumentUrl(fixture.file(QStringLiteral("b.txt")));
  auto* list = window->findChild<QListWidget*>(QStringLiteral("WelcomeRecentList"));
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->currentRow(), 1) << "the first item listed stays selected as it moves down";
  EXPECT_EQ(window->recentDocuments().selected(),
            QStringLiteral("url:") + fixture.file(QStringLiteral("a.txt")).path());

  window->recentDocuments().setSelected(QStringLiteral("url:/nowhere"));
  window->openSelected();
  EXPECT_TRUE(fixture.controller->documents().empty()) << "a selection that names no item opens nothing";

  list->setCurrentRow(0);
  QTest::keyClick(window, Qt::Key_Return);
  ASSERT_EQ(fixture.controller->documents().size(), 1u);
  EXPECT_EQ(dynamic_cast<RecordingComparison*>(fixture.controller->documents().front().get())->files(),
            QList<QUrl>{fixture.file(QStringLiteral("b.txt"))});
  delete window;
}

// Each button takes the focus from Tab, and shows that it has it: the
// buttons have no bezel that would.
TEST(WelcomeWindow, TabReachesEachButtonAndItShowsTheFocus) {
  ControllerFixture fixture;
  auto* window = new WelcomeWindow(*fixture.controller);
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  const QList<WelcomeHoverButton*> buttons = window->findChildren<WelcomeHoverButton*>();
  ASSERT_FALSE(buttons.isEmpty());
  for (WelcomeHoverButton* button : buttons) {
    SCOPED_TRACE(button->text().toStdString());
    window->setFocus(Qt::OtherFocusReason);
    const QImage unfocused = button->grab().toImage();
    for (int step = 0; step < 50 && QApplication::focusWidget() != button; ++step)
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), button);
    EXPECT_NE(button->grab().toImage(), unfocused);
  }
  delete window;
}

// A clearing is followed by a fresh read of the list, which is where the
// controller tidies what the cleared items left behind.
TEST(WelcomeWindow, ReadsTheListAgainWhenItIsCleared) {
  ControllerFixture fixture;
  auto* window = new WelcomeWindow(*fixture.controller);
  fixture.controller->noteNewRecentDocumentUrl(fixture.file(QStringLiteral("a.txt")));
  ASSERT_EQ(window->recentDocuments().recentDocuments().size(), 1);
  // Changed behind the controller's back: only a new read can see it.
  fixture.defaults.remove(QStringLiteral("recentDocumentURLs"));
  EXPECT_EQ(window->recentDocuments().recentDocuments().size(), 1);
  Q_EMIT fixture.controller->recentDocumentsCleared();
  EXPECT_TRUE(window->recentDocuments().recentDocuments().isEmpty());
  delete window;
}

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
  fixture.controller->recentDocumentUrls();
  EXPECT_FALSE(QFileInfo::exists(kept));
}

namespace {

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
  Shelf shelf({ShelfEntry::clipping(QStringLiteral("left")), ShelfEntry::clipping(QStringLiteral("right"))});
  shelf.setAEntry(shelf.entries()[0]);
  shelf.setBEntry(shelf.entries()[1]);
  const QUrl first = fixture.file(QStringLiteral("first.vantry"));
  const QUrl second = fixture.file(QStringLiteral("second.vantry"));
  ShelfData::write(shelf, first.toLocalFile());
  ShelfData::write(shelf, second.toLocalFile());
  const QUrl broken = fixture.file(QStringLiteral("broken.vantry"));
  ASSERT_TRUE(QDir().mkpath(broken.toLocalFile()));
  const QUrl upper = fixture.file(QStringLiteral("upper.VANTRY"));
  ShelfData::write(shelf, upper.toLocalFile());

  const QList<RecentDocument> documents = RecentDocuments::fromUrls({first, second, broken, upper});
  ASSERT_EQ(documents.size(), 4);
  ASSERT_TRUE(documents[0].shelfData);
  EXPECT_TRUE(documents[0].id().startsWith(QStringLiteral("shelf:")));
  EXPECT_EQ(documents[0].id(), documents[1].id());
  EXPECT_EQ(documents[0].url, first) << "the row opens the package";
  EXPECT_EQ(documents[2].id(), QStringLiteral("url:") + broken.path());
  EXPECT_FALSE(documents[3].shelfData) << "the extension is matched case-sensitively";
  EXPECT_EQ(ShelfDetail::of(*documents[0].shelfData).lines.size(), 2u);
}
