/*
 * Exercises listing submodules, comparing them, and computing their status flags. The repositories
 * are built with git commands and then opened, so the listing starts from what git left on disk.
 * Status is computed inside the repository's lock and takes an ignore rule; its bits are checked
 * against fixed values and against libgit2's own answer for a range of working-copy states. The
 * last test damages an object of the submodule to see that the failure reaches the caller as an
 * exception, both directly and through the working-copy status.
 */
#include "GitCore/diff/WorkspaceFileStatuses.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Submodule.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/DamagedFiles.h"
#include "tests/common/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace vantry;

using vantry::test::S;

TEST(Submodule, ListsNamesPathsAndStatus) {
  test::GitRepo library;
  library.commitFile(S("lib.txt"), S("lib\n"), S("lib"));
  test::GitRepo repo;
  repo.commitFile(S("a.txt"), S("a\n"), S("one"));
  EXPECT_TRUE(Repository::make(repo.url(), false)->submodules().isEmpty());

  // The library is a local folder, and git refuses to clone a submodule over the file protocol
  // unless the setting allows it.
  repo.git({S("-c"), S("protocol.file.allow=always"), S("submodule"), S("add"), S("-q"), library.path(),
            S("deps/lib")});
  repo.commitAll(S("add lib"));
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  const QList<Submodule> submodules = repository->submodules();
  ASSERT_EQ(submodules.size(), 1);
  const Submodule& lib = submodules.first();
  EXPECT_EQ(lib.name(), S("deps/lib"));
  EXPECT_EQ(lib.path(), S("deps/lib"));
  // Asking a submodule for a peeled commit gives nothing instead of throwing.
  EXPECT_FALSE(lib.peeledCommit());

  // The status call is made while withLock holds the repository. The rule -1 is libgit2's
  // "unspecified", which leaves the choice to the submodule's own configuration.
  const Submodule::Status clean = repository->withLock([&] { return lib.unlockedStatus(-1); });
  EXPECT_EQ(clean, Submodule::Status({Submodule::Status::inHead, Submodule::Status::inIndex,
                                      Submodule::Status::inConfig, Submodule::Status::inWorkdir}));
  repo.writeFile(S("deps/lib/lib.txt"), S("changed\n"));
  const Submodule::Status dirty = repository->withLock([&] { return lib.unlockedStatus(-1); });
  EXPECT_TRUE(dirty.contains(Submodule::Status::workdirWorkdirModified));
  // The four places a submodule is found in make 0xF, and a changed file in its working directory
  // adds 0x1000, so the whole value is 0x100F.
  EXPECT_EQ(dirty.rawValue(), 0x1 | 0x2 | 0x4 | 0x8 | 0x1000) << "bits as libgit2 sets them";

  // A second listing yields a different handle for the same submodule, so equality and hash must
  // rest on its values and not on the pointer.
  const Submodule again = repository->submodules().first();
  EXPECT_EQ(again, lib);
  EXPECT_EQ(qHash(again), qHash(lib));
  EXPECT_NE(again.libgitObject().object(), lib.libgitObject().object()) << "each listing owns its handles";
}

TEST(Submodule, SameNameOtherPathDiffers) {
  test::GitRepo repo;
  repo.commitFile(S("a.txt"), S("a\n"), S("one"));
  const QString commit = repo.head();
  for (const char* path : {"one", "two"}) {
    // Mode 160000 marks a gitlink. Writing it straight into the index avoids a clone, and this
    // repository's own head commit serves as the id it names.
    repo.git({S("update-index"), S("--add"), S("--cacheinfo"), S("160000,%1,%2").arg(commit, S(path))});
    repo.git({S("config"), S("-f"), S(".gitmodules"), S("submodule.%1.path").arg(S(path)), S(path)});
    repo.git({S("config"), S("-f"), S(".gitmodules"), S("submodule.%1.url").arg(S(path)), S("/nowhere")});
  }
  // Only .gitmodules is staged. Staging everything would record the gitlinks as deleted, because
  // they have no folders in the working tree.
  repo.git({S("add"), S(".gitmodules")});
  repo.git({S("commit"), S("-q"), S("-m"), S("two gitlinks")});
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  const QList<Submodule> submodules = repository->submodules();
  ASSERT_EQ(submodules.size(), 2);
  // Both gitlinks name the same commit, so comparing commits alone would wrongly call them equal.
  EXPECT_FALSE(submodules[0] == submodules[1]);
}

TEST(Submodule, ListingFailureIsLoggedNotThrown) {
  test::GitRepo bare(false);
  // libgit2 refuses to list submodules without a working tree, which makes a bare repository a
  // simple way to get a listing error.
  bare.git({S("init"), S("-q"), S("--bare")});
  const std::shared_ptr<Repository> repository = Repository::make(bare.url(), false);
  test::LogCapture log;
  EXPECT_TRUE(repository->submodules().isEmpty());
  EXPECT_EQ(log.libgitErrors().size(), 1u);
}

TEST(Submodule, StatusFlagSet) {
  using Status = Submodule::Status;
  // Raw bits pass through unchanged, also when several are set at once: 0x2001 goes in and comes
  // out.
  EXPECT_EQ(Status(0x2001).gitElement(), git_submodule_status_t(0x2001));
  // 0x40F is 0x1, 0x2, 0x4 and 0x8 for the four places plus 0x400 for the modified working
  // directory.
  EXPECT_EQ(Status::fromGitFlags(0x40F), Status({Status::inHead, Status::inIndex, Status::inConfig,
                                                 Status::inWorkdir, Status::workdirModified}));
  EXPECT_TRUE(Status::fromGitFlags(0).isEmpty());
  const Status some = Status::inHead | Status::inIndex;
  EXPECT_TRUE(some.contains(Status::inHead));
  EXPECT_FALSE(some.contains(Status::inConfig));
  EXPECT_TRUE(Status(Status::inHead).isSubset(some));
  EXPECT_TRUE(some.isSuperset(Status::inIndex));
  EXPECT_EQ(some - Status::inHead, Status::inIndex);
  // Exclusive or drops a flag that both sides hold, so here it gives the same result as the
  // subtraction above.
  EXPECT_EQ(some ^ Status::inHead, Status::inIndex);
  EXPECT_EQ(some & Status::inIndex, Status::inIndex);
}

namespace {

// libgit2's own status of the submodule at `path`, which opens its
// repository itself: the reference for a healthy one.
unsigned int libgitStatus(const std::shared_ptr<Repository>& repository, const QString& name, int ignore) {
  return repository->withLock([&] {
    unsigned int flags = 0;
    EXPECT_EQ(git_submodule_status(&flags, repository->handle(), name.toUtf8().constData(),
                                   git_submodule_ignore_t(ignore)),
              0);
    return flags;
  });
}

// Runs git with the submodule's folder as its working directory, so that the command acts on the
// submodule's repository and not on the one around it.
void inSubmodule(test::GitRepo& repo, const QStringList& arguments) {
  repo.git(arguments, nullptr, repo.filePath(S("sub")));
}

}  // namespace

// The flags made from a repository opened as every other is opened match
// libgit2's own, for every ignore rule.
TEST(Submodule, StatusMatchesLibgit2sOwn) {
  // One state of the working copy: change is applied to a new fixture, and name labels the
  // failures.
  struct Case {
    const char* name;
    std::function<void(test::RepositoryWithSubmodule&)> change;
  };
  const std::vector<Case> cases = {
      {"clean", [](test::RepositoryWithSubmodule&) {}},
      {"file changed", [](test::RepositoryWithSubmodule& f) { f.repo.writeFile(S("sub/x.txt"), S("y\n")); }},
      {"untracked file",
       [](test::RepositoryWithSubmodule& f) { f.repo.writeFile(S("sub/new.txt"), S("n\n")); }},
      {"change staged in the submodule",
       [](test::RepositoryWithSubmodule& f) {
         f.repo.writeFile(S("sub/x.txt"), S("y\n"));
         inSubmodule(f.repo, {S("add"), S("x.txt")});
       }},
      {"new commit checked out",
       [](test::RepositoryWithSubmodule& f) {
         // The commit moves the submodule's head away from the commit that the outer index still
         // records.
         f.repo.writeFile(S("sub/x.txt"), S("y\n"));
         inSubmodule(f.repo, {S("commit"), S("-q"), S("-am"), S("newer")});
       }},
      {"new commit staged",
       [](test::RepositoryWithSubmodule& f) {
         f.repo.writeFile(S("sub/x.txt"), S("y\n"));
         inSubmodule(f.repo, {S("commit"), S("-q"), S("-am"), S("newer")});
         // Staging the gitlink brings the index level with the submodule's head, so the difference
         // now lies between the outer head commit and the index.
         f.repo.git({S("add"), S("sub")});
       }},
      {"folder emptied",
       [](test::RepositoryWithSubmodule& f) {
         // The folder is made again but stays empty, which is how a submodule looks in a clone
         // made without its submodules.
         QDir(f.repo.filePath(S("sub"))).removeRecursively();
         QDir().mkpath(f.repo.filePath(S("sub")));
       }},
      {"folder removed",
       [](test::RepositoryWithSubmodule& f) { QDir(f.repo.filePath(S("sub"))).removeRecursively(); }},
      {"removed from the index",
       [](test::RepositoryWithSubmodule& f) {
         // With --cached only the index entry goes; the outer head commit and the folder on disk
         // still have the submodule.
         f.repo.git({S("rm"), S("-q"), S("--cached"), S("sub")});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::RepositoryWithSubmodule fixture;
    // The change is made before the repository is opened, so no handle can hold an older view of
    // the index or the submodule.
    c.change(fixture);
    const std::shared_ptr<Repository> repository = Repository::make(fixture.repo.url(), false);
    const QList<Submodule> submodules = repository->submodules();
    ASSERT_EQ(submodules.size(), 1);
    // Nine states under five rules make 45 comparisons. The rules of one state share the same
    // listed submodule, so an answer for one rule must not leak into the next.
    for (int ignore : {-1, int(GIT_SUBMODULE_IGNORE_NONE), int(GIT_SUBMODULE_IGNORE_UNTRACKED),
                       int(GIT_SUBMODULE_IGNORE_DIRTY), int(GIT_SUBMODULE_IGNORE_ALL)}) {
      SCOPED_TRACE(ignore);
      const auto ours = repository->withLock([&] { return submodules.first().unlockedStatus(ignore); });
      EXPECT_EQ(unsigned(ours.rawValue()), libgitStatus(repository, S("sub"), ignore));
    }
  }
}

// A damaged object in the submodule's repository ends its status with an
// error, and the working-copy status that asks for it too, instead of a
// read that never returns.
TEST(Submodule, DamagedObjectFailsTheStatus) {
  test::RepositoryWithSubmodule fixture;
  fixture.repo.writeFile(S("sub/x.txt"), S("y\n"));
  // A commit of the submodule's own, so that its objects are no links to
  // the library's.
  inSubmodule(fixture.repo, {S("commit"), S("-q"), S("-am"), S("newer")});
  const QString tree =
      fixture.repo.git({S("rev-parse"), S("HEAD^{tree}")}, nullptr, fixture.repo.filePath(S("sub")));
  // Git is asked for the object folder because a submodule's .git is usually a file pointing into
  // the outer repository's own git folder.
  const QString objects = fixture.repo.git({S("rev-parse"), S("--git-path"), S("objects")}, nullptr,
                                           fixture.repo.filePath(S("sub")));
  // The answer may be relative to the submodule's folder, so it is resolved against that; an
  // absolute path passes through unchanged.
  const QString folder = QDir(fixture.repo.filePath(S("sub"))).absoluteFilePath(objects);
  // A loose object is stored under the first two hex digits of its id, in a file named after the
  // remaining 38.
  test::truncateToHalf(S("%1/%2/%3").arg(folder, tree.left(2), tree.mid(2)));

  const std::shared_ptr<Repository> repository = Repository::make(fixture.repo.url(), false);
  const QList<Submodule> submodules = repository->submodules();
  ASSERT_EQ(submodules.size(), 1);
  test::LogCapture log;
  // The exception has to travel out through withLock, and the calls below then use the same
  // repository again.
  EXPECT_THROW(repository->withLock([&] { return submodules.first().unlockedStatus(-1); }), LibGitError);
  EXPECT_THROW(workspaceFileStatuses(*repository, false, true), LibGitError);
  // Leaving the submodule out needs nothing of its repository.
  EXPECT_TRUE(workspaceFileStatuses(*repository, false, false).empty());
}
