/*
 * Maps file URLs to the repository around them and to paths relative to a base, with real folders
 * on disk as input. A GitRepo made with false serves as a folder outside any repository. The tests
 * share no state, and two of them run a table of cases, naming each one with SCOPED_TRACE so that
 * a failure shows which it was.
 */
#include "GitCore/git/RepositoryDiscovery.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace vantry;

namespace {

using vantry::test::S;

QUrl fileUrl(const QString& path) { return QUrl::fromLocalFile(path); }

}  // namespace

TEST(Discovery, FindsTheEnclosingRepository) {
  test::GitRepo repo;
  repo.writeFile(S("src/app/main.c"), S("int main;\n"));
  const QUrl file = fileUrl(repo.filePath(S("src/app/main.c")));
  // The next line dereferences the result, so an empty one has to end the test here.
  ASSERT_TRUE(enclosingRepositoryURL(file));
  EXPECT_EQ(*enclosingRepositoryURL(file), repo.url());
  EXPECT_EQ(repositoryRelativePath(file), S("src/app/main.c"));

  // The repository folder answers itself, unchanged.
  EXPECT_EQ(enclosingRepositoryURL(repo.url()), repo.url());
  EXPECT_EQ(repositoryRelativePath(repo.url()), QString());
  EXPECT_EQ(pathRelativeTo(repo.url(), repo.url()), QString());

  EXPECT_TRUE(isDirectory(repo.url()));
  EXPECT_TRUE(containsGitDirectory(repo.url()));
  EXPECT_FALSE(isDirectory(file));
  EXPECT_FALSE(containsGitDirectory(file));
  EXPECT_FALSE(isDirectory(QUrl(S("https://example.com/repo"))));
  EXPECT_FALSE(enclosingRepositoryURL(QUrl(S("https://example.com/repo"))));
}

TEST(Discovery, LinkedWorkTreesAndTheRoot) {
  test::GitRepo repo;
  repo.commitFile(S("a.txt"), S("a\n"), S("first"));
  test::GitRepo outside(false);
  const QString linked = outside.filePath(S("linked"));
  repo.git({S("worktree"), S("add"), S("-q"), linked});
  // In a linked work tree .git is a file that points to the main repository. The assertion makes
  // sure the checks below really meet that form and not a folder.
  ASSERT_TRUE(QFileInfo(linked + S("/.git")).isFile());
  EXPECT_TRUE(containsGitDirectory(fileUrl(linked)));
  EXPECT_EQ(enclosingRepositoryURL(fileUrl(linked + S("/a.txt"))), fileUrl(linked));

  // The root has no parent to go on to, so the lookup has to end with no result. This holds on a
  // machine without a repository at / itself.
  EXPECT_FALSE(enclosingRepositoryURL(fileUrl(S("/"))));
  outside.writeFile(S("loose.txt"), S("x"));
  const QUrl loose = fileUrl(outside.filePath(S("loose.txt")));
  EXPECT_FALSE(enclosingRepositoryURL(loose));
  // The repository folder itself also gives an empty path, so an empty result alone does not tell
  // the two apart.
  EXPECT_EQ(repositoryRelativePath(loose), QString());
}

TEST(Discovery, RelativePaths) {
  test::GitRepo repo;
  repo.writeFile(S("dir/file.txt"), S("x"));
  test::GitRepo other(false);
  const QString link = other.filePath(S("link"));
  ASSERT_TRUE(QFile::link(repo.path(), link));
  // The name shares the base's text but not its last component: for /t/r it is /t/r2. It lies
  // beside the repository's folder, hence the removal at the end.
  const QString sibling = repo.path() + S("2");
  QDir().mkpath(sibling);

  struct Case {
    const char* name;
    QString path;
    QString base;
    // Relative when the path lies inside the base, otherwise the whole cleaned path: with base
    // /t/r, /t/r/dir/../../escape.txt gives /t/escape.txt.
    QString expected;
  };
  const std::vector<Case> cases = {
      {"missing file, plain paths", repo.filePath(S("new.txt")), repo.path(), S("new.txt")},
      {"existing file", repo.filePath(S("dir/file.txt")), repo.path(), S("dir/file.txt")},
      {"under a link to the base", link + S("/dir/file.txt"), repo.path(), S("dir/file.txt")},
      {"base given through the link", repo.filePath(S("dir/file.txt")), link, S("dir/file.txt")},
      {"base with a trailing slash", repo.filePath(S("dir")), repo.path() + S("/"), S("dir")},
      // Only whole components count: the sibling is not inside.
      {"sibling with a longer name", sibling, repo.path(), sibling},
      {"missing sibling file", sibling + S("/x.txt"), repo.path(), sibling + S("/x.txt")},
      // ".." is resolved before the test, so it cannot climb out.
      {"climbing out", repo.path() + S("/dir/../../escape.txt"), repo.path(),
       QDir::cleanPath(repo.path() + S("/../escape.txt"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // EXPECT goes on after a failure, so the cleanup below still runs.
    EXPECT_EQ(pathRelativeTo(fileUrl(c.path), fileUrl(c.base)), c.expected);
  }
  QDir(sibling).removeRecursively();
}

TEST(Discovery, DroppingPrefixes) {
  struct Case {
    const char* text;
    QStringList prefixes;
    const char* expected;
  };
  // The first prefix in list order that matches is dropped, once, and nothing is trimmed. "ab"
  // with x, a, ab loses "a" and keeps "b", although "ab" is the longer match; " 2.39.2" keeps its
  // space.
  const std::vector<Case> cases = {
      {"refs/tags/v1.0", {S("refs/tags/")}, "v1.0"},
      {"v1.0", {S("refs/tags/")}, "v1.0"},
      {"/a/b", {S("/")}, "a/b"},
      {"git version 2.39.2", {S("git version")}, " 2.39.2"},
      {"ab", {S("x"), S("a"), S("ab")}, "b"},
      {"ab", {}, "ab"},
      {"\xc3\xa9t\xc3\xa9", {S("\xc3\xa9")}, "t\xc3\xa9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(droppingPrefix(S(c.text), c.prefixes), S(c.expected));
  }
}
