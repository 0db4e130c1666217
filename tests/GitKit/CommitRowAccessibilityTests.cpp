#include "GitCore/repository/ReferenceManager.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/document/RepositoryWindowController.h"
#include "GitKit/historyview/list/CommitListModel.h"
#include "GitKit/historyview/list/CommitListTableView.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "GitKit/historyview/rows/CommitRowAccessibleName.h"
#include "GitKit/historyview/rows/CommitView.h"
#include "tests/GitKit/HistoryListFixture.h"

#include <QAccessible>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vantry;
using namespace vantry::test;

namespace {

// What a screen reader hears for the rows of a short history: each row
// names its subject, author, date and chips, in that order.
class CommitRowAccessibility : public HistoryListTest {
 protected:
  void TearDown() override {
    window = nullptr;
    HistoryListTest::TearDown();
  }

  std::shared_ptr<RepositoryDocument> document;
  RepositoryWindow* window = nullptr;
};

TEST_F(CommitRowAccessibility, RowsAreNamedBySubjectAuthorDateAndReferences) {
  document = openHistory(30, 30);
  auto made = std::make_unique<RepositoryWindowController>(std::make_unique<RepositoryWindow>());
  window = qobject_cast<RepositoryWindow*>(made->window());
  document->addRepositoryWindowController(std::move(made));
  auto* controller = new CommitListViewController(window);
  auto* layout = new QVBoxLayout(window);
  layout->addWidget(controller->view());
  window->resize(420, 600);
  window->show();
  ASSERT_TRUE(pumpMainUntil([&] { return !controller->tableView()->rowViews().isEmpty(); }));
  // The trackers are made with the controller, and the references' first
  // state is computed from the status's placeholder, which lists no branch:
  // the chips are named once the status's branches have reached it.
  ASSERT_TRUE(pumpMainUntil([&] {
    const std::shared_ptr<RepositoryController> repository = document->repositoryController();
    return repository->referenceManager() && repository->conflictStatus() &&
           !repository->referenceManager()->state().localBranches.isEmpty();
  }));

  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(controller->tableView());
  ASSERT_TRUE(list);
  QAccessibleTableInterface* table = list->tableInterface();
  ASSERT_TRUE(table);
  struct Case {
    int row;
    QString subject;
    QString references;
  };
  // The top row is the topic branch's own commit; main's tip follows, then
  // the side branch merged into it and the commits below, the 25th tagged.
  const std::vector<Case> cases = {
      {0, QStringLiteral("change 31"), QStringLiteral(", references: topic")},
      {1, QStringLiteral("change 30"), QStringLiteral(", references: HEAD, main")},
      {2, QStringLiteral("change 1000030"), QStringLiteral(", references: side")},
      {6, QStringLiteral("change 26"), QString()},
      {7, QStringLiteral("change 25"), QStringLiteral(", references: v25")}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.row);
    const std::optional<Changeset> changeset = controller->changeset(test.row);
    ASSERT_TRUE(changeset && changeset->commit());
    const QString date = CommitView::shortDate(changeset->commit()->date(), QDateTime::currentDateTime());
    QAccessibleInterface* cell = table->cellAt(test.row, 0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->text(QAccessible::Name).toStdString(),
              QStringLiteral("%1, by Dev, %2%3").arg(test.subject, date, test.references).toStdString());
  }
}

TEST_F(CommitRowAccessibility, NamesSayWhatTheRowShows) {
  repo.writeFile(QStringLiteral("a.txt"), QStringLiteral("a\n"));
  const QString sha = repo.commitAll(QStringLiteral("Subject line\n\nBody that is not read"));
  document = openDocument(repo);
  const Commit made = commit(*document, sha);
  const QDateTime now = made.date().addSecs(60);
  struct Case {
    const char* name;
    QStringList references;
    QString expected;
  };
  const std::vector<Case> cases = {
      {"no chips", {}, QStringLiteral("Subject line, by Test Author, Today")},
      {"one chip",
       {QStringLiteral("main")},
       QStringLiteral("Subject line, by Test Author, Today, references: main")},
      {"chips in the row's order",
       {QStringLiteral("main"), QStringLiteral("origin/main"), QStringLiteral("v1.0")},
       QStringLiteral("Subject line, by Test Author, Today, references: main, origin/main, v1.0")},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(CommitRowAccessibleName::of(made, test.references, now), test.expected);
  }
}

}  // namespace
