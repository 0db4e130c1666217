/*
 * Tests how the tracker turns gpg's colon listings into key lists, when it lists again, and whom
 * it tells. Most tracker tests put a shell script in gpg's place, wrap the tracker in Tracked to
 * count its signals, and pump the main loop until the refresh has ended before they look at the
 * lists. A tracker starts its first listing on construction, so the script and its listings must
 * be in place by then. Other tests feed the parser directly, run a gpg that hangs, use an
 * installed gpg with a temporary home, or read and write the signing key in the global git
 * configuration.
 */
#include "GitCore/git/CommitSignatureResolver.h"
#include "GitCore/git/GPGBinaryManager.h"
#include "GitKit/document/GPGStateTracker.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/ui/document/DocumentController.h"
#include "tests/GitKit/RepositoryDocumentFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace vantry;
using namespace vantry::test;
using namespace std::chrono_literals;

namespace vantry {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// GPGKeyInfo. Without it a failed comparison would print the raw bytes of the keys.
void PrintTo(const GPGKeyInfo& key, std::ostream* out) {
  *out << '{' << key.name.toStdString() << ", " << key.id.toStdString() << '}';
}
}  // namespace vantry

namespace {

// Colon records as gpg 2.2 prints them; only the fields the tracker reads
// vary.
QString key(const char* type, const char* validity, const char* id) {
  // The validity is the second field and the key id the fifth. The arg() overload with several
  // arguments replaces them in one pass, so a percent sign in one value cannot be taken for a
  // placeholder.
  return S("%1:%2:255:22:%3:1700000000:::u:::scESC:::::ed25519:::0:\n").arg(S(type), S(validity), S(id));
}
// The validity is the second field, as in a key record, but the name is the tenth. A record cut
// off before that field has no name to give.
QString user(const char* validity, const char* name) {
  return S("uid:%1::::1700000000::0123456789ABCDEF0123456789ABCDEF01234567::%2::::::::::0:\n")
      .arg(S(validity), S(name));
}
// Stands between a key and its user id, or after it, to show that the parser passes over records
// it does not need without losing the current key.
QString fingerprint(const char* id) { return S("fpr:::::::::00000000000000000000000%1:\n").arg(S(id)); }
QString subkey(const char* type, const char* id) {
  return S("%1:u:255:18:%2:1700000000::::::e:::::cv25519::\n").arg(S(type), S(id));
}
// Comes ahead of the first key in a listing and must not be read as one.
const QString kTrust = S("tru::1:1700000000:0:3:1:5\n");

// write() returns -1 on failure and 0 for an empty text, so writing an empty listing counts as
// success.
bool writeText(const QString& path, const QString& text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

// A file that cannot be opened reads as empty, so FakeGpg::runs() gives an empty list before the
// first run.
QString readText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A gpg of the test's own: it notes its arguments and prints the listings
// the test wrote, part of the public one on its error output, and always
// fails, as gpg does when one keyring is unreadable.
class FakeGpg {
 public:
  FakeGpg() {
    // The script finds its folder from its own path and reads the listings at each run, so a test
    // can change what gpg prints without writing the script again. Arguments are appended, which
    // keeps the order of the runs.
    const QString script =
        S("#!/bin/sh\n"
          "folder=$(dirname \"$0\")\n"
          "echo \"$*\" >> \"$folder/arguments\"\n"
          "case \"$1\" in\n"
          "  --list-secret-keys) cat \"$folder/secret\" ;;\n"
          "  --list-keys) cat \"$folder/public\"; cat \"$folder/public-errors\" >&2 ;;\n"
          "esac\n"
          "exit 2\n");
    EXPECT_TRUE(test::writeExecutable(path(), script.toUtf8()));
    // Creates the three listing files empty, so that cat finds them even if a test sets no
    // listings.
    setListings(QString(), QString(), QString());
  }
  QString path() const { return m_folder.filePath(S("gpg")); }
  void setListings(const QString& secret, const QString& publicKeys, const QString& publicErrors) {
    EXPECT_TRUE(writeText(m_folder.filePath(S("secret")), secret));
    EXPECT_TRUE(writeText(m_folder.filePath(S("public")), publicKeys));
    EXPECT_TRUE(writeText(m_folder.filePath(S("public-errors")), publicErrors));
  }
  // One entry for each run, oldest first, with the arguments joined by spaces. Skipping empty
  // parts drops the piece after the last newline.
  QStringList runs() const {
    return readText(m_folder.filePath(S("arguments"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

 private:
  // Removed with the script when the object goes, so a FakeGpg is declared before the tracker that
  // runs it and thereby outlives it.
  QTemporaryDir m_folder;
};

// A tracker with counted announcements.
struct Tracked {
  // The signals are connected after the tracker exists and has begun its first listing. Its
  // announcements are still counted because they arrive while settle() pumps the main loop. The
  // lambdas hold this object's address, so a Tracked must stay where it was made.
  explicit Tracked(GPGStateTracker::Environment environment)
      : tracker(std::make_unique<GPGStateTracker>(std::move(environment))) {
    QObject::connect(tracker.get(), &GPGStateTracker::privateKeyListDidUpdate, [this] { ++privateUpdates; });
    QObject::connect(tracker.get(), &GPGStateTracker::publicKeyListDidUpdate, [this] { ++publicUpdates; });
  }
  // Returns false if the refresh is still going after 30 seconds. Callers assert on it, since the
  // lists and counters mean nothing before the refresh has ended.
  bool settle() {
    return pumpMainUntil([this] { return !tracker->isRefreshing(); }, 30s);
  }
  std::unique_ptr<GPGStateTracker> tracker;
  int privateUpdates = 0;
  int publicUpdates = 0;
};

// The first function names the gpg to run, the second says whether secret keys may be listed. Both
// capture by value, so the environment does not depend on the caller's variables.
GPGStateTracker::Environment runs(const QString& gpg, bool secret) {
  return {[gpg]() -> std::optional<QString> { return gpg; }, [secret] { return secret; }};
}

}  // namespace

TEST(GPGKeyListing, PairsEachKeyWithItsFirstTrustedUserId) {
  struct Case {
    const char* name;
    QString listing;
    const char* recordType;
    QList<GPGKeyInfo> expected;
  };
  // The cases fix the pairing rule: a key record opens a key, and the first following user id with
  // an accepted validity (u, f or m here) completes it. For DDDD, "Old Dave" has validity "-" and
  // is passed over, so "Dave" is taken although the key record itself says "-". Key 3333 has no
  // user id and is dropped when 4444 begins. The short pub record opens no key, so "Short key"
  // belongs to none, and the uid record with eight fields has no name, so "Kim" is taken instead.
  const std::vector<Case> cases = {
      {"nothing", QString(), "pub", {}},
      {"several keys with subkeys and fingerprints",
       kTrust + key("pub", "u", "AAAA000000000001") + fingerprint("A1") + user("u", "Alice <a@example.com>") +
           subkey("sub", "AAAA0000000000S1") + fingerprint("A2") + key("pub", "f", "BBBB000000000002") +
           fingerprint("B1") + user("f", "Bob <b@example.com>") + subkey("sub", "BBBB0000000000S2"),
       "pub",
       {{S("Alice <a@example.com>"), S("AAAA000000000001")},
        {S("Bob <b@example.com>"), S("BBBB000000000002")}}},
      {"the user id before the fingerprint",
       key("pub", "m", "CCCC000000000003") + user("m", "Carol") + fingerprint("C1"),
       "pub",
       {{S("Carol"), S("CCCC000000000003")}}},
      {"a first user id of unknown validity",
       key("pub", "-", "DDDD000000000004") + user("-", "Old Dave") + user("f", "Dave"),
       "pub",
       {{S("Dave"), S("DDDD000000000004")}}},
      {"several ultimate user ids",
       key("pub", "u", "EEEE000000000005") + user("u", "Erin at work") + user("u", "Erin at home"),
       "pub",
       {{S("Erin at work"), S("EEEE000000000005")}}},
      {"a user id before the first key",
       user("u", "Nobody") + key("pub", "u", "FFFF000000000006") + user("u", "Frank"),
       "pub",
       {{S("Frank"), S("FFFF000000000006")}}},
      {"a key of unknown validity never takes the next key's user",
       key("pub", "-", "1111000000000007") + user("-", "Stranger") + key("pub", "f", "2222000000000008") +
           user("f", "Grace"),
       "pub",
       {{S("Grace"), S("2222000000000008")}}},
      {"a key without user ids never takes the next key's user",
       key("pub", "u", "3333000000000009") + key("pub", "u", "444400000000000A") + user("u", "Heidi"),
       "pub",
       {{S("Heidi"), S("444400000000000A")}}},
      {"revoked and expired keys",
       key("pub", "r", "555500000000000B") + user("r", "Revoked") + key("pub", "e", "666600000000000C") +
           user("e", "Expired") + key("pub", "u", "777700000000000D") + user("u", "Ivan"),
       "pub",
       {{S("Ivan"), S("777700000000000D")}}},
      {"secret keys",
       key("sec", "u", "888800000000000E") + user("u", "Judy") + subkey("ssb", "888800000000S00E"),
       "sec",
       {{S("Judy"), S("888800000000000E")}}},
      {"secret key records read as public ones",
       key("sec", "u", "888800000000000E") + user("u", "Judy"),
       "pub",
       {}},
      {"short records and warnings",
       S("gpg: WARNING: unsafe permissions on homedir\n") + S("pub:u:255:22:999900000000000F\n") +
           user("u", "Short key") + key("pub", "u", "AAAA000000000010") + S("uid:u::::1::x\n") +
           user("u", "Kim"),
       "pub",
       {{S("Kim"), S("AAAA000000000010")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The record type picks the keys to read: Judy's "sec" records give one key when read as "sec"
    // and none when read as "pub".
    EXPECT_EQ(GPGStateTracker::parseKeys(c.listing, S(c.recordType)), c.expected);
  }
}

TEST(GPGStateTracker, ListsSecretThenPublicKeysAndAnnouncesOnlyChanges) {
  FakeGpg gpg;
  const QString secret = key("sec", "u", "AAAA000000000001") + user("u", "Alice");
  const QString alice = key("pub", "u", "AAAA000000000001") + user("u", "Alice");
  const QString bob = key("pub", "f", "BBBB000000000002") + user("f", "Bob");
  // Bob is printed on the error output only, so he appears in the public list only if that stream
  // is read as well.
  gpg.setListings(secret, alice, bob);
  Tracked tracked(runs(gpg.path(), true));
  ASSERT_TRUE(tracked.settle());
  // Two runs, the secret listing first. The script records its arguments in order, so this checks
  // the sequence as well as the options.
  EXPECT_EQ(gpg.runs(), (QStringList{S("--list-secret-keys --with-colons"), S("--list-keys --with-colons")}));
  const QList<GPGKeyInfo> aliceOnly = {{S("Alice"), S("AAAA000000000001")}};
  EXPECT_EQ(tracked.tracker->privateKeys(), aliceOnly);
  EXPECT_EQ(tracked.tracker->publicKeys(),
            (QList<GPGKeyInfo>{aliceOnly[0], {S("Bob"), S("BBBB000000000002")}}))
      << "the error output is read too, and the failing exit status ignored";
  EXPECT_EQ(tracked.privateUpdates, 1);
  EXPECT_EQ(tracked.publicUpdates, 1);

  // The triggers: the gpg binary manager's announcement and the
  // application becoming active.
  const auto binaryListChanged = [] {
    // Posts what the binary manager would announce, without touching the manager itself.
    platform::NotificationCenter::defaultCenter().post(GPGBinaryManager::listDidUpdateNotification());
  };
  const auto applicationBecomes = [](Qt::ApplicationState state) {
    // Emits the application's signal by name through the meta-object system. The application's
    // real state stays as it is, and the call is direct, so the tracker has reacted by the time it
    // returns.
    QMetaObject::invokeMethod(qApp, "applicationStateChanged", Q_ARG(Qt::ApplicationState, state));
  };
  applicationBecomes(Qt::ApplicationInactive);
  EXPECT_FALSE(tracked.tracker->isRefreshing()) << "only becoming active refreshes";
  struct Step {
    const char* name;
    std::function<void()> trigger;
    QString publicErrors;
    int publicUpdates;
  };
  // The counts are running totals that start from the one announcement of the first listing. The
  // same keys again leave the total at 1, Bob's disappearance makes it 2, and a repeat of the
  // shorter list leaves it at 2.
  const std::vector<Step> steps = {
      {"the same keys again", binaryListChanged, bob, 1},
      {"a public key gone", [&] { applicationBecomes(Qt::ApplicationActive); }, QString(), 2},
      {"still gone", binaryListChanged, QString(), 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Written before the trigger, because the listing that the trigger starts reads these files.
    gpg.setListings(secret, alice, step.publicErrors);
    step.trigger();
    // The refresh has to be under way as soon as the trigger returns. Otherwise settle() would
    // find the tracker idle and the counts would be read too early.
    EXPECT_TRUE(tracked.tracker->isRefreshing());
    ASSERT_TRUE(tracked.settle());
    EXPECT_EQ(tracked.privateUpdates, 1);
    EXPECT_EQ(tracked.publicUpdates, step.publicUpdates);
  }
  EXPECT_EQ(tracked.tracker->publicKeys(), aliceOnly);
  // The first listing and three steps make four refreshes of two runs each. The change to the
  // inactive state added none.
  EXPECT_EQ(gpg.runs().size(), 8);
}

// The tracker beside open repository documents.
class GPGStateTrackerWithDocuments : public RepositoryDocumentTest {};

TEST_F(GPGStateTrackerWithDocuments, ANewPublicKeyListClearsTheSignatureCachesOfOpenRepositories) {
  // Stored in the user defaults, which other tests share, so Restore turns it off again.
  platform::UserDefaults::standard().setValue(S("featureToggle.gpg"), true);
  GitRepo repo;
  const OID oid = *OID::fromRawValue(repo.commitFile(S("a.txt"), S("a\n"), S("unsigned")));
  std::shared_ptr<RepositoryDocument> document = openDocument(repo);
  platform::ui::DocumentController& documents = platform::ui::DocumentController::shared();
  documents.addDocument(document);
  // Undoes the registration and the toggle on each way out, including the early return of a failed
  // assertion. It is declared after the document, so it is destroyed first and its raw pointer is
  // still valid then.
  struct Restore {
    platform::ui::DocumentController& documents;
    RepositoryDocument* document;
    ~Restore() {
      documents.removeDocument(document);
      platform::UserDefaults::standard().setValue(S("featureToggle.gpg"), false);
    }
  } restore{documents, document.get()};
  const std::shared_ptr<CommitSignatureResolver> resolver = document->commitSignatureResolver();
  ASSERT_TRUE(resolver);
  // Asks for the signature merely to fill the resolver's cache; the answer itself is ignored.
  const auto cache = [&] { resolver->requestSignature(oid, [](const OID&, const CodeSignatureStatus&) {}); };

  FakeGpg gpg;
  const QString alice = key("pub", "u", "AAAA000000000001") + user("u", "Alice");
  const QString bob = key("pub", "u", "BBBB000000000002") + user("u", "Bob");
  struct Step {
    const char* name;
    QString publicKeys;
    bool clears;
  };
  // The cache must go exactly when the public list changes: from no keys to Alice, not from Alice
  // to Alice, and again from Alice to Alice and Bob.
  const std::vector<Step> steps = {
      {"the first keys", alice, true},
      {"the same keys", alice, false},
      {"another key", alice + bob, true},
  };
  std::unique_ptr<Tracked> tracked;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    gpg.setListings(QString(), step.publicKeys, QString());
    // The cache is filled anew before each listing and checked, so an empty cache afterwards can
    // only come from the refresh.
    cache();
    ASSERT_TRUE(resolver->cachedStatus(oid));
    if (tracked) {
      tracked->tracker->refresh();
    } else {
      // Created in the first step rather than before the loop, because construction starts a
      // listing, which has to see the first keys and a filled cache.
      tracked = std::make_unique<Tracked>(runs(gpg.path(), false));
    }
    ASSERT_TRUE(tracked->settle());
    EXPECT_EQ(resolver->cachedStatus(oid).has_value(), !step.clears);
  }
  // Two announcements for three listings, matching the two steps that clear the cache.
  EXPECT_EQ(tracked->publicUpdates, 2);
}

TEST(GPGStateTracker, SecretKeysAreListedOnlyWhenTheDelegateAllows) {
  FakeGpg gpg;
  // A secret key is there to be found, so the empty private list below comes from the delegate's
  // refusal and not from an empty keyring.
  gpg.setListings(key("sec", "u", "AAAA000000000001") + user("u", "Alice"),
                  key("pub", "u", "AAAA000000000001") + user("u", "Alice"), QString());
  Tracked tracked(runs(gpg.path(), false));
  ASSERT_TRUE(tracked.settle());
  tracked.tracker->refresh();
  ASSERT_TRUE(tracked.settle());
  // Two refreshes, one run each: the secret listing is not even started, rather than run and
  // thrown away.
  EXPECT_EQ(gpg.runs(), (QStringList{S("--list-keys --with-colons"), S("--list-keys --with-colons")}));
  EXPECT_TRUE(tracked.tracker->privateKeys().isEmpty());
  EXPECT_EQ(tracked.tracker->publicKeys().size(), 1);
  EXPECT_EQ(tracked.privateUpdates, 0);
}

TEST(GPGStateTracker, WithoutAUsableGpgBothListsStayEmpty) {
  struct Case {
    const char* name;
    std::optional<QString> path;
  };
  const std::vector<Case> cases = {
      {"no gpg known", std::nullopt},
      {"a gpg that cannot be started", S("/nonexistent/gpg")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Secret keys are allowed here, so both listings are open to the tracker and only the gpg is
    // missing.
    Tracked tracked({[path = c.path] { return path; }, [] { return true; }});
    ASSERT_TRUE(tracked.settle());
    EXPECT_TRUE(tracked.tracker->privateKeys().isEmpty());
    EXPECT_TRUE(tracked.tracker->publicKeys().isEmpty());
    // Going from an empty list to an empty list is no change, so neither signal is sent.
    EXPECT_EQ(tracked.privateUpdates + tracked.publicUpdates, 0);
  }
}

// A gpg that never ends (waiting for a prompt no one sees) is stopped at
// the bound: no keys, one line saying so, and the worker is free again.
TEST(GPGKeyListing, AGpgThatNeverEndsIsStoppedAtTheBound) {
  QTemporaryDir folder;
  const QString gpg = folder.filePath(S("gpg"));
  // exec lets sleep take the shell's place, so stopping the process ends the sleep itself and
  // leaves no child holding the output open.
  ASSERT_TRUE(test::writeExecutable(gpg, "#!/bin/sh\nexec sleep 600\n"));
  test::LogCapture log;
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(GPGStateTracker::listKeys(gpg, false, 200ms).isEmpty());
  // Far more than the 200 ms bound, to allow for a slow machine, yet far less than the 600 seconds
  // the script would take by itself.
  EXPECT_LT(clock.elapsed(), 20000);
  const std::vector<QString> lines = log.messages();
  EXPECT_TRUE(std::ranges::any_of(lines, [](const QString& line) {
    return line.startsWith(S("gpg did not list its keys within 200 ms"));
  }));
}

TEST(GPGStateTracker, ListsAKeyMadeByTheRealGpg) {
  if (QStandardPaths::findExecutable(S("gpg")).isEmpty()) GTEST_SKIP() << "gpg is not installed";
  // Short and private: gpg-agent puts its socket in the folder.
  QTemporaryDir home(S("/tmp/vantry-gpg-XXXXXX"));
  ASSERT_TRUE(home.isValid());
  QFile::setPermissions(home.path(),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // The home is named by a gpg of its own rather than put in this process's
  // environment, which other threads read.
  QTemporaryDir folder;
  const QString gpg = folder.filePath(S("gpg"));
  // The script is started by its full path, while the gpg inside it is looked up in PATH, so it
  // does not call itself. "$@" hands on the arguments unchanged, including an empty one.
  ASSERT_TRUE(test::writeExecutable(
      gpg, QStringLiteral("#!/bin/sh\nGNUPGHOME='%1'\nexport GNUPGHOME\nexec gpg \"$@\"\n")
               .arg(home.path())
               .toUtf8()));
  // Generating a key starts a gpg-agent that would outlive the test. This is declared after the
  // home folder and so runs before the folder is deleted, while the agent's socket can still be
  // reached. gpgconf does not go through the script, so it gets the home in its own environment.
  struct StopAgent {
    QString home;
    ~StopAgent() {
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.insert(S("GNUPGHOME"), home);
      QProcess stop;
      stop.setProcessEnvironment(environment);
      stop.start(S("gpgconf"), {S("--kill"), S("gpg-agent")});
      stop.waitForFinished();
    }
  } stopAgent{home.path()};
  // Batch mode and an empty passphrase keep gpg from asking for input, which would block the test.
  // The key can sign and does not expire.
  ASSERT_EQ(QProcess::execute(
                gpg, {S("--batch"), S("--quiet"), S("--passphrase"), QString(), S("--quick-gen-key"),
                      S("Temporary Signer <signer@example.com>"), S("ed25519"), S("sign"), S("never")}),
            0);

  Tracked tracked(runs(gpg, true));
  ASSERT_TRUE(tracked.settle());
  ASSERT_EQ(tracked.tracker->privateKeys().size(), 1);
  const GPGKeyInfo made = tracked.tracker->privateKeys().front();
  EXPECT_EQ(made.name, S("Temporary Signer <signer@example.com>"));
  // The long key id has 16 hexadecimal digits, the same form as the ids in the made-up listings.
  EXPECT_EQ(made.id.size(), 16);
  QProcess lookup;
  // Gives the parsed id back to gpg. A value read from the wrong field would find no key and make
  // the exit status nonzero.
  lookup.start(gpg, {S("--batch"), S("--quiet"), S("--list-keys"), made.id});
  ASSERT_TRUE(lookup.waitForFinished());
  EXPECT_EQ(lookup.exitCode(), 0) << "the id names the key";
  // The secret and the public listing describe the same key, so name and id must agree in both
  // lists.
  EXPECT_EQ(tracked.tracker->publicKeys(), QList<GPGKeyInfo>{made});
}

TEST(GPGStateTracker, SigningKeyLivesInTheGlobalGitConfiguration) {
  const QString file = testHome() + S("/.gitconfig");
  // A key left by an earlier test would make the first check fail.
  QFile::remove(file);
  EXPECT_FALSE(GPGStateTracker::signingKey());
  GPGStateTracker::setSigningKey(S("AAAA000000000001"));
  EXPECT_EQ(GPGStateTracker::signingKey(), S("AAAA000000000001"));
  // Reads the file itself, so a value merely remembered by the tracker would not pass.
  EXPECT_TRUE(readText(file).contains(S("signingkey = AAAA000000000001")));
  // No value means removing the entry, not writing an empty one; the text of the file is checked
  // for that below.
  GPGStateTracker::setSigningKey(std::nullopt);
  EXPECT_FALSE(GPGStateTracker::signingKey());
  EXPECT_FALSE(readText(file).contains(S("signingkey")));
  GPGStateTracker::setSigningKey(std::nullopt);  // nothing to remove
  EXPECT_FALSE(GPGStateTracker::signingKey());
}
