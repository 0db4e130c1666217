/*
 * Talks to the diff service through a client connection, without the manager, and checks the exact
 * series of answers to each request. A test sends a request, waits until the expected number of
 * answers has come, and then calls settle with a commit that is known to be good, to show that
 * nothing more follows. The answer to settle's own request does not appear among the client's
 * answers, so running totals stay exact. Answers pile up over the life of a client, which is why
 * the tests count from what they have already seen.
 */
#include "tests/Services/ServiceTestSupport.h"
#include "tests/common/LooseObjectDamage.h"

#include <gmock/gmock.h>

#include <QUuid>

#include <cstdint>

using namespace vantry;
using namespace vantry::test;

namespace {

// The whole answer that follows a cut one carries this value as its populated line count, not a
// number of lines counted.
constexpr std::int64_t kWholeLineCount = INT64_MAX;

// What one answer should say.
struct Expected {
  DiffResolverStatus status;
  std::int64_t populatedLineCount;  // -1: any positive count
};

// The expected list must not be empty, since the last answer is read after only the sizes have
// been compared. A failed ASSERT leaves this function alone; the calling test goes on. Just the
// last answer has to be complete, as an earlier one may be cut.
void expectAnswers(const std::vector<CommitDiffWrapper>& answers, const std::vector<Expected>& expected,
                   std::size_t deltaCount) {
  ASSERT_EQ(answers.size(), expected.size());
  for (std::size_t i = 0; i < answers.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(answers[i].status(), expected[i].status);
    if (expected[i].populatedLineCount < 0) {
      EXPECT_GT(answers[i].populatedLineCount(), 0);
    } else {
      EXPECT_EQ(answers[i].populatedLineCount(), expected[i].populatedLineCount);
    }
  }
  const std::vector<Delta> whole = answers.back().deltas();
  EXPECT_EQ(whole.size(), deltaCount);
  for (const Delta& delta : whole) EXPECT_FALSE(delta.isTruncated());
}

}  // namespace

TEST(CommitDiffService, AnswersOnceWhenTheDiffFitsAndTwiceWhenItIsCut) {
  GitRepo repo;
  repo.commitFile(QStringLiteral("base.txt"), numberedLines(3, QStringLiteral("base")),
                  QStringLiteral("base"));
  const QString small = commitFiles(repo, 1, 5, QStringLiteral("small"));
  const QString large = commitFiles(repo, 3, 30, QStringLiteral("large"));
  // The file is already tracked, so git stash picks up the change, and the stash commit then
  // differs from its parent in this one file.
  repo.writeFile(QStringLiteral("base.txt"), numberedLines(3, QStringLiteral("stashed")));
  repo.git({QStringLiteral("stash"), QStringLiteral("-q")});
  const QString stash = repo.git({QStringLiteral("rev-parse"), QStringLiteral("stash@{0}")});

  struct Case {
    const char* name;
    QString sha;
    bool isStash;
    std::int64_t maxVisibleLineCount;
    // One entry for each answer, in order of arrival. With a budget of 10, the 3 * 30 = 90 lines
    // give a cut answer and then a whole one; the same request again gives a single whole answer.
    // A stash is answered once and whole even with a budget of 1, with a line count of 0 the first
    // time and 1000 from the cache.
    std::vector<Expected> expected;
    std::size_t deltaCount;
  };
  const QUuid requester = QUuid::createUuid();
  // In order: the repeats are answered from the service's cache.
  const std::vector<Case> cases = {
      {"fits", small, false, 1000, {{DiffResolverStatus::full, -1}}, 1},
      {"cut",
       large,
       false,
       10,
       {{DiffResolverStatus::visibleLines, -1}, {DiffResolverStatus::full, kWholeLineCount}},
       3},
      {"cut, repeated", large, false, 10, {{DiffResolverStatus::full, -1}}, 3},
      {"stash", stash, true, 1, {{DiffResolverStatus::full, 0}}, 1},
      {"stash, repeated", stash, true, 1, {{DiffResolverStatus::full, 1000}}, 1},
  };
  // One connection throughout: the service, and its cache, live as long as
  // a connection does.
  auto client = CommitDiffClient::connect();
  // The number of answers that belong to earlier cases. After "fits" it is 1; "cut" brings the
  // total to 3, the first 1 is erased, two remain to be compared, and it becomes 3.
  std::size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    client->request(repo.path(), c.sha, requester, c.maxVisibleLineCount, c.isStash);
    ASSERT_TRUE(client->answers.waitForCount(seen + c.expected.size()));
    ASSERT_TRUE(client->settle(repo.path(), small));  // nothing more may follow
    std::vector<CommitDiffWrapper> answers = client->answers.items();
    answers.erase(answers.begin(), answers.begin() + std::ptrdiff_t(seen));
    seen += answers.size();
    for (const CommitDiffWrapper& answer : answers) {
      EXPECT_EQ(answer.sha(), c.sha);
      EXPECT_EQ(answer.requesterID(), requester);
      EXPECT_EQ(answer.isStash(), c.isStash);
      EXPECT_EQ(answer.diffContext(), c.isStash ? QStringLiteral("stash") : QStringLiteral("commit"));
    }
    expectAnswers(answers, c.expected, c.deltaCount);
  }
}

TEST(CommitDiffService, ANewerRequestOfTheSameRequesterSupersedesTheOlder) {
  GitRepo repo;
  // 300 files of 100 lines make 30000 lines, so the diff is far over the budget of 10 and there is
  // a second, whole answer left to cancel.
  const QString older = commitFiles(repo, 300, 100, QStringLiteral("older"));
  const QString newer = commitFiles(repo, 1, 5, QStringLiteral("newer"));
  auto client = CommitDiffClient::connect();
  const QUuid requester = QUuid::createUuid();
  const QUuid other = QUuid::createUuid();

  // The same large commit is asked for by two requesters, and only one of them asks for something
  // newer. This shows that a request is superseded per requester, not per commit or per
  // connection.
  client->request(repo.path(), older, other, 10);
  client->request(repo.path(), older, requester, 10);
  client->request(repo.path(), newer, requester, 10);

  ASSERT_TRUE(client->answers.waitUntil([&](const std::vector<CommitDiffWrapper>& answers) {
    int whole = 0;
    for (const CommitDiffWrapper& answer : answers) {
      if (answer.status() == DiffResolverStatus::full) ++whole;
    }
    return whole >= 2;  // the newer commit, and the older one for the other requester
  })) <<
      [&] {
        // This runs only if the wait fails, and lists which answers did arrive.
        std::string seen;
        for (const CommitDiffWrapper& answer : client->answers.items()) {
          seen += (answer.sha() == older ? "older " : "newer ") +
                  std::string(answer.requesterID() == other ? "other " : "requester ") +
                  rawValue(answer.status()).toStdString() + "; ";
        }
        return seen;
      }();
  // Nothing more may follow: the superseded request's whole answer least of all.
  GitRepo control;
  ASSERT_TRUE(client->settle(control.path(), commitFiles(control, 1, 1, QStringLiteral("control"))));

  const std::vector<CommitDiffWrapper> answers = client->answers.items();
  // May stay empty: the cut answer to the older request can go out before the newer request is
  // read, or not at all. Both are accepted, but an older answer must not come after the newer one,
  // or it would replace it for the requester.
  std::vector<std::size_t> olderForRequester;
  // Optional because index 0 is a valid place for the newer answer.
  std::optional<std::size_t> firstNewer;
  int wholeOlderForOther = 0;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    if (answers[i].requesterID() == other) {
      if (answers[i].status() == DiffResolverStatus::full) ++wholeOlderForOther;
    } else if (answers[i].sha() == older) {
      olderForRequester.push_back(i);
      EXPECT_NE(answers[i].status(), DiffResolverStatus::full) << "the superseded request was completed";
    } else if (!firstNewer) {
      firstNewer = i;
    }
  }
  ASSERT_TRUE(firstNewer);
  for (std::size_t index : olderForRequester) EXPECT_LT(index, *firstNewer);
  // The newer commit adds 5 lines, which is within the budget of 10, so a single answer is due.
  EXPECT_EQ(client->answersFor(newer).size(), 1u);
  EXPECT_EQ(wholeOlderForOther, 1) << "another requester's request is not cancelled";
}

TEST(CommitDiffService, AFailedRequestIsLoggedAnsweredWithItsFailureAndTheServiceKeepsServing) {
  // In place before the first request is sent, as the service's log lines are looked for after
  // each failure.
  StderrCapture log;
  GitRepo repo;
  const QString good = commitFiles(repo, 1, 5, QStringLiteral("good"));
  auto client = CommitDiffClient::connect();
  const QUuid requester = QUuid::createUuid();

  struct Case {
    const char* name;
    QString repositoryPath;
    QString sha;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"no repository", repo.path() + QStringLiteral("/missing"), good, "/missing"},
      {"not an id", repo.path(), QStringLiteral("not-a-commit"), "not an object id"},
      {"unknown commit", repo.path(), QString(40, QLatin1Char('1')), ""},
  };
  pid_t pid = 0;
  // Each case adds two answers, one failure and one good diff, so the total is 6 at the end. A
  // failure that was answered twice or not at all would shift the later ones.
  std::size_t served = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh requester id for each failing request, so the good request that follows comes from
    // another requester and cannot supersede it.
    client->request(c.repositoryPath, c.sha, QUuid::createUuid(), 1000);
    ASSERT_TRUE(client->answers.waitForCount(++served));
    const CommitDiffWrapper failed = client->answers.items().back();
    EXPECT_EQ(failed.sha(), c.sha);
    ASSERT_TRUE(failed.failure());
    EXPECT_THAT(failed.failure()->reason().toStdString(), testing::HasSubstr(c.reason));
    EXPECT_TRUE(failed.deltas().empty());
    EXPECT_TRUE(log.hasLine({QStringLiteral("patchloom["), QStringLiteral("Failed to compute the diff of")}));
    client->request(repo.path(), good, requester, 1000);
    ASSERT_TRUE(client->answers.waitForCount(++served));
    EXPECT_FALSE(client->answers.items().back().failure());
    // Taken in the first round, after the service has answered. Later rounds compare with it,
    // because a service that crashed and was started again would also answer the good request.
    if (pid == 0) pid = client->connection->processIdentifier();
    EXPECT_EQ(client->connection->processIdentifier(), pid) << "the service was restarted";
  }
}

// A commit whose tree or blob cannot be read is answered once, with the
// failure naming the object and the damage (the whole diff's for a tree,
// the file's for a blob): never as a change, never not at all.
TEST(CommitDiffService, ACommitWithADamagedObjectIsAnsweredWithTheDamage) {
  auto client = CommitDiffClient::connect();
  // An undamaged repository kept apart for settle, whose request has to succeed whatever was done
  // to the other one.
  GitRepo sound;
  const QString soundHead = commitFiles(sound, 1, 1, QStringLiteral("sound"));
  std::size_t served = 0;
  for (const LooseObjectDamage& damage : looseObjectDamages()) {
    for (const char* object : {"HEAD^{tree}", "HEAD:a.txt"}) {
      SCOPED_TRACE(std::string(damage.name) + ", " + object);
      // A new repository for each combination, so that one damage never adds to another.
      GitRepo repo;
      repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("one\n"), QStringLiteral("first"));
      const QString head =
          repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("two\n"), QStringLiteral("second"));
      // The id has to be read before the damage, since git needs the tree intact to resolve the
      // path to the blob.
      const QString id = repo.git({QStringLiteral("rev-parse"), QString::fromLatin1(object)});
      damage.apply(repo, id);
      // Cut to one line, so that the whole follows the first part: the
      // failure ends the request whichever part meets it.
      client->request(repo.path(), head, QUuid::createUuid(), 1);
      ASSERT_TRUE(client->answers.waitForCount(++served));
      ASSERT_TRUE(client->settle(sound.path(), soundHead));  // nothing more may follow
      ASSERT_EQ(client->answers.items().size(), served);
      const CommitDiffWrapper answer = client->answers.items().back();
      EXPECT_EQ(answer.sha(), head);
      // A damaged root tree fails the diff; a damaged blob is its file's
      // failure, carried in the file's delta.
      std::optional<DiffFailure> failure = answer.failure();
      // With a damaged blob the diff itself succeeds: the file is still listed under its path, but
      // with no hunks and with a failure of its own. That failure is copied into the same
      // variable, so the checks below serve both kinds of damage.
      if (QByteArray(object) == "HEAD:a.txt") {
        EXPECT_FALSE(failure);
        const std::vector<Delta> deltas = answer.deltas();
        ASSERT_EQ(deltas.size(), 1u);
        EXPECT_EQ(deltas[0].displayPath(), QStringLiteral("a.txt"));
        EXPECT_TRUE(deltas[0].patch.hunks.empty());
        if (deltas[0].failure) failure = *deltas[0].failure;
      }
      ASSERT_TRUE(failure);
      EXPECT_EQ(failure->object(), id);
      // Some kinds of damage give no text to look for; for those it is enough that the failure
      // names the object.
      if (*damage.says) {
        EXPECT_THAT(failure->reason().toStdString(), testing::HasSubstr(damage.says));
      }
    }
  }
}

// The cut answer is the start of the whole one, renames found in both.
TEST(CommitDiffService, TheCutAnswerBeginsTheWholeOne) {
  GitRepo repo;
  repo.commitFile(QStringLiteral("a/moved.txt"), numberedLines(40, QStringLiteral("moved")),
                  QStringLiteral("base"));
  // The move is only staged here and is committed together with the six new files, which gives the
  // 1 + 6 = 7 deltas expected below. The 40 lines are unchanged, so the move can be recognised as
  // a rename.
  repo.git({QStringLiteral("mv"), QStringLiteral("a/moved.txt"), QStringLiteral("a/renamed.txt")});
  const QString sha = commitFiles(repo, 6, 30, QStringLiteral("b"));
  auto client = CommitDiffClient::connect();
  client->request(repo.path(), sha, QUuid::createUuid(), 10);
  ASSERT_TRUE(client->answers.waitForCount(2));
  const std::vector<CommitDiffWrapper> answers = client->answers.items();
  ASSERT_EQ(answers[0].status(), DiffResolverStatus::visibleLines);
  const std::vector<Delta> first = answers[0].deltas();
  const std::vector<Delta> whole = answers[1].deltas();
  ASSERT_EQ(whole.size(), 7u);
  ASSERT_GE(first.size(), 1u);
  // The six new files add 180 lines against a budget of 10, so the cut answer must leave some
  // files out.
  ASSERT_LT(first.size(), whole.size());
  EXPECT_EQ(first.front().type, DeltaType::renamed);
  for (std::size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(first[i].newFile->path, whole[i].newFile->path);
    // Equal line counts mean that the cut falls between files: a file that is in the first answer
    // is there in full.
    EXPECT_EQ(first[i].lineCount(), whole[i].lineCount());
  }
}
