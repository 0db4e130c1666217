/*
 * Checks Index against git's own answers: conflict entries, changes in memory, writing and
 * re-reading, and how IndexFormError recognises split and sparse index files. An Index holds its
 * entries in memory, so changes made through it reach git only after unlockedWrite, and changes
 * made by git reach it only after read. Many expectations depend on which side of that step they
 * stand. The conflict tests share one helper that leaves a stopped merge behind.
 */
#include "GitCore/git/Commit.h"
#include "GitCore/git/Index.h"
#include "GitCore/git/IndexFormError.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Tree.h"
#include "GitCore/git/TreeEntry.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace vantry;

namespace {

using vantry::test::S;

// topic and main both change f.txt and both add new.txt, then topic merges
// main and stops with two conflicts.
void makeConflictedMerge(test::GitRepo& repo) {
  // Topic is branched off straight after this commit, which makes it the common ancestor of both
  // sides.
  repo.commitFile(S("f.txt"), S("base\n"), S("base"));
  repo.git({S("branch"), S("topic")});
  // Only written here; the commitFile that follows takes it into the same commit. Each side thus
  // stays one commit long, and HEAD~1 on topic is the base.
  repo.writeFile(S("new.txt"), S("main new\n"));
  repo.commitFile(S("f.txt"), S("main\n"), S("on main"));
  repo.git({S("checkout"), S("-q"), S("topic")});
  repo.writeFile(S("new.txt"), S("topic new\n"));
  repo.commitFile(S("f.txt"), S("topic\n"), S("on topic"));
  int failing = 0;
  repo.git({S("merge"), S("main")}, &failing);
  // A failing ASSERT leaves only this helper, so the calling test would still carry on.
  ASSERT_NE(failing, 0);
}

}  // namespace

TEST(Index, ConflictEntriesAndWalk) {
  test::GitRepo repo;
  makeConflictedMerge(repo);
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  const std::optional<Index> index = repository->index();
  ASSERT_TRUE(index);
  EXPECT_EQ(index->name(), S("[index]"));
  EXPECT_TRUE(index->hasConflicts());

  const std::optional<ConflictEntries> modified = index->conflictEntries(S("f.txt"));
  ASSERT_TRUE(modified);
  ASSERT_TRUE(modified->ancestor && modified->ours && modified->theirs);
  // The merge is not committed, so HEAD is still the tip of topic: HEAD~1 is the ancestor, HEAD
  // our side and main theirs.
  EXPECT_EQ(modified->ancestor->oid().rawValue(), repo.git({S("rev-parse"), S("HEAD~1:f.txt")}));
  EXPECT_EQ(modified->ours->oid().rawValue(), repo.git({S("rev-parse"), S("HEAD:f.txt")}));
  EXPECT_EQ(modified->theirs->oid().rawValue(), repo.git({S("rev-parse"), S("main:f.txt")}));
  EXPECT_EQ(modified->ours->path(), S("f.txt"));

  const std::optional<ConflictEntries> added = index->conflictEntries(S("new.txt"));
  ASSERT_TRUE(added);
  EXPECT_FALSE(added->ancestor) << "added on both sides";
  EXPECT_TRUE(added->ours && added->theirs);

  EXPECT_FALSE(index->entry(S("f.txt"))) << "a conflicted path has no stage-0 entry";
  test::LogCapture log;
  // A path the index does not know at all throws and is logged, unlike a tracked path without a
  // conflict, which quietly gives an empty optional.
  EXPECT_THROW(index->conflictEntries(S("absent.txt")), LibGitError);
  EXPECT_EQ(log.libgitErrors().size(), 1u);

  QStringList walked;
  // Both conflicts have an entry for our side, so it can be dereferenced; a file deleted on our
  // side would have none. The walk follows path order.
  index->forEachConflict([&](const ConflictEntries& entries) { walked.append(entries.ours->path()); });
  EXPECT_EQ(walked, QStringList({S("f.txt"), S("new.txt")}));
}

TEST(Index, ResolvingAndRestoringConflicts) {
  test::GitRepo repo;
  makeConflictedMerge(repo);
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  const Index index = *repository->index();
  const Index other = *repository->index();
  EXPECT_EQ(index, other);
  // Taken before resolving, because adding the path drops its three conflict stages.
  const ConflictEntries saved = *index.conflictEntries(S("f.txt"));

  repo.writeFile(S("f.txt"), S("merged\n"));
  repository->withLock([&] {
    // Adding reads the file from the working tree, so the merged text must be on disk by now.
    // Removing new.txt settles the other conflict, and only the write lets ls-files see both.
    index.unlockedAdd(S("f.txt"));
    index.unlockedRemove(S("new.txt"));
    index.unlockedWrite();
  });
  EXPECT_FALSE(index.hasConflicts());
  EXPECT_TRUE(repo.git({S("ls-files"), S("-u")}).isEmpty());
  const std::optional<IndexEntry> resolved = index.entry(S("f.txt"));
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->oid().rawValue(), repo.git({S("hash-object"), S("f.txt")}));
  // "merged" and its newline make 7 bytes.
  EXPECT_EQ(resolved->fileSize(), 7u);
  // Compared in whole seconds, so a finer part of the file time cannot make the two differ.
  EXPECT_EQ(resolved->modificationDate().toSecsSinceEpoch(),
            QFileInfo(repo.filePath(S("f.txt"))).lastModified().toSecsSinceEpoch());
  EXPECT_FALSE(index.entry(S("new.txt")));
  EXPECT_EQ(other.checksum(), index.checksum()) << "both values wrap one libgit2 index";
  EXPECT_EQ(other.unlockedChecksum(), index.oid());

  repository->withLock([&] {
    index.unlockedAddConflict(saved.ancestor, saved.ours, saved.theirs);
    index.unlockedWrite();
  });
  EXPECT_TRUE(index.hasConflicts());
  EXPECT_FALSE(index.entry(S("f.txt"))) << "the conflict replaces the stage-0 entry";
  // git lists one line per stage, here 1, 2 and 3. The path argument limits the list to the
  // restored conflict; new.txt stays removed.
  EXPECT_EQ(repo.git({S("ls-files"), S("-u"), S("f.txt")}).split(QLatin1Char('\n')).size(), 3);
}

TEST(Index, EntriesByPositionAndPath) {
  test::GitRepo repo;
  repo.writeFile(S("a.txt"), S("a\n"));
  repo.commitFile(S("b/c.txt"), S("c\n"), S("one"));
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  const Index index = *repository->index();
  EXPECT_FALSE(index.hasConflicts());
  test::LogCapture log;
  EXPECT_FALSE(index.conflictEntries(S("a.txt"))) << "tracked without conflict stages";
  EXPECT_TRUE(log.libgitErrors().empty());
  int calls = 0;
  index.forEachConflict([&](const ConflictEntries&) { ++calls; });
  EXPECT_EQ(calls, 0);

  ASSERT_EQ(index.entryCount(), 2u);
  repository->withLock([&] {
    // The cast selects the lookup by position, as opposed to the one by path. Entries are sorted
    // by path, so a.txt comes before b/c.txt.
    EXPECT_EQ(index.unlockedEntry(size_t(0))->path(), S("a.txt"));
    EXPECT_EQ(index.unlockedEntry(size_t(1))->path(), S("b/c.txt"));
    EXPECT_FALSE(index.unlockedEntry(size_t(2)));
    // Converts to the largest size_t, so it is simply a position past the end and not the last
    // entry.
    EXPECT_FALSE(index.unlockedEntry(size_t(-1)));
    EXPECT_EQ(index.unlockedEntry(S("b/c.txt"))->oid().rawValue(),
              repo.git({S("rev-parse"), S("HEAD:b/c.txt")}));
    EXPECT_FALSE(index.unlockedEntry(S("missing")));
  });

  const std::optional<Tree> tree = repository->withLock([&] { return index.unlockedWriteTree(); });
  ASSERT_TRUE(tree);
  // Nothing was changed in memory, so git builds the same tree from the index file.
  EXPECT_EQ(tree->oid().rawValue(), repo.git({S("write-tree")}));
}

TEST(Index, ReadAndUpdateAll) {
  test::GitRepo repo;
  repo.writeFile(S("keep.txt"), S("1\n"));
  repo.commitFile(S("gone.txt"), S("1\n"), S("one"));
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  const Index index = *repository->index();
  const OID before = index.checksum();

  repo.commitFile(S("added.txt"), S("x\n"), S("two"));
  // The index was loaded before this commit, so it still shows the old entries until it is read
  // again.
  EXPECT_FALSE(index.entry(S("added.txt")));
  index.read(false);
  EXPECT_TRUE(index.entry(S("added.txt"))) << "the file changed on disk";
  EXPECT_NE(index.checksum(), before);

  repo.writeFile(S("keep.txt"), S("changed\n"));
  QFile::remove(repo.filePath(S("gone.txt")));
  // Touches tracked paths only: the changed file gets its new content ID and the deleted one loses
  // its entry.
  index.updateAll();
  EXPECT_EQ(index.entry(S("keep.txt"))->oid().rawValue(), repo.git({S("hash-object"), S("keep.txt")}));
  EXPECT_FALSE(index.entry(S("gone.txt")));
  EXPECT_TRUE(repo.git({S("ls-files"), S("gone.txt")}) == S("gone.txt")) << "updateAll does not write";
  // The file on disk has not changed since the last read, so an unforced read could keep the
  // entries in memory.
  index.read(true);
  EXPECT_TRUE(index.entry(S("gone.txt"))) << "a forced read discards the changes in memory";
}

TEST(Index, InMemoryIndexCannotBeWritten) {
  test::GitRepo repo;
  repo.commitFile(S("f.txt"), S("base\n"), S("base"));
  repo.git({S("branch"), S("topic")});
  repo.commitFile(S("f.txt"), S("main\n"), S("on main"));
  repo.git({S("checkout"), S("-q"), S("topic")});
  repo.commitFile(S("f.txt"), S("topic\n"), S("on topic"));
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  const Commit ours = *repository->headCommit();
  const Commit theirs = *repository->commit(S("main"));
  // Merges the two commits without touching the working tree. The result belongs to no index file,
  // so there is nowhere to write it, conflicts or not.
  const std::optional<Index> merged = ours.mergeIndex(theirs);
  ASSERT_TRUE(merged);
  EXPECT_TRUE(merged->hasConflicts());
  EXPECT_THROW(repository->withLock([&] { merged->unlockedWrite(); }), LibGitError);
  EXPECT_FALSE(repository->index()->hasConflicts()) << "the repository's own index is untouched";
}

TEST(Index, EntryStatusRawValues) {
  for (int raw = 0; raw <= 4; ++raw) EXPECT_EQ(int(*indexEntryStatusFromRawValue(raw)), raw);
  EXPECT_FALSE(indexEntryStatusFromRawValue(5));
  EXPECT_FALSE(indexEntryStatusFromRawValue(-1));
  EXPECT_EQ(indexEntryStatusFromRawValue(3), IndexEntryStatus::removed);
}

// The form is read from the entries' end, past entries of every version and
// length, and only a split or a sparse index has one.
TEST(IndexFormError, FindsTheFormOfIndexFiles) {
  using Form = IndexFormError::Form;
  struct Case {
    const char* name;
    std::function<void(test::GitRepo&)> make;
    std::optional<Form> form;
  };
  const auto version = [](int number) {
    // The number is captured by value, since the parameter is gone by the time a case runs.
    return [number](test::GitRepo& r) {
      r.git({S("update-index"), S("--index-version"), QString::number(number)});
    };
  };
  const auto split = [](test::GitRepo& r) { r.git({S("update-index"), S("--split-index")}); };
  const auto sparse = [](test::GitRepo& r) {
    // Restricting the cone to folder a leaves b outside, and the sparse index folds b into a
    // single directory entry.
    r.git({S("sparse-checkout"), S("init"), S("--cone"), S("--sparse-index")});
    r.git({S("sparse-checkout"), S("set"), S("a")});
  };
  const std::vector<Case> cases = {
      {"version 2", version(2), std::nullopt},
      {"version 3 (an intent-to-add entry)",
       [](test::GitRepo& r) {
         r.writeFile(S("later.txt"), S("l\n"));
         // An intent-to-add entry needs the extended flags, which version 2 cannot store.
         r.git({S("add"), S("-N"), S("later.txt")});
       },
       std::nullopt},
      {"version 4", version(4), std::nullopt},
      {"cached trees",
       [](test::GitRepo& r) {
         // Fills the cached trees from HEAD, so an extension follows the entries without being a
         // special form.
         r.git({S("read-tree"), S("HEAD")});
       },
       std::nullopt},
      {"conflict stages", [](test::GitRepo& r) { makeConflictedMerge(r); }, std::nullopt},
      {"resolve-undo records",
       [](test::GitRepo& r) {
         makeConflictedMerge(r);
         // Staging the conflicted files moves their old stages into an extension of their own.
         r.git({S("add"), S("f.txt"), S("new.txt")});
       },
       std::nullopt},
      {"untracked cache",
       [](test::GitRepo& r) {
         r.git({S("update-index"), S("--untracked-cache")});
       },
       std::nullopt},
      {"split", split, Form::split},
      {"split, version 4",
       [&](test::GitRepo& r) {
         version(4)(r);
         split(r);
       },
       Form::split},
      {"sparse", sparse, Form::sparse},
      {"sparse, version 4",
       [&](test::GitRepo& r) {
         version(4)(r);
         sparse(r);
       },
       Form::sparse},
      {"sparse again turned off",
       [&](test::GitRepo& r) {
         sparse(r);
         // Expands the folded folder again, so the answer must follow the file's present content.
         r.git({S("sparse-checkout"), S("init"), S("--no-sparse-index")});
       },
       std::nullopt},
      {"not an index", [](test::GitRepo& r) { r.writeFile(S(".git/index"), S("DIRC garbage")); },
       std::nullopt},
      {"missing", [](test::GitRepo& r) { QFile::remove(r.filePath(S(".git/index"))); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::GitRepo repo;
    // With 20-byte IDs, a version 2 or 3 entry takes 62 bytes plus its path, then 1 to 8 NULs up
    // to a multiple of eight. This 7-byte path makes 69, padded to 72; the 206-byte path below
    // makes 268, padded to 272.
    repo.writeFile(S("a/x.txt"), S("x\n"));
    // Longer than a short path and padded differently from its neighbours.
    repo.writeFile(S("b/") + QString(200, QLatin1Char('n')) + S(".txt"), S("y\n"));
    repo.writeFile(S("b/y.txt"), S("y\n"));
    repo.commitAll(S("base"));
    c.make(repo);
    const std::optional<IndexFormError> found = IndexFormError::ofFile(repo.filePath(S(".git/index")));
    // A file that is missing or unreadable as an index gives no form, the same as an ordinary one,
    // so the cases need no error path.
    EXPECT_EQ(found ? std::optional<Form>(found->form()) : std::nullopt, c.form);
  }
  for (const IndexFormError& error : {IndexFormError(Form::split), IndexFormError(Form::sparse)})
    EXPECT_EQ(IndexFormError::fromRawValue(error.rawValue()), error);
  // Raw values are matched exactly, so a capitalised word is refused.
  EXPECT_FALSE(IndexFormError::fromRawValue(S("Split")));
}
