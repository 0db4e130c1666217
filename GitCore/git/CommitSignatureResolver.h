#pragma once

#include "GitCore/git/CodeSignatureStatus.h"
#include "GitCore/git/OID.h"
#include "platform/DispatchQueue.h"
#include "platform/OperationQueue.h"
#include "platform/Subscription.h"

#include <QByteArray>
#include <QCache>
#include <QFuture>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>

namespace vantry {

class Repository;

// A status as the cache holds it.
class CodeSignatureWrapper {
 public:
  explicit CodeSignatureWrapper(CodeSignatureStatus status) : m_status(std::move(status)) {}
  const CodeSignatureStatus& status() const { return m_status; }

 private:
  CodeSignatureStatus m_status;
};

// Whether the commits of one repository carry a good GnuPG signature. The
// signature header is tested through libgit2 first; signed commits are
// checked by git's "verify-commit --raw" in batches of 20, run in the
// background, and every answer is cached. Everything is off while the
// feature toggle "gpg" is off; what was cached then is dropped when it is
// turned on.
class CommitSignatureResolver : public std::enable_shared_from_this<CommitSignatureResolver> {
 public:
  // The repository whose commits are checked; null once it is closed. The
  // owner passes a function that holds it weakly.
  using RepositoryProvider = std::function<std::shared_ptr<Repository>()>;
  using Completion = std::function<void(const OID&, const CodeSignatureStatus&)>;

  static constexpr int kMaxPendingCount = 128;  // pending commits that start a background flush
  static constexpr int kBatchSize = 20;         // commits per git process
  static constexpr int kCacheCountLimit = 10000;
  // How long one batch may run: a gpg that hangs (a locked keyring, a key
  // server that does not answer) must not keep its rows waiting.
  static constexpr std::chrono::milliseconds kCheckTimeout{30000};

  static std::shared_ptr<CommitSignatureResolver> make(
      RepositoryProvider repositoryProvider, std::chrono::milliseconds checkTimeout = kCheckTimeout);
  ~CommitSignatureResolver();
  CommitSignatureResolver(const CommitSignatureResolver&) = delete;
  CommitSignatureResolver& operator=(const CommitSignatureResolver&) = delete;

  // Queues the commit for background verification.
  void prefetchSignature(const OID& oid);
  // Calls `completion` exactly once: at once on this thread when the answer
  // is known without git, else later on the main queue. A signed commit
  // whose batch could not be checked (no git or gpg, a failed or timed-out
  // run) is answered unknownStatus() and stays uncached, so that it is
  // checked again next time.
  void requestSignature(const OID& oid, Completion completion);
  // The same as a future; it always completes.
  QFuture<CodeSignatureStatus> resolve(const OID& oid);
  void removeAllCachedSignatures();

  // The answer for a signature that could not be checked: unverified, with
  // no key details.
  static CodeSignatureStatus unknownStatus() { return CodeSignatureStatus::unverified({}); }

  // The cached answer, if any.
  std::optional<CodeSignatureStatus> cachedStatus(const OID& oid) const;
  // The batches queued or running, in order, each as its commit ids.
  QList<QList<OID>> queuedBatches() const;

  // git's combined output for a batch cut into one status per commit: a
  // "[GNUPG:] NEWSIG" line opens a commit, an "error: " line is a commit of
  // its own (unsigned), any other line belongs to the commit it follows.
  static QList<CodeSignatureStatus> statusesFromOutput(const QString& output);
  // The arguments a batch runs git with (before the credential set-up).
  static QStringList verifyArguments(const QString& gpgPath, const QList<OID>& oids);

 private:
  class FlushOperation;

  CommitSignatureResolver(RepositoryProvider repositoryProvider, std::chrono::milliseconds checkTimeout);
  bool commitHasNoSignature(const OID& oid) const;
  void insertPending(const OID& oid);
  std::shared_ptr<platform::Operation> flush(bool userInitiated);
  void deliverCachedStatus(const OID& oid, const Completion& completion) const;
  void store(const OID& oid, const CodeSignatureStatus& status);
  void runBatch(const QList<OID>& oids);

  RepositoryProvider m_repositoryProvider;
  std::chrono::milliseconds m_checkTimeout;
  platform::DispatchQueue m_serial;
  std::unordered_set<OID> m_pendingOIDs;  // on m_serial only
  // Shared so that the last owner, possibly one of their own workers, can
  // let them go without waiting for itself.
  std::shared_ptr<platform::OperationQueue> m_queue;
  std::shared_ptr<platform::OperationQueue> m_statusQueue;
  mutable std::mutex m_cacheMutex;
  mutable QCache<QByteArray, CodeSignatureWrapper> m_cache;
  platform::Subscription m_featureToggle;
};

}  // namespace vantry
