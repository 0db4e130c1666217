#include "cli/Parser.h"
#include "tests/Handoff/HandoffTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vantry;
using namespace vantry::test;

namespace {

// Runs in an empty current folder, so that no revision names a file.
class ParentCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previous = QDir::currentPath();
    m_repo = QFileInfo(m_folder.path()).canonicalFilePath();
    QDir::setCurrent(m_repo);
  }
  void TearDown() override { QDir::setCurrent(m_previous); }

  QTemporaryDir m_folder;
  QString m_repo;
  QString m_previous;
};

QStringList words(const char* line) {
  return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

TEST_F(ParentCommandLine, ReadsGitDifftoolArguments) {
  writeFile(m_repo + QStringLiteral("/notes.txt"), "n");
  struct Expected {
    std::optional<QString> revspecA, revspecB, pathA, pathB;
    bool useMergeBase = false, unstaged = false, staged = false, isMerge = false;
  };
  const QString s = QStringLiteral("HEAD");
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
  EXPECT_EQ(Parser::parseParentCommandLine(m_repo, 1, words("git difftool topic")),
            Parser::parseParentCommandLine(m_repo, 1, words("git difftool --cached topic")));
}

TEST_F(ParentCommandLine, PathsInsideTheRepositoryAndAbsentResults) {
  const auto inside =
      Parser::parseParentCommandLine(m_repo, 1,
                                     {QStringLiteral("git"), QStringLiteral("difftool"),
                                      m_repo + QStringLiteral("/a"), m_repo + QStringLiteral("/b")});
  EXPECT_TRUE(inside->unstaged && inside->staged);
  const auto sibling =
      Parser::parseParentCommandLine(m_repo, 1,
                                     {QStringLiteral("git"), QStringLiteral("difftool"),
                                      m_repo + QStringLiteral("/a"), m_repo + QStringLiteral("2/b")});
  EXPECT_FALSE(sibling->unstaged || sibling->staged) << "a sibling with the same prefix is outside";
  const auto noRepository = Parser::parseParentCommandLine(std::nullopt, 1, words("git difftool"));
  EXPECT_FALSE(noRepository->unstaged || noRepository->staged);

  EXPECT_FALSE(Parser::parseParentCommandLine(m_repo, 1, words("git dt main")).has_value()) << "an alias";
  // Words are taken exactly as the process got them: nothing is expanded.
  const auto odd = Parser::parseParentCommandLine(
      m_repo, 1, {QStringLiteral("git"), QStringLiteral("difftool"), QStringLiteral("$(touch x);`y`")});
  EXPECT_EQ(odd->revspecA, QStringLiteral("$(touch x);`y`"));
  EXPECT_FALSE(QFileInfo::exists(m_repo + QStringLiteral("/x")));

  EXPECT_TRUE(Parser::isPath(QStringLiteral("sub/../a"), m_repo));
  EXPECT_FALSE(Parser::isPath(m_repo + QStringLiteral("2"), m_repo));
}

TEST(ParentCommandLineOfProcess, ReadsExactArgumentsFromProc) {
  const auto own = Parser::commandLineOfProcess(::getpid());
  ASSERT_TRUE(own.has_value());
  EXPECT_TRUE(own->first().endsWith(QStringLiteral("HandoffTests")));
  EXPECT_FALSE(Parser::commandLineOfProcess(0x7ffffff0).has_value());
}

}  // namespace
