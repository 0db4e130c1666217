/*
 * Resolves and restores merge conflicts in real repositories and compares the working file, the
 * index and the reported outcome with what git itself does. ConflictRepo commits a base and two
 * sides and leaves the merge conflicted; resolveConflict() then writes and stages one side, and
 * restoreConflict() brings the conflict back from the index's resolve-undo record. Where git is
 * the reference, a second identical fixture runs git checkout. Snapshots of the index and the
 * file, taken before a call, show that a refused or failed change left both as they were.
 */
#include "GitCore/git/ConflictResolution.h"
#include "GitCore/git/FilterDriver.h"
#include "GitCore/git/IndexTransaction.h"
#include "GitCore/git/LibGitError.h"
#include "tests/GitCore/ConflictResolveFixture.h"
#include "tests/GitCore/FilterDriverFixture.h"
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string_view>

using namespace vantry;
using test::ConflictRepo;

namespace {

using vantry::test::S;

// A missing file reads as empty, so where absence matters the tests ask QFileInfo instead.
QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ConflictRepo::Step link(const QString& path, const QString& target) {
  return [=](test::GitRepo& repo) {
    // Creating a link fails if the path exists, so the file or link of an earlier step has to go
    // first.
    QFile::remove(repo.filePath(path));
    ASSERT_TRUE(QFile::link(target, repo.filePath(path)));
  };
}

ConflictRepo::Step executable(const QString& path, const QString& contents) {
  return [=](test::GitRepo& repo) {
    repo.writeFile(path, contents);
    // Adds the owner's execute bit to the permissions the file already has; git records that bit
    // as the file's mode.
    QFile::setPermissions(repo.filePath(path),
                          QFile::permissions(repo.filePath(path)) | QFileDevice::ExeOwner);
  };
}

ConflictRepo contentConflict() {
  return ConflictRepo(ConflictRepo::write(S("f.txt"), S("1\n2\n3\n")),
                      ConflictRepo::write(S("f.txt"), S("1\nours\n3\n")),
                      ConflictRepo::write(S("f.txt"), S("1\ntheirs\n3\n")));
}

// One stage is enough: a path deleted on one side has no entry for that side, and an add on both
// sides has no ancestor.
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
    // The U filter lists unmerged paths, so empty output is git's own word that the conflict is
    // gone.
    EXPECT_EQ(fixture.repo.git({S("diff"), S("--cached"), S("--name-only"), S("--diff-filter=U")}),
              QString());
    // The output of git() comes without its final newline, which is put back before comparing.
    EXPECT_EQ(fixture.repo.git({S("show"), S(":f.txt")}) + S("\n"), QString::fromUtf8(expected));
  }
}

// The kept side is written as git's own checkout of it writes it, under the
// attributes that filter it, and staged as the side's blob.
TEST(ConflictResolveTests, WritesTheSideAsGitsCheckoutDoes) {
  using namespace std::string_view_literals;
  struct Case {
    const char* name;
    // Views with an explicit length, because the binary case holds a NUL byte that would cut a
    // plain C string short.
    std::string_view attributes;
    std::string_view base;
    std::string_view ours;
    std::string_view theirs;
  };
  const std::vector<Case> cases = {
      {"no attributes", ""sv, "1\n2\n3\n"sv, "1\nours\n3\n"sv, "1\ntheirs\n3\n"sv},
      {"CR LF in the work tree", "*.txt eol=crlf\n"sv, "1\n2\n3\n"sv, "1\nours\n3\n"sv, "1\ntheirs\n3\n"sv},
      {"ident", "*.txt ident\n"sv, "$Id$\n2\n"sv, "$Id$\nours\n"sv, "$Id$\ntheirs\n"sv},
      {"binary content under eol=crlf", "*.txt eol=crlf\n"sv, "1\n\0 2\n"sv, "1\n\0 ours\n"sv,
       "1\n\0 theirs\n"sv},
  };
  const auto bytes = [](std::string_view text) { return QByteArray(text.data(), qsizetype(text.size())); };
  const auto conflictIn = [&](const Case& c) {
    const auto file = [&](std::string_view contents) {
      return [=](test::GitRepo& repo) { repo.writeBytes(S("f.txt"), bytes(contents)); };
    };
    const QByteArray attributes = bytes(c.attributes);
    // The attributes are written in the base step, so they are committed before the branches split
    // and apply to both sides.
    return ConflictRepo(
        [=](test::GitRepo& repo) {
          if (!attributes.isEmpty()) repo.writeBytes(S(".gitattributes"), attributes);
          file(c.base)(repo);
        },
        file(c.ours), file(c.theirs));
  };
  for (const Case& c : cases) {
    for (const ConflictSummaryReference side :
         {ConflictSummaryReference::mine, ConflictSummaryReference::theirs}) {
      const bool mine = side == ConflictSummaryReference::mine;
      SCOPED_TRACE(std::string(c.name) + (mine ? ", mine" : ", theirs"));
      // Two fixtures with the same contents: one is resolved by the code under test, the other by
      // git, and the resulting files must match byte for byte.
      ConflictRepo ours = conflictIn(c);
      ConflictRepo gits = conflictIn(c);
      // Stage 2 is ours and stage 3 is theirs. They vanish from the index on resolving, so the id
      // has to be read first.
      const QString sideBlob = ours.repo.git({S("rev-parse"), mine ? S(":2:f.txt") : S(":3:f.txt")});
      resolveConflict(*ours.repository, S("f.txt"), side);
      gits.repo.git({S("checkout"), mine ? S("--ours") : S("--theirs"), S("--"), S("f.txt")});
      EXPECT_EQ(readFile(ours.repo.filePath(S("f.txt"))), readFile(gits.repo.filePath(S("f.txt"))));
      // The staged blob is the side's original one, so a conversion on the way to the work tree,
      // such as CR LF, must not leak into the index.
      EXPECT_EQ(ours.repo.git({S("rev-parse"), S(":f.txt")}), sideBlob);
      // Ours is HEAD's file again.
      EXPECT_EQ(ours.repo.git({S("status"), S("--porcelain"), S("--"), S("f.txt")}),
                mine ? QString() : S("M  f.txt"));
    }
  }
}

TEST(ConflictResolveTests, SideThatDeletedTheFileRemovesIt) {
  ConflictRepo fixture(ConflictRepo::write(S("m.txt"), S("keep\n")),
                       ConflictRepo::write(S("m.txt"), S("changed\n")), ConflictRepo::remove(S("m.txt")));
  // Choosing the side that has no file means deleting it, both from the work tree and from the
  // index.
  resolveConflict(*fixture.repository, S("m.txt"), ConflictSummaryReference::theirs);
  EXPECT_FALSE(QFileInfo::exists(fixture.repo.filePath(S("m.txt"))));
  EXPECT_EQ(fixture.repo.git({S("ls-files"), S("--stage"), S("m.txt")}), QString());
  EXPECT_FALSE(hasConflict(fixture, S("m.txt")));

  ConflictRepo gone(ConflictRepo::write(S("m.txt"), S("keep\n")),
                    ConflictRepo::write(S("m.txt"), S("changed\n")), ConflictRepo::remove(S("m.txt")));
  // With the file already gone, the removal fails and the error reaches the caller.
  QFile::remove(gone.repo.filePath(S("m.txt")));
  EXPECT_THROW(resolveConflict(*gone.repository, S("m.txt"), ConflictSummaryReference::theirs),
               std::filesystem::filesystem_error);
}

TEST(ConflictResolveTests, KeepsTheModeOfTheChosenSide) {
  ConflictRepo exec(executable(S("run.sh"), S("base\n")), executable(S("run.sh"), S("ours\n")),
                    executable(S("run.sh"), S("theirs\n")));
  ASSERT_TRUE(hasConflict(exec, S("run.sh")));
  // All three versions are executable, so the mode must survive in two places: on the file and in
  // the index entry.
  resolveConflict(*exec.repository, S("run.sh"), ConflictSummaryReference::theirs);
  EXPECT_EQ(readFile(exec.repo.filePath(S("run.sh"))), QByteArray("theirs\n"));
  EXPECT_TRUE(QFileInfo(exec.repo.filePath(S("run.sh"))).isExecutable());
  EXPECT_EQ(exec.repository->index()->entry(S("run.sh"))->gitIndexEntry().mode,
            unsigned(GIT_FILEMODE_BLOB_EXECUTABLE));

  // For a link, the blob holds the target path. Resolving must create a link to "c", not a regular
  // file with that text in it.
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
  // Stands for a file of the user's that the repository has no business changing; its content
  // shows whether a write followed the link.
  const QString victim = outside.filePath(S("victim"));
  {
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("untouched");
  }

  ConflictRepo linked = contentConflict();
  // The conflicted file is swapped for a link to the victim. Resolving has to replace the link
  // itself: opening the path for writing would follow it and overwrite the target.
  QFile::remove(linked.repo.filePath(S("f.txt")));
  ASSERT_TRUE(QFile::link(victim, linked.repo.filePath(S("f.txt"))));
  resolveConflict(*linked.repository, S("f.txt"), ConflictSummaryReference::mine);
  EXPECT_EQ(readFile(victim), QByteArray("untouched"));
  EXPECT_FALSE(QFileInfo(linked.repo.filePath(S("f.txt"))).isSymLink());
  EXPECT_EQ(readFile(linked.repo.filePath(S("f.txt"))), QByteArray("1\nours\n3\n"));

  ConflictRepo nested(ConflictRepo::write(S("d/f.txt"), S("1\n")),
                      ConflictRepo::write(S("d/f.txt"), S("2\n")),
                      ConflictRepo::write(S("d/f.txt"), S("3\n")));
  // Here a parent folder is the link, so d/f.txt would land in the outside folder. The call
  // refuses, writes nothing there and leaves the conflict in the index.
  QDir(nested.repo.filePath(S("d"))).removeRecursively();
  ASSERT_TRUE(QFile::link(outside.path(), nested.repo.filePath(S("d"))));
  EXPECT_THROW(resolveConflict(*nested.repository, S("d/f.txt"), ConflictSummaryReference::mine),
               PathOutsideWorkTreeError);
  EXPECT_FALSE(QFileInfo::exists(outside.filePath(S("f.txt"))));
  EXPECT_TRUE(hasConflict(nested, S("d/f.txt")));
}

TEST(ConflictResolveTests, RestoreBringsTheConflictBack) {
  ConflictRepo fixture = contentConflict();
  // Read before resolving, since the restored stages must carry these same blob ids.
  const ConflictEntries before = fixture.conflict(S("f.txt"));
  resolveConflict(*fixture.repository, S("f.txt"), ConflictSummaryReference::theirs);
  restoreConflict(*fixture.repository, S("f.txt"));

  const ConflictEntries after = fixture.conflict(S("f.txt"));
  // Stops the test before the ids are read from an entry that is not there.
  ASSERT_TRUE(after.ancestor && after.ours && after.theirs);
  EXPECT_EQ(after.ancestor->oid(), before.ancestor->oid());
  EXPECT_EQ(after.ours->oid(), before.ours->oid());
  EXPECT_EQ(after.theirs->oid(), before.theirs->oid());
  const QByteArray text = readFile(fixture.repo.filePath(S("f.txt")));
  EXPECT_TRUE(text.contains("<<<<<<< ")) << text.constData();
  EXPECT_TRUE(text.contains("ours\n=======\ntheirs\n")) << text.constData();
}

TEST(ConflictResolveTests, RestoreOfAddAddAndOfUnrecordedPaths) {
  // The base step writes nothing, so each side adds n.txt by itself and the conflict has no
  // ancestor entry.
  ConflictRepo fixture(ConflictRepo::nothing(), ConflictRepo::write(S("n.txt"), S("mine\n")),
                       ConflictRepo::write(S("n.txt"), S("yours\n")));
  resolveConflict(*fixture.repository, S("n.txt"), ConflictSummaryReference::mine);
  // The path without a record stands first in the list, to show that it does not keep the next one
  // from being restored.
  restoreConflicts(*fixture.repository, {S("unknown.txt"), S("n.txt")});
  const ConflictEntries restored = fixture.conflict(S("n.txt"));
  EXPECT_FALSE(restored.ancestor.has_value());
  EXPECT_TRUE(restored.ours.has_value());
  EXPECT_TRUE(restored.theirs.has_value());
  EXPECT_EQ(fixture.repo.git({S("ls-files"), S("--stage"), S("unknown.txt")}), QString());
}

// What git and the user see of a conflicted repository: the index file and
// the working-tree file, byte for byte.
struct Snapshot {
  // The raw bytes of .git/index, so a rewrite with the same entries but other bookkeeping shows up
  // too.
  QByteArray index;
  QByteArray file;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot snapshot(const ConflictRepo& fixture, const QString& path) {
  return {readFile(fixture.repo.filePath(S(".git/index"))), readFile(fixture.repo.filePath(path))};
}

// The ASSERT macros return from this helper only, so a failed write is reported while the calling
// test runs on.
void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

TEST(ConflictResolveTests, DecidesFromTheIndexGitLeftNotFromOneReadBefore) {
  ConflictRepo fixture = contentConflict();
  // The repository has read its index while the file was conflicted.
  ASSERT_TRUE(hasConflict(fixture, S("f.txt")));
  // git add resolves the conflict behind the repository object's back. The index it read before
  // still shows the conflict, so a decision made from that copy would overwrite the user's own
  // resolution.
  writeBytes(fixture.repo.filePath(S("f.txt")), "1\nby hand\n3\n");
  fixture.repo.git({S("add"), S("f.txt")});
  const Snapshot resolvedByGit = snapshot(fixture, S("f.txt"));

  // Nothing is left to resolve, so the call reports that and the hand-made text stays.
  EXPECT_EQ(resolveConflict(*fixture.repository, S("f.txt"), ConflictSummaryReference::mine),
            ConflictChange::notConflicted);
  EXPECT_EQ(snapshot(fixture, S("f.txt")), resolvedByGit);
  // git add left a resolve-undo record as well, so a conflict resolved outside can be restored.
  // The second call finds it conflicted and must not touch the file again; a path that never
  // conflicted has no record.
  EXPECT_EQ(restoreConflict(*fixture.repository, S("f.txt")), ConflictChange::made);
  EXPECT_TRUE(hasConflict(fixture, S("f.txt")));
  const Snapshot restored = snapshot(fixture, S("f.txt"));
  EXPECT_EQ(restoreConflict(*fixture.repository, S("f.txt")), ConflictChange::alreadyConflicted);
  EXPECT_EQ(snapshot(fixture, S("f.txt")), restored);
  EXPECT_EQ(restoreConflict(*fixture.repository, S("never.txt")), ConflictChange::noRecord);
}

TEST(ConflictResolveTests, WhileGitHoldsTheIndexLockNothingIsWritten) {
  ConflictRepo fixture = contentConflict();
  const QString lock = fixture.repo.filePath(S(".git/index.lock"));
  // git creates index.lock while it writes the index. The file's presence is the whole signal; its
  // content only serves to show later that nobody replaced it.
  writeBytes(lock, "git is writing");
  const Snapshot before = snapshot(fixture, S("f.txt"));
  EXPECT_THROW(resolveConflict(*fixture.repository, S("f.txt"), ConflictSummaryReference::theirs),
               IndexLockedError);
  // The lock is checked before the working file is written: otherwise the file would show the
  // chosen side while the index still held the conflict.
  EXPECT_EQ(snapshot(fixture, S("f.txt")), before);
  EXPECT_EQ(readFile(lock), QByteArray("git is writing"));

  ASSERT_TRUE(QFile::remove(lock));
  EXPECT_EQ(resolveConflict(*fixture.repository, S("f.txt"), ConflictSummaryReference::theirs),
            ConflictChange::made);
  // The lock taken for the successful change is gone afterwards, so git can use the index again.
  EXPECT_FALSE(QFileInfo::exists(lock));
  EXPECT_EQ(fixture.repo.git({S("diff"), S("--cached"), S("--name-only"), S("--diff-filter=U")}), QString());
}

// Texts of the shapes a conflicted file holds while the user edits it.
QByteArray generatedText(std::mt19937& random) {
  // Mixes line endings, marker lines, empty pieces, a line without a newline and UTF-8 letters,
  // since the bytes must be put back exactly as found.
  static const char* const kLines[] = {"",
                                       "\n",
                                       "\n\n\n",
                                       "line\n",
                                       "line\r\n",
                                       "<<<<<<< HEAD\n",
                                       "=======\n",
                                       ">>>>>>> side\n",
                                       "no final newline",
                                       "\xc3\xa9t\xc3\xa9\n"};
  QByteArray text;
  // Both bounds are included, so a text has 0 to 12 pieces and can be empty. For the same reason
  // the index into the table stops at its size minus one.
  const int count = std::uniform_int_distribution<int>(0, 12)(random);
  for (int i = 0; i < count; ++i)
    text += kLines[std::uniform_int_distribution<size_t>(0, std::size(kLines) - 1)(random)];
  return text;
}

TEST(ConflictResolveTests, AChangeThatCannotBeWrittenPutsTheWorkingFileBack) {
  // The fixed seed gives the same texts on each run, so a failing round can be repeated.
  std::mt19937 random(20261229);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    ConflictRepo fixture = contentConflict();
    writeBytes(fixture.repo.filePath(S("f.txt")), generatedText(random));
    // libgit2 writes the new index beside the lock file it holds; a file in
    // that place makes the last step fail after the working file changed.
    writeBytes(fixture.repo.filePath(S(".git/index.lock.lock")), "");
    const Snapshot before = snapshot(fixture, S("f.txt"));
    // Even rounds keep mine and odd rounds keep theirs, six of each.
    const bool mine = round % 2 == 0;
    EXPECT_THROW(resolveConflict(*fixture.repository, S("f.txt"),
                                 mine ? ConflictSummaryReference::mine : ConflictSummaryReference::theirs),
                 LibGitError);
    // The user's text is back, not the chosen side, and the index is unchanged. Comparing the
    // index alone would miss a half-done change.
    EXPECT_EQ(snapshot(fixture, S("f.txt")), before);
    // A lock left behind by the failure would block later git commands on this repository.
    EXPECT_FALSE(QFileInfo::exists(fixture.repo.filePath(S(".git/index.lock"))));
    EXPECT_TRUE(hasConflict(fixture, S("f.txt")));
  }
}

TEST(ConflictResolveTests, TheIndexKeepsWhatGitKeepsInIt) {
  ConflictRepo fixture(ConflictRepo::write(S("d/f.txt"), S("1\n")),
                       ConflictRepo::write(S("d/f.txt"), S("2\n")),
                       ConflictRepo::write(S("d/f.txt"), S("3\n")));
  // A staged file in another folder, which resolving d/f.txt has to carry over unchanged.
  fixture.repo.writeFile(S("e/other.txt"), S("other\n"));
  fixture.repo.git({S("add"), S("e/other.txt")});
  // Version 4 stores paths compressed against the previous entry, so the index must be read and
  // written correctly in that form as well.
  fixture.repo.git({S("update-index"), S("--index-version"), S("4")});
  ASSERT_EQ(resolveConflict(*fixture.repository, S("d/f.txt"), ConflictSummaryReference::theirs),
            ConflictChange::made);
  // The first field of the stage listing is the mode, here that of a regular file.
  EXPECT_EQ(fixture.repo.git({S("ls-files"), S("--stage"), S("d/f.txt")}).section(QLatin1Char(' '), 0, 0),
            S("100644"));
  EXPECT_EQ(fixture.repo.git({S("show"), S(":d/f.txt")}), S("3"));
  EXPECT_EQ(fixture.repo.git({S("show"), S(":e/other.txt")}), S("other"));
  // The resolve-undo record is what lets the conflict come back.
  EXPECT_EQ(restoreConflict(*fixture.repository, S("d/f.txt")), ConflictChange::made);
  EXPECT_TRUE(hasConflict(fixture, S("d/f.txt")));
}

// Drivers the repository's configuration names for f.txt, set up before
// the base commit: `git lfs install --local` for "lfs", git config entries
// otherwise ("@process@" stands for the long-running test driver).
struct DriverSetUp {
  const char* name;
  // Pairs of a configuration key and its value, set in the order given.
  std::vector<std::pair<QString, QString>> config;
  bool lfs = false;
};

ConflictRepo conflictWithDrivers(const DriverSetUp& setUp, const QString& scripts) {
  return ConflictRepo(
      [&](test::GitRepo& repo) {
        // The driver has to be configured before f.txt is written and committed, or the base blob
        // would hold unfiltered text. The git-lfs case needs git-lfs to be installed.
        if (setUp.lfs) {
          repo.git({S("lfs"), S("install"), S("--local")});
          repo.git({S("lfs"), S("track"), S("f.txt")});
        } else {
          repo.writeFile(S(".gitattributes"), S("f.txt filter=d\n"));
        }
        // Taken by value, so the placeholder can be replaced without changing the shared table.
        for (auto [key, value] : setUp.config) {
          value.replace(S("@process@"), test::FilterDriverRepo::processDriverCommand(
                                            scripts, QDir(scripts).filePath(S("record"))));
          repo.git({S("config"), key, value});
        }
        repo.writeFile(S("f.txt"), S("1\n2\n3\n"));
      },
      ConflictRepo::write(S("f.txt"), S("1\nours\n3\n")),
      ConflictRepo::write(S("f.txt"), S("1\ntheirs\n3\n")));
}

const std::vector<DriverSetUp>& driverSetUps() {
  static const std::vector<DriverSetUp> setUps = {
      {"clean and smudge", {{S("filter.d.clean"), S("rev")}, {S("filter.d.smudge"), S("rev")}}},
      {"long-running process", {{S("filter.d.process"), S("@process@")}}},
      {"git-lfs", {}, true},
  };
  return setUps;
}

// The side is written through the driver's smudge, as git's checkout writes
// it, and staged through its clean as that side's own blob.
TEST(ConflictResolveTests, WritesTheSideThroughItsFilterDriver) {
  // Declared outside the loops because the configured commands refer to this folder while the
  // fixtures run.
  const QTemporaryDir scripts;
  for (const DriverSetUp& setUp : driverSetUps()) {
    for (const ConflictSummaryReference side :
         {ConflictSummaryReference::mine, ConflictSummaryReference::theirs}) {
      const bool mine = side == ConflictSummaryReference::mine;
      SCOPED_TRACE(std::string(setUp.name) + (mine ? ", mine" : ", theirs"));
      ConflictRepo ours = conflictWithDrivers(setUp, scripts.path());
      ConflictRepo gits = conflictWithDrivers(setUp, scripts.path());
      const QString sideBlob = ours.repo.git({S("rev-parse"), mine ? S(":2:f.txt") : S(":3:f.txt")});
      resolveConflict(*ours.repository, S("f.txt"), side);
      gits.repo.git({S("checkout"), mine ? S("--ours") : S("--theirs"), S("--"), S("f.txt")});
      const QByteArray written = readFile(ours.repo.filePath(S("f.txt")));
      EXPECT_EQ(written, readFile(gits.repo.filePath(S("f.txt"))));
      // Agreement with git is not enough, as both could have left the stored form in place; the
      // readable text shows that the smudge ran.
      EXPECT_EQ(written, mine ? QByteArray("1\nours\n3\n") : QByteArray("1\ntheirs\n3\n"));
      // The clean has to turn the written text back into the very blob of the chosen side.
      EXPECT_EQ(ours.repo.git({S("rev-parse"), S(":f.txt")}), sideBlob);
      EXPECT_EQ(ours.repo.git({S("status"), S("--porcelain"), S("--"), S("f.txt")}),
                mine ? QString() : S("M  f.txt"));
      // Revert writes the merge of the clean sides through the smudge. (git
      // merges git-lfs's pointers as text, which its smudge leaves alone.)
      restoreConflict(*ours.repository, S("f.txt"));
      if (!setUp.lfs) {
        EXPECT_TRUE(readFile(ours.repo.filePath(S("f.txt"))).contains("ours\n=======\ntheirs\n"));
      }
    }
  }
}

// A required smudge that fails or hangs writes nothing and stages nothing,
// where git's checkout refuses too; one not required writes the stored
// content, as git's does.
TEST(ConflictResolveTests, AFailingFilterDriverWritesNothingWhenRequired) {
  const std::chrono::milliseconds defaultLimit = FilterDriver::timeLimit();
  // The limit is shared by the whole process, so the guard restores it for later tests however
  // this one ends.
  const auto restoreLimit = qScopeGuard([&] { FilterDriver::setTimeLimit(defaultLimit); });
  struct Case {
    const char* name;
    QString smudge;
    bool required;
    QString message;
  };
  // The third driver emits three bytes before it fails, so output that has already arrived must
  // not reach the file. The messages are those expected to name the cause: the exit status with
  // the driver's error text, or the time limit.
  const std::vector<Case> cases = {
      {"failing", S("echo cannot smudge >&2; exit 1"), true, S("exited with status 1: cannot smudge")},
      {"hung", S("sleep 600"), true, S("did not finish within 300 ms")},
      {"writing part of its output, then failing", S("head -c 3; exit 2"), true, S("exited with status 2")},
      {"failing, not required", S("exit 1"), false, QString()},
  };
  const QTemporaryDir scripts;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A short limit only where the driver never ends: a busy machine may
    // take longer to start the others.
    const bool hangs = c.smudge == S("sleep 600");
    FilterDriver::setTimeLimit(hangs ? std::chrono::milliseconds(300) : defaultLimit);
    // The fixtures are built with a working driver, so that the commits and the merge succeed.
    // Only then is the smudge replaced by the one under test.
    const DriverSetUp reversing{"", {{S("filter.d.clean"), S("rev")}, {S("filter.d.smudge"), S("rev")}}};
    ConflictRepo ours = conflictWithDrivers(reversing, scripts.path());
    ConflictRepo gits = conflictWithDrivers(reversing, scripts.path());
    for (ConflictRepo* fixture : {&ours, &gits}) {
      fixture->repo.git({S("config"), S("filter.d.smudge"), c.smudge});
      if (c.required) fixture->repo.git({S("config"), S("filter.d.required"), S("true")});
    }
    const Snapshot before = snapshot(ours, S("f.txt"));
    // Taken with hidden entries, to catch a temporary file left beside f.txt; the snapshot would
    // not show one.
    const QStringList entriesBefore = QDir(ours.repo.path()).entryList(QDir::AllEntries | QDir::Hidden);
    // git has no time limit: it is asked only where its driver ends.
    int gitsExit = 1;
    if (!hangs) gits.repo.git({S("checkout"), S("--theirs"), S("--"), S("f.txt")}, &gitsExit);
    // Without "required", a failing smudge is no error: the stored content is written as it is, so
    // the two files are compared with each other and not with the readable text.
    if (!c.required) {
      resolveConflict(*ours.repository, S("f.txt"), ConflictSummaryReference::theirs);
      EXPECT_EQ(gitsExit, 0);
      EXPECT_EQ(readFile(ours.repo.filePath(S("f.txt"))), readFile(gits.repo.filePath(S("f.txt"))));
      continue;
    }
    EXPECT_NE(gitsExit, 0);
    try {
      resolveConflict(*ours.repository, S("f.txt"), ConflictSummaryReference::theirs);
      ADD_FAILURE() << "the resolve did not fail";
    } catch (const LibGitError& error) {
      // The message must name the file and the driver as well as the cause, so that the user can
      // tell which filter to mend.
      EXPECT_TRUE(error.message()->contains(S("f.txt: the smudge filter 'd' failed"))) << error.what();
      EXPECT_TRUE(error.message()->contains(c.message)) << error.what();
    }
    // The failed smudge leaves the conflicted file and the index byte for byte as they were, and
    // the conflict can still be resolved.
    EXPECT_EQ(snapshot(ours, S("f.txt")), before);
    EXPECT_EQ(QDir(ours.repo.path()).entryList(QDir::AllEntries | QDir::Hidden), entriesBefore);
    EXPECT_TRUE(hasConflict(ours, S("f.txt")));
  }
}

}  // namespace
