/*
 * Keeps two key lists current by running gpg on a worker and parsing its colon listing. Each
 * refresh is a chain: the secret keys are listed and assigned first, then the public keys, both
 * through the same background load. Assigning a list that differs emits its signal, and for public
 * keys also drops the cached signatures of open repository documents. The signing key functions
 * stand apart and go straight to the global git configuration.
 */
#include "GitKit/document/GPGStateTracker.h"

#include "GitCore/git/CommitSignatureResolver.h"
#include "GitCore/git/Config.h"
#include "GitCore/git/GPGBinaryManager.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/RepositoryDocument.h"
#include "Utilities/Logging.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/commands/CommandRouter.h"
#include "platform/ui/document/DocumentController.h"

#include <QGuiApplication>
#include <QProcess>

#include <sys/resource.h>

namespace vantry {

namespace {

const QString& signingKeyName() {
  static const QString key = QStringLiteral("user.signingkey");
  return key;
}

// The nice value of background work, as the git children get it.
constexpr int kBackgroundNiceIncrement = 10;

}  // namespace

GPGStateTracker& GPGStateTracker::shared() {
  static GPGStateTracker* const tracker = new GPGStateTracker(  // lives for the process
      {[] { return GPGBinaryManager::shared().firstBinaryPath(); },
       [] {
         const auto* delegate = dynamic_cast<const GPGStateTrackerDelegate*>(
             platform::ui::CommandRouter::shared().applicationDelegate());
         return delegate && delegate->shouldReadPrivateKeys();
       }});
  return *tracker;
}

GPGStateTracker::GPGStateTracker(Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment)) {
  // The cast gives null when the application object is not a QGuiApplication; activation then
  // triggers no refresh.
  if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      if (state == Qt::ApplicationActive) refresh();
    });
  }
  // Posted on the main queue by the binary manager.
  m_binaryListObserver = platform::NotificationCenter::defaultCenter().addObserver(
      GPGBinaryManager::listDidUpdateNotification(), nullptr,
      [this](const platform::Notification&) { refresh(); });
  refresh();
}

GPGStateTracker::~GPGStateTracker() = default;

void GPGStateTracker::refresh() { list(true); }

void GPGStateTracker::list(bool secret) {
  if (secret && !shouldReadPrivateKeys()) {
    // Without permission gpg is not run for secret keys: their list is emptied, which is announced
    // if it held any, and the chain goes on with the public keys.
    setPrivateKeys({});
    list(false);
    return;
  }
  m_load.start(
      [binaryPath = m_environment.binaryPath, secret] {
        const std::optional<QString> path = binaryPath ? binaryPath() : std::nullopt;
        return path ? listKeys(*path, secret) : QList<GPGKeyInfo>();
      },
      [this, secret](QList<GPGKeyInfo> keys) {
        if (!secret) {
          setPublicKeys(std::move(keys));
          return;
        }
        setPrivateKeys(std::move(keys));
        // The second listing starts only once the first has arrived, because both use m_load and a
        // new start replaces a running one.
        list(false);
      });
}

bool GPGStateTracker::shouldReadPrivateKeys() {
  // The answer is kept, a refusal included, so a later change of the delegate's mind has no effect
  // on this tracker.
  if (!m_shouldReadPrivateKeys)
    m_shouldReadPrivateKeys = m_environment.shouldReadPrivateKeys && m_environment.shouldReadPrivateKeys();
  return *m_shouldReadPrivateKeys;
}

void GPGStateTracker::setPrivateKeys(QList<GPGKeyInfo> keys) {
  if (keys == m_privateKeys) return;
  m_privateKeys = std::move(keys);
  Q_EMIT privateKeyListDidUpdate();
}

void GPGStateTracker::setPublicKeys(QList<GPGKeyInfo> keys) {
  // An unchanged list stops here, so refreshing on every activation does not throw away verified
  // signatures for nothing.
  if (keys == m_publicKeys) return;
  m_publicKeys = std::move(keys);
  for (const std::shared_ptr<platform::ui::Document>& document :
       platform::ui::DocumentController::shared().documents()) {
    const auto* repositoryDocument = dynamic_cast<const RepositoryDocument*>(document.get());
    if (!repositoryDocument) continue;
    if (const std::shared_ptr<CommitSignatureResolver>& resolver =
            repositoryDocument->repositoryController()->commitSignatureResolver())
      resolver->removeAllCachedSignatures();
  }
  Q_EMIT publicKeyListDidUpdate();
}

// Walks the records in order, holding the latest key's ID until a user record with an accepted
// validity claims it. For example, a "pub" record with AB12 in field 4, followed by user records
// of validity r, f and u, yields one entry: AB12 with the name from the f record. The u record
// then finds no key waiting.
QList<GPGKeyInfo> GPGStateTracker::parseKeys(const QString& listing, const QString& recordType) {
  const QString keyPrefix = recordType + QLatin1Char(':');
  const QString userPrefix = QStringLiteral("uid:");
  QList<GPGKeyInfo> keys;
  std::optional<QString> pendingKeyID;
  bool seenKey = false;
  for (const QStringView line : QStringView(listing).split(u'\n', Qt::SkipEmptyParts)) {
    const bool isKey = line.startsWith(keyPrefix);
    if (!isKey && !line.startsWith(userPrefix)) continue;
    seenKey = seenKey || isKey;
    if (!seenKey) continue;
    const QList<QStringView> fields = line.split(u':');
    if (isKey) {
      // The user ids that follow are this key's: a key still waiting for
      // one goes unlisted rather than taking another key's user.
      pendingKeyID = fields.size() >= 10 ? std::optional<QString>(fields[4].toString()) : std::nullopt;
      continue;
    }
    if (fields.size() < 10 || !pendingKeyID) continue;
    const QStringView validity = fields[1];
    if (validity == u"m" || validity == u"f" || validity == u"u") {
      // Field 9 of a user record is the user ID, hence the check for ten fields above.
      keys.append({fields[9].toString(), *pendingKeyID});
      pendingKeyID.reset();
    }
  }
  return keys;
}

QList<GPGKeyInfo> GPGStateTracker::listKeys(const QString& gpgPath, bool secret,
                                            std::chrono::milliseconds timeout) {
  QProcess process;
  process.setProgram(gpgPath);
  process.setArguments({secret ? QStringLiteral("--list-secret-keys") : QStringLiteral("--list-keys"),
                        QStringLiteral("--with-colons")});
  // Anything gpg tries to read from standard input meets end of file at once instead of waiting.
  process.setStandardInputFile(QProcess::nullDevice());
  // Runs in the child before gpg is executed, so this process keeps its own priority.
  process.setChildProcessModifier([] { ::setpriority(PRIO_PROCESS, 0, kBackgroundNiceIncrement); });
  process.start();
  if (!process.waitForStarted(-1)) return {};
  // A gpg waiting for a passphrase prompt or a dead agent would hold the
  // worker for ever.
  if (!process.waitForFinished(int(timeout.count()))) {
    logError(nullptr, "gpg did not list its keys within %d ms; it was stopped", int(timeout.count()));
    process.kill();
    // Waits for the killed child to end, so that the QProcess is not destroyed while it still
    // runs.
    process.waitForFinished(-1);
    return {};
  }
  const QString output =
      QString::fromUtf8(process.readAllStandardOutput()) + QString::fromUtf8(process.readAllStandardError());
  // The record type must match the option passed above, since secret keys are listed as "sec" and
  // public ones as "pub". Lines that start with neither this type nor "uid" are skipped, so
  // ordinary messages in the error output do no harm.
  return parseKeys(output, secret ? QStringLiteral("sec") : QStringLiteral("pub"));
}

std::optional<QString> GPGStateTracker::signingKey() {
  const std::shared_ptr<Config> config = Config::global();
  if (!config) return std::nullopt;
  return config->string(signingKeyName());
}

void GPGStateTracker::setSigningKey(const std::optional<QString>& key) {
  const std::shared_ptr<Config> config = Config::global();
  // Without a global configuration the new key is dropped silently.
  if (!config) return;
  if (key) {
    // The value comes first and the name second.
    config->set(*key, signingKeyName());
  } else {
    config->removeValue(signingKeyName());
  }
}

}  // namespace vantry
