/*
 * Drives the search field over a real repository and search index, first through SearchFieldModel
 * alone, then through the widget with simulated keys in an active window. Free text goes to the
 * client's searcher, while tokens become a filter in the client's selected source item. File hits
 * come back as menu rows, and commit hits reach found through a subscription. Edits are checked at
 * once, but results are asynchronous and have to be waited for.
 */
#include "GitCore/git/Branch.h"
#include "GitCore/git/Commit.h"
#include "GitCore/repository/CommitFilter.h"
#include "GitKit/search/FileSearchMenuItem.h"
#include "GitKit/search/ReferenceAttachment.h"
#include "GitKit/search/SearchMenuTableView.h"
#include "GitKit/search/Searcher.h"
#include "GitKit/search/SearcherOwner.h"
#include "platform/ui/appearance/SystemColors.h"
#include "tests/GitKit/SearchFieldFixture.h"

#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

using namespace vantry;
using namespace vantry::test;
using platform::ui::SystemColor;
using platform::ui::SystemColors;

namespace {

// Null when there is no item or it is not a search. The pointer leads into item itself, so it must
// not be used after the client stores another one.
const SelectedSourceItem::Search* searchOf(const std::optional<SelectedSourceItem>& item) {
  return item ? std::get_if<SelectedSourceItem::Search>(&item->value()) : nullptr;
}

QStringList titles(const SearchMenuItems& rows) {
  QStringList list;
  for (const auto& row : rows) list.append(row->title());
  return list;
}

class SearchFieldTests : public ::testing::Test {
 protected:
  void SetUp() override {
    // Checked first because the repository fixture leaves both the manager and the client's search
    // null when no manager could be made, and the lines below dereference them.
    ASSERT_TRUE(fixture.manager);
    ASSERT_TRUE(fixture.client->search);
    ASSERT_TRUE(fixture.waitUntilIndexed());
    // Each delivery replaces found rather than adding to it, so a test can overwrite found and
    // wait for the next list.
    commits = fixture.client->search->commitResultsPublisher().subscribe(
        [this](const QList<OID>& ids) { found = ids; });
  }

  OID oid(const QString& id) const { return *OID::fromUnsafeRawValue(id); }
  // An empty result can mean an empty query or no searcher at all.
  QString searchedText() const {
    const auto owner = std::dynamic_pointer_cast<SearcherOwner>(fixture.client->search);
    return owner && owner->searcher() ? owner->searcher()->query() : QString();
  }

  SearchFieldRepository fixture;
  QList<OID> found;
  // Declared last and so destroyed first: deliveries write to found, which has to outlive the
  // subscription.
  std::optional<platform::Subscription> commits;
};

TEST_F(SearchFieldTests, TypingSearchesTheFreeTextAndStoresTheQuery) {
  SearchMenuItems rows;
  int closes = 0;
  SearchFieldModel model({[&](const SearchMenuItems& list) { rows = list; }, [&] { ++closes; }, {}});
  model.attach(fixture.client);

  // The range is replaced by the text, so an empty range at 0 inserts at the start.
  ASSERT_TRUE(model.replaceCharacters({0, 0}, QStringLiteral("read")));
  EXPECT_EQ(searchedText(), QStringLiteral("read"));
  const auto* search = searchOf(fixture.client->sourceItem);
  ASSERT_TRUE(search);
  EXPECT_FALSE(search->filter);
  ASSERT_TRUE(fixture.client->query);
  EXPECT_EQ(fixture.client->query->string(), QStringLiteral("read"));
  // The term matches inside words: "read" finds the commit "Fix a crash when reading".
  EXPECT_TRUE(OpenedRepository::waitFor([&] { return found.contains(oid(fixture.crash)); }));
  // Of the four file names the fixture indexed, parser.c alone lacks "read", which leaves three.
  // They are compared as a set because their order is not part of the check.
  EXPECT_TRUE(OpenedRepository::waitFor([&] { return rows.size() == 3; }));
  const QStringList shown = titles(rows);
  EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()),
            QSet<QString>({QStringLiteral("readme.md"), QStringLiteral("reading-list.md"),
                           QStringLiteral("reader.c")}));

  // Emptying the free text closes the menu.
  const int before = closes;
  // Replaces the four characters of "read" with nothing. Closes is compared with its earlier
  // value, as the menu may have been told to close before.
  ASSERT_TRUE(model.replaceCharacters({0, 4}, QString()));
  EXPECT_GT(closes, before);
}

TEST_F(SearchFieldTests, TokensRestrictTheHistoryAndComeBackWithTheStoredQuery) {
  SearchFieldModel model;
  model.attach(fixture.client);
  model.replaceCharacters({0, 0}, QStringLiteral("par"));
  const Branch main(nullptr, QStringLiteral("main"), false);
  ASSERT_TRUE(model.insertToken(ReferenceAttachment::make(main)));
  ASSERT_TRUE(model.insertToken(
      FileSearchMenuItem::make(QStringLiteral("src/parser.c"), fixture.repo.url())->attachment()));
  // Refused as a duplicate of the first token, although the last Branch argument differs; the
  // token count below stays at 2.
  EXPECT_FALSE(model.insertToken(ReferenceAttachment::make(Branch(nullptr, QStringLiteral("main"), true))));
  // "par" was never deleted by hand: inserting a token takes the place of the word typed so far.
  EXPECT_EQ(searchedText(), QString());

  const auto* search = searchOf(fixture.client->sourceItem);
  ASSERT_TRUE(search && search->filter);
  // Both tokens end up in one filter, the branch as its source and the file as a path.
  EXPECT_EQ(search->filter->source(), Source::referenceNames({QStringLiteral("main")}));
  EXPECT_EQ(search->filter->paths(), QStringList{QStringLiteral("src/parser.c")});

  // A field placed again shows what its client stored.
  SearchFieldModel again;
  again.attach(fixture.client);
  ASSERT_EQ(again.text().tokens().size(), 2u);
  // Tokens keep their order of insertion, so the file is at index 1. Its label is the bare name,
  // while the filter holds the full path.
  EXPECT_EQ(again.text().tokens()[1]->label(), QStringLiteral("parser.c"));
  EXPECT_EQ(again.text().freeText(), QString());
}

class SearchFieldWidgetTests : public SearchFieldTests {
 protected:
  void SetUp() override {
    SearchFieldTests::SetUp();
    window.field->attach(fixture.client, &window);
    window.show();
    // Keyboard focus takes effect only in an active window, and the menu depends on the field
    // having it, so activation is awaited before setFocus().
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.field->setFocus();
  }

  // Waits for an exact row count in a visible menu. The menu pointer is tested first because it is
  // null until a menu window has been made.
  bool menuShows(qsizetype rows) {
    return OpenedRepository::waitFor([&] {
      return window.menu && window.menu->isVisible() && qsizetype(window.menu->menuItems().size()) == rows;
    });
  }

  TestSearchWindow window;
};

TEST_F(SearchFieldWidgetTests, TheMenuListsMatchingFilesBelowTheFieldAndReturnPicksOne) {
  QTest::keyClicks(window.field, QStringLiteral("read"));
  ASSERT_TRUE(menuShows(3));
  // In global coordinates, since the menu is a window of its own.
  const QRect field(window.field->mapToGlobal(QPoint(0, 0)), window.field->size());
  const QRect menu = window.menu->geometry();
  EXPECT_EQ(menu.left(), field.left() - 6);
  EXPECT_EQ(menu.width(), field.width() + 12);
  // QRect::bottom() is top + height - 1, so one pixel stays free. A field at top 100 with height
  // 24 has bottom 123, and the menu starts at 125.
  EXPECT_EQ(menu.top(), field.bottom() + 2);
  EXPECT_EQ(menu.height(), 3 * 23 + 4 + 10);
  // The menu must not become the active window, or the field would lose the focus and with it the
  // menu.
  EXPECT_FALSE(window.menu->isActiveWindow());
  EXPECT_TRUE(window.field->hasFocus());

  // Down highlights the first row; Return turns it into a token.
  ASSERT_TRUE(window.field->moveSelectionDown());
  // Read before Return, because the pick changes the menu; the title comes from the row itself as
  // the order is not fixed.
  const QString picked = window.menu->menuItems()[0]->title();
  QTest::keyClick(window.field, Qt::Key_Return);
  ASSERT_EQ(window.field->model().text().tokens().size(), 1u);
  EXPECT_EQ(window.field->model().text().tokens()[0]->label(), picked);
  EXPECT_EQ(window.field->text(), QString());
  EXPECT_EQ(searchedText(), QString());
  const auto* search = searchOf(fixture.client->sourceItem);
  ASSERT_TRUE(search && search->filter);
  EXPECT_EQ(search->filter->paths().size(), 1);
  EXPECT_TRUE(search->filter->paths()[0].endsWith(picked));
  // The menu fades out after a pick.
  EXPECT_TRUE(OpenedRepository::waitFor([&] { return !window.menu->isVisible(); }));

  // Typing the same word again leaves the picked file out of the rows.
  QTest::keyClicks(window.field, QStringLiteral("read"));
  ASSERT_TRUE(menuShows(2));

  // Backspace at the start of the free text removes the token.
  window.field->setCursorPosition(0);
  QTest::keyClick(window.field, Qt::Key_Backspace);
  EXPECT_TRUE(window.field->model().text().tokens().empty());
  EXPECT_EQ(window.field->text(), QStringLiteral("read"));
  // The filter goes with the last token, while the free text stays.
  EXPECT_FALSE(searchOf(fixture.client->sourceItem)->filter);
}

TEST_F(SearchFieldWidgetTests, EachKindOfQueryFindsItsCommits) {
  struct Case {
    const char* name;
    QString text;
    std::optional<QString> firstCommit;  // none: nothing is found
    qsizetype menuRows;
  };
  const std::vector<Case> cases = {
      {"a message word", QStringLiteral("crash"), fixture.crash, 0},
      {"a short id", fixture.parser.left(7), fixture.parser, 0},
      // A file name finds no commit by itself: its row makes the token that does.
      {"a file name", QStringLiteral("reader"), std::nullopt, 1},
      {"a quoted phrase", QStringLiteral("\"read me\""), fixture.readme, 0},
      {"operators", QStringLiteral("parser | crash"), fixture.crash, 1},
      // Messages only: an author's name finds what mentions it.
      {"an author", QStringLiteral("Test User"), std::nullopt, 0},
  };
  // A menuRows of 0 means that the menu is not checked, not that it has to be empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.field->selectAll();
    QTest::keyClick(window.field, Qt::Key_Backspace);
    // One id that no case expects: neither hits left from the case before nor an already empty
    // list can satisfy the waits below.
    found = {oid(QString(40, QLatin1Char('0')))};
    QTest::keyClicks(window.field, c.text);
    EXPECT_EQ(searchedText(), c.text);
    if (c.firstCommit) {
      // Other hits are allowed: "parser | crash" finds the parser commit as well.
      EXPECT_TRUE(OpenedRepository::waitFor([&] { return found.contains(oid(*c.firstCommit)); }));
    } else {
      EXPECT_TRUE(OpenedRepository::waitFor([&] { return found.isEmpty(); }));
    }
    if (c.menuRows > 0) {
      EXPECT_TRUE(menuShows(c.menuRows));
    }
  }
}

// A text the index cannot read finds nothing and says why, for the history
// to show; it is the user's to mend, no error to log.
TEST_F(SearchFieldWidgetTests, AQueryTheIndexCannotReadFindsNothingAndSaysWhy) {
  LogCapture log;
  std::optional<SearchFailure> failure;
  const platform::Subscription failures = fixture.client->search->failurePublisher().subscribe(
      [&](const std::optional<SearchFailure>& reason) { failure = reason; });
  QTest::keyClicks(window.field, QStringLiteral("\"unclosed (quote"));
  // Made non-empty so that the wait below needs an empty list to be delivered.
  found = {oid(fixture.crash)};
  EXPECT_TRUE(OpenedRepository::waitFor([&] { return found.isEmpty(); }));
  EXPECT_TRUE(OpenedRepository::waitFor([&] { return failure == SearchFailure::unreadableQuery; }));
  EXPECT_TRUE(log.errors().empty());
  EXPECT_TRUE(window.field->isEnabled());
}

TEST_F(SearchFieldWidgetTests, AClientWithoutTheMenuStillSearches) {
  fixture.client->allowsMenu = false;
  QTest::keyClicks(window.field, QStringLiteral("read"));
  EXPECT_TRUE(OpenedRepository::waitFor([&] { return found.contains(oid(fixture.crash)); }));
  // The file results have arrived by the time the commits have.
  EXPECT_TRUE(pumpMainUntilPoolIdle());
  // Stricter than hidden: no menu window exists.
  EXPECT_FALSE(window.menu);
}

TEST_F(SearchFieldWidgetTests, ChipsAreAccentColouredWhileEditedAndNeverCopied) {
  window.field->model().insertToken(
      ReferenceAttachment::make(Branch(nullptr, QStringLiteral("main"), false)));
  QTest::keyClicks(window.field, QStringLiteral("fix"));
  const QRect chip = window.field->tokenRect(0);
  ASSERT_FALSE(chip.isEmpty());
  // Inside the chip's background, left of its icon.
  const QPoint probe(chip.left() + AttachmentCell::kMargin + 2, chip.center().y());
  // Grabs the field anew on each call, because the chip's colour follows the focus.
  const auto colourAt = [&] { return window.field->grab().toImage().pixelColor(probe).rgb(); };
  EXPECT_EQ(colourAt(), SystemColors::color(SystemColor::controlAccent, false).rgb());
  window.list->setFocus();
  EXPECT_EQ(colourAt(), SystemColors::color(SystemColor::systemGray, false).rgb());

  window.field->setFocus();
  window.field->selectAll();
  // The selection covers the chip too, yet only the free text reaches the clipboard.
  window.field->copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("fix"));
}

TEST_F(SearchFieldWidgetTests, LosingTheFocusClosesTheMenu) {
  QTest::keyClicks(window.field, QStringLiteral("read"));
  ASSERT_TRUE(menuShows(3));
  window.list->setFocus();
  // Checked without waiting: losing the focus hides the menu at once, unlike the fade after a
  // pick.
  EXPECT_FALSE(window.menu->isVisible());
}

// The menu floats above every window: it closes as another window of the
// application comes forward, and rows that come in while the field has no
// focus do not open it.
TEST_F(SearchFieldWidgetTests, AnotherWindowComingForwardClosesTheMenu) {
  QTest::keyClicks(window.field, QStringLiteral("read"));
  ASSERT_TRUE(menuShows(3));
  QWidget other;
  other.resize(300, 200);
  other.show();
  QApplication::setActiveWindow(&other);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_FALSE(window.menu->isVisible());

  // Rows that come in after the focus left the field bring it back for no
  // one.
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  std::vector<QStringList> delivered;
  const platform::Subscription results = fixture.client->search->fileResultsPublisher().subscribe(
      [&](const QStringList& paths) { delivered.push_back(paths); });
  // Drops whatever was handed over on subscribing, so that only results of the next edit count.
  delivered.clear();
  window.field->setFocus();
  // Leaves "rea", which still matches the same three files. The focus moves on before their
  // results are awaited.
  QTest::keyClick(window.field, Qt::Key_Backspace);
  window.list->setFocus();
  // The rows have to be non-empty, since an empty result would keep the menu shut anyway and prove
  // nothing.
  ASSERT_TRUE(OpenedRepository::waitFor([&] { return !delivered.empty() && !delivered.back().isEmpty(); }));
  EXPECT_FALSE(window.menu->isVisible());

  // Back in the field, the next rows show it again.
  window.field->setFocus();
  // Turns "rea" back into "read", so three rows are due again.
  QTest::keyClick(window.field, Qt::Key_D);
  ASSERT_TRUE(menuShows(3));
}

}  // namespace
