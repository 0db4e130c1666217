#include "GitKit/historyview/list/CommitListModel.h"
#include "GitKit/historyview/list/CommitListTableView.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "GitKit/search/FileSearchMenuItem.h"
#include "GitKit/search/SearchFailure.h"
#include "GitKit/search/SearchField.h"
#include "GitKit/search/SearchIndex.h"
#include "GitKit/search/SearchManager.h"
#include "GitKit/search/SearchMenuWindow.h"
#include "GitKit/search/SearchProgress.h"
#include "GitKit/search/SearchProgressIndicator.h"
#include "Keel2Kit/window/BaseRepoToolbar.h"
#include "Keel2Kit/window/SearchToolbarItem.h"
#include "platform/ui/appearance/Appearance.h"
#include "tests/GitKit/SearchFixture.h"
#include "tests/Keel2Kit/RepositoryWindowFixture.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTest>

#include <cstdlib>

using namespace vantry;
using namespace std::chrono_literals;
using test::pumpMainUntil;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// A shown repository window over three commits, indexed under the test's
// own caches folder, with the history of commits in front.
class RepositoryWindowSearchTest : public test::RepositoryWindowFixture {
 protected:
  void SetUp() override {
    RepositoryWindowFixture::SetUp();
    write(S("src/parser.c"), "int parse;\n");
    parser = commitAll(S("Add the parser"));
    write(S("docs/readme.md"), "# Read me\n");
    readme = commitAll(S("Write the read me"));
    write(S("src/parser.c"), "int parse = 0;\n");
    crash = commitAll(S("Fix a crash when parsing"));
    openDocument();
    showWindow();
    window = document->window();
    list = window->commitListViewController();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(pumpMainUntil([&] { return list->model() && list->model()->rowCount() == 3; }, 30s));
    const std::shared_ptr<SearchManager> manager = document->searchManager();
    ASSERT_TRUE(pumpMainUntil(
        [&] {
          return manager && manager->messageIndex() &&
                 manager->messageIndex()->containsDocument(searchDocumentURL(*OID::fromRawValue(parser)));
        },
        30s));
    document->setDiffContext(DiffContext::commit);
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    field = window->searchField();
    ASSERT_NE(field, nullptr);
  }

  // As the user types: each key goes to the widget that has the focus then.
  static void type(const QString& text) {
    for (const QChar character : text) QTest::keyClick(QApplication::focusWidget(), character.toLatin1());
  }
  // The files the open menu lists; none while it is closed.
  QStringList menuPaths() const {
    QStringList paths;
    if (const QPointer<SearchMenuWindow> menu = window->searchMenuWindow(); menu && menu->isVisible()) {
      for (const auto& row : menu->menuItems())
        if (const auto* file = dynamic_cast<const FileSearchMenuItem*>(row.get()))
          paths.append(file->relativePath());
    }
    return paths;
  }
  // The commits the history shows, top to bottom.
  QStringList shownCommits() const {
    QStringList shas;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
      const std::optional<Changeset> changeset = list->changeset(row);
      if (changeset && changeset->commit()) shas.append(changeset->commit()->oid().rawValue());
    }
    return shas;
  }

  test::ScopedCacheHome cacheHome;
  QString parser, readme, crash;
  Keel2BaseRepoWindow* window = nullptr;
  CommitListViewController* list = nullptr;
  SearchField* field = nullptr;
};

}  // namespace

// The toolbar's search item holds the field and its spinner, both
// connected to the document once the window is shown; without the item the
// window has no field.
TEST_F(RepositoryWindowSearchTest, TheSearchItemHoldsTheFieldOfTheDocument) {
  Keel2BaseRepoWindowController* controller = document->windowController();
  const QStringList shown = controller->toolbarItemIdentifiers();
  EXPECT_EQ(shown.indexOf(S("search")), shown.indexOf(S("infoDivider")) - 1);
  EXPECT_FALSE(controller->toolbarDefaultItemIdentifiers().contains(S("search")));
  EXPECT_FALSE(controller->toolbarAllowedItemIdentifiers().contains(S("search")));

  auto* item = qobject_cast<SearchToolbarItem*>(controller->shownToolbarItem(S("search")));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), S("Search Commits"));
  EXPECT_EQ(item->toolTip(), S("Search commits"));
  EXPECT_EQ(item->searchField(), field);
  EXPECT_TRUE(field->isVisible());
  EXPECT_EQ(field->searchClient(), std::static_pointer_cast<SearchClient>(document));
  EXPECT_EQ(field->searchOwner(), static_cast<SearchOwner*>(window));
  EXPECT_EQ(item->progressIndicator()->searchClient(), std::static_pointer_cast<SearchClient>(document));
  EXPECT_TRUE(item->progressIndicator()->isHidden()) << "no search runs";

  // A new item each time it is asked for, as the toolbar asks once.
  auto* another = qobject_cast<SearchToolbarItem*>(controller->toolbarItem(S("search")));
  ASSERT_NE(another, nullptr);
  EXPECT_NE(another->searchField(), field);
  delete another;

  window->toolbar()->removeAction(item);
  EXPECT_EQ(window->searchField(), nullptr);
}

// Typing into the field restricts the history to the commits found, and
// emptying it again shows every commit.
TEST_F(RepositoryWindowSearchTest, TypingAWordShowsTheCommitsWhoseMessageHoldsIt) {
  field->setFocus();
  EXPECT_EQ(window->focusedSearchField(), field);
  QTest::keyClicks(field, S("crash"));
  EXPECT_TRUE(pumpMainUntil([&] { return shownCommits() == QStringList{crash}; }, 30s))
      << shownCommits().join(QLatin1Char(' ')).toStdString();
  ASSERT_TRUE(document->historyQuery().has_value());
  EXPECT_EQ(document->historyQuery()->string(), S("crash"));

  field->selectAll();
  QTest::keyClicks(field, parser.left(8));
  EXPECT_TRUE(pumpMainUntil([&] { return shownCommits() == QStringList{parser}; }, 30s))
      << "a commit id finds its commit";
}

// Letters typed while the history has the focus go to the field and
// search; over the working copy, or with a modifier, they stay where they
// were typed.
TEST_F(RepositoryWindowSearchTest, KeysTypedOverTheHistoryGoToTheField) {
  CommitListTableView* table = list->tableView();
  table->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), table);
  EXPECT_EQ(window->focusedSearchField(), nullptr);

  document->setDiffContext(DiffContext::workspace);
  QTest::keyClick(table, Qt::Key_R);
  EXPECT_TRUE(field->text().isEmpty()) << "the working copy is shown";
  document->setDiffContext(DiffContext::commit);
  QTest::keyClick(table, Qt::Key_R, Qt::ControlModifier);
  EXPECT_TRUE(field->text().isEmpty()) << "a command";

  table->setFocus();
  type(S("rea"));
  EXPECT_EQ(field->text(), S("rea"));
  EXPECT_EQ(QApplication::focusWidget(), field);
  EXPECT_FALSE(window->isTypingThrough());
  EXPECT_TRUE(pumpMainUntil([&] { return shownCommits() == QStringList{readme}; }, 30s))
      << shownCommits().join(QLatin1Char(' ')).toStdString();

  // Back in the history, the next letter goes on with the search.
  table->setFocus();
  QTest::keyClick(table, Qt::Key_D);
  EXPECT_EQ(field->text(), S("read"));
}

// A text that cannot be read says why where the results would be, in the
// row of the spinner; the next text that can be read takes it back.
TEST_F(RepositoryWindowSearchTest, ATextThatCannotBeReadSaysSoWhereTheResultsWouldBe) {
  const auto shownFailure = [&]() -> QString {
    const auto* label = list->tableView()->findChild<QLabel*>(S("SearchFailure"));
    return label && label->isVisible() ? label->text() : QString();
  };
  field->setFocus();
  QTest::keyClicks(field, S("(crash"));
  EXPECT_TRUE(pumpMainUntil(
      [&] { return shownFailure() == searchFailureMessage(SearchFailure::unreadableQuery); }, 30s))
      << shownFailure().toStdString();
  EXPECT_EQ(list->model()->rows().searchFailure(), searchFailureMessage(SearchFailure::unreadableQuery));

  field->selectAll();
  QTest::keyClicks(field, S("zzzz"));
  EXPECT_TRUE(pumpMainUntil(
      [&] {
        return !document->searchProgress()->isSearching() && list->model()->rows().numberOfListRows() == 0;
      },
      30s));
  EXPECT_EQ(shownFailure(), QString());
  EXPECT_EQ(list->model()->rows().searchFailure(), std::nullopt);
  // Nor does a loading bar stay under the finished search.
  const auto* bar = list->tableView()->findChild<QProgressBar*>();
  EXPECT_TRUE(!bar || !bar->isVisible());
}

// A file's name lists the file in the menu under the field; Escape closes
// the menu and stays with the field, a picked row restricts the history to
// the commits of that file.
TEST_F(RepositoryWindowSearchTest, AFileNameIsOfferedInTheMenuUnderTheField) {
  field->setFocus();
  type(S("readme"));
  ASSERT_TRUE(pumpMainUntil([&] { return menuPaths() == QStringList{S("docs/readme.md")}; }, 30s))
      << menuPaths().join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(window->searchMenuWindow(), field->searchMenuWindowController());

  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_FALSE(window->searchMenuWindow()->isVisible());
  EXPECT_EQ(field->text(), S("readme"));
  EXPECT_EQ(QApplication::focusWidget(), field);

  // Typing on opens it again; Down highlights the row and Return picks it.
  QTest::keyClick(field, Qt::Key_Backspace);
  ASSERT_TRUE(pumpMainUntil([&] { return menuPaths() == QStringList{S("docs/readme.md")}; }, 30s));
  QTest::keyClick(field, Qt::Key_Down);
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_EQ(field->model().text().tokens().size(), 1u);
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_TRUE(pumpMainUntil([&] { return shownCommits() == QStringList{readme}; }, 30s))
      << shownCommits().join(QLatin1Char(' ')).toStdString();
}

// The menu opens right under the field, in either appearance;
// VANTRY_GRAB_DIR keeps pictures of the window with the open menu.
class RepositoryWindowSearchLook : public RepositoryWindowSearchTest,
                                   public ::testing::WithParamInterface<bool> {
 protected:
  // A window takes the appearance it is made in.
  void SetUp() override {
    platform::ui::Appearance::shared().setMode(GetParam() ? platform::ui::Appearance::Mode::dark
                                                          : platform::ui::Appearance::Mode::light);
    RepositoryWindowSearchTest::SetUp();
  }
  void TearDown() override {
    RepositoryWindowSearchTest::TearDown();
    platform::ui::Appearance::shared().setMode(platform::ui::Appearance::Mode::light);
  }
};

TEST_P(RepositoryWindowSearchLook, TheOpenMenuStandsUnderTheField) {
  field->setFocus();
  type(S("readme"));
  ASSERT_TRUE(pumpMainUntil([&] { return menuPaths() == QStringList{S("docs/readme.md")}; }, 30s))
      << menuPaths().join(QLatin1Char(' ')).toStdString();
  const QPointer<SearchMenuWindow> menu = window->searchMenuWindow();
  const QRect fieldFrame(field->mapToGlobal(QPoint(0, 0)), field->size());
  EXPECT_GE(menu->geometry().top(), fieldFrame.bottom());
  EXPECT_LE(menu->geometry().top(), fieldFrame.bottom() + 12);
  // Placed when it opened: the toolbar may still be laying out then.
  EXPECT_LT(menu->geometry().left(), fieldFrame.right());
  EXPECT_GT(menu->geometry().right(), fieldFrame.left());

  if (const char* folder = std::getenv("VANTRY_GRAB_DIR")) {
    // The menu is a window of its own: it is drawn over the window's
    // picture where it stands.
    QImage picture = window->grab().toImage();
    QPainter painter(&picture);
    painter.drawPixmap(menu->geometry().topLeft() - window->mapToGlobal(QPoint(0, 0)), menu->grab());
    painter.end();
    picture.save(QStringLiteral("%1/repository-search-menu-%2.png")
                     .arg(QString::fromLocal8Bit(folder), GetParam() ? S("dark") : S("light")));
  }
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, RepositoryWindowSearchLook, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "dark" : "light";
                         });
