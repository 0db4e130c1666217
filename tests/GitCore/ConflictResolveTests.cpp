#include "GitCore/git/ConflictResolution.h"
#include "GitCore/git/LibGitError.h"
#include "tests/GitCore/ConflictResolveFixture.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

using namespace vantry;
using test::ConflictRepo;

namespace {

using vantry::test::S;

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ConflictRepo::Step link(const QString& path, const QString& target) {
  return [=](test::GitRepo& repo) {
    QFile::remove(repo.filePath(path));
    ASSERT_TRUE(QFile::link(target, repo.filePath(path)));
  };
}

ConflictRepo::Step executable(const QString& path, const QString& contents) {
  return [=](test::GitRepo& repo) {
    repo.writeFile(path, contents);
    QFile::setPermissions(repo.filePath(path),
                          QFile::permissions(repo.filePath(path)) | QFileDevice::ExeOwner);
  };
}

ConflictRepo contentConflict() {
  return ConflictRepo(ConflictRepo::write(S("f.txt"), S("1\n2\n3\n")),
                      ConflictRepo::write(S("f.txt"), S("1\nours\n3\n")),
                      ConflictRepo::write(S("f.txt"), S("1\ntheirs\n3\n")));
}

bool hasConflict(const ConflictRepo& fixture, const QString& path) {
  const ConflictEntries entries = fixture.conflict(path);
  return entries.ancestor || entries.ours || entries.theirs;
}

TEST(ConflictResolveTests, KeepsTheChosenSideAndStagesIt) {
  for (const ConflictSummaryReference side :
       {ConflictSummaryReference::mine, ConflictSummaryReference::theirs}) {
    SCOPED_TRACE(side == ConflictSummaryReference::mine ? "mine" : "theirs");
    ConflictRepo fixture = contentConflict();
    resolveConflict(*fixture.repository, S("f.txt"), side);
    const QByteArray expected = side == ConflictSummaryReference::mine ? "1\nours\n3\n" : "1\ntheirs\n3\n";
    EXPECT_EQ(readFile(fixture.repo.filePath(S("f.txt"))), expected);
    EXPECT_FALSE(hasConflict(fixture, S("f.txt")));
    EXPECT_EQ(fixture.repo.git({S("diff"), S("--cached"), S("--name-only"), S("--diff-filter=U")}),
              QString());
    EXPECT_EQ(fixture.repo.git({S("show"), S(":f.txt")}) + S("\n"), QString::fromUtf8(expected));
  }
}

TEST(ConflictResolveTests, SideThatDeletedTheFileRemovesIt) {
  ConflictRepo fixture(ConflictRepo::write(S("m.txt"), S("keep\n")),
                       ConflictRepo::write(S("m.txt"), S("changed\n")), ConflictRepo::remove(S("m.txt")));
  resolveConflict(*fixture.repository, S("m.txt"), ConflictSummaryReference::theirs);
  EXPECT_FALSE(QFileInfo::exists(fixture.repo.filePath(S("m.txt"))));
  EXPECT_EQ(fixture.repo.git({S("ls-files"), S("--stage"), S("m.txt")}), QString());
  EXPECT_FALSE(hasConflict(fixture, S("m.txt")));

  ConflictRepo gone(ConflictRepo::write(S("m.txt"), S("keep\n")),
                    ConflictRepo::write(S("m.txt"), S("changed\n")), ConflictRepo::remove(S("m.txt")));
  QFile::remove(gone.repo.filePath(S("m.txt")));
  EXPECT_THROW(resolveConflict(*gone.repository, S("m.txt"), ConflictSummaryReference::theirs),
               std::filesystem::filesystem_error);
}

TEST(ConflictResolveTests, KeepsTheModeOfTheChosenSide) {
  ConflictRepo exec(executable(S("run.sh"), S("base\n")), executable(S("run.sh"), S("ours\n")),
                    executable(S("run.sh"), S("theirs\n")));
  ASSERT_TRUE(hasConflict(exec, S("run.sh")));
  resolveConflict(*exec.repository, S("run.sh"), ConflictSummaryReference::theirs);
  EXPECT_EQ(readFile(exec.repo.filePath(S("run.sh"))), QByteArray("theirs\n"));
  EXPECT_TRUE(QFileInfo(exec.repo.filePath(S("run.sh"))).isExecutable());
  EXPECT_EQ(exec.repository->index()->entry(S("run.sh"))->gitIndexEntry().mode,
            unsigned(GIT_FILEMODE_BLOB_EXECUTABLE));

  ConflictRepo links(link(S("l"), S("a")), link(S("l"), S("b")), link(S("l"), S("c")));
  ASSERT_TRUE(hasConflict(links, S("l")));
  resolveConflict(*links.repository, S("l"), ConflictSummaryReference::theirs);
  const QFileInfo resolved(links.repo.filePath(S("l")));
  EXPECT_TRUE(resolved.isSymLink());
  EXPECT_EQ(resolved.symLinkTarget(), links.repo.filePath(S("c")));
  EXPECT_EQ(links.repository->index()->entry(S("l"))->gitIndexEntry().mode, unsigned(GIT_FILEMODE_LINK));
}

TEST(ConflictResolveTests, NeverWritesThroughALinkOrOutsideTheTree) {
  QTemporaryDir outside;
  const QString victim = outside.filePath(S("victim"));
  {
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("untouched");
  }

  ConflictRepo linked = contentConflict();
  QFile::remove(linked.repo.filePath(S("f.txt")));
  ASSERT_TRUE(QFile::link(victim, linked.repo.filePath(S("f.txt"))));
  resolveConflict(*linked.repository, S("f.txt"), ConflictSummaryReference::mine);
  EXPECT_EQ(readFile(victim), QByteArray("untouched"));
  EXPECT_FALSE(QFileInfo(linked.repo.filePath(S("f.txt"))).isSymLink());
  EXPECT_EQ(readFile(linked.repo.filePath(S("f.txt"))), QByteArray("1\nours\n3\n"));

  ConflictRepo nested(ConflictRepo::write(S("d/f.txt"), S("1\n")),
                      ConflictRepo::write(S("d/f.txt"), S("2\n")),
                      ConflictRepo::write(S("d/f.txt"), S("3\n")));
  QDir(nested.repo.filePath(S("d"))).removeRecursively();
  ASSERT_TRUE(QFile::link(outside.path(), nested.repo.filePath(S("d"))));
  EXPECT_THROW(resolveConflict(*nested.repository, S("d/f.txt"), ConflictSummaryReference::mine),
               PathOutsideWorkTreeError);
  EXPECT_FALSE(QFileInfo::exists(outside.filePath(S("f.txt"))));
  EXPECT_TRUE(hasConflict(nested, S("d/f.txt")));
}

TEST(ConflictResolveTests, RestoreBringsTheConflictBack) {
  ConflictRepo fixture = contentConflict();
  const ConflictEntries before = fixture.conflict(S("f.txt"));
  resolveConflict(*fixture.repository, S("f.txt"), ConflictSummaryReference::theirs);
  restoreConflict(*fixture.repository, S("f.txt"));

  const ConflictEntries after = fixture.conflict(S("f.txt"));
  ASSERT_TRUE(after.ancestor && after.ours && after.theirs);
  EXPECT_EQ(after.ancestor->oid(), before.ancestor->oid());
  EXPECT_EQ(after.ours->oid(), before.ours->oid());
  EXPECT_EQ(after.theirs->oid(), before.theirs->oid());
  const QByteArray text = readFile(fixture.repo.filePath(S("f.txt")));
  EXPECT_TRUE(text.contains("<<<<<<< ")) << text.constData();
  EXPECT_TRUE(text.contains("ours\n=======\ntheirs\n")) << text.constData();
}

TEST(ConflictResolveTests, RestoreOfAddAddAndOfUnrecordedPaths) {
  ConflictRepo fixture(ConflictRepo::nothing(), ConflictRepo::write(S("n.txt"), S("mine\n")),
                       ConflictRepo::write(S("n.txt"), S("yours\n")));
  resolveConflict(*fixture.repository, S("n.txt"), ConflictSummaryReference::mine);
  restoreConflicts(*fixture.repository, {S("unknown.txt"), S("n.txt")});
  const ConflictEntries restored = fixture.conflict(S("n.txt"));
  EXPECT_FALSE(restored.ancestor.has_value());
  EXPECT_TRUE(restored.ours.has_value());
  EXPECT_TRUE(restored.theirs.has_value());
  EXPECT_EQ(fixture.repo.git({S("ls-files"), S("--stage"), S("unknown.txt")}), QString());
}

}  // namespace
