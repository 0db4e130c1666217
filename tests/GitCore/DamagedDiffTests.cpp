#include "GitCore/diff/CommitWrapperDiff.h"
#include "GitCore/diff/Diff.h"
#include "GitCore/diff/DiffFailure.h"
#include "GitCore/diff/WorkspaceDiff.h"
#include "GitCore/diff/WorkspaceFileStatuses.h"
#include "GitCore/git/Commit.h"
#include "GitCore/git/CommitWrapper.h"
#include "GitCore/git/OID.h"
#include "GitCore/git/Repository.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/LooseObjectDamage.h"
#include "tests/common/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantry;
using testing::HasSubstr;
using vantry::test::S;

namespace {

// a.txt and dir/b.txt, both changed by HEAD, so that HEAD's trees and
// blobs are its own.
struct TwoCommits {
  TwoCommits() {
    repo.writeFile(S("a.txt"), S("one\n"));
    repo.writeFile(S("dir/b.txt"), S("first of b\n"));
    repo.commitAll(S("first"));
    repo.writeFile(S("a.txt"), S("two\n"));
    repo.writeFile(S("dir/b.txt"), S("second of b\n"));
    head = repo.commitAll(S("second"));
  }
  QString id(const QString& revision) { return repo.git({S("rev-parse"), revision}); }
  std::shared_ptr<Repository> open() const {
    const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
    if (!repository) ADD_FAILURE() << "no repository";
    return repository;
  }

  test::GitRepo repo;
  QString head;
};

// The failure `body` throws; none when it returns.
std::optional<DiffFailure> failureOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const DiffFailure& failure) {
    return failure;
  }
  return std::nullopt;
}

// What a damaged object of `kind` (damaged, or missing when `missing`) is
// reported as.
void expectFailure(const std::optional<DiffFailure>& failure, DiffFailure::Kind damaged,
                   DiffFailure::Kind missing, const test::LooseObjectDamage& damage, const QString& object) {
  ASSERT_TRUE(failure) << "the diff was made";
  const bool isMissing = QByteArray(damage.says).isEmpty();
  EXPECT_EQ(failure->kind(), isMissing ? missing : damaged) << failure->description().toStdString();
  EXPECT_EQ(failure->object(), object);
  EXPECT_THAT(failure->reason().toStdString(), HasSubstr(isMissing ? "not found" : damage.says));
}

// Removes `top`/d, a chain of folders "d" each holding f.txt, from the
// top, each inner folder taking its outer one's place, so that no path
// grows with the depth.
void removeDeepChain(const QString& top) {
  const int folder = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  while (::renameat(folder, "d/d", folder, "inner") == 0) {
    ::unlinkat(folder, "d/f.txt", 0);
    ::unlinkat(folder, "d", AT_REMOVEDIR);
    ::renameat(folder, "inner", folder, "d");
  }
  ::unlinkat(folder, "d/f.txt", 0);
  ::unlinkat(folder, "d", AT_REMOVEDIR);
  ::close(folder);
}

}  // namespace

// A tree of either side of a commit that cannot be read fails the commit's
// diff, naming the tree and the damage; the diff is never made with that
// side empty, which would show every file deleted or added.
TEST(DamagedDiff, ACommitWithAnUnreadableTreeFailsNamingTheTree) {
  for (const test::LooseObjectDamage& damage : test::looseObjectDamages()) {
    for (const char* side : {"HEAD^{tree}", "HEAD~1^{tree}"}) {
      SCOPED_TRACE(std::string(damage.name) + ", " + side);
      test::LogCapture quiet;
      TwoCommits sample;
      const QString tree = sample.id(QString::fromLatin1(side));
      damage.apply(sample.repo, tree);
      const std::shared_ptr<Repository> repository = sample.open();
      const std::optional<Commit> head = repository->commit(*OID::fromRawValue(sample.head));
      ASSERT_TRUE(head);
      expectFailure(failureOf([&] { checkedCommitDiff(head->wrap(false), false, {}, true); }),
                    DiffFailure::Kind::damagedTree, DiffFailure::Kind::missingTree, damage, tree);
      EXPECT_FALSE(commitDiff(head->wrap(false), false, {}, true));
    }
  }
}

namespace {

// The deltas of every way a diff's patches are loaded: cut (on this
// thread), whole (on several), and whole in parts.
std::vector<std::pair<const char*, std::vector<Delta>>> everyLoad(
    const std::function<std::shared_ptr<Diff>()>& make, const std::shared_ptr<Repository>& repository) {
  std::vector<std::pair<const char*, std::vector<Delta>>> loads;
  if (const std::shared_ptr<Diff> diff = make()) {
    if (const std::optional<Diff::LoadResult> cut = diff->truncatedDeltas(1000, repository))
      loads.emplace_back("cut", std::get<0>(*cut));
  }
  if (const std::shared_ptr<Diff> diff = make()) loads.emplace_back("whole", *diff->sharedDeltas());
  if (const std::shared_ptr<Diff> diff = make()) {
    loads.emplace_back("in parts", *diff->sharedDeltas(1, [](std::span<const Delta>) {}));
  }
  return loads;
}

// The deltas by path, each with its patch's lines.
std::map<QString, std::vector<QString>> patchLines(const std::vector<Delta>& deltas) {
  std::map<QString, std::vector<QString>> lines;
  for (const Delta& delta : deltas) {
    std::vector<QString>& of = lines[delta.displayPath()];
    for (const Hunk& hunk : delta.patch.hunks)
      for (const Line& line : hunk.lines) of.push_back(rawValue(line.lineOrigin) + line.content);
  }
  return lines;
}

// The delta at `path` of `deltas`; none when it is not there.
std::optional<Delta> deltaAt(const std::vector<Delta>& deltas, const QString& path) {
  for (const Delta& delta : deltas)
    if (delta.displayPath() == path) return delta;
  return std::nullopt;
}

// What a file whose blob cannot be read shows: its change as the trees
// have it, no hunks, and the failure naming the blob and the path.
void expectUnreadableFile(const std::vector<Delta>& deltas, const QString& path, DeltaType type,
                          const test::LooseObjectDamage& damage, const QString& blob) {
  const std::optional<Delta> delta = deltaAt(deltas, path);
  ASSERT_TRUE(delta) << "the file was left out";
  EXPECT_EQ(delta->type, type);
  EXPECT_TRUE(delta->patch.hunks.empty());
  ASSERT_TRUE(delta->failure) << "the file shows as read";
  const std::optional<DiffFailure> failure = *delta->failure;
  expectFailure(failure, DiffFailure::Kind::damagedBlob, DiffFailure::Kind::missingBlob, damage, blob);
  EXPECT_EQ(delta->failure->path(), path);
}

}  // namespace

// A blob of the commit that cannot be read is that file's failure alone:
// the file stays in the diff with the failure naming the blob and its path,
// and every other file's patch is the one a sound repository gives,
// however the patches are loaded.
TEST(DamagedDiff, ACommitWithAnUnreadableBlobShowsTheOtherFilesAndTheFailureOfThatFile) {
  for (const test::LooseObjectDamage& damage : test::looseObjectDamages()) {
    for (const char* side : {"HEAD:dir/b.txt", "HEAD~1:dir/b.txt"}) {
      SCOPED_TRACE(std::string(damage.name) + ", " + side);
      test::LogCapture quiet;
      TwoCommits sample;
      // Enough other files that the whole load also runs on workers.
      for (int i = 0; i < 120; ++i)
        sample.repo.writeFile(QStringLiteral("many/f%1.txt").arg(i), QStringLiteral("%1\n").arg(i));
      sample.repo.commitAll(S("many"));
      for (int i = 0; i < 120; ++i)
        sample.repo.writeFile(QStringLiteral("many/f%1.txt").arg(i), QStringLiteral("%1 more\n").arg(i));
      sample.repo.writeFile(S("dir/b.txt"), S("third of b\n"));
      sample.head = sample.repo.commitAll(S("third"));
      const QString blob = sample.id(QString::fromLatin1(side));
      const auto diffOf = [&](const std::shared_ptr<Repository>& repository) {
        return [repository, head = sample.head] {
          const std::optional<Commit> commit = repository->commit(*OID::fromRawValue(head));
          return commit ? checkedCommitDiff(commit->wrap(false), false, {}, true) : nullptr;
        };
      };
      std::map<QString, std::vector<QString>> sound;
      {
        const std::shared_ptr<Repository> repository = sample.open();
        sound = patchLines(*diffOf(repository)()->sharedDeltas());
      }
      ASSERT_EQ(sound.size(), 121u);
      sound.erase(S("dir/b.txt"));
      damage.apply(sample.repo, blob);
      const std::shared_ptr<Repository> repository = sample.open();
      for (const auto& [load, deltas] : everyLoad(diffOf(repository), repository)) {
        SCOPED_TRACE(load);
        std::map<QString, std::vector<QString>> read = patchLines(deltas);
        EXPECT_EQ(read.size(), 121u);
        read.erase(S("dir/b.txt"));
        EXPECT_EQ(read, sound);
        expectUnreadableFile(deltas, S("dir/b.txt"), DeltaType::modified, damage, blob);
      }
    }
  }
}

// A blob of HEAD that cannot be read is that file's failure alone in the
// working copy: the changed file is kept with the failure, the other
// changed files show as they would.
TEST(DamagedDiff, AnUnreadableBlobOfHeadIsThatFilesFailureInTheWorkingCopy) {
  for (const test::LooseObjectDamage& damage : test::looseObjectDamages()) {
    SCOPED_TRACE(damage.name);
    test::LogCapture quiet;
    TwoCommits sample;
    sample.repo.writeFile(S("a.txt"), S("three\n"));
    sample.repo.writeFile(S("dir/b.txt"), S("third of b\n"));
    const QString blob = sample.id(S("HEAD:dir/b.txt"));
    std::map<QString, std::vector<QString>> sound;
    {
      const std::shared_ptr<Repository> repository = sample.open();
      sound = patchLines(*workspaceDiff(repository)->sharedDeltas());
    }
    ASSERT_EQ(sound.size(), 2u);
    sound.erase(S("dir/b.txt"));
    damage.apply(sample.repo, blob);
    const std::shared_ptr<Repository> repository = sample.open();
    for (const auto& [load, deltas] : everyLoad([&] { return workspaceDiff(repository); }, repository)) {
      SCOPED_TRACE(load);
      std::map<QString, std::vector<QString>> read = patchLines(deltas);
      EXPECT_EQ(read.size(), 2u);
      read.erase(S("dir/b.txt"));
      EXPECT_EQ(read, sound);
      expectUnreadableFile(deltas, S("dir/b.txt"), DeltaType::modified, damage, blob);
    }
  }
}

namespace {

// The one delta of the subtree at `folder` that cannot be read: of the
// unreadable kind, without hunks, its failure naming the tree and the
// folder; and no delta of any path in it.
void expectUnreadableSubtree(const std::vector<Delta>& deltas, const QString& folder,
                             const test::LooseObjectDamage& damage, const QString& tree) {
  const std::optional<Delta> delta = deltaAt(deltas, folder);
  ASSERT_TRUE(delta) << "the subtree is not shown";
  EXPECT_EQ(delta->type, DeltaType::unreadable);
  EXPECT_TRUE(delta->patch.hunks.empty());
  ASSERT_TRUE(delta->failure);
  expectFailure(std::optional<DiffFailure>(*delta->failure), DiffFailure::Kind::damagedTree,
                DiffFailure::Kind::missingTree, damage, tree);
  EXPECT_EQ(delta->failure->path(), folder);
  for (const Delta& other : deltas)
    EXPECT_FALSE(other.displayPath().startsWith(folder + QLatin1Char('/')))
        << other.displayPath().toStdString();
}

}  // namespace

// A subtree of either side of a commit that cannot be read is shown as one
// unreadable folder with the failure naming it, never its files as added
// or deleted; every other file's patch is the one a sound repository gives.
TEST(DamagedDiff, ACommitWithAnUnreadableSubtreeShowsTheOtherFilesAndTheFailureOfThatFolder) {
  for (const test::LooseObjectDamage& damage : test::looseObjectDamages()) {
    for (const char* side : {"HEAD:dir", "HEAD~1:dir"}) {
      SCOPED_TRACE(std::string(damage.name) + ", " + side);
      test::LogCapture quiet;
      TwoCommits sample;
      const QString tree = sample.id(QString::fromLatin1(side));
      const auto diffOf = [&](const std::shared_ptr<Repository>& repository) {
        return [repository, head = sample.head] {
          const std::optional<Commit> commit = repository->commit(*OID::fromRawValue(head));
          return commit ? checkedCommitDiff(commit->wrap(false), false, {}, true) : nullptr;
        };
      };
      std::map<QString, std::vector<QString>> sound;
      {
        const std::shared_ptr<Repository> repository = sample.open();
        sound = patchLines(*diffOf(repository)()->sharedDeltas());
      }
      sound.erase(S("dir/b.txt"));
      ASSERT_EQ(sound.size(), 1u);
      damage.apply(sample.repo, tree);
      const std::shared_ptr<Repository> repository = sample.open();
      for (const auto& [load, deltas] : everyLoad(diffOf(repository), repository)) {
        SCOPED_TRACE(load);
        std::map<QString, std::vector<QString>> read = patchLines(deltas);
        read.erase(S("dir"));
        EXPECT_EQ(read, sound);
        expectUnreadableSubtree(deltas, S("dir"), damage, tree);
      }
    }
  }
}

// A subtree of HEAD that cannot be read is one unreadable folder in the
// working copy: the changes elsewhere, in the work tree and staged, show as
// they would, and no file of the folder shows as added or deleted.
TEST(DamagedDiff, AnUnreadableSubtreeOfHeadIsOneUnreadableFolderInTheWorkingCopy) {
  for (const test::LooseObjectDamage& damage : test::looseObjectDamages()) {
    SCOPED_TRACE(damage.name);
    test::LogCapture quiet;
    TwoCommits sample;
    sample.repo.writeFile(S("a.txt"), S("three\n"));
    sample.repo.writeFile(S("dir/b.txt"), S("third of b\n"));
    sample.repo.writeFile(S("staged.txt"), S("staged\n"));
    sample.repo.git({S("add"), S("staged.txt")});
    const QString tree = sample.id(S("HEAD:dir"));
    std::map<QString, std::vector<QString>> sound;
    {
      const std::shared_ptr<Repository> repository = sample.open();
      sound = patchLines(*workspaceDiff(repository)->sharedDeltas());
    }
    sound.erase(S("dir/b.txt"));
    ASSERT_EQ(sound.size(), 2u);
    damage.apply(sample.repo, tree);
    const std::shared_ptr<Repository> repository = sample.open();
    for (const auto& [load, deltas] : everyLoad([&] { return workspaceDiff(repository); }, repository)) {
      SCOPED_TRACE(load);
      std::map<QString, std::vector<QString>> read = patchLines(deltas);
      read.erase(S("dir"));
      EXPECT_EQ(read, sound);
      expectUnreadableSubtree(deltas, S("dir"), damage, tree);
    }
  }
}

// HEAD's tree that cannot be read fails the working copy's diff: diffed
// from the empty tree every file would read as added, and compared with
// the index as deleted.
TEST(DamagedDiff, AnUnreadableHeadTreeFailsTheWorkingCopyDiff) {
  for (const test::LooseObjectDamage& damage : test::looseObjectDamages()) {
    SCOPED_TRACE(damage.name);
    test::LogCapture quiet;
    TwoCommits sample;
    sample.repo.writeFile(S("a.txt"), S("three\n"));
    const QString tree = sample.id(S("HEAD^{tree}"));
    damage.apply(sample.repo, tree);
    const std::shared_ptr<Repository> repository = sample.open();
    expectFailure(failureOf([&] { workspaceDiff(repository); }), DiffFailure::Kind::damagedTree,
                  DiffFailure::Kind::missingTree, damage, tree);
  }
}

// HEAD's tree that cannot be read fails the status list: libgit2 would take
// it for the empty tree and list every file as staged.
TEST(DamagedDiff, AnUnreadableHeadTreeFailsTheStatusList) {
  for (const test::LooseObjectDamage& damage : test::looseObjectDamages()) {
    SCOPED_TRACE(damage.name);
    test::LogCapture quiet;
    TwoCommits sample;
    sample.repo.writeFile(S("a.txt"), S("three\n"));
    const QString tree = sample.id(S("HEAD^{tree}"));
    damage.apply(sample.repo, tree);
    const std::shared_ptr<Repository> repository = sample.open();
    expectFailure(failureOf([&] { workspaceFileStatuses(*repository, false, false); }),
                  DiffFailure::Kind::damagedTree, DiffFailure::Kind::missingTree, damage, tree);
  }
}

// An index that does not read fails the working copy's diff naming the
// index; the diff is never made without its entries.
TEST(DamagedDiff, AnUnreadableIndexFailsTheWorkingCopyDiff) {
  const std::vector<std::pair<const char*, std::function<QByteArray(const QByteArray&)>>> damages{
      {"half its length", [](const QByteArray& index) { return index.left(index.size() / 2); }},
      {"random bytes",
       [](const QByteArray& index) {
         QByteArray random(index.size(), '\0');
         unsigned value = 5;
         for (char& byte : random) byte = char((value = value * 1103515245u + 12345u) >> 16);
         return random;
       }},
      {"a wrong checksum",
       [](const QByteArray& index) {
         QByteArray changed = index;
         changed[changed.size() - 1] = char(changed[changed.size() - 1] ^ 0x55);
         return changed;
       }},
  };
  for (const auto& [name, damage] : damages) {
    SCOPED_TRACE(name);
    test::LogCapture quiet;
    TwoCommits sample;
    const QString indexPath = sample.repo.filePath(S(".git/index"));
    sample.repo.writeBytes(S(".git/index"), damage(test::fileBytes(indexPath)));
    const std::shared_ptr<Repository> repository = sample.open();
    const std::optional<DiffFailure> failure = failureOf([&] { workspaceDiff(repository); });
    ASSERT_TRUE(failure) << "the diff was made";
    EXPECT_EQ(failure->kind(), DiffFailure::Kind::damagedIndex) << failure->description().toStdString();
    EXPECT_FALSE(failure->reason().isEmpty());
  }
}

// A file larger than the diff reads is diffed as binary, judged by its
// size, in a commit and in the working copy, and reads as too large.
TEST(DamagedDiff, AFileLargerThanTheLimitIsBinaryAndTooLargeToShow) {
  test::GitRepo repo;
  repo.writeFile(S("small.txt"), S("small\n"));
  repo.commitAll(S("first"));
  const QByteArray large(qsizetype(Diff::kLargestTextFileSize) + 1, 'x');
  repo.writeBytes(S("large.txt"), large + '\n');
  const QString head = repo.commitAll(S("large"));
  repo.writeBytes(S("large.txt"), large + "y\n");
  const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
  ASSERT_TRUE(repository);
  const std::optional<Commit> commit = repository->commit(*OID::fromRawValue(head));
  ASSERT_TRUE(commit);
  struct Case {
    const char* name;
    std::shared_ptr<Diff> diff;
  };
  const std::vector<Case> cases{{"commit", checkedCommitDiff(commit->wrap(false), false, {}, true)},
                                {"working copy", workspaceDiff(repository)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.diff);
    const std::optional<Diff::LoadResult> loaded = c.diff->truncatedDeltas(1000, repository);
    ASSERT_TRUE(loaded);
    const std::vector<Delta>& deltas = std::get<0>(*loaded);
    ASSERT_EQ(deltas.size(), 1u);
    EXPECT_TRUE(deltas.front().flags.contains(FileFlag::binary()));
    EXPECT_TRUE(Diff::isTooLargeToShow(deltas.front()));
    EXPECT_TRUE(deltas.front().patch.hunks.empty());
  }
}

// An untracked folder nested deeper than libgit2 goes (100) is listed as
// git lists it, one untracked folder, and the rest of the working copy as
// ever: what `git status --porcelain` shows, untracked files with their
// content.
TEST(DamagedDiff, AnUntrackedFolderTooDeepForLibgit2IsListedAsGitListsIt) {
  for (const int depth : {150, 10000}) {
    SCOPED_TRACE(depth);
    test::GitRepo repo;
    repo.writeFile(S("a.txt"), S("a\n"));
    repo.writeFile(S("gone.txt"), S("gone\n"));
    repo.writeFile(S("kept/k.txt"), S("k\n"));
    repo.commitAll(S("first"));
    repo.writeFile(S("a.txt"), S("changed\n"));
    ASSERT_TRUE(QFile::remove(repo.filePath(S("gone.txt"))));
    repo.writeFile(S("new.txt"), S("new\n"));
    repo.writeFile(S("kept/new.txt"), S("new in kept\n"));
    struct Removal {
      QString top;
      ~Removal() { removeDeepChain(top); }
    } removal{repo.path()};
    int folder = ::open(QFile::encodeName(repo.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    // A file in every folder: git lists the top one, whatever it can read
    // below.
    for (int level = 0; level < depth; ++level) {
      ASSERT_EQ(::mkdirat(folder, "d", 0700), 0);
      const int inner = ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(folder);
      ASSERT_GE(inner, 0);
      folder = inner;
      const int file = ::openat(folder, "f.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      ASSERT_GE(file, 0);
      ASSERT_EQ(::write(file, "f\n", 2), 2);
      ::close(file);
    }
    ::close(folder);
    // git's codes for the work tree's side, by path (the second form of its
    // list, whose lines begin with no blank).
    std::map<QString, QString> expected;
    for (const QString& line :
         repo.git({S("status"), S("--porcelain=v2")}).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      const QStringList fields = line.split(QLatin1Char(' '));
      expected[fields.last()] = fields.first() == S("?")
                                    ? S("??")
                                    : QString(fields.value(1)).replace(QLatin1Char('.'), QLatin1Char(' '));
    }
    ASSERT_EQ(expected.count(S("d/")), 1u);

    const std::shared_ptr<Repository> repository = Repository::make(repo.url(), false);
    ASSERT_TRUE(repository);
    const std::shared_ptr<Diff> diff = workspaceDiff(repository);
    ASSERT_TRUE(diff);
    const std::shared_ptr<const std::vector<Delta>> deltas = diff->sharedDeltas();
    std::map<QString, QString> listed;
    for (const Delta& delta : *deltas) {
      const QString code = delta.type == DeltaType::untracked  ? S("??")
                           : delta.type == DeltaType::modified ? S(" M")
                           : delta.type == DeltaType::deleted  ? S(" D")
                                                               : S("other");
      listed[delta.displayPath()] = code;
      if (delta.type == DeltaType::untracked && delta.displayPath() != S("d/")) {
        EXPECT_FALSE(delta.patch.hunks.empty()) << delta.displayPath().toStdString();
      }
    }
    EXPECT_EQ(listed, expected);
  }
}
