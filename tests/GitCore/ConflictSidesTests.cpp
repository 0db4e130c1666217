/*
 * Checks which Git reference stands for the two sides of a conflict in a given repository state,
 * and which commit that reference leads to. The first test compares names alone, with no
 * repository. The second starts real operations on two diverged branches, then compares the
 * resolved commits with ids obtained through git. The last asks for references that do not exist.
 */
#include "GitCore/git/ConflictSummaryReference.h"
#include "GitCore/git/Repository.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vantry;

namespace {

using vantry::test::S;

// Keeps a missing commit as an empty optional, so a failed lookup shows up as a mismatch and not
// as a null dereference.
std::optional<QString> id(const std::optional<Commit>& commit) {
  if (!commit) return std::nullopt;
  return commit->oid().rawValue();
}

}  // namespace

TEST(ConflictSides, ReferenceNameTable) {
  using State = RepositoryState;
  struct Row {
    State state;
    const char* ours;
    const char* mine;
    const char* theirs;
  };
  // Ours and mine need separate columns because the two tables part ways in the revert states:
  // ORIG_HEAD for ours, HEAD for mine. Theirs has one column since both tables must give the same
  // name.
  const std::vector<Row> rows = {
      {State::normal, "HEAD", "HEAD", "ORIG_HEAD"},
      {State::merge, "ORIG_HEAD", "ORIG_HEAD", "MERGE_HEAD"},
      {State::revert, "ORIG_HEAD", "HEAD", "REVERT_HEAD"},
      {State::revertSequence, "ORIG_HEAD", "HEAD", "REVERT_HEAD"},
      {State::cherryPick, "HEAD", "HEAD", "CHERRY_PICK_HEAD"},
      {State::cherryPickSequence, "HEAD", "HEAD", "CHERRY_PICK_HEAD"},
      {State::bisect, "ORIG_HEAD", "ORIG_HEAD", "HEAD"},
      {State::rebase, "HEAD", "HEAD", "ORIG_HEAD"},
      {State::rebaseInteractive, "HEAD", "HEAD", "ORIG_HEAD"},
      {State::rebaseMerge, "HEAD", "HEAD", "ORIG_HEAD"},
      {State::applyMailbox, "ORIG_HEAD", "ORIG_HEAD", "HEAD"},
      {State::applyMailboxOrRebase, "ORIG_HEAD", "ORIG_HEAD", "HEAD"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.state));
    EXPECT_EQ(referenceName(ConflictHeadReference::ours, row.state), S(row.ours));
    EXPECT_EQ(referenceName(ConflictSummaryReference::mine, row.state), S(row.mine));
    EXPECT_EQ(referenceName(ConflictHeadReference::theirs, row.state), S(row.theirs));
    EXPECT_EQ(referenceName(ConflictSummaryReference::theirs, row.state), S(row.theirs));
  }
  // The summary side called mine is still shown to the user as "Ours".
  EXPECT_EQ(localizedName(ConflictSummaryReference::mine), S("Ours"));
  EXPECT_EQ(localizedName(ConflictSummaryReference::theirs), S("Theirs"));
  EXPECT_EQ(label(ConflictHeadReference::ours), S("Ours"));
  EXPECT_EQ(label(ConflictHeadReference::theirs), S("Theirs"));
}

TEST(ConflictSides, CommitsOfEachSideInARealRepository) {
  struct Case {
    const char* name;
    // Starts the operation; answers the commits expected for ours (head
    // table), mine (summary table) and theirs.
    std::function<void(test::GitRepo&, QString& ours, QString& mine, QString& theirs)> start;
    RepositoryState state;
  };
  // Takes the exit code of commands meant to stop on a conflict. It is not checked; the state
  // assertion in the loop shows whether the operation really stopped.
  int failing = 0;
  const std::vector<Case> cases = {
      {"normal",
       [](test::GitRepo& r, QString& ours, QString& mine, QString&) {
         // ORIG_HEAD exists here, yet theirs stays empty: the normal state must give no commit for
         // that side even though the name table lists ORIG_HEAD.
         r.git({S("update-ref"), S("ORIG_HEAD"), S("main")});
         ours = mine = r.head();
       },
       RepositoryState::normal},
      {"merge",
       [&](test::GitRepo& r, QString& ours, QString& mine, QString& theirs) {
         ours = mine = r.head();
         theirs = r.git({S("rev-parse"), S("main")});
         r.git({S("merge"), S("main")}, &failing);
       },
       RepositoryState::merge},
      {"revert",
       [&](test::GitRepo& r, QString& ours, QString& mine, QString& theirs) {
         // Reverting HEAD~1 conflicts only because this extra commit rewrites the same line; the
         // revert wants "topic" back to "base" but finds "topic two".
         r.commitFile(S("f.txt"), S("topic two\n"), S("topic again"));
         ours = r.git({S("rev-parse"), S("main")});
         // Points ORIG_HEAD away from HEAD so that ours (main) and mine (the new topic tip) are
         // different commits, and mixing up the tables would fail.
         r.git({S("update-ref"), S("ORIG_HEAD"), ours});
         mine = r.head();
         theirs = r.git({S("rev-parse"), S("HEAD~1")});
         r.git({S("revert"), S("--no-edit"), S("HEAD~1")}, &failing);
       },
       RepositoryState::revert},
      {"cherry-pick",
       [&](test::GitRepo& r, QString& ours, QString& mine, QString& theirs) {
         // A cherry-pick that stops on a conflict does not move HEAD, so the id read beforehand
         // still holds.
         ours = mine = r.head();
         theirs = r.git({S("rev-parse"), S("main")});
         r.git({S("cherry-pick"), S("main")}, &failing);
       },
       RepositoryState::cherryPick},
      {"rebase",
       [&](test::GitRepo& r, QString& ours, QString& mine, QString& theirs) {
         // The sides swap compared with a merge: a rebase replays topic on top of main, so HEAD is
         // at main and the old topic tip is theirs. That tip must be read before the rebase moves
         // HEAD.
         ours = mine = r.git({S("rev-parse"), S("main")});
         theirs = r.head();
         r.git({S("rebase"), S("--merge"), S("main")}, &failing);
       },
       RepositoryState::rebaseInteractive},
      {"bisect",
       [](test::GitRepo& r, QString& ours, QString& mine, QString& theirs) {
         ours = mine = r.git({S("rev-parse"), S("main")});
         theirs = r.head();
         // With no good or bad commit named, this leaves HEAD on topic, so theirs keeps the value
         // read above.
         r.git({S("bisect"), S("start")});
         r.git({S("update-ref"), S("ORIG_HEAD"), ours});
       },
       RepositoryState::bisect},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new repository per case keeps references and unfinished operations from leaking into the
    // next one. Both branches rewrite the only line of f.txt, which makes merging, picking or
    // rebasing conflict.
    test::GitRepo repo;
    repo.commitFile(S("f.txt"), S("base\n"), S("base"));
    repo.git({S("branch"), S("topic")});
    repo.commitFile(S("f.txt"), S("main\n"), S("on main"));
    repo.git({S("checkout"), S("-q"), S("topic")});
    repo.commitFile(S("f.txt"), S("topic\n"), S("on topic"));
    QString ours, mine, theirs;
    c.start(repo, ours, mine, theirs);
    const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
    // A wrong state ends the whole test here, since the lookups below are given c.state and would
    // say nothing about the real repository.
    ASSERT_EQ(repository->state(), c.state);

    EXPECT_EQ(id(commit(ConflictHeadReference::ours, *repository, c.state)), ours);
    EXPECT_EQ(id(commit(ConflictSummaryReference::mine, *repository, c.state)), mine);
    const std::optional<QString> expectedTheirs =
        theirs.isEmpty() ? std::nullopt : std::optional<QString>(theirs);
    EXPECT_EQ(id(commit(ConflictHeadReference::theirs, *repository, c.state)), expectedTheirs);
    EXPECT_EQ(id(commit(ConflictSummaryReference::theirs, *repository, c.state)), expectedTheirs);
  }
}

TEST(ConflictSides, MissingReferenceGivesNoCommit) {
  test::GitRepo repo;
  // One plain commit leaves HEAD as the only one of these references, so the states passed below
  // are claimed and not real.
  repo.commitFile(S("f.txt"), S("base\n"), S("base"));
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  test::LogCapture log;
  EXPECT_FALSE(commit(ConflictSummaryReference::theirs, *repository, RepositoryState::cherryPick));
  EXPECT_FALSE(commit(ConflictHeadReference::ours, *repository, RepositoryState::merge)) << "no ORIG_HEAD";
  // One error per failed lookup: a missing reference gives no commit but is still logged.
  EXPECT_EQ(log.libgitErrors().size(), 2u);
}
