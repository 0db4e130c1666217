#pragma once

#include "GitCore/git/GPGKeyInfo.h"
#include "platform/BackgroundLoad.h"
#include "platform/Subscription.h"

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace vantry {

// Adopted by the application's delegate (the command chain's last link) to
// allow the tracker to list secret keys; without it they are never listed.
class GPGStateTrackerDelegate {
 public:
  virtual ~GPGStateTrackerDelegate() = default;
  virtual bool shouldReadPrivateKeys() const = 0;
};

// The GnuPG keys that the user's gpg knows: the secret keys and the public
// keys, read again when the tracker is made, whenever the application
// becomes active and whenever the list of gpg executables changes. Each
// change of a list is announced; a change of the public keys first clears
// the signature verification caches of every open repository, so that
// signatures are checked again against the new keys. It also reads and
// writes the signing key of the user's global git configuration.
//
// Main thread only; gpg runs on the shared pool.
class GPGStateTracker : public QObject {
  Q_OBJECT

 public:
  // What the tracker reads of the process.
  struct Environment {
    // The gpg executable to run, or none; called on the shared pool.
    std::function<std::optional<QString>()> binaryPath;
    // Whether secret keys may be listed; asked once, on first need.
    std::function<bool()> shouldReadPrivateKeys;
  };

  // The process's tracker over the gpg binary manager and the application
  // delegate, made on first use.
  static GPGStateTracker& shared();

  // Subscribes to the triggers and starts the first refresh.
  explicit GPGStateTracker(Environment environment, QObject* parent = nullptr);
  ~GPGStateTracker() override;

  const QList<GPGKeyInfo>& privateKeys() const { return m_privateKeys; }
  const QList<GPGKeyInfo>& publicKeys() const { return m_publicKeys; }

  // Lists the secret keys, then the public keys, and assigns each list on
  // the main thread as it arrives. Returns at once; a refresh started while
  // another runs replaces it.
  void refresh();
  // From refresh() until the public keys are assigned.
  bool isRefreshing() const { return m_load.isRunning(); }

  // The keys that a colon listing (`gpg --with-colons`) names with records
  // of `recordType` ("sec" or "pub"): each key once, under the first of its
  // user ids whose validity is marginal, full or ultimate, in order. A key
  // record ends the wait for the user id of the key before it.
  static QList<GPGKeyInfo> parseKeys(const QString& listing, const QString& recordType);
  // Runs `gpgPath` with --list-secret-keys or --list-keys and --with-colons,
  // and parses what it prints, error output included, whatever its exit
  // status; empty when it cannot be started or has not finished within
  // `timeout` (it is then stopped, and a line logged). Blocks: never on the
  // main thread.
  static constexpr std::chrono::milliseconds kListTimeout{30000};
  static QList<GPGKeyInfo> listKeys(const QString& gpgPath, bool secret,
                                    std::chrono::milliseconds timeout = kListTimeout);

  // "user.signingkey" of the user's global git configuration; none when it
  // is unset or there is no global configuration.
  static std::optional<QString> signingKey();
  // Sets it, or with none removes it. Failures are logged, not reported.
  static void setSigningKey(const std::optional<QString>& key);

 Q_SIGNALS:
  void privateKeyListDidUpdate();
  void publicKeyListDidUpdate();

 private:
  void list(bool secret);
  void setPrivateKeys(QList<GPGKeyInfo> keys);
  void setPublicKeys(QList<GPGKeyInfo> keys);
  bool shouldReadPrivateKeys();

  Environment m_environment;
  QList<GPGKeyInfo> m_privateKeys;
  QList<GPGKeyInfo> m_publicKeys;
  std::optional<bool> m_shouldReadPrivateKeys;  // kept once known
  platform::Subscription m_binaryListObserver;
  platform::BackgroundLoad m_load{this};
};

}  // namespace vantry
