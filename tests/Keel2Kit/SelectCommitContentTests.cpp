#include "GitCore/history/CommitListFacade.h"
#include "GitKit/diffview/DiffTextContainerViewController.h"
#include "GitKit/document/CommitDiffTextViewController.h"
#include "GitKit/historyview/avatars/AvatarImage.h"
#include "GitKit/historyview/graph/CommitTracksStrip.h"
#include "GitKit/historyview/inspector/CommitInspectorViewController.h"
#include "GitKit/historyview/list/CommitListModel.h"
#include "GitKit/historyview/list/CommitListTableView.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "GitKit/historyview/rows/CommitCellView.h"
#include "GitKit/historyview/rows/CommitView.h"
#include "GitKit/search/SearchField.h"
#include "Keel2Kit/documents/Keel2DiffDocument.h"
#include "Keel2Kit/window/ChangesetViewProvider.h"
#include "Keel2Kit/window/CommitSelectionListViewController.h"
#include "Keel2Kit/window/ReferenceControl.h"
#include "Keel2Kit/window/SelectCommitHeaderView.h"
#include "Keel2Kit/window/SelectCommitSplitViewController.h"
#include "Keel2Kit/window/SelectCommitViewController.h"
#include "tests/Keel2Kit/SelectCommitFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using namespace vantry;
using namespace std::chrono_literals;
using test::pumpMainUntil;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// The chooser's content in its sheet over the repository window. The
// window stays hidden: its own history list would drop a document
// selection that it shows no row for (the stash, the working copy).
class SelectCommitContent : public test::SelectCommitFixture {
 protected:
  bool showsRepositoryWindow() const override { return false; }
  void SetUp() override {
    SelectCommitFixture::SetUp();
    content = new SelectCommitViewController;
    sheet->setContentView(content);
    split = content->contentViewController();
    pane = split->commitSelectionListViewController();
    list = pane->commitListViewController();
  }

  // Shows the sheet and waits for the chooser's history.
  void showSheet() {
    sheet->resize(900, 560);
    sheet->beginSheet();
    ASSERT_TRUE(pumpMainUntil([&] { return rowOf(first) >= 0; }, 30s));
  }
  int rowOf(const QString& sha) const {
    for (int row = 0; row < list->model()->rowCount(); ++row) {
      const std::optional<Changeset> changeset = list->changeset(row);
      if (changeset && changeset->isCommitOrStash() && changeset->commit()->oid().rawValue() == sha)
        return row;
    }
    return -1;
  }
  Changeset workingCopy() const { return Changeset::localCombined(repository()); }
  static QStringList sides(const std::vector<Changeset>& changesets) {
    QStringList names;
    for (const Changeset& changeset : changesets)
      names.append(changeset.isCommitOrStash() ? changeset.commit()->oid().rawValue() : S("workspace"));
    return names;
  }
  std::vector<Keel2DiffDocument*> comparisons() const {
    std::vector<Keel2DiffDocument*> found;
    for (const std::shared_ptr<platform::ui::Document>& opened : documentController->documents())
      if (auto* diff = qobject_cast<Keel2DiffDocument*>(opened.get())) found.push_back(diff);
    return found;
  }

  SelectCommitViewController* content = nullptr;
  SelectCommitSplitViewController* split = nullptr;
  CommitSelectionListViewController* pane = nullptr;
  CommitListViewController* list = nullptr;
};

}  // namespace

// Two commits open older first, whichever side each came from; a stash is
// ordered by its time like a commit; the working copy always goes second.
TEST_F(SelectCommitContent, ComparisonOrder) {
  const Changeset one = commitChangeset(first), three = commitChangeset(third);
  const Changeset stashed = stashChangeset(stash);
  struct Case {
    const char* name;
    std::optional<Changeset> a, b;
    std::optional<Changeset> expectedA, expectedB;
  };
  const std::vector<Case> cases = {
      {"document newer, picked older", three, one, one, three},
      {"document older, picked newer", one, three, one, three},
      {"stash (newer) after a commit", stashed, one, one, stashed},
      {"commit before the stash", one, stashed, one, stashed},
      {"working copy in the document", workingCopy(), one, one, workingCopy()},
      {"working copy picked", three, workingCopy(), three, workingCopy()},
      {"no document side", std::nullopt, one, std::nullopt, one},
      {"nothing picked", one, std::nullopt, one, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [a, b] = SelectCommitViewController::comparisonOrder(c.a, c.b);
    EXPECT_EQ(a, c.expectedA);
    EXPECT_EQ(b, c.expectedB);
  }
}

// Compare needs a pick that differs from the document's first changeset.
TEST_F(SelectCommitContent, CompareIsEnabledForAnotherChangeset) {
  struct Case {
    const char* name;
    std::vector<Changeset> documentSelection;
    std::vector<Changeset> picked;
    bool enabled;
  };
  const std::vector<Case> cases = {
      {"nothing picked", {commitChangeset(third)}, {}, false},
      {"the document's own commit", {commitChangeset(third)}, {commitChangeset(third)}, false},
      {"an older commit", {commitChangeset(third)}, {commitChangeset(first)}, true},
      {"the stash", {commitChangeset(third)}, {stashChangeset(stash)}, true},
      {"document on the working copy", {workingCopy()}, {commitChangeset(third)}, true},
      {"document without a selection", {}, {commitChangeset(third)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    document->setSelectedChangesets(c.documentSelection);
    sheet->setSelectedChangesets(c.picked);
    content->updateCompareButton();
    EXPECT_EQ(content->compareButton()->isEnabled(), c.enabled);
  }
}

// The chooser marks the document's commit with "Commit A" in the place its
// row draws the avatar in; the other rows keep their avatars.
TEST_F(SelectCommitContent, TheDocumentsCommitShowsTheMarkInTheAvatarsPlace) {
  document->setSelectedChangesets({commitChangeset(third)});
  showSheet();
  const auto cellOf = [&](const QString& sha) -> CommitCellView* {
    return dynamic_cast<CommitCellView*>(list->tableView()->rowView(rowOf(sha), false));
  };
  ASSERT_TRUE(pumpMainUntil([&] {
    CommitCellView* marked = cellOf(third);
    return marked && marked->showsCommitAMark() && cellOf(second);
  }));
  CommitCellView* marked = cellOf(third);
  CommitCellView* other = cellOf(second);
  EXPECT_TRUE(marked->avatarRect().isEmpty()) << "no avatar drawn under the mark";
  EXPECT_EQ(marked->avatar()->info(), nullptr);
  EXPECT_FALSE(other->showsCommitAMark());
  EXPECT_EQ(other->avatarRect().size(), QSize(CommitCellView::kAvatarSide, CommitCellView::kAvatarSide));

  const QList<QLabel*> marks = marked->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(marks.size(), 1);
  const QRect mark = marks.front()->geometry();
  EXPECT_EQ(mark.size(), QSize(CommitCellView::kAvatarSide, CommitCellView::kAvatarSide));
  EXPECT_GT(mark.left(), marked->tracksStrip()->geometry().right());
  ASSERT_NE(marked->commitView(), nullptr);
  EXPECT_LT(mark.right(), marked->commitView()->geometry().left()) << "between the strip and the lines";
}

// Once shown, the button follows the chooser's selection by itself.
TEST_F(SelectCommitContent, TheButtonFollowsTheSelection) {
  document->setSelectedChangesets({commitChangeset(third)});
  showSheet();
  list->selectRows({rowOf(third)});
  ASSERT_TRUE(pumpMainUntil([&] { return sheet->firstChangeset() == commitChangeset(third); }));
  EXPECT_FALSE(content->compareButton()->isEnabled());
  list->selectRows({rowOf(second)});
  EXPECT_TRUE(pumpMainUntil([&] { return content->compareButton()->isEnabled(); }));
  EXPECT_EQ(sheet->firstChangeset(), commitChangeset(second));
  EXPECT_EQ(document->selectedChangesets(), std::vector<Changeset>{commitChangeset(third)})
      << "the document's selection is its own";
}

// The heading names the document's commit as it was when the sheet first
// appeared; the sheet gets its own commit list, and the search field is
// hidden but answered by the sheet.
TEST_F(SelectCommitContent, FirstAppearanceMakesTheListAndTheHeading) {
  document->setSelectedChangesets({commitChangeset(second)});
  EXPECT_EQ(content->headerCommitView(), nullptr);
  showSheet();
  ASSERT_NE(sheet->commitList(), nullptr);
  EXPECT_NE(sheet->commitList(), document->commitList());
  SelectCommitHeaderView* header = content->headerCommitView();
  ASSERT_NE(header, nullptr);
  ASSERT_TRUE(header->commit());
  EXPECT_EQ(header->commit()->oid().rawValue(), second);
  EXPECT_NE(header->commitView(), nullptr);
  EXPECT_EQ(header->titleLabel()->text(), S("Select a commit to compare with:"));
  EXPECT_FALSE(content->searchField()->isVisible());
  EXPECT_EQ(content->searchField()->searchClient().get(), static_cast<SearchClient*>(sheet.data()));

  document->setSelectedChangesets({commitChangeset(first)});
  sheet->hide();
  sheet->show();
  EXPECT_EQ(content->headerCommitView(), header);
  EXPECT_EQ(header->commit()->oid().rawValue(), second);
}

// A document on its working copy shows its own view of it in the heading
// when it can make one; without a commit or such a view nothing is shown.
TEST(SelectCommitHeader, ShowsTheCommitOrTheDocumentsWorkingCopyView) {
  struct Provider final : ChangesetViewProvider {
    QWidget* changesetView() override { return new QLabel(QStringLiteral("Workspace")); }
  } provider;
  const SelectCommitHeaderView withView(std::nullopt, {}, true, &provider);
  ASSERT_NE(withView.changesetView(), nullptr);
  EXPECT_EQ(withView.changesetView()->height(), SelectCommitHeaderView::kChangesetViewHeight);
  EXPECT_EQ(withView.commitView(), nullptr);

  const SelectCommitHeaderView empty(std::nullopt, {}, true, nullptr);
  EXPECT_EQ(empty.changesetView(), nullptr);
  EXPECT_EQ(empty.commitView(), nullptr);
}

// The panes: the list keeps one row and drags none, the inspector lists
// the changed files, the diff is the picked commit's, and all of them work
// on the sheet's selection.
TEST_F(SelectCommitContent, ThePanesFollowThePickedCommit) {
  EXPECT_EQ(list->tableView()->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_FALSE(list->tableView()->canDrag());
  EXPECT_EQ(list->delegate(), static_cast<CommitListViewControllerDelegate*>(pane));
  EXPECT_TRUE(split->commitInspectorViewController()->includeFileList());
  EXPECT_EQ(split->diffTextContainerViewController()->contentViewController(),
            std::static_pointer_cast<DiffTextViewController>(split->commitDiffTextViewController()));
  EXPECT_EQ(pane->referenceControl()->context(), static_cast<ChangesetContext*>(sheet.data()));
  EXPECT_EQ(pane->emptyMessage(), S("No Commits"));

  // The inspector shows commits while the document does.
  document->setSelectedChangesets({commitChangeset(third)});
  document->setDiffContext(DiffContext::commit);
  showSheet();
  EXPECT_TRUE(pumpMainUntil([&] { return !pane->isEmpty(); }));
  list->selectRows({rowOf(second)});
  const std::shared_ptr<CommitDiffTextViewController>& diff = split->commitDiffTextViewController();
  ASSERT_TRUE(pumpMainUntil(
      [&] { return diff->commit() && diff->commit()->oid().rawValue() == second && diff->diff(); }, 30s));
  EXPECT_EQ(sheet->commitFileType(S("b.txt")), DeltaType::renamed);
  CommitInspectorViewController* inspector = split->commitInspectorViewController();
  EXPECT_TRUE(pumpMainUntil([&] { return inspector->inspectedChangesets() == sheet->selectedChangesets(); }));
  EXPECT_EQ(document->selectedChangesets(), std::vector<Changeset>{commitChangeset(third)});
  if (const std::shared_ptr<const CommitDiffResult> own = document->selectedCommitDiff()) {
    EXPECT_NE(own->commitSHA(), second);
  }
}

// The pop-up is rebuilt once 0.05 s after it starts following the search
// item, and once for a burst of changes; each later change is the live
// mark that no rebuild is still to come.
TEST_F(SelectCommitContent, ThePopUpFollowsTheSearchItemDebounced) {
  QSignalSpy rebuilt(pane->referenceControl(), &ReferenceControl::menuRebuilt);
  showSheet();
  ASSERT_TRUE(pumpMainUntil([&] { return rebuilt.count() >= 1; }));
  const SelectedSourceItem search(SelectedSourceItem::Search{nullptr});
  sheet->setSelectedSourceItem(search);
  sheet->setSelectedSourceItem(search);
  ASSERT_TRUE(pumpMainUntil([&] { return rebuilt.count() >= 2; }));
  EXPECT_EQ(rebuilt.count(), 2) << "one for showing";
  sheet->setSelectedSourceItem(search);
  ASSERT_TRUE(pumpMainUntil([&] { return rebuilt.count() >= 3; }));
  EXPECT_EQ(rebuilt.count(), 3) << "one for the burst of two";
}

// Compare ends the sheet and opens the two sides, older first, the
// working copy second, with the file picked in the chooser.
TEST_F(SelectCommitContent, CompareOpensTheComparisonInOrder) {
  struct Case {
    const char* name;
    Changeset documentSide;
    Changeset picked;
    QStringList opened;  // the comparison's sides: commit ids, "workspace"
  };
  const std::vector<Case> cases = {
      {"newer document commit", commitChangeset(third), commitChangeset(first), {first, third}},
      {"older document commit", commitChangeset(first), commitChangeset(third), {first, third}},
      {"document on the working copy", workingCopy(), commitChangeset(second), {second, S("workspace")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!sheet) {
      sheet = new SelectCommitWindow(document->window());
      content = new SelectCommitViewController;
      sheet->setContentView(content);
    }
    document->setSelectedChangesets({c.documentSide});
    ASSERT_EQ(document->firstChangeset(), c.documentSide);
    sheet->setSelectedChangesets({c.picked});
    sheet->setSelectedRelativePaths({{DiffContext::commit, {S("b.txt")}}});
    content->compare();
    ASSERT_TRUE(pumpMainUntil([&] { return sheetReleased() && comparisons().size() == 1; }, 10s));
    Keel2DiffDocument* opened = comparisons().front();
    EXPECT_TRUE(pumpMainUntil([&] { return sides(opened->selectedChangesets()) == c.opened; }, 10s))
        << sides(opened->selectedChangesets()).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(pumpMainUntil([&] {
      return opened->selectedRelativePaths().value(DiffContext::commit) == QStringList{S("b.txt")};
    }));
    opened->close();
    ASSERT_TRUE(pumpMainUntil([&] { return comparisons().empty(); }));
  }
}

// Cancel only ends the sheet.
TEST_F(SelectCommitContent, CancelEndsTheSheet) {
  showSheet();
  content->cancelButton()->click();
  EXPECT_TRUE(pumpMainUntil([&] { return sheetReleased(); }));
  EXPECT_TRUE(comparisons().empty());
}

// A double-click compares the document's commit (first) with the clicked
// one at once, unless the document shows no commit or shows that one.
TEST_F(SelectCommitContent, DoubleClickComparesWithTheDocumentsCommit) {
  struct Case {
    const char* name;
    Changeset documentSide;
    QString clicked;
    bool opens;
    std::optional<QString> revspecA, revspecB;
  };
  const std::vector<Case> cases = {
      {"the document's own commit", commitChangeset(second), second, false, {}, {}},
      {"document on the working copy", workingCopy(), first, false, {}, {}},
      {"an id naming no commit", commitChangeset(second), QString(40, QLatin1Char('0')), false, {}, {}},
      {"an older commit", commitChangeset(second), first, true, second, first},
      {"a newer commit, still second", commitChangeset(second), third, true, second, third},
      {"document on the stash: its commit", stashChangeset(stash), first, true, stash, first},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!sheet) {
      sheet = new SelectCommitWindow(document->window());
      content = new SelectCommitViewController;
      sheet->setContentView(content);
      pane = content->contentViewController()->commitSelectionListViewController();
    }
    document->setSelectedChangesets({c.documentSide});
    ASSERT_EQ(document->firstChangeset(), c.documentSide);
    pane->doubleClickedCommit(c.clicked);
    if (!c.opens) {
      EXPECT_TRUE(sheet);
      EXPECT_TRUE(comparisons().empty());
      continue;
    }
    ASSERT_TRUE(pumpMainUntil([&] { return sheetReleased() && comparisons().size() == 1; }, 10s));
    Keel2DiffDocument* opened = comparisons().front();
    EXPECT_EQ(opened->revspecA(), c.revspecA);
    EXPECT_EQ(opened->revspecB(), c.revspecB);
    opened->close();
    ASSERT_TRUE(pumpMainUntil([&] { return comparisons().empty(); }));
  }
}

// In a repository whose head is unborn the list pane reports empty.
class SelectCommitUnborn : public test::RepositoryWindowFixture {};

TEST_F(SelectCommitUnborn, NoCommitsMakesThePaneEmpty) {
  openDocument();
  showWindow();
  auto* sheet = new SelectCommitWindow(document->window());
  auto* content = new SelectCommitViewController;
  sheet->setContentView(content);
  CommitSelectionListViewController* pane =
      content->contentViewController()->commitSelectionListViewController();
  ASSERT_TRUE(pumpMainUntil([&] { return document->repositoryController()->status() != nullptr; }));
  EXPECT_TRUE(pane->isEmpty());
  EXPECT_EQ(pane->emptyMessage(), S("No Commits"));
  delete sheet;
}
