/*
 * Checks how the arguments of a running "git difftool" are turned back into revisions, paths and
 * flags, and how that command is found among the tool's ancestors. The first tests pass word lists
 * straight to parseParentCommandLine. The walk test gives readParentCommandLine a made-up process
 * table and starts at the tool's parent shell. The last test reads the real table for the test's
 * own process. Whether a word is a revision or a path can depend on files in the current folder,
 * so the fixture controls that folder.
 */
#include "cli/Parser.h"
#include "cli/ProcessTable.h"
#include "tests/Handoff/HandoffTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#include <unistd.h>

using namespace vantry;
using namespace vantry::test;

namespace {

// Runs in an empty current folder, so that no revision names a file.
class ParentCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previous = QDir::currentPath();
    // The canonical form matches what the current folder reports, so comparisons of path prefixes
    // do not fail on a symbolic link.
    m_repo = QFileInfo(m_folder.path()).canonicalFilePath();
    QDir::setCurrent(m_repo);
  }
  // Runs before m_folder is destroyed, so the process is not left standing in a deleted folder.
  void TearDown() override { QDir::setCurrent(m_previous); }

  QTemporaryDir m_folder;
  QString m_repo;
  QString m_previous;
};

// Splits at spaces alone and knows no quoting; a word that contains a space has to be given in a
// list, as the odd revision below is.
QStringList words(const char* line) {
  return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

TEST_F(ParentCommandLine, ReadsGitDifftoolArguments) {
  // This file makes the bare word notes.txt a path in the table below, while topic, which names no
  // file, stays a revision.
  writeFile(m_repo + QStringLiteral("/notes.txt"), "n");
  // Fields left out of a row stay empty or false, so a row lists values only up to the last one
  // that matters.
  struct Expected {
    std::optional<QString> revspecA, revspecB, pathA, pathB;
    bool useMergeBase = false, unstaged = false, staged = false, isMerge = false;
  };
  const QString s = QStringLiteral("HEAD");
  // A missing side of a range becomes HEAD, so "..topic" gives HEAD and topic. A commit followed
  // by its parents, "M M^1 M^2", folds into M with isMerge set. The value of -t is skipped, so
  // meld is no revision. Once a path is seen, what follows is a path too: "main ./notes.txt later"
  // gives main, ./notes.txt and later. Paths outside the repository, such as the two in /tmp, set
  // neither the staged nor the unstaged flag.
  const std::vector<std::pair<const char*, Expected>> cases = {
      {"git difftool", {{}, {}, {}, {}, false, true, true, false}},
      {"git difftool --cached", {s, {}, {}, {}, false, false, true, false}},
      {"git difftool --staged topic", {QStringLiteral("topic"), {}, {}, {}, false, false, true, false}},
      {"git difftool topic", {QStringLiteral("topic"), {}, {}, {}, false, false, true, false}},
      {"git difftool main topic", {QStringLiteral("main"), QStringLiteral("topic"), {}, {}}},
      {"git difftool main..topic", {QStringLiteral("main"), QStringLiteral("topic"), {}, {}}},
      {"git difftool main...topic", {QStringLiteral("main"), QStringLiteral("topic"), {}, {}, true}},
      {"git difftool --merge-base main topic",
       {QStringLiteral("main"), QStringLiteral("topic"), {}, {}, true}},
      {"git difftool ..topic", {s, QStringLiteral("topic"), {}, {}}},
      {"git difftool topic..", {QStringLiteral("topic"), s, {}, {}}},
      {"git difftool M M^1 M^2", {QStringLiteral("M"), {}, {}, {}, false, false, false, true}},
      {"git difftool -t meld -y main -- src/a.c",
       {QStringLiteral("main"), {}, {}, {}, false, false, true, false}},
      {"git difftool /tmp/a.txt /tmp/b.txt",
       {{}, {}, QStringLiteral("/tmp/a.txt"), QStringLiteral("/tmp/b.txt"), false}},
      {"git difftool --no-index x y", {QStringLiteral("x"), QStringLiteral("y"), {}, {}}},
      {"git difftool --no-index ./x ./y", {{}, {}, QStringLiteral("./x"), QStringLiteral("./y"), false}},
      {"git difftool main ./notes.txt later",
       {QStringLiteral("main"),
        {},
        QStringLiteral("./notes.txt"),
        QStringLiteral("later"),
        false,
        false,
        true}},
      {"git difftool notes.txt", {{}, {}, QStringLiteral("notes.txt"), {}, false, true, true}},
      {"git -C /some/repo difftool main", {QStringLiteral("main"), {}, {}, {}, false, false, true, false}},
      {"git difftool - x", {{}, {}, QStringLiteral("-"), QStringLiteral("x"), false, true, true}},
      {"git difftool --tool=meld main", {QStringLiteral("main"), {}, {}, {}, false, false, true, false}},
  };
  for (const auto& [line, expected] : cases) {
    SCOPED_TRACE(line);
    const auto parsed = Parser::parseParentCommandLine(m_repo, 99, words(line));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->pid, 99);
    EXPECT_EQ(parsed->revspecA, expected.revspecA);
    EXPECT_EQ(parsed->revspecB, expected.revspecB);
    EXPECT_EQ(parsed->pathA, expected.pathA);
    EXPECT_EQ(parsed->pathB, expected.pathB);
    EXPECT_EQ(parsed->useMergeBase, expected.useMergeBase);
    EXPECT_EQ(parsed->unstaged, expected.unstaged);
    EXPECT_EQ(parsed->staged, expected.staged);
    EXPECT_EQ(parsed->isMerge, expected.isMerge);
  }
  // Whole results are compared here, so a single revision must mean the same with and without
  // --cached.
  EXPECT_EQ(Parser::parseParentCommandLine(m_repo, 1, words("git difftool topic")),
            Parser::parseParentCommandLine(m_repo, 1, words("git difftool --cached topic")));
}

TEST_F(ParentCommandLine, PathsInsideTheRepositoryAndAbsentResults) {
  const auto inside =
      Parser::parseParentCommandLine(m_repo, 1,
                                     {QStringLiteral("git"), QStringLiteral("difftool"),
                                      m_repo + QStringLiteral("/a"), m_repo + QStringLiteral("/b")});
  // Two paths inside the repository keep both flags, unlike the two in /tmp above.
  EXPECT_TRUE(inside->unstaged && inside->staged);
  const auto sibling =
      Parser::parseParentCommandLine(m_repo, 1,
                                     {QStringLiteral("git"), QStringLiteral("difftool"),
                                      m_repo + QStringLiteral("/a"), m_repo + QStringLiteral("2/b")});
  // The second path begins with the repository's own path followed by a 2, so a plain prefix test
  // would wrongly count it as inside.
  EXPECT_FALSE(sibling->unstaged || sibling->staged) << "a sibling with the same prefix is outside";
  const auto noRepository = Parser::parseParentCommandLine(std::nullopt, 1, words("git difftool"));
  // Without a repository there is no index or working tree to compare, so a bare command sets
  // neither flag.
  EXPECT_FALSE(noRepository->unstaged || noRepository->staged);

  // The subcommand must literally be difftool. An alias gives no result rather than a guess at
  // what dt stands for.
  EXPECT_FALSE(Parser::parseParentCommandLine(m_repo, 1, words("git dt main")).has_value()) << "an alias";
  // Words are taken exactly as the process got them: nothing is expanded.
  const auto odd = Parser::parseParentCommandLine(
      m_repo, 1, {QStringLiteral("git"), QStringLiteral("difftool"), QStringLiteral("$(touch x);`y`")});
  EXPECT_EQ(odd->revspecA, QStringLiteral("$(touch x);`y`"));
  // Had a shell seen the word, the touch inside it would have created this file.
  EXPECT_FALSE(QFileInfo::exists(m_repo + QStringLiteral("/x")));

  // Neither path exists on disk. The first counts because it resolves to a place inside the
  // repository; the second only shares its leading characters.
  EXPECT_TRUE(Parser::isPath(QStringLiteral("sub/../a"), m_repo));
  EXPECT_FALSE(Parser::isPath(m_repo + QStringLiteral("2"), m_repo));
}

// Processes as a test lays them out: each with its arguments and parent.
class FakeProcesses : public ProcessTable {
 public:
  struct Process {
    pid_t parent;
    QStringList words;
  };
  explicit FakeProcesses(std::map<pid_t, Process> processes) : m_processes(std::move(processes)) {}

  std::optional<QStringList> commandLine(pid_t pid) const override {
    const auto found = m_processes.find(pid);
    // A process without words has no readable command line, but parent still answers for it, so a
    // walk can pass over it.
    if (found == m_processes.end() || found->second.words.isEmpty()) return std::nullopt;
    return found->second.words;
  }
  std::optional<pid_t> parent(pid_t pid) const override {
    const auto found = m_processes.find(pid);
    if (found == m_processes.end()) return std::nullopt;
    return found->second.parent;
  }

 private:
  std::map<pid_t, Process> m_processes;
};

TEST_F(ParentCommandLine, WalksUpToTheGitDifftoolCommand) {
  // What git runs between itself and the tool: its diff, the helper script
  // and the shell of the configured command.
  const std::map<pid_t, FakeProcesses::Process> gitBelow = {
      {50, {40, words("sh -c vantry _difftool --local a --remote b --merged c")}},
      {40, {30, words("/bin/sh /usr/lib/git-core/git-difftool--helper difftool /tmp/a 1 100644")}},
      {30, {20, words("git diff main topic")}},
  };
  struct Case {
    const char* name;
    std::map<pid_t, FakeProcesses::Process> above;  // the git command and what started it
    // An empty id means that the walk must end without a result; otherwise this is the process
    // whose arguments were used.
    std::optional<int32_t> pid;
    std::optional<QString> revspecA, revspecB;
  };
  // The script row has difftool as an argument of a shell script, which must not count as the git
  // command. In the row without arguments the walk skips 20 and finds the command at 10. In the
  // loop, 10 names 30 as its parent, so the walk would circle through 30, 20 and 10 for ever
  // unless it is bounded.
  const std::vector<Case> cases = {
      {"started from a terminal",
       {{20, {10, words("git difftool main topic")}}, {10, {1, words("bash")}}},
       20,
       QStringLiteral("main"),
       QStringLiteral("topic")},
      {"started from a script",
       {{20, {10, words("/usr/bin/git difftool -y main topic")}},
        {10, {5, words("/bin/sh ./compare.sh difftool")}},
        {5, {1, words("bash")}}},
       20,
       QStringLiteral("main"),
       QStringLiteral("topic")},
      {"git as the first process", {{20, {0, words("git difftool main")}}}, 20, QStringLiteral("main"), {}},
      {"started through an alias",
       {{20, {10, words("git dt main topic")}}, {10, {1, words("bash")}}},
       {},
       {},
       {}},
      {"a parent that is gone", {}, {}, {}, {}},
      {"a parent without arguments",
       {{20, {10, QStringList()}}, {10, {1, words("git difftool main")}}},
       10,
       QStringLiteral("main"),
       {}},
      {"ids that loop", {{20, {10, words("make")}}, {10, {30, words("make")}}}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<pid_t, FakeProcesses::Process> processes = gitBelow;
    // The ids above and below are distinct, which matters because insert keeps an existing entry
    // and ignores a second one with the same id.
    processes.insert(c.above.begin(), c.above.end());
    const auto parsed = Parser::readParentCommandLine(m_repo, FakeProcesses(processes), 50);
    ASSERT_EQ(parsed.has_value(), c.pid.has_value());
    // Cases without a result end here, as the assertion has already confirmed that none was
    // expected.
    if (!parsed) continue;
    EXPECT_EQ(parsed->pid, *c.pid);
    EXPECT_EQ(parsed->revspecA, c.revspecA);
    EXPECT_EQ(parsed->revspecB, c.revspecB);
  }
}

TEST(ParentCommandLineOfProcess, ReadsExactArgumentsAndParentsFromProc) {
  const ProcessTable& processes = ProcessTable::system();
  const auto own = processes.commandLine(::getpid());
  ASSERT_TRUE(own.has_value());
  // The first word is the path the test program was started with, so renaming the program breaks
  // this check.
  EXPECT_TRUE(own->first().endsWith(QStringLiteral("HandoffTests")));
  EXPECT_EQ(processes.parent(::getpid()), ::getppid());
  // The id lies far above the largest one Linux hands out, so no running process can have it, and
  // both lookups must come back empty.
  EXPECT_FALSE(processes.commandLine(0x7ffffff0).has_value());
  EXPECT_FALSE(processes.parent(0x7ffffff0).has_value());
}

}  // namespace
