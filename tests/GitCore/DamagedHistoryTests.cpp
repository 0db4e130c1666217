#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/RevWalk.h"
#include "GitCore/history/CommitRowItemSequence.h"
#include "GitCore/history/CommitSequence.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/DamagedFiles.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>

using namespace vantry;
using vantry::test::truncateToHalf;

namespace {

using vantry::test::S;

QSet<QString> asSet(const QStringList& shas) { return QSet<QString>(shas.begin(), shas.end()); }

// main: first, second, a merge of a side commit, third; "side" at the side
// commit and "zebra" at a commit of its own on first.
struct SampleHistory {
  SampleHistory() {
    first = repo.commitFile(S("a.txt"), S("1\n"), S("first"));
    second = repo.commitFile(S("a.txt"), S("2\n"), S("second"));
    repo.git({S("checkout"), S("-q"), S("-b"), S("side")});
    side = repo.commitFile(S("s.txt"), S("s\n"), S("side"));
    repo.git({S("checkout"), S("-q"), S("-b"), S("zebra"), first});
    zebra = repo.commitFile(S("z.txt"), S("z\n"), S("zebra"));
    repo.git({S("checkout"), S("-q"), S("main")});
    repo.git({S("merge"), S("-q"), S("--no-ff"), S("-m"), S("merge"), S("side")});
    merge = repo.head();
    third = repo.commitFile(S("a.txt"), S("3\n"), S("third"));
    all = {first, second, side, zebra, merge, third};
  }

  QString objectPath(const QString& sha) const {
    return repo.filePath(S(".git/objects/") + sha.left(2) + QLatin1Char('/') + sha.mid(2));
  }
  // Two commits of every branch, cloned into `clone`; answers its folder.
  QString cloneShallow() {
    clone.git(
        {S("clone"), S("-q"), S("--no-single-branch"), S("--depth"), S("2"), repo.url().toString(), S(".")},
        nullptr, clone.path());
    return clone.path();
  }

  test::GitRepo repo;
  test::GitRepo clone{false};
  QString first, second, side, zebra, merge, third;
  QSet<QString> all;
};

// What a history sequence of every branch and tag gives, and what it
// reported.
struct Walked {
  QStringList shas;
  QStringList failures;
};

Walked walkHistory(const std::shared_ptr<Repository>& repository) {
  Walked walked;
  const auto walk = std::make_shared<RevWalk>(repository);
  const std::shared_ptr<CommitSequence> sequence = CommitSequence::make(
      walk, Source::allBranchesAndTags(), CommitSequence::kHistorySorting,
      [&walked](const LibGitError& error) { walked.failures.append(error.message().value_or(QString())); });
  if (!sequence) return walked;
  while (std::optional<Commit> commit = sequence->next()) walked.shas.append(commit->oid().rawValue());
  return walked;
}

}  // namespace

// The first damage the history meets is reported once, saying what it hit,
// and every commit reachable around the damage is still walked.
TEST(DamagedHistory, ReportsTheFirstDamageAndWalksWhatItCanReach) {
  struct Case {
    const char* name;
    // Damages the sample and answers the folder to walk (the sample's own
    // when empty).
    std::function<QString(SampleHistory&)> damage;
    // The commits walked; null where the walk cannot go on.
    std::function<QSet<QString>(SampleHistory&)> walked;
    // A text the one report holds; null: nothing is reported.
    std::function<QString(const SampleHistory&)> reported;
  };
  const auto everything = [](SampleHistory& h) { return h.all; };
  const auto aroundSecond = [](SampleHistory& h) { return h.all - QSet<QString>{h.second}; };
  const std::vector<Case> cases = {
      {"nothing damaged", [](SampleHistory&) { return QString(); }, everything, nullptr},
      // Loose references are read before packed ones: the broken one comes
      // first.
      {"a branch at a missing object",
       [](SampleHistory& h) {
         h.repo.git({S("pack-refs"), S("--all")});
         h.repo.writeBytes(S(".git/refs/heads/broken"), "1234567890123456789012345678901234567890\n");
         return QString();
       },
       everything, [](const SampleHistory&) { return S("refs/heads/broken"); }},
      {"HEAD's commit cut short",
       [](SampleHistory& h) {
         truncateToHalf(h.objectPath(h.third));
         return QString();
       },
       [](SampleHistory& h) {
         return QSet<QString>{h.first, h.second, h.side, h.zebra};
       },
       [](const SampleHistory& h) { return h.third; }},
      {"HEAD unreadable",
       [](SampleHistory& h) {
         h.repo.writeBytes(S(".git/HEAD"), "garbage\n");
         return QString();
       },
       everything, [](const SampleHistory&) { return S("HEAD"); }},
      {"the packed references holding garbage",
       [](SampleHistory& h) {
         h.repo.git({S("pack-refs"), S("--all")});
         h.repo.writeBytes(S(".git/packed-refs"), "garbage\n");
         return QString();
       },
       [](SampleHistory&) { return QSet<QString>(); }, [](const SampleHistory&) { return S("packed"); }},
      {"HEAD on a branch without commits",
       [](SampleHistory& h) {
         h.repo.git({S("checkout"), S("-q"), S("--orphan"), S("new")});
         return QString();
       },
       everything, nullptr},
      // The lanes through it end there; every other commit is walked.
      {"a parent cut short",
       [](SampleHistory& h) {
         truncateToHalf(h.objectPath(h.second));
         return QString();
       },
       aroundSecond, [](const SampleHistory& h) { return h.second; }},
      {"a parent missing",
       [](SampleHistory& h) {
         QFile::remove(h.objectPath(h.second));
         return QString();
       },
       aroundSecond, [](const SampleHistory& h) { return h.second; }},
      {"a parent missing beside a commit-graph that predates it",
       [](SampleHistory& h) {
         h.repo.git({S("commit-graph"), S("write"), S("--reachable")});
         const QString fourth = h.repo.commitFile(S("a.txt"), S("4\n"), S("fourth"));
         h.repo.commitFile(S("a.txt"), S("5\n"), S("fifth"));
         QFile::remove(h.objectPath(fourth));
         return QString();
       },
       [](SampleHistory& h) {
         return QSet<QString>{h.repo.head(), h.side, h.second, h.first, h.zebra};
       },
       [](const SampleHistory&) { return S("not found"); }},
      // The graph leads the walk past the missing commit; loading it ends
      // the history there.
      {"a commit missing beside a commit-graph",
       [](SampleHistory& h) {
         h.repo.git({S("commit-graph"), S("write"), S("--reachable")});
         QFile::remove(h.objectPath(h.merge));
         return QString();
       },
       [](SampleHistory& h) { return QSet<QString>{h.third}; },
       [](const SampleHistory& h) { return h.merge; }},
      // Its roots' parents were never fetched: no damage at all.
      {"a shallow clone", [](SampleHistory& h) { return h.cloneShallow(); },
       [](SampleHistory& h) {
         return asSet(h.clone.git({S("rev-list"), S("--all")}).split(QLatin1Char('\n')));
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SampleHistory history;
    const QString folder = c.damage(history);
    const std::shared_ptr<Repository> repository =
        Repository::make(QUrl::fromLocalFile(folder.isEmpty() ? history.repo.path() : folder), false);
    ASSERT_TRUE(repository);
    const Walked walked = walkHistory(repository);
    if (c.walked) {
      EXPECT_EQ(asSet(walked.shas), c.walked(history));
    }
    if (c.reported) {
      ASSERT_EQ(walked.failures.size(), 1) << walked.failures.join(S(" | ")).toStdString();
      EXPECT_TRUE(walked.failures.front().contains(c.reported(history)))
          << walked.failures.front().toStdString();
    } else {
      EXPECT_EQ(walked.failures, QStringList());
    }
  }
}

// Only damage is reported: a name that names no reference, as ORIG_HEAD
// before any reset, is absent; a branch at a missing object is damaged.
TEST(DamagedHistory, AReferenceThatIsAbsentIsNoDamage) {
  SampleHistory history;
  history.repo.writeBytes(S(".git/refs/heads/broken"), "1234567890123456789012345678901234567890\n");
  const std::shared_ptr<Repository> repository = Repository::make(history.repo.url(), false);
  const auto failureOf = [&](const QStringList& names) {
    const auto walk = std::make_shared<RevWalk>(repository);
    QStringList failures;
    const std::shared_ptr<CommitSequence> sequence = CommitSequence::make(
        walk, Source::referenceNames(names), CommitSequence::kHistorySorting,
        [&failures](const LibGitError& error) { failures.append(error.message().value_or(QString())); });
    QSet<QString> walked;
    while (sequence)
      if (const std::optional<Commit> commit = sequence->next())
        walked.insert(commit->oid().rawValue());
      else
        break;
    return std::pair(walked, failures);
  };
  const auto [absent, absentFailures] = failureOf({S("HEAD"), S("ORIG_HEAD")});
  EXPECT_EQ(absent, history.all - QSet<QString>{history.zebra});
  EXPECT_EQ(absentFailures, QStringList());
  const auto [broken, brokenFailures] = failureOf({S("refs/heads/broken"), S("refs/heads/zebra")});
  EXPECT_EQ(broken, (QSet<QString>{history.first, history.zebra}));
  ASSERT_EQ(brokenFailures.size(), 1);
  EXPECT_TRUE(brokenFailures.front().contains(S("refs/heads/broken")))
      << brokenFailures.front().toStdString();
}

// A shallow clone's history runs children before parents and ends at its
// roots: no lane is drawn down to a parent it lacks.
TEST(DamagedHistory, AShallowClonesLanesEndAtItsRoots) {
  SampleHistory history;
  const std::shared_ptr<Repository> repository =
      Repository::make(QUrl::fromLocalFile(history.cloneShallow()), false);
  ASSERT_TRUE(repository);
  ASSERT_FALSE(repository->shallowCommits().isEmpty());
  const auto walk = std::make_shared<RevWalk>(repository);
  const auto commits =
      CommitSequence::make(walk, Source::allBranchesAndTags(), CommitSequence::kHistorySorting);
  ASSERT_TRUE(commits);
  CommitRowItemSequence rows(commits, nullptr, true, repository, std::nullopt);
  QStringList shown;
  QSet<QString> targets;
  while (const std::shared_ptr<CommitRowItem> row = rows.next()) {
    const QString sha = row->commit()->oid().rawValue();
    EXPECT_FALSE(shown.contains(sha));
    // Every commit comes before its parents.
    for (const OID& parent : row->commit()->parentOIDs()) EXPECT_FALSE(shown.contains(parent.rawValue()));
    shown.append(sha);
    for (const RawTrack& track : row->parentTracks()) targets.insert(track.target());
  }
  EXPECT_EQ(asSet(shown), asSet(history.clone.git({S("rev-list"), S("--all")}).split(QLatin1Char('\n'))));
  EXPECT_TRUE(asSet(shown).contains(targets)) << "a lane leads below the roots";
}

// git reads no commit-graph in a shallow repository, whose graph may name
// parents the clone no longer has: neither does the repository.
TEST(DamagedHistory, AShallowRepositorysGraphIsLeftUnread) {
  SampleHistory history;
  history.repo.git({S("commit-graph"), S("write"), S("--reachable")});
  EXPECT_TRUE(Repository::make(history.repo.url(), false)->commitGraph());
  // Both children of the first commit.
  history.repo.writeBytes(S(".git/shallow"), (history.second + S("\n") + history.zebra + S("\n")).toLatin1());
  const std::shared_ptr<Repository> shallow = Repository::make(history.repo.url(), false);
  EXPECT_FALSE(shallow->commitGraph());
  EXPECT_EQ(shallow->shallowCommits(),
            (QSet<OID>{*OID::fromRawValue(history.second), *OID::fromRawValue(history.zebra)}));
  // The walk ends at the commits the file names.
  EXPECT_EQ(asSet(walkHistory(shallow).shas), history.all - QSet<QString>{history.first});
}
