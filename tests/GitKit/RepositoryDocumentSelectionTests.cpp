/*
 * Checks what a document keeps about the selection and what it announces when that changes:
 * selected paths, the diff context, the selected changesets, the commit diff and the deltas drawn
 * from them. The tests share a history in which a.txt is added and then renamed to b.txt, so the
 * direction of a comparison shows in the path listed. Setters called on the main thread announce
 * at once and are checked without pumping, whereas a newly made two-way diff arrives only as the
 * main loop runs.
 */
#include "GitCore/diff/Diff.h"
#include "GitCore/repository/CommitFilter.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/document/RepositoryWindowController.h"
#include "tests/GitKit/RepositoryDocumentFixture.h"
#include "themes/FontManager.h"

#include <QFile>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

using namespace vantry;
using namespace vantry::test;

namespace {

const QString kFileSelection = QStringLiteral("com.quendar.larkspan.file-selection-change-notification");
const QString kSelectedCommit = QStringLiteral("com.quendar.gitkit.selected-commit-change-notification");

// A missing path leaves that side without a file, as for a deletion, which has an old path but no
// new one.
Delta delta(DeltaType type, std::optional<QString> oldPath, std::optional<QString> newPath) {
  auto file = [](const std::optional<QString>& path) -> std::optional<File> {
    if (!path) return std::nullopt;
    return File::withPath(*path);
  };
  return Delta(DeltaLite(file(oldPath), file(newPath), type), {}, QString(), false);
}

// Each call makes a new object, so the tests can tell equal content from the same pointer.
std::shared_ptr<const CommitDiffResult> result(const QString& sha, std::vector<Delta> deltas) {
  return std::make_shared<InternalCommitDiffResult>(sha, std::move(deltas), DiffContext::commit, QUuid());
}

QStringList paths(const std::vector<DeltaLite>& deltas) {
  QStringList list;
  for (const DeltaLite& d : deltas) list.append(d.displayPath());
  return list;
}

}  // namespace

class SelectionTest : public RepositoryDocumentTest {
 protected:
  void SetUp() override {
    firstSha = repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
    // The content stays the same across the move, so the second commit is a pure rename and a
    // comparison can pair a.txt with b.txt.
    repo.git({QStringLiteral("mv"), QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    secondSha = repo.commitAll(QStringLiteral("rename"));
    // Opened last, so that both commits are there when the document reads the repository.
    document = openDocument(repo);
  }

  GitRepo repo;
  QString firstSha;
  QString secondSha;
  std::shared_ptr<RepositoryDocument> document;
};

TEST_F(SelectionTest, SelectedPathsPostAFileSelectionRefreshOnlyWhenTheyChange) {
  NotificationLog log({kFileSelection}, document->notificationObject());
  SelectedRelativePaths paths;
  paths[DiffContext::workspace] = QStringList{QStringLiteral("a.txt")};
  document->setSelectedRelativePaths(paths);
  // Equal to what is already set, so nothing is posted and the count stays at 1.
  document->setSelectedRelativePaths(paths);
  EXPECT_EQ(log.count(kFileSelection), 1);

  document->setDiffContext(DiffContext::commit);
  const platform::ui::Command deselectAll{RepositoryDocument::kDeselectAllCommand, {}, {}};
  ASSERT_TRUE(document->handles(deselectAll.name));
  document->perform(deselectAll);  // adds the empty entry
  // The commit entry is already there and empty, so the selection does not change: 1 + 1 = 2 posts
  // in all.
  document->perform(deselectAll);
  EXPECT_EQ(log.count(kFileSelection), 2);
  EXPECT_EQ(document->selectedRelativePaths().value(DiffContext::commit), QStringList());
  // value() gives an empty list for an absent key as well, so only contains() proves that the
  // entry was made.
  EXPECT_TRUE(document->selectedRelativePaths().contains(DiffContext::commit));
}

TEST_F(SelectionTest, DiffContextAnnouncesRealChangesOnly) {
  NotificationLog log({QStringLiteral("diffContextDidChangeNotification"), kSelectedCommit},
                      document->notificationObject());
  // Workspace is the context a new document starts in, so this is no change.
  document->setDiffContext(DiffContext::workspace);
  EXPECT_TRUE(log.received.empty());
  // The context does change to stash here, only silently, so the next call goes from stash to
  // commit and makes the first announcement.
  document->withoutDiffContextNotifications([&] { document->setDiffContext(DiffContext::stash); });
  EXPECT_TRUE(log.received.empty());
  document->setDiffContext(DiffContext::commit);
  EXPECT_EQ(log.count(QStringLiteral("diffContextDidChangeNotification")), 1);
  EXPECT_EQ(log.count(kSelectedCommit), 1);
  // The context change is announced, raising its count to 2, but the selected-commit count stays
  // at 1.
  document->updateDiffContext(true, [&] { document->setDiffContext(DiffContext::workspace); });
  EXPECT_EQ(log.count(QStringLiteral("diffContextDidChangeNotification")), 2);
  EXPECT_EQ(log.count(kSelectedCommit), 1);
}

TEST_F(SelectionTest, SelectedChangesetsSetBothSidesAndAnnounce) {
  NotificationLog log({QStringLiteral("com.quendar.GitKit.selectedHistoryDidChangeNotification")},
                      document->notificationObject());
  const Changeset first = Changeset::forCommit(commit(*document, firstSha));
  const Changeset second = Changeset::forCommit(commit(*document, secondSha));
  const Changeset local = Changeset::localCombined(document->repositoryController()->repository());
  struct Case {
    const char* name;
    std::vector<Changeset> selection;
    std::optional<Changeset> first, second, single;
  };
  // The first two entries become the sides and a third is dropped. The single changeset exists
  // only for a selection of one, which in turn has no second side.
  const std::vector<Case> cases = {
      {"three", {first, second, local}, first, second, std::nullopt},
      {"one", {second}, second, std::nullopt, second},
      {"none", {}, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    document->setSelectedChangesets(c.selection);
    EXPECT_EQ(document->firstChangeset(), c.first);
    EXPECT_EQ(document->secondChangeset(), c.second);
    EXPECT_EQ(document->selectedChangeset(), c.single);
  }
  // One notification for each call, the empty selection included: 3 in all.
  EXPECT_EQ(log.received.size(), cases.size());
}

TEST_F(SelectionTest, CommitDiffsAreTakenOnlyForTheSingleSelectedCommit) {
  const Changeset second = Changeset::forCommit(commit(*document, secondSha));
  const auto matching =
      result(secondSha, {delta(DeltaType::renamed, QStringLiteral("a.txt"), QStringLiteral("b.txt"))});
  // With two changesets selected, the diff is not taken, even though its id matches the second of
  // them.
  document->setSelectedChangesets({Changeset::forCommit(commit(*document, firstSha)), second});
  document->receiveCommitDiff(matching);
  EXPECT_EQ(document->selectedCommitDiff(), nullptr);
  document->selectChangeset(second);
  // One commit is selected now, but this diff carries the other commit's id.
  document->receiveCommitDiff(result(firstSha, {}));
  EXPECT_EQ(document->selectedCommitDiff(), nullptr);
  document->receiveCommitDiff(matching);
  EXPECT_EQ(document->selectedCommitDiff(), matching);
}

TEST_F(SelectionTest, InspectorUpdatesOnlyWhenTheChangedFilesDiffer) {
  const QString kUpdate = QStringLiteral("com.quendar.GitKit.documentNeedsCommitInspectorUpdate");
  NotificationLog log({kUpdate}, document->notificationObject());
  // Builds an equal result anew each time, so the unchanged count below shows that contents are
  // compared, not pointers.
  auto renamed = [&] {
    return result(secondSha, {delta(DeltaType::renamed, QStringLiteral("a.txt"), QStringLiteral("b.txt"))});
  };
  document->setSelectedCommitDiff(renamed());
  EXPECT_EQ(log.count(kUpdate), 1);
  document->setDiffContext(DiffContext::commit);
  // This lookup fills the type table; without it, the later check could not show that a changed
  // diff empties the table.
  ASSERT_EQ(document->commitFileType(QStringLiteral("b.txt")), DeltaType::renamed);
  document->setSelectedCommitDiff(renamed());
  EXPECT_EQ(log.count(kUpdate), 1);
  document->setSelectedCommitDiff(
      result(secondSha, {delta(DeltaType::modified, QStringLiteral("b.txt"), QStringLiteral("b.txt"))}));
  EXPECT_EQ(log.count(kUpdate), 2);
  // The table was emptied, so the new type is read.
  EXPECT_EQ(document->commitFileType(QStringLiteral("b.txt")), DeltaType::modified);
  document->setSelectedCommitDiff(nullptr);
  EXPECT_EQ(log.count(kUpdate), 3);
}

TEST_F(SelectionTest, CommitFileTypesAndPathsFollowTheContext) {
  document->setSelectedCommitDiff(
      result(secondSha, {delta(DeltaType::renamed, QStringLiteral("a.txt"), QStringLiteral("b.txt")),
                         delta(DeltaType::deleted, QStringLiteral("gone.txt"), std::nullopt)}));
  EXPECT_EQ(document->commitFileType(QStringLiteral("b.txt")), std::nullopt);  // workspace context
  document->setDiffContext(DiffContext::commit);
  EXPECT_EQ(document->commitFileType(QStringLiteral("b.txt")), DeltaType::renamed);
  // Types are found by the path shown. For the rename that is the new side's, so a.txt finds
  // nothing; the deletion has no new side and is found by its old path.
  EXPECT_EQ(document->commitFileType(QStringLiteral("a.txt")), std::nullopt);
  EXPECT_EQ(document->commitFileType(QStringLiteral("gone.txt")), DeltaType::deleted);
  EXPECT_EQ(document->commitPaths(DiffContext::commit),
            (QStringList{QStringLiteral("b.txt"), QStringLiteral("gone.txt")}));
  EXPECT_TRUE(document->commitPaths(DiffContext::stash).isEmpty());
  EXPECT_TRUE(document->commitPaths(DiffContext::workspace).isEmpty());
}

TEST_F(SelectionTest, TwoWayDiffReadsFromTheFirstSideToTheSecond) {
  // Never added to Git, so it is listed as untracked whichever side the work tree is on.
  repo.writeFile(QStringLiteral("new.txt"), QStringLiteral("untracked\n"));
  const Changeset first = Changeset::forCommit(commit(*document, firstSha));
  const Changeset work = Changeset::localCombined(document->repositoryController()->repository());
  struct Case {
    const char* name;
    std::vector<Changeset> selection;
    std::vector<std::pair<QString, DeltaType>> expected;  // by the path shown: the new side's
  };
  // Swapping the sides turns the rename of a.txt to b.txt into one of b.txt to a.txt, so the path
  // shown moves from b.txt to a.txt.
  const std::vector<Case> cases = {
      {"commit to work tree",
       {first, work},
       {{QStringLiteral("b.txt"), DeltaType::renamed}, {QStringLiteral("new.txt"), DeltaType::untracked}}},
      {"work tree to commit",
       {work, first},
       {{QStringLiteral("a.txt"), DeltaType::renamed}, {QStringLiteral("new.txt"), DeltaType::untracked}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    document->setSelectedChangesets(c.selection);
    // Optional, so that an empty listing that has arrived differs from one still to come.
    std::optional<std::vector<DeltaLite>> deltas;
    document->loadSelectedDeltas([&](std::vector<DeltaLite> loaded) { deltas = std::move(loaded); });
    ASSERT_TRUE(pumpMainUntil([&] { return deltas.has_value(); }));
    std::vector<std::pair<QString, DeltaType>> got;
    for (const DeltaLite& d : *deltas) got.emplace_back(d.displayPath(), d.type);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(SelectionTest, ASelectionChangeNeverKeepsTheDiffOfTheOldSides) {
  const Changeset first = Changeset::forCommit(commit(*document, firstSha));
  const Changeset second = Changeset::forCommit(commit(*document, secondSha));
  document->setSelectedChangesets({first, second});
  std::vector<std::shared_ptr<Diff>> diffs;
  // Two requests for the same sides share one result: both callbacks get the same Diff.
  document->twoWayDiff([&](std::shared_ptr<Diff> diff) { diffs.push_back(std::move(diff)); });
  document->twoWayDiff([&](std::shared_ptr<Diff> diff) { diffs.push_back(std::move(diff)); });
  // The comparison asked for earlier still answers its two callers, but its result must not be
  // kept for the new sides.
  document->setSelectedChangesets({second, first});  // while the first run is going
  std::optional<QStringList> reversed;
  document->loadSelectedDeltas([&](std::vector<DeltaLite> loaded) {
    QStringList list;
    for (const DeltaLite& d : loaded)
      list.append(d.displayPath() + QLatin1Char(':') + QString::number(rawValue(d.type)));
    reversed = list;
  });
  ASSERT_TRUE(pumpMainUntil([&] { return diffs.size() == 2 && reversed.has_value(); }));
  EXPECT_EQ(diffs[0], diffs[1]);
  // From second to first, b.txt is renamed back to a.txt, so a.txt is the path shown; the old
  // direction would have given b.txt. The number after the colon is the raw value of the delta's
  // type.
  EXPECT_EQ(*reversed, QStringList{QStringLiteral("a.txt:4")});
  std::shared_ptr<Diff> cached;
  // Answered before the call returns, since the checks follow without pumping. The pointer must
  // differ from that of the first run, whose sides were the other way round.
  document->twoWayDiff([&](std::shared_ptr<Diff> diff) { cached = std::move(diff); });
  EXPECT_NE(cached, nullptr);
  EXPECT_NE(cached, diffs[0]);
}

TEST_F(SelectionTest, OneSelectedStashOrCommitLoadsItsDeltas) {
  repo.writeFile(QStringLiteral("b.txt"), QStringLiteral("changed\n"));
  repo.git({QStringLiteral("stash"), QStringLiteral("-q")});
  const QString stashSha = repo.git({QStringLiteral("rev-parse"), QStringLiteral("stash@{0}")});
  document->selectChangeset(Changeset::forCommit(commit(*document, secondSha)));
  document->setSelectedCommitDiff(
      result(secondSha, {delta(DeltaType::renamed, QStringLiteral("a.txt"), QStringLiteral("b.txt"))}));
  std::optional<QStringList> loaded;
  document->loadSelectedDeltas([&](std::vector<DeltaLite> deltas) { loaded = paths(deltas); });
  ASSERT_TRUE(loaded.has_value());  // at once, from the commit diff
  EXPECT_EQ(*loaded, QStringList{QStringLiteral("b.txt")});

  // One stash has no second side, so its two-way diff is none, whatever the
  // commit diff holds.
  document->selectChangeset(Changeset::stash(commit(*document, stashSha)));
  // Without the reset, the list from the commit diff would end the wait below at once.
  loaded.reset();
  document->loadSelectedDeltas([&](std::vector<DeltaLite> deltas) { loaded = paths(deltas); });
  ASSERT_TRUE(pumpMainUntil([&] { return loaded.has_value(); }));
  EXPECT_TRUE(loaded->isEmpty());
}

TEST_F(SelectionTest, SourceItemsAndHistoryQuery) {
  const auto filter = CommitFilter::make(Source::allBranchesAndTags(), QStringList{QStringLiteral("b.txt")});
  SelectedRelativePaths paths;
  paths[DiffContext::commit] = QStringList{QStringLiteral("b.txt")};
  document->setSelectedRelativePaths(paths);
  document->setSelectedSourceItem(SelectedSourceItem(SelectedSourceItem::Search{filter}));
  ASSERT_TRUE(document->searchSourceItem().has_value());
  EXPECT_TRUE(document->searchSourceItem()->isSearch());
  document->setSelectedSourceItem(SelectedSourceItem(SelectedSourceItem::None{}));
  // The commit paths selected above are gone after the changes of source item, while the last
  // search item outlives the change to None.
  EXPECT_TRUE(document->selectedRelativePaths().value(DiffContext::commit).isEmpty());
  EXPECT_TRUE(document->searchSourceItem()->isSearch());

  EXPECT_FALSE(document->hasHistoryQuery());
  document->setHistoryQuery(platform::AttributedString());
  EXPECT_FALSE(document->hasHistoryQuery());
  document->setHistoryQuery(platform::AttributedString(QStringLiteral("fix")));
  EXPECT_TRUE(document->hasHistoryQuery());
}

TEST_F(SelectionTest, VisibleLineCountFollowsTheWindowHeight) {
  // Without a window the count is the upper limit.
  EXPECT_EQ(document->maxVisibleLineCount(), 70);
  auto controller = std::make_unique<RepositoryWindowController>(std::make_unique<RepositoryWindow>());
  // Taken before the controller moves into the document, which owns it from then on; the pointer
  // is only borrowed.
  QWidget* window = controller->window();
  document->addRepositoryWindowController(std::move(controller));
  const QFontMetricsF metrics(FontManager::font());
  const double lineHeight = metrics.ascent() + metrics.descent() + 2;
  for (int height : {400, 2000, 60}) {
    SCOPED_TRACE(height);
    window->resize(500, height);
    // With a line height of 16, for example, 400 gives 300 / 16 = 18.75, rounded up to 19; 2000
    // gives 119, held to 70; and 60 gives -40 / 16 = -2.5, rounded up to -2.
    const int expected = std::min(70, int(std::ceil((height - 100) / lineHeight)));
    EXPECT_EQ(document->maxVisibleLineCount(), expected);
  }
  // The window is still 60 high. The count is not raised to a minimum, so a caller must cope with
  // zero or a negative number.
  EXPECT_LE(document->maxVisibleLineCount(), 0);
}

TEST_F(SelectionTest, TheSelectionMaySetFromAnotherThread) {
  NotificationLog log({QStringLiteral("com.quendar.GitKit.selectedHistoryDidChangeNotification")},
                      document->notificationObject());
  const Changeset second = Changeset::forCommit(commit(*document, secondSha));
  std::vector<Changeset> seen;
  const platform::Subscription subscription =
      document->selectedChangesetsPublisher().subscribe([&](const std::vector<Changeset>& selection) {
        if (!selection.empty()) seen = selection;
      });
  // Stored on the setter's thread, which waits for no announcement; those
  // are made once the main thread runs, there.
  EXPECT_TRUE(returnsWithoutMainLoop([&] { document->selectChangeset(second); }));
  // The publisher calls its subscriber as part of the store, so `seen` is filled before the main
  // loop has run, unlike the notification log.
  EXPECT_EQ(seen, std::vector<Changeset>{second});
  EXPECT_EQ(document->firstChangeset(), second);
  EXPECT_TRUE(log.received.empty());
  ASSERT_TRUE(pumpMainUntil([&] { return !log.received.empty(); }));
  EXPECT_EQ(log.received.size(), 1u);
}

// The Parts' fallback compares a side whose tree cannot be read as empty:
// the listing is then not the commits' difference, and the log says why.
TEST_F(SelectionTest, ASideWhoseTreeCannotBeReadIsComparedAsEmptyAndSaidSo) {
  const Changeset first = Changeset::forCommit(commit(*document, firstSha));
  const Changeset second = Changeset::forCommit(commit(*document, secondSha));
  const QString tree = repo.git({QStringLiteral("rev-parse"), firstSha + QStringLiteral("^{tree}")});
  // A loose object lies in a folder named by the first two digits of its id, in a file named by
  // the rest: an id starting ab12 is found under ab, in a file starting 12. Only the tree goes;
  // the commit that names it stays.
  ASSERT_TRUE(QFile::remove(
      repo.filePath(QStringLiteral(".git/objects/") + tree.left(2) + QLatin1Char('/') + tree.mid(2))));
  LogCapture log;
  document->setSelectedChangesets({first, second});
  // The outer optional tells a callback that was made, even with a null diff, from one still to
  // come.
  std::optional<std::shared_ptr<Diff>> diff;
  document->twoWayDiff([&](std::shared_ptr<Diff> made) { diff = std::move(made); });
  ASSERT_TRUE(pumpMainUntil([&] { return diff.has_value(); }));
  const std::vector<QString> lines = log.messages();
  // Exactly one line, naming the first commit, as the tree of the second is still there.
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(),
                    [&](const QString& line) {
                      return line.contains(QStringLiteral("cannot be read, so it is compared as empty")) &&
                             line.contains(firstSha);
                    }),
      1);
}
