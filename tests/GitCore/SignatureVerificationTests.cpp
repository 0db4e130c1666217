/*
 * Drives CommitSignatureResolver from both ends: its parser is fed literal status text, while its
 * batching, caching and delivery run on real repositories with shell scripts in place of git or
 * gpg. SignedRepo supplies the commits and a weakly held repository, FakeGit holds each batch back
 * until its gate file exists, and TemporaryGnupg makes a real key for the one end-to-end check.
 * The feature toggle and both binary managers are shared by the whole process, so tests set the
 * toggle before they build a resolver, and the fixtures undo their choice of binary. Tests that
 * wait for an answer pump the main loop until it arrives.
 */
#include "GitCore/git/CommitSignatureResolver.h"
#include "GitCore/git/GPGBinaryManager.h"
#include "GitCore/git/GitBinaryManager.h"
#include "GitCore/git/Repository.h"
#include "platform/UserDefaults.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

using namespace vantry;
using Kind = CodeSignatureStatus::Kind;

namespace {

using vantry::test::S;

// The value stays in the shared defaults until another call changes it, so a test that depends on
// the toggle sets it itself instead of relying on what ran before.
void setGpgFeature(bool on) { platform::UserDefaults::standard().setValue(S("featureToggle.gpg"), on); }

// A repository with one plain commit and commits that carry a (fake)
// signature header, which is all the libgit2 test looks at.
struct SignedRepo {
  test::GitRepo repo;
  std::shared_ptr<Repository> repository;
  // Must stay below repo: its initialiser commits through repo, and members are built in the order
  // they are declared.
  OID plain;

  SignedRepo() : plain(*OID::fromUnsafeRawValue(repo.commitFile(S("a.txt"), S("a\n"), S("plain")))) {
    repository = Repository::make(repo.url(), false);
  }

  // Writes the commit objects straight into the object database: they have no parent, and no
  // branch moves to them. Tree, author and times are the same for all, so only the number in the
  // message keeps the ids apart. A second call on the same repository would therefore return the
  // same ids again from index 0.
  QList<OID> signedCommits(int count) {
    const QString tree = repo.git({S("rev-parse"), S("HEAD^{tree}")});
    QList<OID> oids;
    for (int i = 0; i < count; ++i) {
      const QByteArray content = QStringLiteral(
                                     "tree %1\nauthor A <a@example.com> 1700000000 +0000\n"
                                     "committer A <a@example.com> 1700000000 +0000\n\nsigned %2\n")
                                     .arg(tree)
                                     .arg(i)
                                     .toUtf8();
      git_oid id;
      // The null last argument selects libgit2's default header name, gpgsig. The signature text
      // need not be valid, since FakeGit never looks at it.
      EXPECT_EQ(git_commit_create_with_signature(
                    &id, repository->handle(), content.constData(),
                    "-----BEGIN PGP SIGNATURE-----\n\nfake\n-----END PGP SIGNATURE-----", nullptr),
                0);
      oids << OID(id);
    }
    return oids;
  }

  // The resolver gets only a weak reference, so it does not keep the repository alive; once the
  // fixture is gone its provider returns null.
  std::shared_ptr<CommitSignatureResolver> resolver() {
    std::weak_ptr<Repository> weak = repository;
    return CommitSignatureResolver::make([weak] { return weak.lock(); });
  }
};

// A git that answers "--version", records its arguments and, once the gate
// file exists, reports every commit after "--raw" as well signed (or, with
// "mismatch" in the mode file, only one of them).
struct FakeGit {
  QTemporaryDir folder;
  // The paths below derive from folder, which therefore has to be declared before them.
  QString path = folder.filePath(S("git"));
  QString gate = folder.filePath(S("go"));
  QString calls = folder.filePath(S("calls"));
  QString mode = folder.filePath(S("mode"));

  // The version probe is answered before anything is logged, so it never shows up in runs(). Every
  // other call is logged before it waits at the gate, which lets a test see that a batch has
  // started while it is still held. For each argument after --raw the script writes one NEWSIG,
  // GOODSIG and TRUST_ULTIMATE group to standard error, mixing line endings and adding a blank
  // line that the parser has to cope with.
  FakeGit() {
    EXPECT_TRUE(test::writeExecutable(
        path, QStringLiteral("#!/bin/sh\n"
                             "if [ \"$1\" = --version ]; then echo 'git version 9.9.9'; exit 0; fi\n"
                             "echo \"$*\" >> '%1'\n"
                             "while [ ! -e '%2' ]; do sleep 0.02; done\n"
                             "raw=0\n"
                             "for arg in \"$@\"; do\n"
                             "  if [ $raw = 1 ]; then\n"
                             "    printf '[GNUPG:] NEWSIG\\r\\n[GNUPG:] GOODSIG K%%s Fake Signer "
                             "<fake@example.com>\\n' \"$arg\" >&2\n"
                             "    printf '[GNUPG:] TRUST_ULTIMATE 0 pgp\\n\\n' >&2\n"
                             "    if grep -q mismatch '%3' 2>/dev/null; then exit 1; fi\n"
                             "  fi\n"
                             "  [ \"$arg\" = --raw ] && raw=1\n"
                             "done\n"
                             "exit 0\n")
                  .arg(calls, gate, mode)
                  .toUtf8()));
    GitBinaryManager::shared().setSelectedBinaryPath(path);
    // Stops a later failure from being misread: if the manager had not taken the script, the tests
    // would be running some other git.
    EXPECT_EQ(GitBinaryManager::shared().selectedBinaryPath(), path);
  }
  // The body runs before folder is deleted, so the shared manager lets go of the script while it
  // still exists.
  ~FakeGit() { GitBinaryManager::shared().setSelectedBinaryPath(std::nullopt); }

  // An empty file is enough, because the script tests only that it exists. The gate cannot be
  // closed again, so later runs of this instance pass straight through.
  void open() { QFile(gate).open(QIODevice::WriteOnly); }
  // Makes the script exit with 1 after the first commit's group, so a batch of three yields one
  // status. Call it before the gate opens, or a run may get past the check.
  void setMismatch() {
    QFile file(mode);
    file.open(QIODevice::WriteOnly);
    file.write("mismatch");
  }
  // One entry per git process, holding its arguments joined by spaces. The file appears with the
  // first logged call, so failing to open it is read as no runs.
  QStringList runs() {
    QFile file(calls);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }
};

// A GnuPG home of its own, reached through a gpg that names it. The home is
// handed to each child rather than put in this process's environment: the
// discoveries of git and gpg read that environment on their own threads,
// and changing it under them can crash them.
struct TemporaryGnupg {
  // Short, for the agent's socket path.
  QTemporaryDir home{QStringLiteral("/tmp/vantry-gpg-XXXXXX")};
  QTemporaryDir folder;
  QString program = folder.filePath(S("gpg"));

  TemporaryGnupg() {
    // gpg warns about a home that other users can enter, so only the owner gets access.
    QFile::setPermissions(home.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The arguments pass through unchanged to the gpg found on the PATH. With exec the shell is
    // replaced, so whoever started the script waits on gpg itself.
    EXPECT_TRUE(test::writeExecutable(
        program, QStringLiteral("#!/bin/sh\nGNUPGHOME='%1'\nexport GNUPGHOME\nexec gpg \"$@\"\n")
                     .arg(home.path())
                     .toUtf8()));
  }
  // gpg starts an agent that outlives the command that needed it. It is told to stop, and gpgconf
  // is waited for, before the members are destroyed and the home directory disappears.
  ~TemporaryGnupg() {
    QProcess agent;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(S("GNUPGHOME"), home.path());
    agent.setProcessEnvironment(environment);
    agent.start(S("gpgconf"), {S("--kill"), S("gpg-agent")});
    agent.waitForFinished();
  }

  // Blocks until gpg ends and returns its exit code. QProcess gives a negative number when the
  // program cannot start or crashes, so comparing with 0 covers those cases too.
  int run(const QStringList& arguments) const { return QProcess::execute(program, arguments); }
};

QList<qsizetype> batchSizes(const CommitSignatureResolver& resolver) {
  QList<qsizetype> sizes;
  for (const QList<OID>& batch : resolver.queuedBatches()) sizes << batch.size();
  return sizes;
}

TEST(SignatureVerificationTests, OutputIsCutIntoOneStatusPerCommit) {
  struct Case {
    const char* name;
    const char* output;
    QList<Kind> kinds;
  };
  const char* good = "[GNUPG:] NEWSIG\n[GNUPG:] GOODSIG K A <a@b>\n[GNUPG:] TRUST_ULTIMATE 0 pgp\n";
  // NEWSIG starts a group, and an error line is an unsigned status of its own. In the first case
  // that gives three results: good from GOODSIG with a TRUST line, unsigned from the error, and
  // bad from BADSIG, with the blank line at the end adding nothing. GOODSIG without a TRUST line
  // is only unverified, as the next two cases show.
  const std::vector<Case> cases = {
      {"signature, error, signature",
       "[GNUPG:] NEWSIG\n[GNUPG:] GOODSIG K A <a@b>\n[GNUPG:] TRUST_FULLY\n"
       "error: no signature found\n"
       "[GNUPG:] NEWSIG\r\n[GNUPG:] BADSIG K A <a@b>\r\n\r\n",
       {Kind::good, Kind::unsigned_, Kind::bad}},
      {"a warning before the first signature opens a group",
       "warning: something\n[GNUPG:] NEWSIG\n[GNUPG:] GOODSIG K A\n",
       {Kind::unsigned_, Kind::unverified}},
      {"a line after an error opens a group",
       "error: x\n[GNUPG:] GOODSIG K A\n",
       {Kind::unsigned_, Kind::unverified}},
      {"empty output", "", {}},
      {"one good", good, {Kind::good}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QList<Kind> kinds;
    for (const CodeSignatureStatus& status : CommitSignatureResolver::statusesFromOutput(S(c.output))) {
      kinds << status.kind();
    }
    EXPECT_EQ(kinds, c.kinds);
  }
}

TEST(SignatureVerificationTests, FeatureOffAnswersUnsignedWithoutGit) {
  setGpgFeature(false);
  SignedRepo fixture;
  const OID oid = fixture.signedCommits(1).first();
  const auto resolver = fixture.resolver();
  std::optional<CodeSignatureStatus> answer;
  // The callback has to run before the call returns, since the answer is read on the next line
  // without pumping.
  resolver->requestSignature(oid, [&](const OID&, const CodeSignatureStatus& status) { answer = status; });
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->isUnsigned());
  // A request made while the feature is off leaves no trace in the cache, whereas the prefetch
  // below does store unsigned.
  EXPECT_FALSE(resolver->cachedStatus(oid).has_value());
  resolver->prefetchSignature(oid);
  EXPECT_EQ(resolver->cachedStatus(oid), CodeSignatureStatus::unsignedStatus());
  EXPECT_TRUE(resolver->queuedBatches().isEmpty());
}

TEST(SignatureVerificationTests, CommitWithoutSignatureHeaderNeedsNoProcess) {
  setGpgFeature(true);
  FakeGit git;
  SignedRepo fixture;
  const auto resolver = fixture.resolver();
  std::optional<CodeSignatureStatus> answer;
  test::LogCapture log;
  // The gate stays shut, so an answer that needed git could not arrive here; the header test alone
  // has to settle it within the call.
  resolver->requestSignature(fixture.plain,
                             [&](const OID&, const CodeSignatureStatus& status) { answer = status; });
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->isUnsigned());
  EXPECT_EQ(resolver->cachedStatus(fixture.plain), CodeSignatureStatus::unsignedStatus());
  EXPECT_TRUE(git.runs().isEmpty());
  // An unsigned commit is an answer, not a failure.
  const std::vector<QString> errors = log.errors();
  // The streamed text is evaluated only when the check fails, so front() is not reached on an
  // empty list.
  EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
}

TEST(SignatureVerificationTests, RequestFlushesPendingCommitsInBatchesOfTwenty) {
  setGpgFeature(true);
  FakeGit git;
  SignedRepo fixture;
  const QList<OID> oids = fixture.signedCommits(45);
  const auto resolver = fixture.resolver();
  // Prefetching 44 commits stays below the limit, so they are only collected and no batch is
  // formed yet.
  for (qsizetype i = 0; i < 44; ++i) resolver->prefetchSignature(oids[i]);
  EXPECT_TRUE(resolver->queuedBatches().isEmpty());

  std::atomic<int> answered = 0;
  std::optional<CodeSignatureStatus> last;
  // A request does not wait for the limit: it joins the 44 pending commits and flushes all 45, cut
  // into 20, 20 and 5. The shut gate keeps the batches queued, so their sizes can be read without
  // a race.
  resolver->requestSignature(oids.last(), [&](const OID&, const CodeSignatureStatus& status) {
    last = status;
    ++answered;
  });
  EXPECT_EQ(batchSizes(*resolver), QList<qsizetype>({20, 20, 5}));
  // A commit already in a batch waits for it rather than adding one.
  resolver->requestSignature(oids.first(), [&](const OID&, const CodeSignatureStatus&) { ++answered; });
  EXPECT_EQ(batchSizes(*resolver), QList<qsizetype>({20, 20, 5}));
  EXPECT_EQ(answered, 0);

  git.open();
  // Two answers are due, one for commit 44 and one for the late request for commit 0.
  ASSERT_TRUE(test::pumpMainUntil([&] { return answered == 2; }, std::chrono::seconds(20)));
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->kind(), Kind::good);
  ASSERT_TRUE(last->keyInfo().has_value());
  EXPECT_EQ(last->keyInfo()->email, S("fake@example.com"));
  // The commits that were only prefetched must be cached as well, though no callback was attached
  // to them.
  for (const OID& oid : oids) EXPECT_EQ(resolver->cachedStatus(oid)->kind(), Kind::good);
  const QStringList runs = git.runs();
  // One process per batch, not one per commit.
  ASSERT_EQ(runs.size(), 3);
  for (const QString& run : runs) {
    // The slash makes this match only when gpg is handed over as an absolute path.
    EXPECT_TRUE(run.contains(S("-c gpg.program=/"))) << run.toStdString();
    EXPECT_TRUE(run.contains(S(" verify-commit --raw "))) << run.toStdString();
  }
}

TEST(SignatureVerificationTests, TheLimitOfPendingCommitsStartsABackgroundFlush) {
  setGpgFeature(true);
  FakeGit git;
  SignedRepo fixture;
  const QList<OID> oids = fixture.signedCommits(CommitSignatureResolver::kMaxPendingCount);
  const auto resolver = fixture.resolver();
  // Stops one short of the limit, so that the single prefetch after it is what triggers the flush.
  for (qsizetype i = 0; i + 1 < oids.size(); ++i) resolver->prefetchSignature(oids[i]);
  EXPECT_TRUE(resolver->queuedBatches().isEmpty());
  resolver->prefetchSignature(oids.last());
  // The sizes add up to 6 * 20 + 8 = 128, so this list has to change together with
  // kMaxPendingCount.
  EXPECT_EQ(batchSizes(*resolver), QList<qsizetype>({20, 20, 20, 20, 20, 20, 8}));
  git.open();
  // Nobody asked for an answer, so the empty queue is the only signal. The check after it relies
  // on statuses being cached before their batch leaves the queue.
  ASSERT_TRUE(test::waitUntil([&] { return resolver->queuedBatches().isEmpty(); }, std::chrono::seconds(20)));
  EXPECT_EQ(resolver->cachedStatus(oids.first())->kind(), Kind::good);
}

// The request's delivery is the resolver's last owner: the resolver goes on
// the thread of its own status queue, which must neither wait for itself
// nor leave anything of it behind once the shared pool is idle.
TEST(SignatureVerificationTests, AResolverLastOwnedByItsDeliveryGoesOnceItHasAnswered) {
  setGpgFeature(true);
  FakeGit git;
  SignedRepo fixture;
  const OID oid = fixture.signedCommits(1).first();
  // Serves as a probe: the provider takes over the only strong reference, so held expires exactly
  // when the resolver has destroyed its provider.
  auto owned = std::make_shared<int>(0);
  const std::weak_ptr<int> held = owned;
  std::weak_ptr<Repository> weak = fixture.repository;
  auto resolver = CommitSignatureResolver::make([weak, owned = std::move(owned)] { return weak.lock(); });
  std::optional<CodeSignatureStatus> answer;
  resolver->requestSignature(oid, [&](const OID&, const CodeSignatureStatus& status) { answer = status; });
  // Waits until git has logged its call, so the batch is known to be running before the test lets
  // go of the resolver.
  ASSERT_TRUE(test::waitUntil([&] { return !git.runs().isEmpty(); }, std::chrono::seconds(20)));
  resolver.reset();
  // The work in flight must now be what keeps the resolver alive.
  EXPECT_FALSE(held.expired());
  git.open();
  ASSERT_TRUE(test::pumpMainUntil([&] { return answer.has_value(); }, std::chrono::seconds(20)));
  EXPECT_EQ(answer->kind(), Kind::good);
  // The answer may arrive before the last reference is dropped, hence a separate wait for the
  // resolver to go.
  ASSERT_TRUE(test::pumpMainUntil([&] { return held.expired(); }, std::chrono::seconds(20)));
  EXPECT_TRUE(test::pumpMainUntilPoolIdle(std::chrono::seconds(20)));
}

TEST(SignatureVerificationTests, UnmatchedOutputMakesTheBatchUnsigned) {
  setGpgFeature(true);
  FakeGit git;
  // Both files exist before any batch can start, so the script sees the mismatch from its first
  // run.
  git.setMismatch();
  git.open();
  SignedRepo fixture;
  const QList<OID> oids = fixture.signedCommits(3);
  const auto resolver = fixture.resolver();
  resolver->prefetchSignature(oids[0]);
  resolver->prefetchSignature(oids[1]);
  // Resolving flushes the two prefetched commits along with this one. One status for three commits
  // cannot be paired up, so none of them may keep the good result, and unsigned is cached for all
  // three.
  QFuture<CodeSignatureStatus> future = resolver->resolve(oids[2]);
  ASSERT_TRUE(test::pumpMainUntil([&] { return future.isFinished(); }, std::chrono::seconds(20)));
  EXPECT_TRUE(future.result().isUnsigned());
  for (const OID& oid : oids) EXPECT_EQ(resolver->cachedStatus(oid), CodeSignatureStatus::unsignedStatus());
}

TEST(SignatureVerificationTests, ABatchThatCannotRunStillAnswers) {
  setGpgFeature(true);
  SignedRepo fixture;
  const OID oid = fixture.signedCommits(1).first();
  // The repository is there for the header test and gone when the batch runs.
  auto calls = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<Repository> repository = fixture.repository;
  // Calls 1 and 2 return the repository, and call 3 onwards returns null. The number 2 is tied to
  // how often the resolver asks before its batch runs, so a change there has to be matched here.
  const auto resolver = CommitSignatureResolver::make(
      [calls, repository]() -> std::shared_ptr<Repository> { return ++*calls <= 2 ? repository : nullptr; });
  QFuture<CodeSignatureStatus> future = resolver->resolve(oid);
  ASSERT_TRUE(test::pumpMainUntil([&] { return future.isFinished(); }, std::chrono::seconds(20)));
  EXPECT_EQ(future.result(), CommitSignatureResolver::unknownStatus());
  // Unlike unsigned, unknown is not remembered, so a later request can try again.
  EXPECT_FALSE(resolver->cachedStatus(oid).has_value());
}

TEST(SignatureVerificationTests, ACheckThatHangsIsStoppedAndAnswersUnknown) {
  setGpgFeature(true);
  // Clears any chosen path so that the manager finds a real git, which then calls the gpg script
  // below.
  GitBinaryManager::shared().setSelectedBinaryPath(std::nullopt);
  // A gpg that names its version and then never answers git.
  QTemporaryDir folder;
  const QString gpg = folder.filePath(S("gpg"));
  ASSERT_TRUE(test::writeExecutable(
      gpg,
      "#!/bin/sh\nif [ \"$1\" = --version ]; then echo 'gpg (GnuPG) 2.2.40'; exit 0; fi\n"
      "exec sleep 60\n"));
  GPGBinaryManager::shared().setFirstBinaryPath(gpg);
  // A failed ASSERT returns from the test at once, so the restoring is left to a destructor. It is
  // declared after folder and so runs before the script is deleted.
  struct RestoreGpg {
    ~RestoreGpg() { GPGBinaryManager::shared().setFirstBinaryPath(std::nullopt); }
  } restoreGpg;
  ASSERT_EQ(GPGBinaryManager::shared().firstBinaryPath(), gpg);

  SignedRepo fixture;
  const OID oid = fixture.signedCommits(1).first();
  std::weak_ptr<Repository> weak = fixture.repository;
  // The script sleeps for 60 seconds and the test waits at most 20, so finishing in time shows
  // that the 500 ms limit ended the check.
  const auto resolver =
      CommitSignatureResolver::make([weak] { return weak.lock(); }, std::chrono::milliseconds(500));
  QFuture<CodeSignatureStatus> future = resolver->resolve(oid);
  ASSERT_TRUE(test::pumpMainUntil([&] { return future.isFinished(); }, std::chrono::seconds(20)));
  EXPECT_EQ(future.result(), CommitSignatureResolver::unknownStatus());
  EXPECT_EQ(future.result().label(), S("Unable to Verify"));
  EXPECT_FALSE(resolver->cachedStatus(oid).has_value());
}

TEST(SignatureVerificationTests, CommitSignedWithATemporaryKeyIsGood) {
  setGpgFeature(true);
  GitBinaryManager::shared().setSelectedBinaryPath(std::nullopt);
  TemporaryGnupg gnupg;
  // Makes an ed25519 key that can only sign and never expires. gpg gives ultimate trust to a key
  // generated in its own home, which is why the result can be good and not merely unverified.
  ASSERT_EQ(gnupg.run({S("--batch"), S("--quiet"), S("--passphrase"), QString(), S("--quick-gen-key"),
                       S("Temporary Signer <signer@example.com>"), S("ed25519"), S("sign"), S("never")}),
            0);
  GPGBinaryManager::shared().setFirstBinaryPath(gnupg.program);
  struct RestoreGpg {
    ~RestoreGpg() { GPGBinaryManager::shared().setFirstBinaryPath(std::nullopt); }
  } restoreGpg;
  ASSERT_EQ(GPGBinaryManager::shared().firstBinaryPath(), gnupg.program);

  SignedRepo fixture;
  // Signs through the same wrapper that verifies later, so both sides use the one temporary home.
  // Nothing has changed since the first commit, hence --allow-empty.
  fixture.repo.git({S("-c"), S("gpg.program=") + gnupg.program, S("-c"),
                    S("user.signingkey=signer@example.com"), S("commit"), S("-q"), S("--allow-empty"),
                    S("-S"), S("-m"), S("signed")});
  const OID oid = *OID::fromUnsafeRawValue(fixture.repo.head());
  const auto resolver = fixture.resolver();
  QFuture<CodeSignatureStatus> future = resolver->resolve(oid);
  ASSERT_TRUE(test::pumpMainUntil([&] { return future.isFinished(); }, std::chrono::seconds(30)));
  const CodeSignatureStatus status = future.result();
  EXPECT_EQ(status.kind(), Kind::good) << status.label().toStdString();
  ASSERT_TRUE(status.keyInfo().has_value());
  EXPECT_EQ(status.keyInfo()->email, S("signer@example.com"));
  EXPECT_EQ(status.keyInfo()->name, S("Temporary Signer"));
  EXPECT_EQ(resolver->cachedStatus(oid), status);
}

// The gpg in use is looked for only while the feature is on: turning it on
// must look again, and must drop what was answered while it was off.
TEST(SignatureVerificationTests, TurningTheFeatureOnChecksWithTheGpgItThenFinds) {
  struct Case {
    const char* name;
    bool seenWhileOff;
  };
  const std::vector<Case> cases = {
      {"a commit first asked for once the feature is on", false},
      {"a commit the history saw while the feature was off", true},
  };
  QTemporaryDir folder;
  const QString gpg = folder.filePath(S("gpg"));
  // Any call but the version query fails with 2. FakeGit does not start gpg, so only the path
  // handed to git matters here.
  ASSERT_TRUE(test::writeExecutable(
      gpg, "#!/bin/sh\nif [ \"$1\" = --version ]; then echo 'gpg (GnuPG) 2.2.40'; exit 0; fi\nexit 2\n"));
  // Removes the stored path and turns the feature off however the test ends, since both live in
  // the shared defaults.
  struct RestoreGpg {
    ~RestoreGpg() {
      platform::UserDefaults::standard().remove(GPGBinaryManager::preferredPathKey());
      setGpgFeature(false);
    }
  } restoreGpg;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setGpgFeature(false);
    // Stored without asking the manager, which would look again.
    platform::UserDefaults::standard().setValue(GPGBinaryManager::preferredPathKey(), gpg);
    GPGBinaryManager::shared().refresh();
    // With the feature off, even a stored and working path must not be reported.
    ASSERT_EQ(GPGBinaryManager::shared().firstBinaryPath(), std::nullopt);

    FakeGit git;
    git.open();
    SignedRepo fixture;
    const OID oid = fixture.signedCommits(1).first();
    const auto resolver = fixture.resolver();
    // Puts an unsigned answer in the cache. If turning the feature on kept it, resolve would
    // return unsigned and git would not run.
    if (c.seenWhileOff) resolver->prefetchSignature(oid);

    setGpgFeature(true);
    QFuture<CodeSignatureStatus> future = resolver->resolve(oid);
    ASSERT_TRUE(test::pumpMainUntil([&] { return future.isFinished(); }, std::chrono::seconds(20)));
    EXPECT_EQ(future.result().kind(), Kind::good) << future.result().label().toStdString();
    const QStringList runs = git.runs();
    ASSERT_EQ(runs.size(), 1);
    // The trailing space ensures that the whole path matched and not just the beginning of a
    // longer one.
    EXPECT_TRUE(runs.first().contains(S("gpg.program=") + gpg + S(" "))) << runs.first().toStdString();

    setGpgFeature(false);
    // Turning the feature off must forget the gpg at once, without a call to refresh.
    EXPECT_EQ(GPGBinaryManager::shared().firstBinaryPath(), std::nullopt);
  }
}

}  // namespace
