/*
 * Checks how DiffArguments::interpret divides the words of a diff command into revisions and
 * paths, in a small repository made for the test. Each case states the ids and paths expected, or
 * the word that the error must name. The same words then go to git itself: git diff must refuse
 * exactly what is refused here, and git rev-parse must print the same revisions and paths. A
 * second test covers the limit of two revisions.
 */
#include "GitCore/git/Repository.h"
#include "GitCore/repository/DiffArguments.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace vantry;

using vantry::test::S;
// Each word list against git's own reading of it: git's diff refuses what
// is refused, and `git rev-parse` prints the revisions it takes and then
// the paths.
TEST(DiffArguments, TellsRevisionsFromPathsAsGitDoes) {
  test::GitRepo repo;
  repo.commitFile(S("Makefile"), S("all:\n"), S("first"));
  const QString first = repo.head();
  // Made between the two commits, so "side" stays at the first one while HEAD moves on to the
  // second.
  repo.git({S("branch"), S("side")});
  repo.commitFile(S("src/a.c"), S("int a;\n"), S("second"));
  const QString second = repo.head();
  // A file of the same name as a branch, and one never committed.
  repo.writeFile(S("side"), S("notes\n"));
  repo.writeFile(S("untracked.txt"), S("new\n"));
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  ASSERT_TRUE(repository);

  struct Case {
    const char* name;
    QStringList words;
    // The words after "--". nullopt means that no "--" was given, an empty list that nothing
    // followed it. The two differ: "Makefile" alone is a path, but before "--" it must be a
    // revision and is refused.
    std::optional<QStringList> separated;
    QStringList revisions;  // ids
    QStringList paths;
    std::optional<QString> errorNames;  // the word the message names
  };
  // Without "--", revisions come first and once a path is seen the rest must be paths, so
  // "Makefile HEAD" fails at HEAD. A refusal leaves both lists empty, even where an earlier word
  // was good, as in "HEAD nosuch".
  const std::vector<Case> cases = {
      {"a revision", {S("HEAD")}, std::nullopt, {second}, {}, std::nullopt},
      {"two revisions", {S("HEAD~1"), S("main")}, std::nullopt, {first, second}, {}, std::nullopt},
      {"a revision and a path",
       {S("HEAD"), S("Makefile")},
       std::nullopt,
       {second},
       {S("Makefile")},
       std::nullopt},
      {"a revision and paths, one in a folder, one untracked",
       {S("HEAD~1"), S("src/a.c"), S("untracked.txt")},
       std::nullopt,
       {first},
       {S("src/a.c"), S("untracked.txt")},
       std::nullopt},
      {"a path alone", {S("Makefile")}, std::nullopt, {}, {S("Makefile")}, std::nullopt},
      {"a folder", {S("HEAD"), S("src")}, std::nullopt, {second}, {S("src")}, std::nullopt},
      {"a revision, then a path that is gone",
       {S("HEAD")},
       QStringList{S("gone.txt")},
       {second},
       {S("gone.txt")},
       std::nullopt},
      {"a branch that is also a file, told apart by \"--\"",
       {S("side")},
       QStringList{S("side")},
       {first},
       {S("side")},
       std::nullopt},
      {"an unknown name", {S("nosuch")}, std::nullopt, {}, {}, S("nosuch")},
      {"a revision and an unknown name", {S("HEAD"), S("nosuch")}, std::nullopt, {}, {}, S("nosuch")},
      {"a path, then an unknown name", {S("Makefile"), S("nosuch")}, std::nullopt, {}, {}, S("nosuch")},
      {"a path, then a revision", {S("Makefile"), S("HEAD")}, std::nullopt, {}, {}, S("HEAD")},
      {"a name both a revision and a file", {S("side")}, std::nullopt, {}, {}, S("side")},
      {"an unknown revision before \"--\"", {S("nosuch")}, QStringList{S("Makefile")}, {}, {}, S("nosuch")},
      {"a path before \"--\"", {S("Makefile")}, QStringList{}, {}, {}, S("Makefile")},
      {"a path out of the work tree", {S("HEAD"), S("../outside")}, std::nullopt, {}, {}, S("../outside")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DiffArguments interpreted = DiffArguments::interpret(*repository, c.words, c.separated);
    QStringList revisions;
    for (const Commit& commit : interpreted.revisions) revisions.append(commit.oid().rawValue());
    EXPECT_EQ(revisions, c.revisions);
    EXPECT_EQ(interpreted.paths, c.paths);
    // The names run parallel to the revisions, one for each.
    EXPECT_EQ(interpreted.revisionNames.size(), revisions.size());
    if (c.errorNames) {
      ASSERT_TRUE(interpreted.error);
      // The message puts the word between curly quotes; searching with them makes sure the whole
      // word is named.
      EXPECT_TRUE(interpreted.error->contains(QChar(0x201C) + *c.errorNames + QChar(0x201D)))
          << interpreted.error->toStdString();
    } else {
      // The streamed text is evaluated only if the check fails, which is when the optional holds a
      // message.
      EXPECT_FALSE(interpreted.error) << interpreted.error->toStdString();
    }

    QStringList arguments = QStringList{S("rev-parse")} + c.words;
    if (c.separated) arguments += QStringList{S("--")} + *c.separated;
    // git's diff takes a path out of the work tree for a comparison of two
    // files outside any repository, which a repository's window does not
    // show.
    if (c.words.contains(S("../outside"))) continue;
    int diffExit = 0;
    // mid(1) drops the leading "rev-parse", leaving the words for diff.
    repo.git(QStringList{S("diff"), S("--quiet")} + arguments.mid(1), &diffExit);
    // With --quiet, exit status 1 just means that there are differences; 128 is git's fatal error,
    // so that alone counts as a refusal.
    EXPECT_EQ(diffExit == 128, bool(c.errorNames)) << "git diff's exit status " << diffExit;
    if (c.errorNames) continue;
    int exitCode = 0;
    const QString parsed = repo.git(arguments, &exitCode);
    EXPECT_EQ(exitCode, 0);
    // rev-parse prints ids, then "--" if it was given, then the paths. "HEAD -- gone.txt" gives
    // the second commit's id, "--" and "gone.txt".
    QStringList expected = c.revisions;
    if (c.separated) expected.append(S("--"));
    expected += c.paths;
    EXPECT_EQ(parsed.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
  }
}

// HEAD and main are the same commit here but count as two, since it is the words that are limited.
// The error names the third word.
TEST(DiffArguments, TakesAtMostTwoRevisions) {
  test::GitRepo repo;
  repo.commitFile(S("a.txt"), S("1\n"), S("first"));
  repo.commitFile(S("a.txt"), S("2\n"), S("second"));
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  ASSERT_TRUE(repository);
  for (const std::optional<QStringList>& separated :
       {std::optional<QStringList>(), std::optional(QStringList{})}) {
    SCOPED_TRACE(separated ? "before \"--\"" : "without \"--\"");
    const DiffArguments interpreted =
        DiffArguments::interpret(*repository, {S("HEAD~1"), S("HEAD"), S("main")}, separated);
    ASSERT_TRUE(interpreted.error);
    EXPECT_TRUE(interpreted.error->contains(S("\u201Cmain\u201D"))) << interpreted.error->toStdString();
    // The first two revisions are good by themselves, yet none is kept once there is an error.
    EXPECT_TRUE(interpreted.revisions.empty());
  }
}
