/*
 * Checks that the sides picked for conflicted files are kept by path and dropped once the path is
 * no longer in conflict. A real merge supplies two conflicts, and the document's conflict status
 * tells the test when they have been read. The test then sets picks, resolves one file with git
 * and looks at what the next conflict state leaves behind.
 */
#include "GitCore/repository/ConflictStatus.h"
#include "GitKit/document/OursTheirsSelections.h"
#include "tests/GitKit/RepositoryDocumentFixture.h"

using namespace vantry;
using namespace vantry::test;

namespace {

// main and feature change both files from a common base; merging feature
// stops with both in conflict.
void makeTwoConflicts(GitRepo& repo) {
  repo.writeFile(QStringLiteral("a.txt"), QStringLiteral("base\n"));
  repo.writeFile(QStringLiteral("b.txt"), QStringLiteral("base\n"));
  repo.commitAll(QStringLiteral("base"));
  repo.git(
      {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("feature")});
  repo.writeFile(QStringLiteral("a.txt"), QStringLiteral("theirs\n"));
  repo.writeFile(QStringLiteral("b.txt"), QStringLiteral("theirs\n"));
  repo.commitAll(QStringLiteral("theirs"));
  repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
  repo.writeFile(QStringLiteral("a.txt"), QStringLiteral("ours\n"));
  repo.writeFile(QStringLiteral("b.txt"), QStringLiteral("ours\n"));
  repo.commitAll(QStringLiteral("ours"));
  // A merge that stops at conflicts exits non-zero. The code is not checked here; the caller's
  // wait for a conflict count of two shows that the merge went as planned.
  int code = 0;
  repo.git({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("feature")}, &code);
}

}  // namespace

TEST_F(RepositoryDocumentTest, OursTheirsPicksLiveAsLongAsTheirFileIsInConflict) {
  GitRepo repo;
  makeTwoConflicts(repo);
  std::shared_ptr<RepositoryDocument> document = openDocument(repo);
  const std::shared_ptr<ConflictStatus> conflicts = document->repositoryController()->conflictStatus();
  ASSERT_TRUE(pumpMainUntil([&] { return conflicts->state().conflictCount == 2; }, std::chrono::seconds(8)));
  OursTheirsSelections& selections = *document->oursTheirsSelections();

  const QString a = QStringLiteral("a.txt");
  const QString b = QStringLiteral("b.txt");
  // A path with no pick reads as a default selection.
  EXPECT_EQ(selections.selection(a), OursTheirsSelection());
  selections.setSelection({true, false}, a);
  // The selection is a copy, so a change to it counts only once it is set again: {true, false}
  // becomes {true, true}.
  OursTheirsSelection pick = selections.selection(a);
  pick.isTheirsSelected = true;
  selections.setSelection(pick, a);
  EXPECT_EQ(selections.selection(a), (OursTheirsSelection{true, true}));
  selections.setSelection({false, true}, b);
  // A pick is accepted for a path that has no conflict, and stays until the next conflict state
  // removes it.
  selections.setSelection({true, false}, QStringLiteral("never-conflicted.txt"));

  int published = 0;
  const platform::Subscription subscription = selections.selectionsPublisher().subscribe(
      [&](const OursTheirsSelections::Selections&) { ++published; });
  // Starting again from zero leaves out any call made while subscribing.
  published = 0;
  // Adding the file marks it resolved in the index, so the count falls from 2 to 1. That state
  // drops the picks of a.txt and never-conflicted.txt, and b.txt keeps its own.
  repo.git({QStringLiteral("add"), a});
  ASSERT_TRUE(pumpMainUntil([&] { return conflicts->state().conflictCount == 1; }, std::chrono::seconds(8)));
  EXPECT_FALSE(selections.selections().contains(a));
  EXPECT_FALSE(selections.selections().contains(QStringLiteral("never-conflicted.txt")));
  EXPECT_EQ(selections.selection(b), (OursTheirsSelection{false, true}));
  EXPECT_EQ(published, 2);  // once per dropped entry

  // Gone with the document, the picks follow no further states.
  const std::weak_ptr<OursTheirsSelections> weak = document->oursTheirsSelections();
  // The document holds the last strong reference, so the selections reference taken above is dead
  // after this.
  document.reset();
  EXPECT_TRUE(weak.expired());
}
