#pragma once

#include "GitCore/git/GPGBinaryManager.h"
#include "GitKit/document/GPGStateTracker.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/document/RepositoryWindowController.h"
#include "platform/UserDefaults.h"
#include "tests/GitKit/RepositoryDocumentFixture.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace vantry::test {

// A private GnuPG home with one new signing key, made by the real gpg in
// the test's own home. Every gpg run is bounded.
class GpgHome {
 public:
  explicit GpgHome(const QString& userId) : m_folder(testHome() + S("/gnupg-XXXXXX")) {
    // Short and private: gpg-agent puts its socket in the folder.
    QFile::setPermissions(m_folder.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!writeExecutable(program(),
                         QStringLiteral("#!/bin/sh\nGNUPGHOME='%1'\nexport GNUPGHOME\nexec gpg \"$@\"\n")
                             .arg(m_folder.path())
                             .toUtf8()))
      return;
    m_ok = run({S("--batch"), S("--quiet"), S("--passphrase"), QString(), S("--quick-gen-key"), userId,
                S("ed25519"), S("sign"), S("never")})
               .has_value();
    if (!m_ok) return;
    const std::optional<QString> listing = run({S("--batch"), S("--with-colons"), S("--list-keys")});
    for (const QString& line : listing.value_or(QString()).split(QLatin1Char('\n'))) {
      if (line.startsWith(S("pub:"))) m_keyID = line.section(QLatin1Char(':'), 4, 4);
      if (line.startsWith(S("fpr:")) && m_fingerprint.isEmpty())
        m_fingerprint = line.section(QLatin1Char(':'), 9, 9);
    }
  }
  ~GpgHome() {
    QProcess stop;
    stop.setProcessEnvironment(environment());
    stop.start(S("gpgconf"), {S("--kill"), S("gpg-agent")});
    stop.waitForFinished(10000);
  }

  bool isValid() const { return m_ok && !m_keyID.isEmpty() && !m_fingerprint.isEmpty(); }
  QString path() const { return m_folder.path(); }
  // A gpg that uses this home, itself the gpg found on PATH (so that there
  // is none without one there). The home is handed to the programs run this
  // way rather than put in this process's environment: the discoveries of
  // git and gpg read that environment on their own threads, and changing it
  // under them can crash them.
  QString program() const { return m_programs.filePath(S("gpg")); }
  // The long id of the key, as gpg's status lines name it.
  const QString& keyID() const { return m_keyID; }

  // Takes in the public key of `other` and trusts it as one's own: its
  // signatures then check as good here.
  bool trustKeyOf(const GpgHome& other) const {
    const std::optional<QString> key = other.run({S("--batch"), S("--armor"), S("--export"), other.keyID()});
    return key && run({S("--batch"), S("--quiet"), S("--import")}, key->toUtf8()) &&
           run({S("--batch"), S("--quiet"), S("--import-ownertrust")},
               other.m_fingerprint.toUtf8() + ":6:\n");
  }

 private:
  QProcessEnvironment environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(S("GNUPGHOME"), m_folder.path());
    return environment;
  }
  std::optional<QString> run(const QStringList& arguments, const QByteArray& input = {}) const {
    QProcess gpg;
    gpg.setProcessEnvironment(environment());
    gpg.start(S("gpg"), arguments);
    gpg.write(input);
    gpg.closeWriteChannel();
    if (!gpg.waitForFinished(60000) || gpg.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(gpg.readAllStandardOutput());
  }

  QTemporaryDir m_folder;
  QTemporaryDir m_programs;
  bool m_ok = false;
  QString m_keyID;
  QString m_fingerprint;
};

// While it lives, the gpg the code under test runs is `home`'s.
class GpgProgramScope {
 public:
  explicit GpgProgramScope(const GpgHome& home) {
    GPGBinaryManager::shared().setFirstBinaryPath(home.program());
  }
  ~GpgProgramScope() { GPGBinaryManager::shared().setFirstBinaryPath(std::nullopt); }
  GpgProgramScope(const GpgProgramScope&) = delete;
  GpgProgramScope& operator=(const GpgProgramScope&) = delete;
};

// Commits in every signature state: unsigned, signed with the user's key
// (good), signed with a key the user does not have (unverified), and a
// signed commit whose message was changed afterwards (bad). The user's
// GnuPG home is that of the gpg in use while the fixture lives, and the gpg
// feature is on.
class SignedCommitsTest : public RepositoryDocumentTest {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(S("gpg")).isEmpty()) GTEST_SKIP() << "gpg is not installed";
    platform::UserDefaults::standard().setValue(S("featureToggle.gpg"), true);
    ASSERT_TRUE(s_user && s_user->isValid());
    ASSERT_TRUE(s_stranger && s_stranger->isValid());
    plain = repo.commitFile(S("a.txt"), S("a\n"), S("plain"));
    strangers = signedCommit(*s_stranger, S("stranger@example.com"), S("signed by a stranger"));
    userScope.emplace(*s_user);
    good = signedCommit(*s_user, S("signer@example.com"), S("signed well"));
    alsoGood = signedCommit(*s_user, S("signer@example.com"), S("signed well again"));
    bad = tampered(good);
    // The discovery ran before the toggle was on, or with another PATH.
    GPGBinaryManager::shared().refresh();
    ASSERT_EQ(GPGBinaryManager::shared().firstBinaryPath(), s_user->program());
    document = openDocument(repo);
    ASSERT_TRUE(pumpMainUntil([&] { return !keys.isRefreshing(); }));
  }

  void TearDown() override {
    document.reset();
    userScope.reset();
    platform::UserDefaults::standard().setValue(S("featureToggle.gpg"), false);
  }

  QString signedCommit(const GpgHome& home, const QString& signer, const QString& message) {
    repo.git({S("-c"), S("gpg.program=") + home.program(), S("-c"), S("user.signingkey=") + signer,
              S("commit"), S("-q"), S("--allow-empty"), S("-S"), S("-m"), message});
    return repo.head();
  }

  // The commit object of `sha` with its message changed and its signature
  // kept: a signature that no longer matches.
  QString tampered(const QString& sha) {
    QString object = repo.git({S("cat-file"), S("commit"), sha});
    object.replace(S("signed well"), S("signed badly"));
    repo.writeFile(S(".tampered"), object + QLatin1Char('\n'));
    return repo.git({S("hash-object"), S("-t"), S("commit"), S("-w"), repo.filePath(S(".tampered"))});
  }

  RepositoryWindow* attachWindow() {
    auto made = std::make_unique<RepositoryWindowController>(std::make_unique<RepositoryWindow>());
    auto* window = qobject_cast<RepositoryWindow*>(made->window());
    document->addRepositoryWindowController(std::move(made));
    return window;
  }

  std::shared_ptr<CommitSignatureResolver> resolver() const {
    return document->repositoryController()->commitSignatureResolver();
  }

  static OID oid(const QString& sha) { return *OID::fromRawValue(sha); }

  // Made once for the suite: making keys takes a while.
  static void SetUpTestSuite() {
    if (QStandardPaths::findExecutable(S("gpg")).isEmpty()) return;
    s_user = std::make_unique<GpgHome>(S("Temporary Signer <signer@example.com>"));
    s_stranger = std::make_unique<GpgHome>(S("Somebody Else <stranger@example.com>"));
  }
  static void TearDownTestSuite() {
    s_user.reset();
    s_stranger.reset();
  }
  static inline std::unique_ptr<GpgHome> s_user;
  static inline std::unique_ptr<GpgHome> s_stranger;
  const GpgHome& user() const { return *s_user; }
  std::optional<GpgProgramScope> userScope;
  // Quiet: key-list changes come only from the test.
  GPGStateTracker keys{{[]() -> std::optional<QString> { return std::nullopt; }, [] { return false; }}};
  GitRepo repo;
  QString plain, good, alsoGood, strangers, bad;
  std::shared_ptr<RepositoryDocument> document;
};

// While it lives, the gpg binary manager knows no gpg, as on a machine
// without one.
class NoGpgScope {
 public:
  NoGpgScope() : m_path(qgetenv("PATH")) {
    qputenv("PATH", "/nonexistent");
    GPGBinaryManager::shared().refresh();
    m_ok = !GPGBinaryManager::shared().firstBinaryPath().has_value();
    qputenv("PATH", m_path);
  }
  ~NoGpgScope() {
    GPGBinaryManager::shared().refresh();
    GPGBinaryManager::shared().firstBinaryPath();
  }
  bool isValid() const { return m_ok; }

 private:
  QByteArray m_path;
  bool m_ok = false;
};

}  // namespace vantry::test
