#include "GitCore/git/Repository.h"
#include "GitCore/git/RevWalk.h"
#include "GitCore/git/TreeCache.h"
#include "GitCore/history/CommitSequence.h"
#include "GitCore/history/PathFilteredCommits.h"
#include "GitCore/repository/CommitFilter.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <map>
#include <random>
#include <set>

#include <gtest/gtest.h>

using namespace vantry;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// The messages of the commits a filter on `path` keeps, newest first: each
// commit put to the filter, or (`skipping`) those the graph shows to keep
// every path passed over unloaded.
QStringList kept(const test::GitRepo& repo, const QString& path, bool skipping = false,
                 bool readsCommitGraph = true) {
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false, readsCommitGraph);
  auto filter = CommitFilter::make(Source::referenceNames({S("HEAD")}), {path});
  auto treeCache = std::make_shared<TreeCache>(repository);
  auto walk = std::make_shared<RevWalk>(repository);
  auto commits = CommitSequence::make(walk, filter->source(), RevWalkOptions::topological());
  QStringList messages;
  if (skipping) {
    PathFilteredCommits filtered(commits, filter, treeCache);
    while (std::optional<Commit> commit = filtered.next()) messages.append(commit->message().trimmed());
  } else {
    while (std::optional<Commit> commit = commits->next())
      if (filter->isIncluded(*commit, *treeCache)) messages.append(commit->message().trimmed());
  }
  // The renames found are announced on the main queue: delivered here, not
  // in a later test.
  test::pumpMainFor(std::chrono::milliseconds(50));
  return messages;
}

// A history written by git fast-import from a seeded generator, in turns:
// commits on main and on a side branch that is merged back (taking some of
// its files, or none), an unrelated root merged in, files changed, added,
// deleted and renamed (between folders too), and commits that change
// nothing. Each commit's message is "c<mark>".
class GeneratedHistory {
 public:
  explicit GeneratedHistory(unsigned seed) : m_random(seed) {}

  // Imports `count` more commits.
  void write(test::GitRepo& repo, int count) {
    QByteArray stream;
    if (m_branches.empty()) {
      m_branches["main"] = Branch{};
      commit(stream, "main", {});
      for (int i = 0; i < 6; ++i) change(stream, "main", Change::add);
    }
    for (int i = 0; i < count; ++i) step(stream);
    const QString marks = repo.filePath(S(".git/generated-marks"));
    QStringList arguments{S("fast-import"), S("--quiet"), S("--export-marks=") + marks};
    if (m_imported) arguments.append(S("--import-marks=") + marks);
    m_imported = true;
    QProcess git;
    git.setWorkingDirectory(repo.path());
    git.start(S("git"), arguments);
    git.write(stream);
    git.closeWriteChannel();
    ASSERT_TRUE(git.waitForFinished(60000));
    ASSERT_EQ(git.exitCode(), 0) << git.readAllStandardError().toStdString();
  }

  // The files renamed at some point that main holds now, and the paths it
  // held once and lost.
  QStringList renamedOnMain() const {
    QStringList paths;
    for (const auto& [path, content] : m_branches.at("main").files)
      if (m_renamed.count(path)) paths.append(QString::fromUtf8(path));
    return paths;
  }
  QStringList deletedFromMain() const {
    QStringList paths;
    for (const QByteArray& path : m_deleted)
      if (!m_branches.at("main").files.count(path)) paths.append(QString::fromUtf8(path));
    return paths;
  }

 private:
  enum class Change { edit, add, remove, rename, nothing };
  struct Branch {
    int mark = 0;
    std::map<QByteArray, QByteArray> files;
  };

  int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }

  QByteArray newPath() {
    static const char* const folders[] = {"", "a/", "a/b/", "c/"};
    return QByteArray(folders[pick(4)]) + "f" + QByteArray::number(++m_names) + ".txt";
  }

  void step(QByteArray& stream) {
    const int roll = pick(100);
    if (roll < 5 && m_branches.count("side")) {
      merge(stream, "side");
    } else if (roll < 10 && !m_branches.count("side")) {
      m_branches["side"] = m_branches["main"];
      change(stream, "side", Change::edit);
    } else if (roll < 11 && !m_rootMerged) {
      // A second root, merged into main at once.
      m_branches["other"] = Branch{};
      commit(stream, "other", {});
      change(stream, "other", Change::add);
      merge(stream, "other");
      m_rootMerged = true;
    } else {
      const std::string branch = m_branches.count("side") && pick(3) == 0 ? "side" : "main";
      const int kind = pick(100);
      change(stream, branch,
             kind < 55   ? Change::edit
             : kind < 67 ? Change::add
             : kind < 75 ? Change::remove
             : kind < 90 ? Change::rename
                         : Change::nothing);
    }
  }

  void change(QByteArray& stream, const std::string& name, Change kind) {
    Branch& branch = m_branches[name];
    if (branch.files.size() < 3 && kind != Change::nothing) kind = Change::add;
    QByteArray commands;
    auto file = branch.files.begin();
    std::advance(file, pick(int(branch.files.size()) + (branch.files.empty() ? 1 : 0)));
    switch (kind) {
      case Change::edit:
        file->second += "line " + QByteArray::number(pick(1000)) + "\n";
        commands += modify(file->first, file->second);
        break;
      case Change::add: {
        const QByteArray path = newPath();
        QByteArray content;
        for (int line = 0; line < 8; ++line)
          content += "text " + QByteArray::number(m_names) + "." + QByteArray::number(line) + "\n";
        branch.files[path] = content;
        commands += modify(path, content);
        break;
      }
      case Change::remove:
        commands += "D " + file->first + "\n";
        m_deleted.insert(file->first);
        branch.files.erase(file);
        break;
      case Change::rename: {
        const QByteArray path = newPath();
        commands += "R " + file->first + " " + path + "\n";
        m_renamed.insert(path);
        branch.files[path] = file->second;
        branch.files.erase(file);
        break;
      }
      case Change::nothing:
        break;
    }
    commit(stream, name, commands);
  }

  // Main takes some of the other branch's files (or none), which then
  // starts again from main.
  void merge(QByteArray& stream, const std::string& from) {
    Branch& main = m_branches["main"];
    const Branch other = m_branches[from];
    QByteArray commands;
    for (const auto& [path, content] : other.files) {
      const auto mine = main.files.find(path);
      if ((mine == main.files.end() || mine->second != content) && pick(2) == 0) {
        main.files[path] = content;
        commands += modify(path, content);
      }
    }
    commit(stream, "main", commands, other.mark);
    m_branches.erase(from);
  }

  static QByteArray modify(const QByteArray& path, const QByteArray& content) {
    return "M 100644 inline " + path + "\ndata " + QByteArray::number(content.size()) + "\n" + content + "\n";
  }

  void commit(QByteArray& stream, const std::string& name, const QByteArray& commands, int mergedMark = 0) {
    Branch& branch = m_branches[name];
    const int mark = ++m_marks;
    const QByteArray message = "c" + QByteArray::number(mark);
    stream += "commit refs/heads/" + QByteArray::fromStdString(name) + "\nmark :" + QByteArray::number(mark) +
              "\ncommitter T <t@example.com> " + QByteArray::number(1700000000 + 60 * mark) +
              " +0000\ndata " + QByteArray::number(message.size()) + "\n" + message + "\n";
    if (branch.mark != 0) stream += "from :" + QByteArray::number(branch.mark) + "\n";
    if (mergedMark != 0) stream += "merge :" + QByteArray::number(mergedMark) + "\n";
    stream += commands + "\n";
    branch.mark = mark;
  }

  std::mt19937 m_random;
  std::map<std::string, Branch> m_branches;
  std::set<QByteArray> m_renamed;
  std::set<QByteArray> m_deleted;
  int m_marks = 0;
  int m_names = 0;
  bool m_rootMerged = false;
  bool m_imported = false;
};

// At most `count` of `list`, spread across it.
QStringList spread(const QStringList& list, qsizetype count) {
  if (list.size() <= count) return list;
  QStringList picked;
  for (qsizetype i = 0; i < count; ++i) picked.append(list[i * list.size() / count]);
  return picked;
}

}  // namespace

// Generated histories longer than the walk's window of ids taken ahead, the
// commit-graph holding the first part only: passing over what the graph
// and the trees read ahead show to keep the paths gives the list that
// putting every commit to the filter gives, for renamed, deleted and
// nested paths; with the graph and without it.
TEST(PathFilterWithGraph, ReadAheadKeepsWhatCheckingEveryCommitKeeps) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    test::GitRepo repo;
    GeneratedHistory history(seed);
    history.write(repo, 450);
    repo.git({S("commit-graph"), S("write"), S("--reachable")});
    history.write(repo, 150);
    const QStringList paths = spread(history.renamedOnMain(), 6) + spread(history.deletedFromMain(), 2);
    ASSERT_GE(paths.size(), 3);
    for (const QString& path : paths) {
      SCOPED_TRACE(path.toStdString());
      const QStringList everyCommit = kept(repo, path);
      EXPECT_FALSE(everyCommit.isEmpty());
      EXPECT_EQ(kept(repo, path, true), everyCommit);
      EXPECT_EQ(kept(repo, path, true, false), everyCommit);
    }
  }
}

// Parents' trees read from the commit-graph give the same list as parents
// read from their commits, for commits the graph holds and newer ones it
// lacks, merges and a rename among them; so does passing over the commits
// the graph shows to keep the paths.
TEST(PathFilterWithGraph, KeepsWhatTheCommitsThemselvesGive) {
  test::GitRepo repo;
  repo.commitFile(S("a.txt"), S("1\n2\n3\n4\n5\n"), S("add a"));
  repo.commitFile(S("b.txt"), S("b\n"), S("add b"));
  repo.git({S("rm"), S("-q"), S("a.txt")});
  repo.commitAll(S("remove a"));
  repo.commitFile(S("a.txt"), S("1\n2\n3\n4\n5\n"), S("restore a"));
  repo.git({S("checkout"), S("-q"), S("-b"), S("side")});
  repo.commitFile(S("a.txt"), S("1\n2\n3\n4\nside\n"), S("side a"));
  repo.git({S("checkout"), S("-q"), S("main")});
  repo.commitFile(S("a.txt"), S("main\n2\n3\n4\n5\n"), S("main a"));
  repo.git({S("merge"), S("-q"), S("--no-ff"), S("-m"), S("clean merge"), S("side")});
  repo.git({S("checkout"), S("-q"), S("-b"), S("other"), S("main~1")});
  repo.commitFile(S("a.txt"), S("main\n2\n3\n4\nother\n"), S("other a"));
  repo.git({S("checkout"), S("-q"), S("main")});
  int exitCode = 0;
  repo.git({S("merge"), S("-q"), S("other")}, &exitCode);
  ASSERT_NE(exitCode, 0);
  repo.writeFile(S("a.txt"), S("main\n2\n3\n4\nresolved\n"));
  repo.commitAll(S("resolved merge"));
  repo.git({S("commit-graph"), S("write"), S("--reachable")});
  // Newer than the graph.
  repo.commitFile(S("b.txt"), S("b2\n"), S("change b"));
  repo.git({S("mv"), S("a.txt"), S("c.txt")});
  repo.commitAll(S("rename a"));
  repo.commitFile(S("c.txt"), S("main\n2\n3\n4\nresolved\nmore\n"), S("change c"));

  const QStringList withGraph = kept(repo, S("c.txt"));
  const QStringList skippingWithOlderGraph = kept(repo, S("c.txt"), true);
  // The rename and the commits around it in the graph too.
  repo.git({S("commit-graph"), S("write"), S("--reachable")});
  const QStringList skippingWithWholeGraph = kept(repo, S("c.txt"), true);
  ASSERT_TRUE(QFile::remove(repo.filePath(S(".git/objects/info/commit-graph"))));
  const QStringList withoutGraph = kept(repo, S("c.txt"));
  EXPECT_EQ(withGraph, withoutGraph);
  EXPECT_EQ(skippingWithOlderGraph, withoutGraph);
  EXPECT_EQ(skippingWithWholeGraph, withoutGraph);
  EXPECT_EQ(kept(repo, S("c.txt"), true), withoutGraph);
  EXPECT_EQ(withGraph,
            QStringList({S("change c"), S("rename a"), S("resolved merge"), S("other a"), S("clean merge"),
                         S("side a"), S("main a"), S("restore a"), S("remove a"), S("add a")}));
}

// The stored trees are read down nested folders as the filter reads them:
// changes beside the path at every level, the path's own changes, and a file
// standing where its folder was; with the graph and without it.
TEST(PathFilterWithGraph, PassesOverOnlyWhatTheFilterRefusesInNestedFolders) {
  test::GitRepo repo;
  repo.commitFile(S("src/deep/f.txt"), S("1\n"), S("add f"));
  repo.commitFile(S("top.txt"), S("t\n"), S("beside at the top"));
  repo.commitFile(S("src/other.txt"), S("o\n"), S("beside in src"));
  repo.commitFile(S("src/deep/g.txt"), S("g\n"), S("beside in deep"));
  repo.commitFile(S("src/deep/f.txt"), S("2\n"), S("change f"));
  repo.git({S("rm"), S("-q"), S("-r"), S("src/deep")});
  repo.commitFile(S("src/deep"), S("now a file\n"), S("file for folder"));
  repo.commitFile(S("src/other.txt"), S("o2\n"), S("beside again"));
  repo.git({S("rm"), S("-q"), S("src/deep")});
  repo.commitFile(S("src/deep/f.txt"), S("3\n"), S("f again"));
  repo.git({S("commit-graph"), S("write"), S("--reachable")});

  const QStringList expected{S("f again"), S("file for folder"), S("change f"), S("add f")};
  EXPECT_EQ(kept(repo, S("src/deep/f.txt")), expected);
  EXPECT_EQ(kept(repo, S("src/deep/f.txt"), true), expected);
  // Without the graph the trees come from the stored commits.
  ASSERT_TRUE(QFile::remove(repo.filePath(S(".git/objects/info/commit-graph"))));
  EXPECT_EQ(kept(repo, S("src/deep/f.txt"), true), expected);
}

// git's own list for the same file, on a history where it is moved between
// folders (as it is and with an edit), changed on a side branch merged
// back, and beside changes to other files; with the graph and without it.
TEST(PathFilterWithGraph, KeepsWhatGitFollows) {
  test::GitRepo repo;
  QString text;
  for (int line = 0; line < 20; ++line) text += S("line %1\n").arg(line);
  repo.commitFile(S("a.txt"), text, S("add a"));
  repo.commitFile(S("other.txt"), S("o\n"), S("add other"));
  repo.commitFile(S("a.txt"), text + S("more\n"), S("change a"));
  QDir().mkpath(repo.filePath(S("one")));
  repo.git({S("mv"), S("a.txt"), S("one/a.txt")});
  repo.commitAll(S("move to one"));
  repo.git({S("checkout"), S("-q"), S("-b"), S("side")});
  repo.commitFile(S("one/a.txt"), S("side\n") + text + S("more\n"), S("side change"));
  repo.git({S("checkout"), S("-q"), S("main")});
  repo.commitFile(S("other.txt"), S("o2\n"), S("change other"));
  repo.git({S("merge"), S("-q"), S("--no-ff"), S("-m"), S("merge side"), S("side")});
  QDir().mkpath(repo.filePath(S("two/deep")));
  repo.git({S("mv"), S("one/a.txt"), S("two/deep/b.txt")});
  repo.writeFile(S("two/deep/b.txt"), S("side\n") + text + S("more\nedited\n"));
  repo.commitAll(S("move with an edit"));
  repo.commitFile(S("other.txt"), S("o3\n"), S("change other again"));
  repo.commitFile(S("two/deep/b.txt"), text, S("change b"));
  const QString path = S("two/deep/b.txt");
  const auto sorted = [](QStringList list) {
    list.sort();
    return list;
  };
  const QStringList git =
      sorted(repo.git({S("log"), S("--follow"), S("--format=%s"), S("--"), path}).split(QLatin1Char('\n')));
  // The merge takes the side's file unchanged: neither git nor the filter keeps it.
  ASSERT_EQ(git.size(), 6);
  repo.git({S("commit-graph"), S("write"), S("--reachable")});
  EXPECT_EQ(sorted(kept(repo, path)), git);
  EXPECT_EQ(sorted(kept(repo, path, true)), git);
  ASSERT_TRUE(QFile::remove(repo.filePath(S(".git/objects/info/commit-graph"))));
  EXPECT_EQ(sorted(kept(repo, path)), git);
  EXPECT_EQ(sorted(kept(repo, path, true)), git);
}

// A root tree missing from the objects (its commit kept): the commits
// around it are checked as putting every commit to the filter checks them,
// with the graph and without it.
TEST(PathFilterWithGraph, AMissingTreeIsCheckedAsEveryCommitIs) {
  test::GitRepo repo;
  for (int i = 0; i < 6; ++i) {
    repo.commitFile(S("a.txt"), S("a %1\n").arg(i), S("a %1").arg(i));
    repo.commitFile(S("b.txt"), S("b %1\n").arg(i), S("b %1").arg(i));
  }
  repo.git({S("commit-graph"), S("write"), S("--reachable")});
  const QString tree = repo.git({S("rev-parse"), S("HEAD~5^{tree}")});
  ASSERT_TRUE(QFile::remove(repo.filePath(S(".git/objects/%1/%2").arg(tree.left(2), tree.mid(2)))));
  test::LogCapture log;
  const QStringList everyCommit = kept(repo, S("a.txt"));
  EXPECT_EQ(kept(repo, S("a.txt"), true), everyCommit);
  EXPECT_EQ(kept(repo, S("a.txt"), true, false), everyCommit);
}

// A walk let go after its first commit, far from the end of a history
// longer than its window: it stops reading ahead and goes (a sanitizer
// build sees what it would leave behind), and the repository with it.
TEST(PathFilterWithGraph, AWalkLetGoMidwayStopsReadingAhead) {
  test::GitRepo repo;
  GeneratedHistory history(7);
  history.write(repo, 700);
  repo.git({S("commit-graph"), S("write"), S("--reachable")});
  const QString path = history.renamedOnMain().first();
  for (const bool readsCommitGraph : {true, false}) {
    SCOPED_TRACE(readsCommitGraph);
    std::weak_ptr<Repository> weakRepository;
    {
      const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false, readsCommitGraph);
      weakRepository = repository;
      auto filter = CommitFilter::make(Source::referenceNames({S("HEAD")}), {path});
      auto walk = std::make_shared<RevWalk>(repository);
      auto filtered = std::make_unique<PathFilteredCommits>(
          CommitSequence::make(walk, filter->source(), RevWalkOptions::topological()), filter,
          std::make_shared<TreeCache>(repository));
      ASSERT_TRUE(filtered->next());
      filtered.reset();
    }
    // The renames found are announced on the main queue, with the repository.
    EXPECT_TRUE(test::pumpMainUntil([&] { return weakRepository.expired(); }));
  }
}
