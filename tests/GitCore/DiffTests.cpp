/*
 * Builds small git repositories, reads them back through Repository and compares the delta lists
 * that Diff gives with those expected. In most tests the path is the same: write and commit files,
 * call open(), then take a diff and read a list from it. A Diff keeps state between reads, namely
 * the outcome of rename detection, the loaded list and the latest cut, so the order of reads
 * matters and several tests take a second diff to start afresh. Two line budgets run through the
 * loading tests: one for visible lines, given by the caller, and one for populated lines, after
 * which deltas become placeholders.
 */
#include "GitCore/diff/CommitWrapperDiff.h"
#include "GitCore/diff/ComparableDelta.h"
#include "GitCore/diff/Diff.h"
#include "GitCore/diff/DiffContext.h"
#include "GitCore/diff/SubDiff.h"
#include "GitCore/git/Changeset.h"
#include "GitCore/git/CommitWrapper.h"
#include "GitCore/git/Index.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Preferences.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Tree.h"
#include "platform/CancellationToken.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace vantry;

namespace {

using vantry::test::S;

// The count is also the number of added lines when the text is committed as a new file, which the
// budget tests rely on: 3 gives "line0", "line1", "line2", each ended by a newline. Another prefix
// gives text that shares no line with the default one, so rename detection has nothing in common
// to pair.
QString numberedLines(int count, const char* prefix = "line") {
  QString text;
  for (int i = 0; i < count; ++i) text += S(prefix) + QString::number(i) + QLatin1Char('\n');
  return text;
}

// open() must run before commit() or diff(), since both go through the repository pointer, which
// is null until then. Commits made after open() are still seen, because the revision is looked up
// on each call.
struct DiffFixture {
  test::GitRepo repo;
  std::shared_ptr<Repository> repository;

  DiffFixture() {}
  void open() { repository = Repository::make(repo.url(), false); }
  // The result is dereferenced unchecked, so the revision has to exist.
  Commit commit(const QString& revision = S("HEAD")) { return *repository->commit(revision); }
  // Goes through commitDiff on each call. Tests that need a diff whose lists have not been read
  // yet call this again instead of reusing an earlier result.
  std::shared_ptr<Diff> diff(const QString& revision = S("HEAD"), bool findRenames = false,
                             const QStringList& pathspecs = {}) {
    return commitDiff(commit(revision).wrap(false), false, pathspecs, findRenames);
  }
};

std::vector<QString> paths(const std::vector<DeltaLite>& deltas) {
  std::vector<QString> result;
  for (const auto& delta : deltas) result.push_back(delta.displayPath());
  return result;
}

// A template so that the same check serves both DeltaLite and Delta lists; it needs only a type
// member.
template <class T>
std::vector<DeltaType> types(const std::vector<T>& deltas) {
  std::vector<DeltaType> result;
  for (const auto& delta : deltas) result.push_back(delta.type);
  return result;
}

}  // namespace

TEST(Diff, CommitDiffs) {
  DiffFixture f;
  f.repo.writeFile(S("b.txt"), S("b\n"));
  f.repo.writeFile(S("a/z.txt"), S("z\n"));
  f.repo.commitAll(S("root"));
  f.open();
  // A root commit diffs against the empty tree.
  const auto root = f.diff();
  ASSERT_TRUE(root);
  EXPECT_EQ(types(root->liteDeltas()), (std::vector<DeltaType>{DeltaType::added, DeltaType::added}));
  // Display order puts files of the top folder before those in subfolders, so b.txt precedes
  // a/z.txt although "a/z.txt" is smaller as a string.
  EXPECT_EQ(paths(root->liteDeltas()), (std::vector<QString>{S("b.txt"), S("a/z.txt")}));
  EXPECT_EQ(root->numberOfDeltas(), 2u);

  f.repo.writeFile(S("b.txt"), S("b\nmore\n"));
  f.repo.writeFile(S("c.txt"), S("c\n"));
  f.repo.commitAll(S("second"));
  // The second commit touches b.txt and c.txt; the pathspec must leave just c.txt.
  const auto limited = f.diff(S("HEAD"), false, {S("c.txt")});
  ASSERT_TRUE(limited);
  EXPECT_EQ(paths(limited->liteDeltas()), std::vector<QString>{S("c.txt")});

  const auto deltas = f.diff()->deltas();
  ASSERT_EQ(deltas.size(), 2u);
  EXPECT_EQ(deltas[0].newFile->path, S("b.txt"));
  EXPECT_EQ(deltas[0].patch.hashString.size(), 40);  // SHA-1 of the patch text
  EXPECT_FALSE(deltas[0].isTruncated());
  EXPECT_EQ(deltas[0].lineCount(), 0);  // not counted for the plain list
}

TEST(Diff, MergeCommitDiffsAgainstFirstParent) {
  DiffFixture f;
  f.repo.commitFile(S("base"), S("x\n"), S("base"));
  // Going back to main further down works only if the fixture's first branch has that name.
  f.repo.git({S("checkout"), S("-q"), S("-b"), S("side")});
  f.repo.commitFile(S("side"), S("s\n"), S("side"));
  f.repo.git({S("checkout"), S("-q"), S("main")});
  f.repo.commitFile(S("main"), S("m\n"), S("main"));
  f.repo.git({S("merge"), S("-q"), S("--no-edit"), S("side")});
  f.open();
  // The first parent is the tip of main, which lacks just the file side. Against the second parent
  // the list would hold main instead.
  EXPECT_EQ(paths(f.diff()->liteDeltas()), std::vector<QString>{S("side")});
}

TEST(Diff, RenameDetection) {
  DiffFixture f;
  f.repo.commitFile(S("old.txt"), numberedLines(40), S("one"));
  f.repo.git({S("mv"), S("old.txt"), S("new.txt")});
  f.repo.commitAll(S("move"));
  f.open();
  // Undetected, the move is two deltas, and new.txt sorts before old.txt, hence added before
  // deleted.
  EXPECT_EQ(types(f.diff(S("HEAD"), false)->liteDeltas()),
            (std::vector<DeltaType>{DeltaType::added, DeltaType::deleted}));
  const auto renamed = f.diff(S("HEAD"), true);
  // This first read of a list settles rename detection for the diff. The unsorted list is read
  // first here to show that it triggers detection as the sorted one does.
  const auto lites = renamed->unsortedLiteDeltas();
  ASSERT_EQ(lites.size(), 1u);
  EXPECT_EQ(lites[0].type, DeltaType::renamed);
  EXPECT_EQ(lites[0].oldFile->path, S("old.txt"));
  EXPECT_EQ(lites[0].newFile->path, S("new.txt"));
  EXPECT_EQ(lites[0].similarity, 100);
  // Detection ran once; every list sees it.
  EXPECT_EQ(types(renamed->liteDeltas()), std::vector<DeltaType>{DeltaType::renamed});
  EXPECT_EQ(types(renamed->deltas()), std::vector<DeltaType>{DeltaType::renamed});
}

TEST(Diff, FirstListReadWhileCancelledSkipsDetectionForGood) {
  DiffFixture f;
  f.repo.commitFile(S("old.txt"), numberedLines(40), S("one"));
  f.repo.git({S("mv"), S("old.txt"), S("new.txt")});
  f.repo.commitAll(S("move"));
  f.open();
  // Asks for renames, so the two deltas counted below can only come from detection having been
  // skipped. Run normally, it would leave one.
  const auto diff = f.diff(S("HEAD"), true);
  platform::CancellationToken token;
  token.cancel();
  {
    platform::CancellationToken::Scope scope(token);
    EXPECT_EQ(diff->unsortedLiteDeltas().size(), 2u);
    // Under a cancelled token the full load gives no result at all, unlike the lite list above,
    // which still comes back with its deltas unpaired.
    EXPECT_FALSE(diff->fullerDeltas(f.repository));
  }
  // The token's scope has ended, yet the move still shows as an added and a deleted file: the
  // skipped detection is not made up for later.
  EXPECT_EQ(diff->liteDeltas().size(), 2u);
}

TEST(Diff, StashDiffs) {
  DiffFixture f;
  f.repo.commitFile(S("tracked"), S("one\n"), S("base"));
  f.repo.writeFile(S("tracked"), S("two\n"));
  f.repo.writeFile(S("untracked"), S("new\n"));
  // With -u, git keeps untracked files in a third parent of the stash commit, not in the stash's
  // own tree. A plain diff against the first parent would therefore miss the file untracked.
  f.repo.git({S("stash"), S("push"), S("-q"), S("-u")});
  f.open();
  const Commit stash = f.commit(S("stash@{0}"));
  const auto diff = commitDiff(stash.wrap(true), false, {}, true);
  ASSERT_TRUE(diff);
  const auto lites = diff->liteDeltas();
  EXPECT_EQ(paths(lites), (std::vector<QString>{S("tracked"), S("untracked")}));
  EXPECT_EQ(types(lites), (std::vector<DeltaType>{DeltaType::modified, DeltaType::added}));

  // A commit without parents taken as a stash gives no diff.
  const Commit root = f.commit(S("stash@{0}^1"));
  EXPECT_FALSE(commitDiff(root.wrap(true), false, {}, false));
}

TEST(Diff, TruncatedAndFullerDeltas) {
  DiffFixture f;
  f.repo.writeFile(S("a_big.txt"), numberedLines(5000));
  f.repo.writeFile(S("b.txt"), S("b\n"));
  f.repo.writeFile(S("c.txt"), S("c\n"));
  f.repo.commitAll(S("one"));
  f.open();
  const auto diff = f.diff();
  // The visible budget is compared after a delta has been loaded, so a_big.txt comes whole with
  // its 5000 lines though the budget is 100, and the cut ends there with one delta.
  const auto truncated = diff->truncatedDeltas(100, f.repository);
  ASSERT_TRUE(truncated);
  const auto& [cut, populated, status] = *truncated;
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(populated, 5000);
  EXPECT_EQ(status, DiffResolverStatus::visibleLines);
  EXPECT_FALSE(cut[0].isTruncated());

  // With no visible budget the list covers all three files, but a_big.txt alone uses up the
  // populated-line budget. The two files after it become placeholders, and the populated count
  // stays at 5000.
  const auto fuller = diff->fullerDeltas(f.repository);
  ASSERT_TRUE(fuller);
  const auto& [all, fullPopulated, fullStatus] = *fuller;
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(fullPopulated, 5000);
  EXPECT_EQ(fullStatus, DiffResolverStatus::full);
  EXPECT_TRUE(all[1].isTruncated());
  EXPECT_TRUE(all[2].isTruncated());
  EXPECT_TRUE(all[1].patch.hunks.empty());
  EXPECT_EQ(all[1].lineCount(), 0);
  // Placeholders share one fixed hash, so the patch hash cannot tell two of them apart.
  EXPECT_EQ(all[1].patch.hashString, all[2].patch.hashString);
  EXPECT_EQ(all[1].patch.hashString, Diff::placeholderHashString());

  // Visible budget 0: stops after the first delta with counted lines.
  const auto zero = diff->truncatedDeltas(0, f.repository);
  EXPECT_EQ(std::get<0>(*zero).size(), 1u);
  EXPECT_EQ(std::get<2>(*zero), DiffResolverStatus::visibleLines);
  // A negative budget stops after the first delta of any kind.
  EXPECT_EQ(std::get<0>(*diff->truncatedDeltas(-1, f.repository)).size(), 1u);
}

TEST(Diff, PopulatedLineBudgetBoundary) {
  struct Case {
    const char* name;
    int firstLines;
    bool secondLoaded;
  };
  for (const Case& c :
       std::vector<Case>{{"1999 still loads", 1999, true}, {"2000 is a placeholder", 2000, false}}) {
    SCOPED_TRACE(c.name);
    DiffFixture f;
    f.repo.writeFile(S("a.txt"), numberedLines(c.firstLines));
    f.repo.writeFile(S("b.txt"), S("b\n"));
    f.repo.commitAll(S("one"));
    f.open();
    const auto result = f.diff()->fullerDeltas(f.repository);
    const auto& deltas = std::get<0>(*result);
    ASSERT_EQ(deltas.size(), 2u);
    EXPECT_EQ(deltas[1].isTruncated(), !c.secondLoaded);
    EXPECT_EQ(std::get<1>(*result), c.firstLines + (c.secondLoaded ? 1 : 0));
  }
}

// The whole list that goes on from a cut one is the one loaded from
// scratch, whatever the cut held; a list that is not the diff's latest cut
// is dropped and the whole loaded again.
TEST(Diff, CompletedDeltasGoOnFromTheCut) {
  // Says which list is passed to completedDeltas: the diff's newest cut, one that a later cut has
  // replaced, or a list that was never cut short.
  enum class HandBack { latestCut, earlierCut, wholeList };
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, int>> files;  // added, with their line counts
    std::int64_t visibleLines;
    HandBack handBack;
    size_t cutLength;  // of the list truncatedDeltas gives
  };
  const std::vector<Case> cases = {
      {"limit reached inside a delta, a rename after it",
       {{"a.txt", 300}, {"b.txt", 1}},
       100,
       HandBack::latestCut,
       1},
      {"cut ends on the last delta",
       {{"a.txt", 1}, {"b.txt", 1}, {"z.txt", 300}},
       100,
       HandBack::latestCut,
       4},
      {"cut goes past the populated-line budget",
       {{"a.txt", 2500}, {"b.txt", 5}},
       100,
       HandBack::latestCut,
       1},
      {"a later cut replaced this one",
       {{"a.txt", 150}, {"b.txt", 200}, {"c.txt", 1}},
       100,
       HandBack::earlierCut,
       1},
      {"no cut: the list was whole", {{"a.txt", 1}}, 100, HandBack::wholeList, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DiffFixture f;
    // The exact move to y_new.txt adds a delta without changed lines. It sorts after a.txt and
    // b.txt but before z.txt, so the second case reaches 300 lines only on its fourth delta.
    f.repo.commitFile(S("old.txt"), numberedLines(40), S("base"));
    f.repo.git({S("mv"), S("old.txt"), S("y_new.txt")});
    for (const auto& [path, lines] : c.files) f.repo.writeFile(S(path), numberedLines(lines));
    f.repo.commitAll(S("change"));
    f.open();

    // Taken from a separate diff, so that the full load leaves no state behind in the one under
    // test.
    const auto expected = f.diff(S("HEAD"), true)->fullerDeltas(f.repository);
    ASSERT_TRUE(expected);
    const auto diff = f.diff(S("HEAD"), true);
    auto cut = diff->truncatedDeltas(c.visibleLines, f.repository);
    ASSERT_TRUE(cut);
    EXPECT_EQ(std::get<0>(*cut).size(), c.cutLength);
    // Only the effect on the diff matters here, so the result is dropped. With a budget of 300,
    // a.txt (150) is not enough and b.txt brings the total to 350, which makes a longer cut the
    // latest and the one held in cut outdated.
    if (c.handBack == HandBack::earlierCut) diff->truncatedDeltas(c.visibleLines + 200, f.repository);
    if (c.handBack == HandBack::wholeList) {
      EXPECT_EQ(std::get<2>(*cut), DiffResolverStatus::full);
    }
    // The cut is moved away here, so its length and status have to be checked before this call.
    const auto completed = diff->completedDeltas(std::move(*cut));
    ASSERT_TRUE(completed);

    const auto& [want, wantPopulated, wantStatus] = *expected;
    const auto& [got, gotPopulated, gotStatus] = *completed;
    EXPECT_EQ(gotPopulated, wantPopulated);
    EXPECT_EQ(gotStatus, DiffResolverStatus::full);
    EXPECT_EQ(wantStatus, DiffResolverStatus::full);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(types(got), types(want));
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      // Line counts and hunks are compared on their own as well, so the test does not depend on
      // what the equality of deltas covers.
      EXPECT_EQ(got[i], want[i]);
      EXPECT_EQ(got[i].lineCount(), want[i].lineCount());
      EXPECT_EQ(got[i].patch.hunks.size(), want[i].patch.hunks.size());
    }
  }
}

TEST(Diff, EmptyDiffAndFromBuffer) {
  DiffFixture f;
  f.repo.commitFile(S("a"), S("a\n"), S("one"));
  // Nothing has changed since the last commit, yet a commit must be made. Otherwise HEAD would
  // still be the root commit and its diff would hold the file a.
  f.repo.commitAll(S("empty"));
  f.open();
  const auto diff = f.diff();
  EXPECT_EQ(diff->numberOfDeltas(), 0u);
  EXPECT_TRUE(diff->deltas().empty());
  const auto result = diff->truncatedDeltas(10, f.repository);
  EXPECT_TRUE(std::get<0>(*result).empty());
  EXPECT_EQ(std::get<1>(*result), 0);
  // An empty list counts as complete, not as cut by the budget.
  EXPECT_EQ(std::get<2>(*result), DiffResolverStatus::full);

  const QByteArray patch("diff --git a/x b/x\n--- a/x\n+++ b/x\n@@ -1 +1 @@\n-old\n+new\n");
  const auto parsed = Diff::fromBuffer(patch, f.repository);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->liteDeltas().size(), 1u);
  // An empty buffer gives a diff without deltas, not a null result.
  const auto empty = Diff::fromBuffer(QByteArray(), f.repository);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->numberOfDeltas(), 0u);
}

TEST(Diff, IndexToWorkdirForGivenPaths) {
  DiffFixture f;
  f.repo.commitFile(S("a"), S("a\n"), S("one"));
  f.repo.writeFile(S("a"), S("changed\n"));
  // This name is also a glob. If paths were matched as patterns, it would pull in the file other
  // as well; the expected list shows that it is taken literally.
  f.repo.writeFile(S("*"), S("literal\n"));
  f.repo.writeFile(S("other"), S("x\n"));
  f.open();
  // An empty path list gives no diff, rather than one of the whole working folder.
  EXPECT_FALSE(Diff::indexToWorkdirLocked({}, f.repository));
  const auto diff = Diff::indexToWorkdirLocked({S("a"), S("*")}, f.repository);
  ASSERT_TRUE(diff);
  EXPECT_EQ(paths(diff->liteDeltas()), (std::vector<QString>{S("*"), S("a")}));
}

TEST(Diff, OptionBuilders) {
  Diff::withTextDiffOptions(S("p"), true, [](const git_diff_options* o) {
    EXPECT_EQ(o->flags, 0x10100000u);
    EXPECT_EQ(o->context_lines, 1u);
    EXPECT_EQ(o->interhunk_lines, 1u);
    EXPECT_EQ(o->pathspec.count, 1u);
    return 0;
  });
  Diff::withTextDiffOptions(QStringList{}, true, true, [](const git_diff_options* o) {
    EXPECT_EQ(o->flags, 0x30100000u | 0x1440000u);
    return 0;
  });
  // The workspace options take their context line count from the preferences, so the defaults must
  // be registered before they are built.
  Preferences::registerDefaults();
  Diff::withWorkspaceDiffOptions({}, true, true, [](const git_diff_options* o) {
    EXPECT_EQ(o->flags, 0x208u | 0x20u | 0x2000000u);
    EXPECT_EQ(o->context_lines, 5u);
    return 0;
  });
  // A stored count outside the field's range is clamped.
  Preferences::ContextLinesScope negative(-3);
  // The field is unsigned: without the clamp, -3 would wrap to 4294967293 lines of context. The
  // scope object is named so that the stored value lasts until this line has run.
  EXPECT_EQ(Diff::workspaceDiffOptions(git_strarray{}, false, false).context_lines, 0u);
}

TEST(Diff, ChangesetContexts) {
  DiffFixture f;
  f.repo.commitFile(S("a"), S("a\n"), S("one"));
  f.open();
  EXPECT_EQ(diffContext(Changeset::forCommit(f.commit())), DiffContext::commit);
  // The same commit gives either context: the kind of changeset decides, not what the commit
  // holds.
  EXPECT_EQ(diffContext(Changeset::stash(f.commit())), DiffContext::stash);
  EXPECT_EQ(diffContext(Changeset::staged(f.repository)), DiffContext::workspace);
  EXPECT_TRUE(isStash(DiffContext::stashBuilder));
  EXPECT_EQ(diffContextFromRawValue(S("stashBuilder")), DiffContext::stashBuilder);
  // Raw values are case-sensitive, so a capitalised name gives no context.
  EXPECT_FALSE(diffContextFromRawValue(S("Commit")));
}

TEST(Diff, MergingDiffs) {
  DiffFixture f;
  f.repo.commitFile(S("a"), S("a\n"), S("one"));
  f.repo.commitFile(S("b"), S("b\n"), S("two"));
  f.open();
  auto first = f.diff(S("HEAD"));
  auto second = f.diff(S("HEAD~1"));
  // The second diff is merged into the first. HEAD adds b and its parent, a root commit, adds a,
  // so the first then lists both.
  mergeDiffs(first, second);
  EXPECT_EQ(paths(first->liteDeltas()), (std::vector<QString>{S("a"), S("b")}));
}

TEST(Diff, SubDiffs) {
  DiffFixture f;
  f.repo.writeFile(S("a"), numberedLines(30));
  f.repo.writeFile(S("c"), S("c\n"));
  f.repo.writeFile(S("d"), S("d\n"));
  f.repo.commitAll(S("one"));
  f.repo.git({S("mv"), S("a"), S("b")});
  f.repo.writeFile(S("c"), S("c changed\n"));
  f.repo.writeFile(S("d"), S("d changed\n"));
  f.repo.commitAll(S("two"));
  f.open();
  const auto diff = f.diff(S("HEAD"), true);
  // Asks for c alone. The rename of a to b is kept although it was not named, while the modified d
  // is left out.
  const SubDiff sub = diff->subDiff({S("c")});
  QStringList affected = sub.affectedPaths;
  affected.sort();
  // A rename counts here by its old path: a is listed and b is not.
  EXPECT_EQ(affected, (QStringList{S("a"), S("c")}));
  EXPECT_EQ(types(sub.deltas), (std::vector<DeltaType>{DeltaType::renamed, DeltaType::modified}));
  EXPECT_FALSE(sub.deltas[1].patch.hunks.empty());

  // Without paths: only the kept types.
  EXPECT_EQ(types(diff->subDiff({}).deltas), std::vector<DeltaType>{DeltaType::renamed});
}

TEST(Diff, ManyDeltasLoadWhole) {
  // Enough files that the patches are read on several threads.
  DiffFixture f;
  for (int i = 0; i < 150; ++i) f.repo.writeFile(S("f%1.txt").arg(i), S("old %1\n").arg(i));
  f.repo.commitAll(S("one"));
  for (int i = 0; i < 150; ++i) f.repo.writeFile(S("f%1.txt").arg(i), S("new %1\n").arg(i));
  f.repo.commitAll(S("two"));
  f.open();
  const auto deltas = f.diff()->deltas();
  ASSERT_EQ(deltas.size(), 150u);
  for (int i = 0; i < 150; ++i) {
    SCOPED_TRACE(i);
    // Numbers in names sort by value: f2.txt comes before f10.txt, where a plain string order
    // would turn them round.
    EXPECT_EQ(deltas[size_t(i)].newFile->path, S("f%1.txt").arg(i));
    ASSERT_EQ(deltas[size_t(i)].patch.hunks.size(), 1u);
    // The hunk holds the removed line and then the added one, so the last line is the new text;
    // its content comes without the newline.
    EXPECT_EQ(deltas[size_t(i)].patch.hunks[0].lines.back().content, S("new %1").arg(i));
  }
}

// Too few files for workers: this thread makes them in display order and
// tells each part as soon as it is made; what follows the last part comes
// only with the list.
TEST(Diff, DeltasToldInPartsAsTheyAreMade) {
  DiffFixture f;
  for (int i = 0; i < 40; ++i) f.repo.writeFile(S("f%1.txt").arg(i, 2, 10, QChar(u'0')), S("old\n"));
  f.repo.commitAll(S("one"));
  for (int i = 0; i < 40; ++i) f.repo.writeFile(S("f%1.txt").arg(i, 2, 10, QChar(u'0')), S("new\n"));
  f.repo.commitAll(S("two"));
  f.open();
  const std::vector<Delta> whole = f.diff()->deltas();
  ASSERT_EQ(whole.size(), 40u);
  struct Case {
    size_t partLength;
    std::vector<size_t> parts;
  };
  // A part is told only if deltas remain after it. Of 40 deltas, length 16 gives two parts and
  // leaves 8 untold, length 1 gives 39 parts, and length 40 gives none.
  for (const Case& c : std::vector<Case>{{16, {16, 16}}, {1, std::vector<size_t>(39, 1)}, {40, {}}}) {
    SCOPED_TRACE(c.partLength);
    std::vector<size_t> sizes;
    std::vector<Delta> told;
    // Needs a new diff for each case, since a list that is already loaded is returned without
    // telling any parts.
    const auto list = f.diff()->sharedDeltas(c.partLength, [&](std::span<const Delta> part) {
      sizes.push_back(part.size());
      told.insert(told.end(), part.begin(), part.end());
    });
    EXPECT_EQ(*list, whole);
    EXPECT_EQ(sizes, c.parts);
    EXPECT_TRUE(std::equal(told.begin(), told.end(), whole.begin()));
  }
}

TEST(Diff, PatchesMadeOnSeveralThreadsAreTheOnesMadeOneAtATime) {
  // Every kind of delta a commit can hold, and enough of them that workers
  // share the patches: changes, additions, deletions, renames exact and
  // similar, binary content and a path whose attributes say binary, a mode
  // change, a link, a file that becomes a link, and a submodule entry.
  DiffFixture f;
  f.repo.writeFile(S(".gitattributes"), S("*.dat -diff\n"));
  for (int i = 0; i < 160; ++i)
    f.repo.writeFile(S("d%1/f%2.txt").arg(i % 7).arg(i), numberedLines(30 + i % 9));
  for (int i = 0; i < 20; ++i) f.repo.writeFile(S("gone/g%1.txt").arg(i), numberedLines(5, "gone"));
  for (int i = 0; i < 6; ++i) f.repo.writeFile(S("old/r%1.txt").arg(i), numberedLines(40 + i, "moved"));
  // The explicit length of 4 keeps the zero byte and what follows; without it the array would end
  // after "a". The zero byte is what makes git treat the content as binary.
  f.repo.writeBytes(S("blob.bin"), QByteArray("a\0b\n", 4));
  f.repo.writeFile(S("table.dat"), S("one\n"));
  f.repo.writeFile(S("tool.sh"), S("echo\n"));
  f.repo.writeFile(S("becomes-link"), S("plain\n"));
  f.repo.commitAll(S("one"));
  const QString first = f.repo.head();
  for (int i = 0; i < 160; ++i) {
    // Leaves one file in five untouched: 128 of the 160 change, by one added last line.
    if (i % 5 != 4)
      f.repo.writeFile(S("d%1/f%2.txt").arg(i % 7).arg(i), numberedLines(30 + i % 9) + S("tail %1\n").arg(i));
  }
  for (int i = 0; i < 20; ++i) f.repo.git({S("rm"), S("-q"), S("gone/g%1.txt").arg(i)});
  for (int i = 0; i < 30; ++i) f.repo.writeFile(S("new/n%1.txt").arg(i), numberedLines(3 + i, "new"));
  // git mv does not create the target folder, so it has to exist before the moves.
  QDir().mkpath(f.repo.filePath(S("moved")));
  for (int i = 0; i < 6; ++i) f.repo.git({S("mv"), S("old/r%1.txt").arg(i), S("moved/r%1.txt").arg(i)});
  // One extra line after 40 equal ones makes this rename similar but not exact; r1 to r5 stay
  // exact.
  f.repo.writeFile(S("moved/r0.txt"), numberedLines(40, "moved") + S("edited\n"));
  f.repo.writeBytes(S("blob.bin"), QByteArray("a\0c\n", 4));
  f.repo.writeFile(S("table.dat"), S("two\n"));
  f.repo.git({S("update-index"), S("--chmod=+x"), S("tool.sh")});
  // The plain file has to go first, because QFile::link does not replace an existing file.
  f.repo.git({S("rm"), S("-q"), S("becomes-link")});
  QFile::link(S("d0/f0.txt"), f.repo.filePath(S("becomes-link")));
  QFile::link(S("d1/f1.txt"), f.repo.filePath(S("link")));
  // An empty folder is a submodule not checked out: adding all keeps it.
  QDir().mkpath(f.repo.filePath(S("sub")));
  f.repo.git({S("update-index"), S("--add"), S("--cacheinfo"), S("160000,%1,sub").arg(first)});
  f.repo.commitAll(S("two"));
  f.open();

  struct Case {
    const char* name;
    bool findRenames;
    QStringList pathspecs;
  };
  const std::vector<Case> cases{
      {"plain", false, {}},
      {"renames found", true, {}},
      {"limited to paths",
       true,
       {S("d3"), S("d4"), S("d5"), S("gone"), S("new"), S("moved"), S("old"), S("link"), S("sub")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto diff = f.diff(S("HEAD"), c.findRenames, c.pathspecs);
    ASSERT_TRUE(diff);
    const std::vector<Delta> whole = diff->deltas();
    // Loaded once: later readers share that very list.
    EXPECT_EQ(diff->sharedDeltas(), diff->sharedDeltas());
    EXPECT_EQ(*diff->sharedDeltas(), whole);
    // The same diff again, every patch made in turn on this thread.
    const auto again = f.diff(S("HEAD"), c.findRenames, c.pathspecs);
    // Reading a list first settles rename detection, so that the indexes used below count deltas
    // after pairing.
    const std::vector<DeltaLite> lites = again->unsortedLiteDeltas();
    std::vector<Delta> oneByOne;
    // The loop works on the raw diff and repository handles, so it holds the repository's lock
    // throughout.
    f.repository->withLock([&] {
      for (size_t i = 0; i < again->numberOfDeltas(); ++i)
        oneByOne.push_back(
            Delta::fromDiff(again->handle(), i, false, again->patchMaker(), again->repository()->handle()));
    });
    // Patches were made in the diff's own order; sorting brings them into the display order of the
    // other list, so they can be compared by index.
    oneByOne = sortedByDirectoryAndFilename(std::move(oneByOne));
    // Guards against a case too small to be shared among workers. Limited to paths, the 55 changed
    // files in d3 to d5 with 30 new and 20 deleted ones already make 105.
    ASSERT_GT(whole.size(), 100u);
    ASSERT_EQ(whole.size(), oneByOne.size());
    for (size_t i = 0; i < whole.size(); ++i) {
      SCOPED_TRACE(whole[i].displayPath().toStdString());
      EXPECT_EQ(whole[i], oneByOne[i]);
      EXPECT_EQ(whole[i].similarity, oneByOne[i].similarity);
      EXPECT_EQ(whole[i].patch.hunks, oneByOne[i].patch.hunks);
    }

    // Told in parts while it is made, the list is the same, and the parts
    // are its start.
    const auto inParts = f.diff(S("HEAD"), c.findRenames, c.pathspecs);
    std::vector<Delta> told;
    std::vector<size_t> partSizes;
    const auto list = inParts->sharedDeltas(16, [&](std::span<const Delta> part) {
      partSizes.push_back(part.size());
      // Copies the deltas out, so nothing depends on the span after the callback returns.
      told.insert(told.end(), part.begin(), part.end());
    });
    ASSERT_EQ(list->size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) {
      SCOPED_TRACE(whole[i].displayPath().toStdString());
      EXPECT_EQ((*list)[i], whole[i]);
      EXPECT_EQ((*list)[i].patch.hunks, whole[i].patch.hunks);
    }
    // How many parts there are depends on how the threads share the work.
    for (const size_t size : partSizes) EXPECT_GE(size, 16u);
    // The tail is never told, so the told deltas are fewer than the list. This also keeps the
    // comparison below from reading past the list's end.
    ASSERT_LT(told.size(), list->size());
    EXPECT_TRUE(std::equal(told.begin(), told.end(), list->begin()));
    // Loaded already: nothing is told again.
    bool toldAgain = false;
    EXPECT_EQ(inParts->sharedDeltas(16, [&](std::span<const Delta>) { toldAgain = true; }), list);
    EXPECT_FALSE(toldAgain);
  }
}
