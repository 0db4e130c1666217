#include "GitCore/git/CommitGraphCopy.h"
#include "GitCore/git/CommitGraphFile.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/LibGitHandle.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/RevWalk.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/MappedFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

using namespace vantry;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

class Consumer : public RevWalkClient {};

QStringList chunkNames(const CommitGraphFile& file) {
  QStringList names;
  for (std::uint32_t id : file.chunkIds()) {
    const char name[4] = {char(id >> 24), char(id >> 16), char(id >> 8), char(id)};
    names.append(QString::fromLatin1(name, 4));
  }
  return names;
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// In the history order by default; in time order the walk is libgit2's own.
QStringList walk(const std::shared_ptr<Repository>& repository,
                 RevWalkOptions sorting = RevWalkOptions::topological() | RevWalkOptions::time()) {
  RevWalk walker(repository);
  auto client = std::make_shared<Consumer>();
  walker.setSorting(sorting, client);
  walker.pushHead();
  QStringList ids;
  while (std::optional<OID> oid = walker.next(client.get())) ids.append(oid->rawValue());
  return ids;
}

// A history with merges of two and of three parents, built in three
// stages; `afterStage` runs after each, e.g. to write a graph layer.
class History {
 public:
  explicit History(const std::function<void(test::GitRepo&)>& afterStage) {
    addCommits(S("main"), 5);
    afterStage(repo);
    for (const char* side : {"side1", "side2"}) {
      repo.git({S("checkout"), S("-q"), S("-b"), S(side), S("main~2")});
      addCommits(S(side), 2);
    }
    repo.git({S("checkout"), S("-q"), S("main")});
    repo.git({S("merge"), S("-q"), S("--no-ff"), S("-m"), S("octopus"), S("side1"), S("side2")});
    afterStage(repo);
    repo.git({S("checkout"), S("-q"), S("-b"), S("side3"), S("main~1")});
    addCommits(S("side3"), 3);
    repo.git({S("checkout"), S("-q"), S("main")});
    addCommits(S("main"), 2);
    repo.git({S("merge"), S("-q"), S("--no-ff"), S("-m"), S("merge"), S("side3")});
    afterStage(repo);
  }

  void addCommits(const QString& branch, int count) {
    for (int i = 0; i < count; ++i) {
      const QString serial = QString::number(++m_serial);
      repo.commitFile(branch + S(".txt"), serial, branch + serial);
    }
  }

  QString objects() const { return QDir(repo.path()).absoluteFilePath(S(".git/objects")); }

  QStringList gitOrder() {
    return repo
        .git({S("-c"), S("core.commitGraph=false"), S("rev-list"), S("--topo-order"), S("--date-order"),
              S("HEAD")})
        .split(QLatin1Char('\n'));
  }

  // The files of the source graph, lowest layer first.
  QStringList sourceFiles() const {
    const QString single = objects() + S("/info/commit-graph");
    if (QFile::exists(single)) return {single};
    QStringList files;
    for (const QByteArray& line :
         readAll(objects() + S("/info/commit-graphs/commit-graph-chain")).split('\n'))
      if (!line.isEmpty())
        files.append(objects() + S("/info/commit-graphs/graph-") + QString::fromLatin1(line) + S(".graph"));
    return files;
  }

  test::GitRepo repo;

 private:
  int m_serial = 0;
};

void writeWholeGraph(test::GitRepo& repo) { repo.git({S("commit-graph"), S("write"), S("--reachable")}); }

void writeGraphLayer(test::GitRepo& repo) {
  repo.git({S("commit-graph"), S("write"), S("--reachable"), S("--split=no-merge")});
}

struct GraphKind {
  const char* name;
  std::function<void(test::GitRepo&)> afterStage;
  qsizetype layers;
};

const std::vector<GraphKind>& graphKinds() {
  static const std::vector<GraphKind> kinds{
      {"git's default single file", [](test::GitRepo& repo) { writeWholeGraph(repo); }, 1},
      {"a chain of three layers", writeGraphLayer, 3},
  };
  return kinds;
}

const QStringList kKnownChunks{S("OIDF"), S("OIDL"), S("CDAT"), S("EDGE")};

}  // namespace

TEST(CommitGraphCopy, HoldsOnlyTheChunksLibgit2KnowsAndTheWalkReadsIt) {
  for (const GraphKind& kind : graphKinds()) {
    SCOPED_TRACE(kind.name);
    History history(kind.afterStage);
    const QStringList sources = history.sourceFiles();
    ASSERT_EQ(sources.size(), kind.layers);
    // The premise: git's own top layer carries the chunk libgit2 refuses.
    std::uint32_t commitsInBases = 0;
    for (int layer = 0; layer < sources.size(); ++layer) {
      const std::optional<CommitGraphFile> source =
          CommitGraphFile::parse(readAll(sources[layer]), commitsInBases, layer);
      ASSERT_TRUE(source);
      EXPECT_TRUE(chunkNames(*source).contains(S("GDA2")));
      commitsInBases += source->commitCount();
    }

    const QStringList expected = history.gitOrder();
    const std::shared_ptr<Repository> repository = Repository::make(history.repo.url(), false);
    ASSERT_TRUE(repository);
    const std::optional<QString> copyPath = CommitGraphCopy::copyPath(history.objects());
    ASSERT_TRUE(copyPath);
    EXPECT_FALSE(copyPath->startsWith(history.repo.path()));
    const std::optional<CommitGraphFile> copy = CommitGraphFile::parse(readAll(*copyPath));
    ASSERT_TRUE(copy);
    EXPECT_EQ(chunkNames(*copy), kKnownChunks);
    EXPECT_EQ(copy->commitCount(), std::uint32_t(expected.size()));
    EXPECT_EQ(walk(repository), expected);
    const QStringList timeOrder = walk(repository, RevWalkOptions::time());

    // With a commit object gone, only a walk that takes the parents from the
    // graph can still pass it: ours, and libgit2's reading the copy.
    const QString middle = expected[expected.size() / 2];
    const QString loose =
        history.objects() + QLatin1Char('/') + middle.left(2) + QLatin1Char('/') + middle.mid(2);
    ASSERT_TRUE(QFile::exists(loose));
    QFile::setPermissions(loose, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(QFile::remove(loose));
    EXPECT_EQ(walk(Repository::make(history.repo.url(), false)), expected);
    EXPECT_EQ(walk(Repository::make(history.repo.url(), false), RevWalkOptions::time()), timeOrder);
    const std::shared_ptr<Repository> withoutGraph = Repository::make(history.repo.url(), false, false);
    EXPECT_FALSE(withoutGraph->commitGraph());
    EXPECT_THROW(walk(withoutGraph), LibGitError);
    EXPECT_THROW(walk(withoutGraph, RevWalkOptions::time()), LibGitError);
  }
}

TEST(CommitGraphCopy, IgnoresASourceThatFailsAnyCheck) {
  struct Damage {
    const char* name;
    std::function<QByteArray(QByteArray)> apply;
  };
  const std::vector<Damage> damages{
      {"a flipped byte in the commit data",
       [](QByteArray bytes) {
         bytes[bytes.size() - 40] = char(bytes[bytes.size() - 40] ^ 0x10);
         return bytes;
       }},
      {"a flipped checksum byte",
       [](QByteArray bytes) {
         bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 0x01);
         return bytes;
       }},
      {"truncated", [](QByteArray bytes) { return bytes.left(bytes.size() / 2); }},
      {"only a header", [](QByteArray bytes) { return bytes.left(8); }},
  };
  for (const GraphKind& kind : graphKinds()) {
    for (const Damage& damage : damages) {
      SCOPED_TRACE(QStringLiteral("%1, %2").arg(S(kind.name), S(damage.name)).toStdString());
      History history(kind.afterStage);
      const QStringList expected = history.gitOrder();
      // A good copy made first must not stand in for the damaged source.
      ASSERT_TRUE(Repository::make(history.repo.url(), false));
      const QString layer = history.sourceFiles().first();
      writeAll(layer, damage.apply(readAll(layer)));

      EXPECT_FALSE(CommitGraphCopy::build(history.objects()));
      const std::shared_ptr<Repository> repository = Repository::make(history.repo.url(), false);
      ASSERT_TRUE(repository);
      EXPECT_FALSE(CommitGraphCopy::install(repository->handle()));
      EXPECT_FALSE(QFile::exists(*CommitGraphCopy::copyPath(history.objects())));
      EXPECT_EQ(walk(repository), expected);
    }
  }
}

TEST(CommitGraphCopy, ADamagedCopyIsRebuiltAndAChangedSourceGetsANewCopy) {
  History history([](test::GitRepo&) {});
  writeWholeGraph(history.repo);
  ASSERT_TRUE(Repository::make(history.repo.url(), false));
  const QString firstPath = *CommitGraphCopy::copyPath(history.objects());
  const QByteArray first = readAll(firstPath);
  ASSERT_TRUE(CommitGraphFile::parse(first));

  // The cache is outside input too: a damaged copy is made again.
  QByteArray damaged = first;
  damaged[100] = char(damaged[100] ^ 0x40);
  writeAll(firstPath, damaged);
  ASSERT_TRUE(Repository::make(history.repo.url(), false));
  EXPECT_EQ(readAll(firstPath), first);

  history.addCommits(S("main"), 3);
  writeWholeGraph(history.repo);
  const QStringList expected = history.gitOrder();
  const std::shared_ptr<Repository> repository = Repository::make(history.repo.url(), false);
  const QString secondPath = *CommitGraphCopy::copyPath(history.objects());
  EXPECT_NE(secondPath, firstPath);
  EXPECT_FALSE(QFile::exists(firstPath));
  const std::optional<CommitGraphFile> second = CommitGraphFile::parse(readAll(secondPath));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->commitCount(), std::uint32_t(expected.size()));
  EXPECT_EQ(walk(repository), expected);
}

TEST(CommitGraphCopy, ARepositoryWithoutAGraphGetsNoCopy) {
  History history([](test::GitRepo&) {});
  EXPECT_FALSE(CommitGraphCopy::copyPath(history.objects()));
  const std::shared_ptr<Repository> repository = Repository::make(history.repo.url(), false);
  ASSERT_TRUE(repository);
  EXPECT_FALSE(CommitGraphCopy::install(repository->handle()));
  EXPECT_EQ(walk(repository), history.gitOrder());
}

// libgit2 hashes the whole copy as it opens it; the pages that leaves
// resident go back, and its own walk still reads the graph through its map.
TEST(CommitGraphCopy, Libgit2sMapOfTheCopyKeepsNoPageItsOpeningRead) {
  History history(writeWholeGraph);
  const std::shared_ptr<Repository> first = Repository::make(history.repo.url(), false);
  ASSERT_TRUE(first && first->commitGraph());
  const std::optional<QString> copyPath = CommitGraphCopy::copyPath(history.objects());
  ASSERT_TRUE(copyPath);
  const QString copy = QFileInfo(*copyPath).canonicalFilePath();
  ASSERT_FALSE(copy.isEmpty());
  EXPECT_EQ(test::residentKilobytesOfMapsUnder(::getpid(), copy), 0);
  const QStringList timeOrder = walk(first, RevWalkOptions::time());
  EXPECT_GT(test::residentKilobytesOfMapsUnder(::getpid(), copy), 0);

  // A commit object gone: only parents read from the graph pass it.
  const QString middle = timeOrder[timeOrder.size() / 2];
  const QString loose =
      history.objects() + QLatin1Char('/') + middle.left(2) + QLatin1Char('/') + middle.mid(2);
  QFile::setPermissions(loose, QFile::ReadOwner | QFile::WriteOwner);
  ASSERT_TRUE(QFile::remove(loose));
  const std::shared_ptr<Repository> second = Repository::make(history.repo.url(), false);
  ASSERT_TRUE(second);
  // The opening gives back the pages of every map of the copy.
  EXPECT_EQ(test::residentKilobytesOfMapsUnder(::getpid(), copy), 0);
  EXPECT_EQ(walk(second, RevWalkOptions::time()), timeOrder);
}

namespace {

std::uint32_t wordAt(const QByteArray& bytes, qsizetype at) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
  return std::uint32_t(data[0]) << 24 | std::uint32_t(data[1]) << 16 | std::uint32_t(data[2]) << 8 | data[3];
}

void setWord(QByteArray& bytes, qsizetype at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = char(value >> (24 - 8 * i));
}

// The start of a chunk of the copy (whose table has no gaps).
qsizetype chunkStart(const QByteArray& bytes, const char* id) {
  for (qsizetype entry = 8;; entry += 12) {
    if (wordAt(bytes, entry) == 0) return -1;
    if (bytes.mid(entry, 4) == id) return qsizetype(wordAt(bytes, entry + 8));
  }
}

QByteArray resealed(QByteArray bytes) {
  bytes.chop(CommitGraphFile::kHashSize);
  bytes.append(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1));
  return bytes;
}

// Gives the first commit with a parent that parent's generation, which the
// walk's order relies on never happening.
void setGenerationToItsParents(QByteArray& bytes, qsizetype commits, std::uint32_t count) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const qsizetype at = commits + qsizetype(i) * 36;
    const std::uint32_t parent = wordAt(bytes, at + 20);
    if (parent == CommitGraphFile::kNoParent) continue;
    const qsizetype parentGeneration = commits + qsizetype(parent) * 36 + 28;
    setWord(bytes, at + 28, (wordAt(bytes, parentGeneration) & ~3u) | (wordAt(bytes, at + 28) & 3u));
    return;
  }
}

}  // namespace

// A graph whose checksum is right but whose contents break the format is
// refused as well: every position libgit2 would follow is checked.
TEST(CommitGraphFile, RefusesBrokenContentsUnderAValidChecksum) {
  History history([](test::GitRepo&) {});
  writeWholeGraph(history.repo);
  const std::optional<QByteArray> good = CommitGraphCopy::build(history.objects());
  ASSERT_TRUE(good);
  ASSERT_TRUE(CommitGraphFile::parse(*good));
  const qsizetype fanout = chunkStart(*good, "OIDF");
  const qsizetype oids = chunkStart(*good, "OIDL");
  const qsizetype commits = chunkStart(*good, "CDAT");
  const qsizetype edges = chunkStart(*good, "EDGE");
  ASSERT_GT(edges, 0);
  const std::uint32_t count = wordAt(*good, fanout + 255 * 4);

  struct Breakage {
    const char* name;
    std::function<void(QByteArray&)> apply;
  };
  const std::vector<Breakage> breakages{
      {"another signature", [](QByteArray& b) { b[0] = 'X'; }},
      {"version 2", [](QByteArray& b) { b[4] = 2; }},
      {"a SHA-256 graph", [](QByteArray& b) { b[5] = 2; }},
      {"a base graph named", [](QByteArray& b) { b[7] = 1; }},
      {"more chunks than the table holds", [](QByteArray& b) { b[6] = 5; }},
      {"a chunk past the end", [](QByteArray& b) { setWord(b, 8 + 12 + 8, 0x7fffffff); }},
      {"chunks out of order", [](QByteArray& b) { setWord(b, 8 + 24 + 8, wordAt(b, 8 + 8) - 4); }},
      {"the fan-out falling",
       [&](QByteArray& b) { setWord(b, fanout + 10 * 4, wordAt(b, fanout + 11 * 4) + 1); }},
      {"a fan-out count the OID list does not hold",
       [&](QByteArray& b) { setWord(b, fanout + 255 * 4, count + 1); }},
      {"two OIDs swapped",
       [&](QByteArray& b) {
         const QByteArray first = b.mid(oids, 20);
         b.replace(oids, 20, b.mid(oids + 20, 20));
         b.replace(oids + 20, 20, first);
       }},
      {"a parent past the last commit", [&](QByteArray& b) { setWord(b, commits + 20, count); }},
      {"a second parent without a first",
       [&](QByteArray& b) {
         for (std::uint32_t i = 0; i < count; ++i) {
           const qsizetype at = commits + qsizetype(i) * 36 + 20;
           if (wordAt(b, at + 4) != CommitGraphFile::kNoParent) {
             setWord(b, at, CommitGraphFile::kNoParent);
             return;
           }
         }
       }},
      {"an extra edge list without its end",
       [&](QByteArray& b) {
         for (qsizetype at = edges; at < b.size() - 20; at += 4) setWord(b, at, wordAt(b, at) & 0x7fffffff);
       }},
      // The walk trusts a child's generation to lie above its parents'.
      {"a child's generation no higher than its parent's",
       [&](QByteArray& b) { setGenerationToItsParents(b, commits, count); }},
  };
  for (const Breakage& breakage : breakages) {
    SCOPED_TRACE(breakage.name);
    QByteArray bytes = *good;
    breakage.apply(bytes);
    ASSERT_NE(bytes, *good);
    EXPECT_FALSE(CommitGraphFile::parse(resealed(bytes)));
  }
}

namespace {

struct GraphCommit {
  std::vector<std::uint32_t> parents;
  std::int64_t time = 0;
};

// A whole graph of `commits` by position (their OIDs are their positions,
// so the order holds), with topological levels, or none computed.
QByteArray graphOf(const std::vector<GraphCommit>& commits, bool levels = true) {
  std::vector<std::uint32_t> level(commits.size(), 0);
  CommitGraphFile::Writer writer(std::uint32_t(commits.size()));
  const QByteArray tree(CommitGraphFile::kHashSize, '\x7');
  for (std::uint32_t index = 0; index < commits.size(); ++index) {
    QByteArray oid(CommitGraphFile::kHashSize, '\0');
    setWord(oid, 0, index);
    if (levels) {
      level[index] = 1;
      for (std::uint32_t parent : commits[index].parents)
        level[index] = std::max(level[index], level[parent] + 1);
    }
    const std::vector<std::uint32_t>& parents = commits[index].parents;
    const std::array<char, 8> tail = CommitGraphFile::generationAndTime(level[index], commits[index].time);
    writer.add(
        oid, tree, std::uint32_t(parents.size()), [&](std::uint32_t k) { return parents[k]; },
        QByteArrayView(tail.data(), 8));
  }
  return writer.finish();
}

}  // namespace

// A walk bounds how deep a commit's children can lie by the corrected
// commit date: each commit's time, raised to one more than its parents'
// highest. A young history of its own then lies among the commits of its
// time, where its level would put it beside the oldest.
TEST(CommitGraphFile, AWalksGenerationIsTheCorrectedCommitDate) {
  constexpr std::int64_t kBase = 1700000000;
  // An old history 400 deep, beside a young one of three commits.
  std::vector<GraphCommit> twoHistories;
  for (std::uint32_t k = 0; k < 400; ++k)
    twoHistories.push_back(
        {k == 0 ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{k - 1}, kBase + std::int64_t(k)});
  for (std::uint32_t k = 0; k < 3; ++k)
    twoHistories.push_back({k == 0 ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{400 + k - 1},
                            kBase + 1000 + std::int64_t(k)});
  const std::optional<CommitGraphFile> apart = CommitGraphFile::parse(graphOf(twoHistories));
  ASSERT_TRUE(apart);
  EXPECT_LT(apart->generation(402), apart->generation(100));
  EXPECT_EQ(apart->walkGeneration(402), std::uint64_t(kBase + 1002));
  EXPECT_GT(apart->walkGeneration(402), apart->walkGeneration(399));

  // Random histories with merges of up to four parents, several roots and
  // clock skew (children often older than their parents).
  std::mt19937 random(76);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    std::vector<GraphCommit> commits(std::size_t(1 + random() % 600));
    for (std::uint32_t index = 0; index < commits.size(); ++index) {
      commits[index].time = kBase + std::int64_t(random() % (round % 2 ? 50 : 100000));
      if (index == 0 || random() % 15 == 0) continue;
      const std::uint32_t count = 1 + (random() % 6 == 0 ? random() % 4 : 0);
      for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t parent = std::uint32_t(random() % index);
        if (std::find(commits[index].parents.begin(), commits[index].parents.end(), parent) ==
            commits[index].parents.end())
          commits[index].parents.push_back(parent);
      }
    }
    const std::optional<CommitGraphFile> file = CommitGraphFile::parse(graphOf(commits));
    ASSERT_TRUE(file);
    // Parents come before their children by position.
    std::vector<std::uint64_t> expected(commits.size());
    for (std::uint32_t index = 0; index < commits.size(); ++index) {
      expected[index] = std::uint64_t(commits[index].time);
      for (std::uint32_t parent : commits[index].parents)
        expected[index] = std::max(expected[index], expected[parent] + 1);
      ASSERT_EQ(file->walkGeneration(index), expected[index]) << "commit " << index;
    }
  }

  // Levels a writer did not compute let a cycle through the checks: the
  // walk then has the levels alone.
  const std::optional<CommitGraphFile> cyclic =
      CommitGraphFile::parse(graphOf({{{1}, kBase}, {{0}, kBase + 5}, {{}, kBase + 9}}, false));
  ASSERT_TRUE(cyclic);
  for (std::uint32_t index = 0; index < 3; ++index) EXPECT_EQ(cyclic->walkGeneration(index), 0u);
}

// libgit2 reads a kept copy while the copy is checked: one that fails the
// check, even one libgit2 itself would take, is never left with libgit2,
// and a copy of git's graph is made again.
TEST(CommitGraphCopy, ACopyThatFailsItsCheckIsNeverLeftWithLibgit2) {
  const auto flipped = [](QByteArray bytes) {
    bytes[100] = char(bytes[100] ^ 0x40);
    return bytes;
  };
  // libgit2 reads no generation, so it takes this one.
  const auto generationAtItsParents = [](QByteArray bytes) {
    setGenerationToItsParents(bytes, chunkStart(bytes, "CDAT"),
                              wordAt(bytes, chunkStart(bytes, "OIDF") + 255 * 4));
    return resealed(bytes);
  };
  struct Case {
    const char* name;
    bool ofGits;
    std::function<QByteArray(QByteArray)> damage;
  };
  const std::vector<Case> cases{
      {"git's copy, a byte flipped", true, flipped},
      {"git's copy, a generation broken under a valid checksum", true, generationAtItsParents},
      {"a walk's copy, a byte flipped", false, flipped},
      {"a walk's copy, a generation broken under a valid checksum", false, generationAtItsParents},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    History history(c.ofGits ? std::function<void(test::GitRepo&)>(writeWholeGraph) : [](test::GitRepo&) {});
    const QStringList expected = history.gitOrder();
    {
      const std::shared_ptr<Repository> first = Repository::make(history.repo.url(), false);
      ASSERT_TRUE(first);
      if (!c.ofGits) {
        walk(first);
        CommitGraphCopy::waitUntilKept();
      }
    }
    const std::optional<QString> path = c.ofGits ? CommitGraphCopy::copyPath(history.objects())
                                                 : CommitGraphCopy::walkedCopyPath(history.objects());
    ASSERT_TRUE(path);
    const QByteArray good = readAll(*path);
    ASSERT_TRUE(CommitGraphFile::parse(good));
    const QByteArray damaged = c.damage(good);
    ASSERT_NE(damaged, good);
    writeAll(*path, damaged);
    const QString copy = QFileInfo(*path).canonicalFilePath();

    const std::shared_ptr<Repository> repository = Repository::make(history.repo.url(), false);
    ASSERT_TRUE(repository);
    if (c.ofGits) {
      EXPECT_TRUE(repository->commitGraph());
      EXPECT_EQ(readAll(*path), good);
      // The damaged file was replaced: a map of it would be of a deleted one.
      EXPECT_EQ(test::residentKilobytesOfMapsUnder(::getpid(), copy + S(" (deleted)")), -1);
    } else {
      EXPECT_FALSE(repository->commitGraph());
      EXPECT_EQ(test::residentKilobytesOfMapsUnder(::getpid(), copy), -1);
    }
    EXPECT_EQ(walk(repository), expected);
    CommitGraphCopy::waitUntilKept();
  }
}
