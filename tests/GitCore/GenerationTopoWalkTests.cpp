#include "GitCore/git/CommitGraphFile.h"
#include "GitCore/git/GenerationTopoWalk.h"
#include "GitCore/git/GenerationTopoWalkStarts.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/RevWalk.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace vantry;

namespace {

using vantry::test::S;

class Consumer : public RevWalkClient {};

// How the generated commits are dated.
enum class Dates {
  increasing,  // each commit a minute after the one before
  fewEqual,    // from three dates only, so most commits tie
  allEqual,    // one date for every commit
  skewed,      // at random: children are often older than their parents
};

struct DatesCase {
  const char* name;
  Dates dates;
};

// A random history of branches, merges of two and three parents, several
// roots, branches and tags, written with fast-import in one run.
class GeneratedHistory {
 public:
  GeneratedHistory(std::uint32_t seed, int commits, Dates dates) : m_random(seed) {
    QByteArray stream;
    std::vector<int> tips;
    for (int mark = 1; mark <= commits; ++mark) {
      std::vector<int> parents;
      const int choice = int(m_random() % 20);
      if (tips.empty() || choice == 0) {
        // A new root.
      } else if (choice < 4 && tips.size() > 1) {
        parents = {pick(tips), pick(tips)};
        if (choice == 1 && tips.size() > 2) parents.push_back(pick(tips));
        std::sort(parents.begin() + 1, parents.end());
        parents.erase(std::unique(parents.begin() + 1, parents.end()), parents.end());
        if (parents[1] == parents[0]) parents.erase(parents.begin() + 1);
      } else if (choice < 6) {
        // A branch from somewhere in the past.
        parents = {1 + int(m_random() % std::uint32_t(mark - 1))};
      } else {
        parents = {pick(tips)};
      }
      for (int parent : parents) std::erase(tips, parent);
      tips.push_back(mark);
      stream += commitRecord(mark, parents, date(mark, dates));
    }
    for (std::size_t k = 0; k < tips.size(); ++k)
      stream += "reset refs/heads/b" + QByteArray::number(qsizetype(k)) +
                "\nfrom :" + QByteArray::number(tips[k]) + "\n\n";
    // Tags on inner commits too: starts that other starts reach.
    for (int k = 0; k < 6; ++k)
      stream += "reset refs/tags/t" + QByteArray::number(k) +
                "\nfrom :" + QByteArray::number(1 + int(m_random() % std::uint32_t(commits))) + "\n\n";
    stream += "reset refs/heads/main\nfrom :" + QByteArray::number(tips.back()) + "\n\n";
    importStream(stream);
    const QString marks = readMarks();
    for (const QString& line : marks.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      m_shas.append(line.section(QLatin1Char(' '), 1, 1));
  }

  // Writes git's default commit-graph for the commits among the first
  // `count` (and their ancestors), so that later ones lie outside it.
  void writeGraphOfFirst(int count) {
    QStringList input = m_shas.mid(0, count);
    runGit({S("commit-graph"), S("write"), S("--stdin-commits")}, input.join(QLatin1Char('\n')).toUtf8());
  }

  // A commit on `parents` (shas) dated `date`, written loose.
  QString addCommit(const QStringList& parents, std::int64_t date) {
    QByteArray record = "reset refs/imported/new\ncommit refs/imported/new\ncommitter C <c@example.com> " +
                        QByteArray::number(date) + " +0000\ndata 2\nn\n";
    for (qsizetype k = 0; k < parents.size(); ++k)
      record += (k == 0 ? "from " : "merge ") + parents[k].toLatin1() + "\n";
    runGit({S("fast-import"), S("--quiet")}, record + "\n");
    return repo.git({S("rev-parse"), S("refs/imported/new")});
  }

  // The commits every reference names, in the references' order.
  QStringList referencedCommits() {
    return repo.git({S("for-each-ref"), S("--format=%(objectname)")}).split(QLatin1Char('\n'));
  }

  QString objectPath(const QString& sha) const {
    return repo.path() + S("/.git/objects/") + sha.left(2) + QLatin1Char('/') + sha.mid(2);
  }

  const QStringList& shas() const { return m_shas; }
  QUrl url() const { return repo.url(); }
  test::GitRepo repo;

 private:
  int pick(const std::vector<int>& tips) { return tips[m_random() % tips.size()]; }

  std::int64_t date(int mark, Dates dates) {
    constexpr std::int64_t kBase = 1700000000;
    switch (dates) {
      case Dates::increasing:
        return kBase + 60 * mark;
      case Dates::fewEqual:
        return kBase + 60 * std::int64_t(m_random() % 3);
      case Dates::allEqual:
        return kBase;
      case Dates::skewed:
        return kBase + std::int64_t(m_random() % 100000);
    }
    return kBase;
  }

  static QByteArray commitRecord(int mark, const std::vector<int>& parents, std::int64_t date) {
    QByteArray record = "reset refs/heads/work\ncommit refs/heads/work\nmark :" + QByteArray::number(mark) +
                        "\ncommitter C <c@example.com> " + QByteArray::number(date) + " +0000\ndata 2\nc\n";
    for (std::size_t k = 0; k < parents.size(); ++k)
      record += (k == 0 ? "from :" : "merge :") + QByteArray::number(parents[k]) + "\n";
    return record + "\n";
  }

  void importStream(const QByteArray& stream) {
    runGit({S("fast-import"), S("--quiet"), S("--export-marks=") + repo.path() + S("/.git/marks")}, stream);
  }

  QString readMarks() {
    QFile file(repo.path() + S("/.git/marks"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // One line a commit, "<:mark> <sha>", in mark order once sorted.
    QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) {
      return a.section(QLatin1Char(' '), 0, 0).mid(1).toInt() <
             b.section(QLatin1Char(' '), 0, 0).mid(1).toInt();
    });
    return lines.join(QLatin1Char('\n'));
  }

  void runGit(const QStringList& arguments, const QByteArray& input) {
    QProcess git;
    git.setWorkingDirectory(repo.path());
    git.start(S("git"), arguments);
    git.write(input);
    git.closeWriteChannel();
    git.waitForFinished(60000);
    ASSERT_EQ(git.exitCode(), 0) << git.readAllStandardError().toStdString();
  }

  std::mt19937 m_random;
  QStringList m_shas;  // by mark, from 1
};

// HEAD alone, or the history view's starts (HEAD, every branch, remote
// branch and tag) and then some commits pushed directly, repeats among
// them. The first reads the least of the graph; the others start deep too.
QStringList historyWalk(const std::shared_ptr<Repository>& repository, const QStringList& extraStarts,
                        qsizetype limit = -1, bool headOnly = false,
                        RevWalkOptions sorting = RevWalkOptions::topological() | RevWalkOptions::time()) {
  RevWalk walk(repository);
  auto client = std::make_shared<Consumer>();
  walk.setSorting(sorting, client);
  walk.pushHead();
  if (!headOnly) {
    walk.pushGlob(S("refs/heads/*"));
    walk.pushGlob(S("refs/remotes/*"));
    walk.pushGlob(S("tags"));
  }
  for (const QString& sha : extraStarts) walk.push(*OID::fromUnsafeRawValue(sha));
  QStringList ids;
  while (limit < 0 || ids.size() < limit) {
    const std::optional<OID> oid = walk.next(client.get());
    if (!oid) break;
    ids.append(oid->rawValue());
  }
  return ids;
}

// Where two walks first part: -1 when they are the same.
qsizetype firstDifference(const QStringList& a, const QStringList& b) {
  for (qsizetype k = 0; k < std::min(a.size(), b.size()); ++k)
    if (a[k] != b[k]) return k;
  return a.size() == b.size() ? -1 : std::min(a.size(), b.size());
}

QList<OID> oids(const QStringList& shas) {
  QList<OID> list;
  for (const QString& sha : shas) list.append(*OID::fromUnsafeRawValue(sha));
  return list;
}

// libgit2's own walk from `starts`, pushed in order.
QStringList libgitWalk(const QUrl& url, const QList<OID>& starts, bool byTime) {
  const std::shared_ptr<Repository> repository = Repository::make(url, false, false);
  RevWalk walk(repository);
  auto client = std::make_shared<Consumer>();
  walk.setSorting(
      byTime ? RevWalkOptions::topological() | RevWalkOptions::time() : RevWalkOptions::topological(),
      client);
  for (const OID& start : starts) walk.push(start);
  QStringList ids;
  while (const std::optional<OID> oid = walk.next(client.get())) ids.append(oid->rawValue());
  return ids;
}

// The walk of the repository's graph from `starts`, asking `store`.
QStringList generationWalk(const std::shared_ptr<Repository>& repository, const QList<OID>& starts,
                           bool byTime, GenerationTopoWalkStarts* store, const QString& file) {
  GenerationTopoWalk walk(repository->commitGraph(), repository->handle(), starts, byTime, {}, store, file);
  QStringList ids;
  while (const std::optional<OID> oid = walk.next()) ids.append(oid->rawValue());
  return ids;
}

std::optional<GenerationTopoWalkStarts::Answer> keptAnswer(const QString& file) {
  QFile kept(file);
  if (!kept.open(QIODevice::ReadOnly)) return std::nullopt;
  return GenerationTopoWalkStarts::decode(kept.readAll());
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

struct GraphCase {
  const char* name;
  // How many of the commits, by mark, the graph is written for; 0: none.
  int graphOf;
};

}  // namespace

// The walk read a commit at a time from the graph gives the same commits
// in the same order as libgit2's walk of the whole history, with and without
// time, whatever the dates, with the graph covering all, some or none of the
// history.
TEST(GenerationTopoWalk, GivesLibgit2sOrder) {
  const std::vector<DatesCase> datesCases{{"increasing dates", Dates::increasing},
                                          {"few equal dates", Dates::fewEqual},
                                          {"one date for all", Dates::allEqual},
                                          {"clock skew", Dates::skewed}};
  constexpr int kCommits = 300;
  const std::vector<GraphCase> graphCases{
      {"no graph", 0}, {"graph of all", kCommits}, {"graph of the older half", kCommits / 2}};
  std::uint32_t seed = 1;
  for (const DatesCase& datesCase : datesCases) {
    for (int round = 0; round < 2; ++round, ++seed) {
      SCOPED_TRACE(testing::Message() << datesCase.name << ", seed " << seed);
      GeneratedHistory history(seed, kCommits, datesCase.dates);
      ASSERT_EQ(history.shas().size(), kCommits);
      // Pushed after the references: a root, a middle commit twice, the
      // newest.
      const QStringList extra{history.shas()[0], history.shas()[kCommits / 3], history.shas()[kCommits - 1],
                              history.shas()[kCommits / 3]};
      const std::shared_ptr<Repository> withoutGraph = Repository::make(history.url(), false, false);
      const QStringList expected = historyWalk(withoutGraph, extra);
      const QStringList expectedOfHead = historyWalk(withoutGraph, {}, -1, true);
      const QStringList expectedWithoutTime =
          historyWalk(withoutGraph, extra, -1, false, RevWalkOptions::topological());
      ASSERT_FALSE(expected.isEmpty());
      for (const GraphCase& graphCase : graphCases) {
        SCOPED_TRACE(graphCase.name);
        if (graphCase.graphOf > 0) history.writeGraphOfFirst(graphCase.graphOf);
        const std::shared_ptr<Repository> repository = Repository::make(history.url(), false);
        EXPECT_EQ(bool(repository->commitGraph()), graphCase.graphOf > 0);
        EXPECT_EQ(firstDifference(historyWalk(repository, extra), expected), -1);
        EXPECT_EQ(firstDifference(historyWalk(repository, extra, 25), expected.mid(0, 25)), -1);
        EXPECT_EQ(firstDifference(historyWalk(repository, {}, -1, true), expectedOfHead), -1);
        EXPECT_EQ(firstDifference(historyWalk(repository, extra, -1, false, RevWalkOptions::topological()),
                                  expectedWithoutTime),
                  -1);
      }
    }
  }
}

// Without any graph (as for a shallow clone) every commit is read from the
// object database, and the order is still libgit2's.
TEST(GenerationTopoWalk, WithoutAGraphGivesLibgit2sOrder) {
  constexpr int kCommits = 150;
  std::uint32_t seed = 40;
  for (const Dates dates : {Dates::increasing, Dates::fewEqual, Dates::skewed}) {
    for (const bool byTime : {true, false}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << (byTime ? ", by time" : ", without time"));
      GeneratedHistory history(seed++, kCommits, dates);
      const std::shared_ptr<Repository> repository = Repository::make(history.url(), false, false);
      const QStringList extra{history.shas()[0], history.shas()[kCommits / 2], history.shas()[kCommits / 2]};
      const QStringList expected = historyWalk(
          repository, extra, -1, true,
          byTime ? RevWalkOptions::topological() | RevWalkOptions::time() : RevWalkOptions::topological());
      QList<OID> starts{*OID::fromUnsafeRawValue(history.repo.head())};
      for (const QString& sha : extra) starts.append(*OID::fromUnsafeRawValue(sha));
      GenerationTopoWalk walk(nullptr, repository->handle(), starts, byTime);
      QStringList walked;
      while (const std::optional<OID> oid = walk.next()) walked.append(oid->rawValue());
      EXPECT_EQ(firstDifference(walked, expected), -1);
    }
  }
}

// The walk keeps libgit2's rules for the walker around it: the end resets
// the order and the starts, a new order drops a walk in progress, a hidden
// reference hands the walk to libgit2, and a tag of a tree is no start of
// a glob.
TEST(GenerationTopoWalk, KeepsTheWalkersRules) {
  GeneratedHistory history(7, 60, Dates::increasing);
  history.writeGraphOfFirst(60);
  const std::shared_ptr<Repository> repository = Repository::make(history.url(), false);
  ASSERT_TRUE(repository->commitGraph());
  history.repo.git({S("tag"), S("tree-tag"), S("main^{tree}")});
  const QStringList all = historyWalk(Repository::make(history.url(), false, false), {});

  RevWalk walk(repository);
  auto client = std::make_shared<Consumer>();
  const auto drain = [&] {
    QStringList ids;
    while (std::optional<OID> oid = walk.next(client.get())) ids.append(oid->rawValue());
    return ids;
  };
  walk.setSorting(RevWalkOptions::topological() | RevWalkOptions::time(), client);
  walk.pushHead();
  walk.pushGlob(S("refs/heads/*"));
  walk.pushGlob(S("refs/tags/*"));
  EXPECT_EQ(firstDifference(drain(), all), -1);
  // Over: nothing until pushed again, and then in libgit2's reset order.
  EXPECT_FALSE(walk.next(client.get()));
  walk.setSorting(RevWalkOptions::topological() | RevWalkOptions::time(), client);
  walk.pushHead();
  walk.pushGlob(S("refs/heads/*"));
  walk.pushGlob(S("refs/tags/*"));
  ASSERT_TRUE(walk.next(client.get()));
  // A new order mid-walk starts from nothing.
  walk.setSorting(RevWalkOptions::topological() | RevWalkOptions::time(), client);
  EXPECT_FALSE(walk.next(client.get()));

  walk.setSorting(RevWalkOptions::topological() | RevWalkOptions::time(), client);
  walk.pushReference(S("refs/heads/main"));
  walk.hideReference(S("refs/heads/main"));
  EXPECT_TRUE(drain().isEmpty());

  EXPECT_THROW(walk.pushReference(S("refs/tags/tree-tag")), LibGitError);
}

// With many starts (every reference and commits pushed directly, repeats
// among them) and dates that tie, the walk gives libgit2's order whether the
// answer to which starts no other start reaches is learnt anew (none kept), in
// memory, in the file only (another process), or in a file that is stale
// (another graph's) or damaged, which are counted anew and replaced.
TEST(GenerationTopoWalk, GivesLibgit2sOrderWithTheStartsAnswerKeptOrNot) {
  const std::vector<DatesCase> datesCases{{"few equal dates", Dates::fewEqual},
                                          {"one date for all", Dates::allEqual},
                                          {"clock skew", Dates::skewed}};
  constexpr int kCommits = 200;
  const std::vector<GraphCase> graphCases{{"graph of all", kCommits},
                                          {"graph of the older half", kCommits / 2}};
  std::uint32_t seed = 300;
  for (const DatesCase& datesCase : datesCases) {
    for (const GraphCase& graphCase : graphCases) {
      SCOPED_TRACE(testing::Message() << datesCase.name << ", " << graphCase.name << ", seed " << seed);
      GeneratedHistory history(seed, kCommits, datesCase.dates);
      history.writeGraphOfFirst(graphCase.graphOf);
      std::mt19937 random(seed++);
      QStringList shas = history.referencedCommits();
      for (int k = 0; k < 40; ++k) shas.append(history.shas()[qsizetype(random() % kCommits)]);
      const QList<OID> starts = oids(shas);
      const std::shared_ptr<Repository> repository = Repository::make(history.url(), false);
      ASSERT_TRUE(repository->commitGraph());
      const QByteArray graphChecksum = repository->commitGraph()->checksum().toByteArray();
      for (const bool byTime : {true, false}) {
        SCOPED_TRACE(byTime ? "by time" : "without time");
        const QStringList expected = libgitWalk(history.url(), starts, byTime);
        ASSERT_FALSE(expected.isEmpty());
        QTemporaryDir folder;
        const QString file = folder.filePath(S("walk-starts"));
        const auto walkWithNewStore = [&] {
          GenerationTopoWalkStarts store;
          const QStringList walked = generationWalk(repository, starts, byTime, &store, file);
          store.waitUntilKept();
          return walked;
        };

        EXPECT_EQ(firstDifference(generationWalk(repository, starts, byTime, nullptr, {}), expected), -1);
        GenerationTopoWalkStarts store;
        EXPECT_EQ(firstDifference(generationWalk(repository, starts, byTime, &store, file), expected), -1)
            << "kept nowhere";
        store.waitUntilKept();
        const std::optional<GenerationTopoWalkStarts::Answer> kept = keptAnswer(file);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->graphChecksum, graphChecksum);
        EXPECT_GT(std::count(kept->unreached.begin(), kept->unreached.end(), false), 0);
        EXPECT_EQ(firstDifference(generationWalk(repository, starts, byTime, &store, file), expected), -1)
            << "kept in memory";
        EXPECT_EQ(firstDifference(walkWithNewStore(), expected), -1) << "kept in the file";

        GenerationTopoWalkStarts::Answer stale = *kept;
        stale.graphChecksum[3] = char(stale.graphChecksum[3] ^ 0x40);
        writeFile(file, GenerationTopoWalkStarts::encode(stale));
        EXPECT_EQ(firstDifference(walkWithNewStore(), expected), -1) << "stale";
        ASSERT_TRUE(keptAnswer(file));
        EXPECT_EQ(keptAnswer(file)->graphChecksum, graphChecksum);

        QByteArray damaged = GenerationTopoWalkStarts::encode(*kept);
        // Among the answer's bits.
        damaged[damaged.size() - 21] = char(damaged[damaged.size() - 21] ^ 0x01);
        writeFile(file, damaged);
        EXPECT_EQ(firstDifference(walkWithNewStore(), expected), -1) << "damaged";
        EXPECT_TRUE(keptAnswer(file));
      }
    }
  }
}

// A window's walk from the same references keeps libgit2's order when
// they change after its answer was kept: a branch moved, a new tag, new
// commits outside the graph (dated like older ones), one reaching another.
TEST(GenerationTopoWalk, KeepsLibgit2sOrderAsTheStartsChange) {
  constexpr int kCommits = 200;
  GeneratedHistory history(91, kCommits, Dates::fewEqual);
  history.writeGraphOfFirst(kCommits);
  const QStringList extra{history.shas()[30], history.shas()[150]};
  const auto expectSameOrder = [&](const char* step) {
    SCOPED_TRACE(step);
    const QStringList expected = historyWalk(Repository::make(history.url(), false, false), extra);
    ASSERT_FALSE(expected.isEmpty());
    const std::shared_ptr<Repository> repository = Repository::make(history.url(), false);
    ASSERT_TRUE(repository->commitGraph());
    EXPECT_EQ(firstDifference(historyWalk(repository, extra), expected), -1);
    // Again, now that the answer is kept.
    EXPECT_EQ(firstDifference(historyWalk(repository, extra), expected), -1);
    EXPECT_EQ(firstDifference(historyWalk(repository, extra, 20), expected.mid(0, 20)), -1);
  };
  expectSameOrder("as made");
  history.repo.git({S("update-ref"), S("refs/heads/b0"), history.shas()[60]});
  expectSameOrder("a branch moved");
  history.repo.git({S("update-ref"), S("refs/tags/new-tag"), history.shas()[10]});
  expectSameOrder("a new tag");
  constexpr std::int64_t kTiedDate = 1700000000 + 60;
  const QString outside = history.addCommit({history.shas()[120]}, kTiedDate);
  history.repo.git({S("update-ref"), S("refs/heads/outside"), outside});
  expectSameOrder("a new start outside the graph");
  const QString merge = history.addCommit({history.repo.head(), outside}, kTiedDate);
  history.repo.git({S("update-ref"), S("refs/heads/merged"), merge});
  expectSameOrder("a start outside the graph reaching another");
}

// A commit outside the graph lost after an answer was kept cuts the lane
// through it: the starts the answer says only that lane reaches are still
// given, with their history, each commit once, and the loss after them, as
// a walk that learns the answer anew does; one that met the loss keeps no
// answer.
TEST(GenerationTopoWalk, AKeptAnswerLeavesNoCommitOutWhenACommitIsLost) {
  GeneratedHistory history(5, 80, Dates::increasing);
  history.writeGraphOfFirst(80);
  const QString below = history.addCommit({history.repo.head()}, 1700000000 + 60 * 100);
  const QString lost = history.addCommit({below}, 1700000000 + 60 * 101);
  const QString top = history.addCommit({lost}, 1700000000 + 60 * 102);
  const QList<OID> starts = oids({top, below, history.shas()[20]});
  const std::shared_ptr<Repository> repository = Repository::make(history.url(), false);
  ASSERT_TRUE(repository->commitGraph());
  QTemporaryDir folder;
  const QString file = folder.filePath(S("walk-starts"));
  GenerationTopoWalkStarts store;
  const QStringList whole = generationWalk(repository, starts, true, &store, file);
  ASSERT_EQ(whole.mid(0, 3), QStringList({top, lost, below}));
  ASSERT_TRUE(
      store.find(repository->commitGraph()->checksum(), std::vector<OID>(starts.begin(), starts.end()), {}));
  ASSERT_TRUE(QFile::remove(history.objectPath(lost)));
  // One that never read the commit it lost.
  const std::shared_ptr<Repository> damaged = Repository::make(history.url(), false);

  const auto walkUntilTheLoss = [&](GenerationTopoWalkStarts* asked, const QString& keptIn) {
    GenerationTopoWalk walk(damaged->commitGraph(), damaged->handle(), starts, true, {}, asked, keptIn);
    QStringList ids;
    try {
      while (const std::optional<OID> oid = walk.next()) ids.append(oid->rawValue());
      ADD_FAILURE() << "the loss was not reported";
    } catch (const LibGitError&) {
    }
    return ids;
  };
  QStringList withoutLost = whole;
  withoutLost.removeAll(lost);
  QStringList remembered = walkUntilTheLoss(&store, file);
  EXPECT_EQ(remembered.size(), withoutLost.size());
  EXPECT_EQ(remembered.first(), top);
  std::sort(remembered.begin(), remembered.end());
  std::sort(withoutLost.begin(), withoutLost.end());
  EXPECT_EQ(remembered, withoutLost);

  GenerationTopoWalkStarts fresh;
  QStringList counted = walkUntilTheLoss(&fresh, folder.filePath(S("other")));
  EXPECT_EQ(counted.size(), withoutLost.size());
  fresh.waitUntilKept();
  EXPECT_FALSE(
      fresh.find(repository->commitGraph()->checksum(), std::vector<OID>(starts.begin(), starts.end()), {}));
  EXPECT_FALSE(QFile::exists(folder.filePath(S("other"))));
}

// A parent outside the graph that cannot be read is logged once, whichever
// of the walk's passes ask for it: the marking of the starts other starts
// reach and the count both do, unless the answer was kept.
TEST(GenerationTopoWalk, LogsAnUnreadableParentOnce) {
  GeneratedHistory history(7, 40, Dates::increasing);
  history.writeGraphOfFirst(40);
  const QString lost = history.addCommit({history.repo.head()}, 1700000000 + 60 * 50);
  const QString top = history.addCommit({lost}, 1700000000 + 60 * 51);
  const QList<OID> starts = oids({top, history.shas()[10]});
  QTemporaryDir folder;
  const QString file = folder.filePath(S("walk-starts"));
  GenerationTopoWalkStarts kept;
  generationWalk(Repository::make(history.url(), false), starts, true, &kept, file);
  kept.waitUntilKept();
  ASSERT_TRUE(QFile::remove(history.objectPath(lost)));

  struct Case {
    const char* name;
    bool readsGraph;
    bool asksKeptAnswer;
  };
  const std::vector<Case> cases = {
      {"the answer learnt", true, false},
      {"the answer kept", true, true},
      {"no graph", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::shared_ptr<Repository> repository = Repository::make(history.url(), false, c.readsGraph);
    ASSERT_EQ(bool(repository->commitGraph()), c.readsGraph);
    GenerationTopoWalkStarts fresh;
    test::LogCapture log;
    GenerationTopoWalk walk(repository->commitGraph(), repository->handle(), starts, true, {},
                            c.asksKeptAnswer ? &kept : &fresh, c.asksKeptAnswer ? file : QString());
    QStringList given;
    EXPECT_THROW(
        {
          while (const std::optional<OID> oid = walk.next()) given.append(oid->rawValue());
        },
        LibGitError);
    EXPECT_EQ(given.first(), top);
    EXPECT_FALSE(given.contains(lost));
    const std::vector<QString> errors = log.libgitErrors();
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(), [&](const QString& e) { return e.contains(lost); }),
              1)
        << QStringList(errors.begin(), errors.end()).join(S(" | ")).toStdString();
  }
}
