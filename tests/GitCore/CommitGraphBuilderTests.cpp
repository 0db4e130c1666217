#include "GitCore/git/CommitGraphCopy.h"
#include "GitCore/git/CommitGraphFile.h"
#include "GitCore/git/OID.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/RevWalk.h"
#include "GitCore/history/CommitRowItemSequence.h"
#include "GitCore/history/CommitSequence.h"
#include "tests/GitCore/GitFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <random>

using namespace vantry;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A random history of topic branches forked from older commits and merged
// back (now and then three at once), a second root, branches left open,
// lightweight and annotated tags on inner commits, and commit times drawn
// from a few values, so that many commits tie; written with fast-import.
class TopicHistory {
 public:
  TopicHistory(std::uint32_t seed, int commits) {
    std::mt19937 random(seed);
    QByteArray stream;
    std::vector<int> mainline;
    std::vector<int> topics;
    const auto record = [&](const char* branch, const std::vector<int>& parents) {
      const int mark = ++m_marks;
      const QByteArray time = QByteArray::number(1700000000 + 3600 * qint64(random() % 4));
      stream += QByteArray("commit refs/heads/") + branch + "\nmark :" + QByteArray::number(mark) +
                "\nauthor A <a@example.com> " + time + " +0100\ncommitter C <c@example.com> " + time +
                " -0500\ndata 2\nc\n";
      for (std::size_t k = 0; k < parents.size(); ++k)
        stream += (k == 0 ? "from :" : "merge :") + QByteArray::number(parents[k]) + "\n";
      stream += "\n";
      return mark;
    };
    mainline.push_back(record("main", {}));
    while (m_marks < commits) {
      const int choice = int(random() % 10);
      if (choice < 3) {
        const int from = mainline[mainline.size() - 1 - random() % std::min<std::size_t>(8, mainline.size())];
        stream += "reset refs/heads/topic\nfrom :" + QByteArray::number(from) + "\n\n";
        topics.push_back(record("topic", {from}));
      } else if (choice < 5 && !topics.empty()) {
        std::vector<int> parents{mainline.back(), topics.back()};
        topics.pop_back();
        if (choice == 4 && !topics.empty()) {
          parents.push_back(topics.back());
          topics.pop_back();
        }
        stream += "reset refs/heads/main\nfrom :" + QByteArray::number(mainline.back()) + "\n\n";
        mainline.push_back(record("main", parents));
      } else if (choice == 5) {
        stream += "reset refs/heads/other\n";
        topics.push_back(record("other", {}));
      } else {
        stream += "reset refs/heads/main\nfrom :" + QByteArray::number(mainline.back()) + "\n\n";
        mainline.push_back(record("main", {mainline.back()}));
      }
    }
    for (std::size_t k = 0; k < topics.size(); ++k)
      stream += "reset refs/heads/open" + QByteArray::number(qulonglong(k)) +
                "\nfrom :" + QByteArray::number(topics[k]) + "\n\n";
    stream += "reset refs/heads/main\nfrom :" + QByteArray::number(mainline.back()) + "\n\n";
    stream += "reset refs/tags/light\nfrom :" + QByteArray::number(mainline[mainline.size() / 2]) + "\n\n";
    stream += "tag annotated\nfrom :" + QByteArray::number(mainline[mainline.size() / 3]) +
              "\ntagger T <t@example.com> 1700000000 +0000\ndata 2\nt\n\n";
    import(stream);
    repo.git({S("update-ref"), S("-d"), S("refs/heads/topic")});
    repo.git({S("update-ref"), S("-d"), S("refs/heads/other")});
    repo.git({S("checkout"), S("-q"), S("main")});
  }

  void import(const QByteArray& stream) {
    QProcess git;
    git.setWorkingDirectory(repo.path());
    git.start(S("git"), {S("fast-import"), S("--quiet")});
    git.write(stream);
    git.closeWriteChannel();
    git.waitForFinished(60000);
    ASSERT_EQ(git.exitCode(), 0) << git.readAllStandardError().toStdString();
  }

  QString objects() const { return QDir(repo.path()).absoluteFilePath(S(".git/objects")); }

  test::GitRepo repo;

 private:
  int m_marks = 0;
};

QString describe(const QList<RawTrack>& tracks) {
  QString text;
  for (const RawTrack& track : tracks)
    text += QStringLiteral(" %1>%2c%3%4")
                .arg(track.from)
                .arg(track.to)
                .arg(track.colourIndex)
                .arg(track.isNonFinalMerge ? S("m") : QString());
  return text;
}

// The history view's rows of every branch and tag, one line each: the
// commit, its lane, and its tracks as the sequence handed them out.
QStringList historyRows(const std::shared_ptr<Repository>& repository) {
  const std::shared_ptr<CommitSequence> commits = CommitSequence::make(std::make_shared<RevWalk>(repository));
  CommitRowItemSequence rows(commits, nullptr, true, repository, std::nullopt);
  QStringList lines;
  while (const std::shared_ptr<CommitRowItem> row = rows.next())
    lines.append(row->oid().rawValue() + QStringLiteral(" @%1 |").arg(row->commitIndex()) +
                 describe(row->childTracks()) + S(" |") + describe(row->parentTracks()));
  return lines;
}

// libgit2's own walk, every commit loaded: the rows as they were before any
// graph was read.
QStringList rowsWithoutAnyGraph(const QUrl& url) { return historyRows(Repository::make(url, false, false)); }

// Where two row lists first part: -1 when they are the same.
qsizetype firstDifference(const QStringList& a, const QStringList& b) {
  for (qsizetype k = 0; k < std::min(a.size(), b.size()); ++k)
    if (a[k] != b[k]) return k;
  return a.size() == b.size() ? -1 : std::min(a.size(), b.size());
}

}  // namespace

// The first walk of a repository without a graph reads one of its own and
// keeps it; the next open reads the kept one, and a graph of git's is read
// in its place once there is one. All four give libgit2's rows exactly.
TEST(CommitGraphBuilder, HistoryRowsAreTheSameWithAndWithoutAGraph) {
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    TopicHistory history(seed, 400);
    const QStringList expected = rowsWithoutAnyGraph(history.repo.url());
    ASSERT_EQ(expected.size(), history.repo.git({S("rev-list"), S("--all"), S("--count")}).toInt());
    ASSERT_GT(expected.size(), 300);
    // A repository opened not to read a graph makes none either.
    CommitGraphCopy::waitUntilKept();
    EXPECT_FALSE(QFile::exists(*CommitGraphCopy::walkedCopyPath(history.objects())));

    const std::shared_ptr<Repository> first = Repository::make(history.repo.url(), false);
    ASSERT_FALSE(first->commitGraph());
    EXPECT_EQ(firstDifference(historyRows(first), expected), -1);
    CommitGraphCopy::waitUntilKept();
    const std::optional<QString> kept = CommitGraphCopy::walkedCopyPath(history.objects());
    ASSERT_TRUE(kept);
    const std::optional<CommitGraphFile> keptGraph = CommitGraphFile::parse(readAll(*kept));
    ASSERT_TRUE(keptGraph);
    EXPECT_EQ(keptGraph->commitCount(), std::uint32_t(expected.size()));

    const std::shared_ptr<Repository> later = Repository::make(history.repo.url(), false);
    ASSERT_TRUE(later->commitGraph());
    EXPECT_EQ(firstDifference(historyRows(later), expected), -1);

    history.repo.git({S("commit-graph"), S("write"), S("--reachable")});
    const std::shared_ptr<Repository> withGits = Repository::make(history.repo.url(), false);
    ASSERT_TRUE(withGits->commitGraph());
    EXPECT_EQ(firstDifference(historyRows(withGits), expected), -1);

    // A walk's own graph kept late (its walk began before git's graph was
    // there) leaves the copy of git's in place.
    CommitGraphCopy::forWalk(
        withGits->handle(),
        {*OID::fromUnsafeRawValue(history.repo.git({S("rev-parse"), S("main")}).trimmed())});
    CommitGraphCopy::waitUntilKept();
    EXPECT_TRUE(QFile::exists(*CommitGraphCopy::copyPath(history.objects())));
    EXPECT_TRUE(Repository::make(history.repo.url(), false)->commitGraph());
  }
}

// The kept graph is outside input: one damaged is ignored and made again;
// commits added loose since lie outside it and are read as the walk goes;
// a repack makes it stale, and the walk after makes a new one in its place.
TEST(CommitGraphBuilder, AStaleOrDamagedKeptGraphIsIgnored) {
  TopicHistory history(9, 200);
  historyRows(Repository::make(history.repo.url(), false));
  CommitGraphCopy::waitUntilKept();
  const QString path = *CommitGraphCopy::walkedCopyPath(history.objects());
  const QByteArray good = readAll(path);
  ASSERT_TRUE(CommitGraphFile::parse(good));

  {
    SCOPED_TRACE("damaged");
    QByteArray damaged = good;
    damaged[200] = char(damaged[200] ^ 0x10);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(damaged);
    file.close();
    const std::shared_ptr<Repository> repository = Repository::make(history.repo.url(), false);
    EXPECT_FALSE(repository->commitGraph());
    EXPECT_EQ(firstDifference(historyRows(repository), rowsWithoutAnyGraph(history.repo.url())), -1);
    CommitGraphCopy::waitUntilKept();
    EXPECT_EQ(readAll(path), good);
  }
  {
    SCOPED_TRACE("commits added loose");
    history.repo.git({S("checkout"), S("-q"), S("-b"), S("late"), S("main~3")});
    history.repo.commitFile(S("a.txt"), S("a"), S("a"));
    history.repo.git({S("checkout"), S("-q"), S("main")});
    history.repo.commitFile(S("b.txt"), S("b"), S("b"));
    history.repo.git({S("merge"), S("-q"), S("--no-ff"), S("-m"), S("m"), S("late")});
    EXPECT_EQ(*CommitGraphCopy::walkedCopyPath(history.objects()), path);
    const std::shared_ptr<Repository> repository = Repository::make(history.repo.url(), false);
    EXPECT_TRUE(repository->commitGraph());
    EXPECT_EQ(firstDifference(historyRows(repository), rowsWithoutAnyGraph(history.repo.url())), -1);
  }
  {
    SCOPED_TRACE("repacked");
    history.repo.git({S("repack"), S("-a"), S("-d"), S("-q")});
    const QString repacked = *CommitGraphCopy::walkedCopyPath(history.objects());
    EXPECT_NE(repacked, path);
    const std::shared_ptr<Repository> repository = Repository::make(history.repo.url(), false);
    EXPECT_FALSE(repository->commitGraph());
    const QStringList expected = rowsWithoutAnyGraph(history.repo.url());
    EXPECT_EQ(firstDifference(historyRows(repository), expected), -1);
    CommitGraphCopy::waitUntilKept();
    EXPECT_FALSE(QFile::exists(path));
    const std::optional<CommitGraphFile> made = CommitGraphFile::parse(readAll(repacked));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->commitCount(), std::uint32_t(expected.size()));
  }
}

// A commit whose header git would not write as it stands is read by
// libgit2's walker alone, which gives the rows it always gave, and no graph
// is kept; a plain one with more headers after the committer is read as any.
TEST(CommitGraphBuilder, ACommitNotInGitsPlainFormLeavesTheWalkToLibgit2) {
  struct Case {
    const char* name;
    const char* committer;
    bool upperCaseParent;
    const char* moreHeaders;
    bool kept;
  };
  const std::vector<Case> cases{
      {"two spaces before the time", "C <c@example.com>  1700000100 +0000", false, "", false},
      {"a time zone of three digits", "C <c@example.com> 1700000100 +000", false, "", false},
      {"a time past the format's 34 bits", "C <c@example.com> 17179869184 +0000", false, "", false},
      {"an upper-case parent id", "C <c@example.com> 1700000100 +0000", true, "", false},
      {"an encoding and a signature after the committer", "C <c@example.com> 1700000100 +0000", false,
       "encoding ISO-8859-1\ngpgsig -----BEGIN PGP SIGNATURE-----\n x\n -----END PGP SIGNATURE-----\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::GitRepo repo;
    repo.commitFile(S("a.txt"), S("a"), S("a"));
    repo.commitFile(S("b.txt"), S("b"), S("b"));
    QString parent = repo.head();
    if (c.upperCaseParent) parent = parent.toUpper();
    const QString tree = repo.git({S("rev-parse"), S("HEAD^{tree}")});
    repo.writeFile(S("odd"), S("tree ") + tree + S("\nparent ") + parent +
                                 S("\nauthor A <a@example.com> 1700000100 +0000\ncommitter ") +
                                 S(c.committer) + S("\n") + S(c.moreHeaders) + S("\nodd\n"));
    const QString odd =
        repo.git({S("hash-object"), S("-t"), S("commit"), S("-w"), S("--literally"), S("odd")});
    repo.git({S("update-ref"), S("refs/heads/odd"), odd});
    const QString objects = QDir(repo.path()).absoluteFilePath(S(".git/objects"));

    const QStringList expected = rowsWithoutAnyGraph(repo.url());
    ASSERT_EQ(expected.size(), 3);
    EXPECT_EQ(historyRows(Repository::make(repo.url(), false)), expected);
    CommitGraphCopy::waitUntilKept();
    EXPECT_EQ(QFile::exists(*CommitGraphCopy::walkedCopyPath(objects)), c.kept);
  }
}
