#include "GitCore/diff/CommitDiffManager.h"
#include "GitCore/git/RevWalk.h"
#include "GitCore/repository/RefreshTrigger.h"
#include "GitKit/document/RepositoryLookups.h"
#include "tests/Keel2Kit/SelectCommitFixture.h"

#include <QLabel>

using namespace vantry;
using namespace std::chrono_literals;
using test::NotificationCount;
using test::pumpMainUntil;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

const QString kSelectedCommitRefresh = RefreshTrigger::selectedCommitChange.notificationNames().front();

class SelectCommitWindowTest : public test::SelectCommitFixture {};

}  // namespace

// Everything inside the sheet finds the sheet as its context and the
// document's repository through the window it is a sheet of.
TEST_F(SelectCommitWindowTest, TheSheetIsTheContextOfItsViewsOverTheDocumentsRepository) {
  auto* inside = new QLabel(sheet);
  EXPECT_EQ(changesetContext(inside), static_cast<ChangesetContext*>(sheet.data()));
  EXPECT_EQ(sheet->repositoryController(), document->repositoryController());
  EXPECT_EQ(repositoryDocument(static_cast<const ChangesetContext&>(*sheet)),
            std::static_pointer_cast<RepositoryDocument>(document));
  EXPECT_NE(sheet->refreshCenter(), nullptr);
  EXPECT_EQ(sheet->sharedChangesetContext().get(), static_cast<ChangesetContext*>(sheet.data()));
  EXPECT_NE(sheet->commitRequesterID(), document->commitRequesterID());
  EXPECT_FALSE(sheet->allowsSearchMenu());
  EXPECT_TRUE(sheet->marksFirstChangeset());
  EXPECT_TRUE(sheet->includeTrackedBranchInSource());
  EXPECT_EQ(sheet->repositoryURL(), repository()->url());
  EXPECT_EQ(sheet->repositoryDiffContext(), document->diffContext());
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);

  const std::shared_ptr<RevWalk> walker = sheet->revWalk();
  ASSERT_NE(walker, nullptr);
  EXPECT_EQ(sheet->revWalk(), walker) << "made once";

  // The sheet's choices stay its own.
  sheet->setSelectedChangesets({commitChangeset(first)});
  EXPECT_TRUE(document->selectedChangesets().empty());
}

// A selection is announced unless it repeats a non-empty one; only a
// changed one asks for the selected-commit refresh. The refresh of the
// last case is the live mark that the earlier ones asked for none.
TEST_F(SelectCommitWindowTest, SelectionRules) {
  NotificationCount refreshes(kSelectedCommitRefresh, document->notificationObject());
  NotificationCount announcements(changesetNotifications::kSelectedHistoryDidChange,
                                  sheet->notificationObject());
  int published = 0;
  const platform::Subscription publication =
      sheet->selectedChangesetsPublisher().subscribe([&](const std::vector<Changeset>&) { ++published; });
  published = 0;

  struct Case {
    const char* name;
    std::vector<QString> selection;  // "stash" stands for the stash
    bool announced;
    bool refreshed;
  };
  const std::vector<Case> cases = {
      {"empty when empty", {}, true, false},
      {"a commit", {second}, true, true},
      {"the same commit again", {second}, false, false},
      {"the stash", {S("stash")}, true, true},
      {"the stash again", {S("stash")}, false, false},
      {"emptied", {}, true, true},
      {"empty again", {}, true, false},
      {"another commit", {third}, true, true},
  };
  int expectedRefreshes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Changeset> selection;
    for (const QString& sha : c.selection)
      selection.push_back(sha == S("stash") ? stashChangeset(stash) : commitChangeset(sha));
    const int announcedBefore = announcements.count;
    const int publishedBefore = published;

    sheet->setSelectedChangesets(selection);

    EXPECT_EQ(announcements.count, announcedBefore + (c.announced ? 1 : 0));
    EXPECT_EQ(published, publishedBefore + (c.announced ? 1 : 0));
    EXPECT_EQ(sheet->selectedChangesets(), selection);
    EXPECT_EQ(sheet->firstChangeset(), selection.empty() ? std::nullopt : std::optional(selection.front()));
    EXPECT_EQ(sheet->secondChangeset(), std::nullopt);
    if (c.refreshed) ++expectedRefreshes;
  }
  EXPECT_TRUE(pumpMainUntil([&] { return refreshes.count >= expectedRefreshes; }));
  EXPECT_EQ(refreshes.count, expectedRefreshes);
}

// A search item stays the search source item after a branch or commit is
// chosen; each choice announces the search progress.
TEST_F(SelectCommitWindowTest, TheLastSearchItemIsKept) {
  NotificationCount progress(changesetNotifications::kSearchProgressDidChange, sheet->notificationObject());
  EXPECT_EQ(sheet->searchSourceItem(), std::nullopt);
  ASSERT_TRUE(sheet->selectedSourceItem());
  EXPECT_TRUE(std::holds_alternative<SelectedSourceItem::None>(sheet->selectedSourceItem()->value()));

  const SelectedSourceItem search(SelectedSourceItem::Search{nullptr});
  const SelectedSourceItem commit(*repository()->commit(*OID::fromRawValue(first)));
  sheet->setSelectedSourceItem(search);
  sheet->setSelectedSourceItem(commit);
  EXPECT_EQ(sheet->selectedSourceItem(), commit);
  EXPECT_EQ(sheet->searchSourceItem(), search);
  EXPECT_EQ(progress.count, 2);
  EXPECT_EQ(document->selectedSourceItem(), SelectedSourceItem(SelectedSourceItem::None{}));
}

// The sheet's commit diff comes from the service under the sheet's own
// requester id; file types are read from it by the new path of a delta.
TEST_F(SelectCommitWindowTest, CommitFileTypesComeFromTheSheetsOwnCommitDiff) {
  EXPECT_EQ(sheet->selectedCommitDiff(), nullptr);
  EXPECT_EQ(sheet->commitFileType(S("b.txt")), std::nullopt);
  sheet->setSelectedChangesets({commitChangeset(second)});
  sheet->requestCommitDeltas(*OID::fromRawValue(second), false);
  ASSERT_TRUE(pumpMainUntil([&] { return sheet->selectedCommitDiff() != nullptr; }, 30s));
  EXPECT_EQ(sheet->selectedCommitDiff()->commitSHA(), second);
  EXPECT_EQ(document->selectedCommitDiff(), nullptr) << "the document's requests are its own";

  struct Case {
    const char* name;
    QString path;
    std::optional<DeltaType> type;
  };
  const std::vector<Case> cases = {
      {"the renamed file, by its new path", S("b.txt"), DeltaType::renamed},
      {"not by its old path", S("a.txt"), std::nullopt},
      {"a file the commit leaves alone", S("keep.txt"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sheet->commitFileType(c.path), c.type);
  }

  std::optional<std::vector<DeltaLite>> deltas;
  sheet->loadSelectedDeltas([&](std::vector<DeltaLite> loaded) { deltas = std::move(loaded); });
  ASSERT_TRUE(deltas);
  ASSERT_EQ(deltas->size(), 1u);
  EXPECT_EQ(*deltas->front().sortPath(), S("b.txt"));
}

// Without a repository window behind it the sheet still stores and
// announces its choices, but walks, subscribes and refreshes nothing.
TEST(SelectCommitWindowAlone, WithoutARepositoryNothingIsReached) {
  SelectCommitWindow sheet(nullptr);
  NotificationCount announcements(changesetNotifications::kSelectedHistoryDidChange,
                                  sheet.notificationObject());
  EXPECT_EQ(sheet.repositoryController(), nullptr);
  EXPECT_EQ(sheet.refreshCenter(), nullptr);
  EXPECT_EQ(sheet.revWalk(), nullptr);
  EXPECT_EQ(sheet.revWalk(), nullptr) << "tried again, still none";
  EXPECT_EQ(sheet.selectedCommitDiff(), nullptr);
  EXPECT_EQ(sheet.commitFileType(S("a.txt")), std::nullopt);
  EXPECT_EQ(sheet.repositoryURL(), std::nullopt);
  EXPECT_EQ(sheet.repositoryDiffContext(), std::nullopt);
  EXPECT_FALSE(sheet.isFilteringCommits());

  std::optional<std::vector<DeltaLite>> deltas;
  sheet.loadSelectedDeltas([&](std::vector<DeltaLite> loaded) { deltas = std::move(loaded); });
  ASSERT_TRUE(deltas);
  EXPECT_TRUE(deltas->empty());

  sheet.setSelectedChangesets({});
  EXPECT_EQ(announcements.count, 1);
  EXPECT_EQ(sheet.firstChangeset(), std::nullopt);
}

// Weak holders of the context see the window gone.
TEST(SelectCommitWindowAlone, TheSharedContextEndsWithTheWindow) {
  std::weak_ptr<ChangesetContext> weak;
  {
    SelectCommitWindow sheet(nullptr);
    weak = sheet.sharedChangesetContext();
    EXPECT_FALSE(weak.expired());
  }
  EXPECT_TRUE(weak.expired());
}
