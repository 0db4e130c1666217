/*
 * Answers whether commits carry a good signature by running git over them in batches and caching
 * what it says. A request first tries the cache and the signature header; a commit that needs git
 * joins the pending set, which flush cuts into FlushOperations on m_queue. Such an operation calls
 * runBatch, which parses git's output and stores the statuses. Answers that had to wait pass
 * through an operation on m_statusQueue that depends on the batch, reads the cache and calls back
 * on the main queue. The pending set is touched only on m_serial, the cache only under
 * m_cacheMutex.
 */
#include "GitCore/git/CommitSignatureResolver.h"

#include "GitCore/git/GPGBinaryManager.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/LibGitHandle.h"
#include "GitCore/git/Process.h"
#include "GitCore/git/Repository.h"
#include "Utilities/Feature.h"
#include "platform/BackgroundLoad.h"
#include "platform/Operation.h"
#include "platform/UserDefaults.h"

#include <QProcessEnvironment>
#include <QPromise>

#include <atomic>

namespace vantry {

namespace {

bool gpgIsOn() { return Feature(Feature::gpg).isOn(); }

// The key is a copy of the raw id bytes, so it does not depend on the life of `oid`.
QByteArray cacheKey(const OID& oid) {
  return QByteArray(reinterpret_cast<const char*>(oid.get()->id), GIT_OID_RAWSZ);
}

bool isNewline(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// The loop runs one step past the last character so that text without a final newline still yields
// its last line. For "a\r\nb" the CR closes "a", the LF finds start == i and adds nothing, and the
// end closes "b".
QStringList nonEmptyLines(const QString& text) {
  QStringList lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i == text.size() || isNewline(text[i])) {
      if (i > start) lines << text.mid(start, i - start);
      start = i + 1;
    }
  }
  return lines;
}

}  // namespace

// One batch of commits waiting for git. It holds the resolver weakly, so a queued batch does not
// keep it alive; once main has locked it, the resolver lives at least until runBatch returns, and
// its last reference may then be dropped on the queue's own worker.
class CommitSignatureResolver::FlushOperation final : public platform::Operation {
 public:
  FlushOperation(QList<OID> oids, std::weak_ptr<CommitSignatureResolver> resolver)
      : m_oids(std::move(oids)), m_resolver(std::move(resolver)) {}
  const QList<OID>& oids() const { return m_oids; }
  void main() override {
    if (const std::shared_ptr<CommitSignatureResolver> resolver = m_resolver.lock())
      resolver->runBatch(m_oids);
  }

 private:
  QList<OID> m_oids;
  std::weak_ptr<CommitSignatureResolver> m_resolver;
};

std::shared_ptr<CommitSignatureResolver> CommitSignatureResolver::make(
    RepositoryProvider repositoryProvider, std::chrono::milliseconds checkTimeout) {
  // The constructor is private, so std::make_shared cannot reach it. The observer is attached here
  // and not in the constructor because its weak pointer needs the finished shared_ptr.
  std::shared_ptr<CommitSignatureResolver> resolver(
      new CommitSignatureResolver(std::move(repositoryProvider), checkTimeout));
  // While the toggle was off every commit was stored as unsigned.
  resolver->m_featureToggle = platform::UserDefaults::standard().observe(
      Feature(Feature::gpg).defaultsKey(),
      [weak = std::weak_ptr<CommitSignatureResolver>(resolver),
       wasOn = std::make_shared<std::atomic<bool>>(gpgIsOn())](const QVariant&) {
        const bool on = gpgIsOn();
        // Only a change from off to on clears the cache. With the old value off and the new one
        // on, exchange gives false and the code goes on; on to on, or on to off, gives true and
        // returns, with the new value remembered for the next call.
        if (wasOn->exchange(on) || !on) return;
        if (const std::shared_ptr<CommitSignatureResolver> alive = weak.lock())
          alive->removeAllCachedSignatures();
      });
  return resolver;
}

CommitSignatureResolver::CommitSignatureResolver(RepositoryProvider repositoryProvider,
                                                 std::chrono::milliseconds checkTimeout)
    : m_repositoryProvider(std::move(repositoryProvider)),
      m_checkTimeout(checkTimeout),
      m_serial(QStringLiteral("com.quendar.larkspan.CommitSignatureResolver.serial")),
      m_queue(std::make_shared<platform::OperationQueue>()),
      m_statusQueue(std::make_shared<platform::OperationQueue>()),
      m_cache(kCacheCountLimit) {}

CommitSignatureResolver::~CommitSignatureResolver() {
  // The last owner may be an operation of these queues, whose destruction
  // waits for their operations: they go on the shared pool, which the
  // process waits for before it ends, so that no thread of theirs outlives
  // the objects it uses.
  platform::runOnPool(platform::CancellationToken(),
                      [queue = std::move(m_queue), statusQueue = std::move(m_statusQueue)]() mutable {
                        queue.reset();
                        statusQueue.reset();
                      });
}

// Looks only for the signature header and checks nothing cryptographically. It is also true while
// the toggle is off or without a repository, so callers then take the path for unsigned commits
// and start no git process.
bool CommitSignatureResolver::commitHasNoSignature(const OID& oid) const {
  if (!gpgIsOn()) return true;
  const std::shared_ptr<Repository> repository = m_repositoryProvider ? m_repositoryProvider() : nullptr;
  if (!repository) return true;
  return repository->withLock([&] {
    LibGitBuffer signature;
    LibGitBuffer signedData;
    // The null field name makes libgit2 look for its default signature header, "gpgsig".
    const int status = git_commit_extract_signature(signature.get(), signedData.get(), repository->handle(),
                                                    const_cast<git_oid*>(oid.get()), nullptr);
    // Most commits carry no signature: libgit2's "not found" is the answer.
    return !LibGitError::found(status);
  });
}

void CommitSignatureResolver::store(const OID& oid, const CodeSignatureStatus& status) {
  std::lock_guard lock(m_cacheMutex);
  // QCache takes ownership of the wrapper and replaces an entry with the same key. Each entry has
  // the default cost of 1, so the limit counts commits, and beyond it the least recently used ones
  // are dropped.
  m_cache.insert(cacheKey(oid), new CodeSignatureWrapper(status));
}

std::optional<CodeSignatureStatus> CommitSignatureResolver::cachedStatus(const OID& oid) const {
  std::lock_guard lock(m_cacheMutex);
  // The status is copied out under the lock, because the cache may delete the wrapper as soon as
  // another thread inserts or clears. Even this lookup changes the cache's order of use, so
  // reading needs the lock as well.
  if (const CodeSignatureWrapper* wrapper = m_cache.object(cacheKey(oid))) return wrapper->status();
  return std::nullopt;
}

void CommitSignatureResolver::removeAllCachedSignatures() {
  std::lock_guard lock(m_cacheMutex);
  m_cache.clear();
}

void CommitSignatureResolver::insertPending(const OID& oid) {
  if (!gpgIsOn()) return;
  // The size is taken in the same block as the insert, so it counts this commit. A commit that is
  // already pending does not raise it.
  const size_t count = m_serial.syncResult([&] {
    m_pendingOIDs.insert(oid);
    return m_pendingOIDs.size();
  });
  // flush enters m_serial itself, so it is called only after the block above has left that queue.
  if (count >= size_t(kMaxPendingCount)) flush(false);
}

// Commits without a signature are settled here and never reach git; the others wait in the pending
// set until it holds kMaxPendingCount commits or a request flushes it.
void CommitSignatureResolver::prefetchSignature(const OID& oid) {
  if (cachedStatus(oid)) return;
  if (commitHasNoSignature(oid)) {
    store(oid, CodeSignatureStatus::unsignedStatus());
    return;
  }
  insertPending(oid);
}

// The operation queue has no urgency levels: user-initiated and background
// batches run alike.
std::shared_ptr<platform::Operation> CommitSignatureResolver::flush(bool userInitiated) {
  // Taking the whole set and leaving an empty one is a single step on m_serial, so two flushes at
  // the same time cannot both send the same pending commit.
  const std::unordered_set<OID> pending =
      m_serial.syncResult([&] { return std::exchange(m_pendingOIDs, {}); });
  if (pending.empty()) {
    if (!userInitiated) return nullptr;
    // A user's request finds nothing new: it waits for the latest batch.
    const std::vector<std::shared_ptr<platform::Operation>> operations = m_queue->operations();
    return operations.empty() ? nullptr : operations.back();
  }
  const QList<OID> all(pending.begin(), pending.end());
  std::shared_ptr<platform::Operation> previous;
  // 128 pending commits make seven batches, six of 20 and a last one of 8, since mid stops at the
  // end of the list.
  for (qsizetype start = 0; start < all.size(); start += kBatchSize) {
    auto operation = std::make_shared<FlushOperation>(all.mid(start, kBatchSize), weak_from_this());
    // The batches of one flush form a chain and run one after another. Waiting for the last one,
    // which is returned, therefore covers each commit of the flush, whichever batch it landed in.
    if (previous) operation->addDependency(previous);
    m_queue->addOperation(operation);
    previous = operation;
  }
  return previous;
}

// Tries the cheap answers first: toggle, cache, signature header. Only a signed commit without a
// cached status goes on to wait for a batch.
void CommitSignatureResolver::requestSignature(const OID& oid, Completion completion) {
  if (!gpgIsOn()) {
    completion(oid, CodeSignatureStatus::unsignedStatus());
    return;
  }
  if (const std::optional<CodeSignatureStatus> cached = cachedStatus(oid)) {
    completion(oid, *cached);
    return;
  }
  if (commitHasNoSignature(oid)) {
    store(oid, CodeSignatureStatus::unsignedStatus());
    completion(oid, CodeSignatureStatus::unsignedStatus());
    return;
  }
  std::shared_ptr<platform::Operation> batch;
  // A commit that is already in a queued or running batch is waited for there and not sent to git
  // a second time.
  for (const std::shared_ptr<platform::Operation>& operation : m_queue->operations()) {
    const auto flushOperation = std::dynamic_pointer_cast<FlushOperation>(operation);
    if (flushOperation && flushOperation->oids().contains(oid)) {
      batch = operation;
      break;
    }
  }
  if (!batch) {
    // The commit joins whatever is pending, and the flush sends all of it at once. If this insert
    // was the one that reached the limit, the set is already flushed, and flush(true) returns the
    // newest queued operation instead.
    prefetchSignature(oid);
    batch = flush(true);
  }
  struct Delivery final : platform::Operation {
    std::function<void()> work;
    void main() override { work(); }
  };
  auto deliver = std::make_shared<Delivery>();
  // The strong reference keeps the resolver and its cache alive until the answer has been handed
  // over.
  deliver->work = [self = shared_from_this(), oid, completion = std::move(completion)] {
    self->deliverCachedStatus(oid, completion);
  };
  // There may be no batch, for example when the commit's status was cached in the meantime and the
  // queue is idle; the delivery then has nothing to wait for.
  if (batch) deliver->addDependency(batch);
  m_statusQueue->addOperation(deliver);
}

void CommitSignatureResolver::deliverCachedStatus(const OID& oid, const Completion& completion) const {
  // A batch that stored nothing still answers, so no caller waits forever;
  // the commit does carry a signature, so "not signed" would be wrong.
  const CodeSignatureStatus status = cachedStatus(oid).value_or(unknownStatus());
  // The block runs after this function may have returned, so it captures copies and not the
  // references.
  platform::DispatchQueue::main().async([completion, oid, status] { completion(oid, status); });
}

QFuture<CodeSignatureStatus> CommitSignatureResolver::resolve(const OID& oid) {
  // QPromise can only be moved, while the completion is a std::function and must be copyable,
  // hence the shared pointer. The promise is started before the request because the completion may
  // run inside that call.
  auto promise = std::make_shared<QPromise<CodeSignatureStatus>>();
  QFuture<CodeSignatureStatus> future = promise->future();
  promise->start();
  requestSignature(oid, [promise](const OID&, const CodeSignatureStatus& status) {
    promise->addResult(status);
    promise->finish();
  });
  return future;
}

QList<QList<OID>> CommitSignatureResolver::queuedBatches() const {
  QList<QList<OID>> batches;
  for (const std::shared_ptr<platform::Operation>& operation : m_queue->operations()) {
    if (const auto flushOperation = std::dynamic_pointer_cast<FlushOperation>(operation)) {
      batches << flushOperation->oids();
    }
  }
  return batches;
}

// Builds, for instance, `-c gpg.program=/usr/bin/gpg verify-commit --raw <id> <id>`. The -c option
// has to stand before the subcommand, and --raw prints the gpg status lines that
// statusesFromOutput splits on.
QStringList CommitSignatureResolver::verifyArguments(const QString& gpgPath, const QList<OID>& oids) {
  // The discovered gpg, so that a repository's own configuration never
  // chooses the program that browsing it runs.
  QStringList arguments = {QStringLiteral("-c"), QStringLiteral("gpg.program=") + gpgPath,
                           QStringLiteral("verify-commit"), QStringLiteral("--raw")};
  for (const OID& oid : oids) arguments << oid.rawValue();
  return arguments;
}

// Each early return leaves the cache untouched, which deliverCachedStatus turns into
// unknownStatus() for those who wait.
void CommitSignatureResolver::runBatch(const QList<OID>& oids) {
  const std::shared_ptr<Repository> repository = m_repositoryProvider ? m_repositoryProvider() : nullptr;
  if (!repository) return;
  const std::optional<QString> gpg = GPGBinaryManager::shared().firstBinaryPath();
  if (!gpg) return;
  std::optional<Process> process = Process::gitProcess(*repository, verifyArguments(*gpg, oids));
  if (!process) return;
  process->environment = QProcessEnvironment::systemEnvironment().toStringList();
  process->qualityOfService = Process::QualityOfService::utility;
  process->timeout = m_checkTimeout;
  QString output;
  try {
    output = process->runCapturingOutput(true, true, false);
  } catch (const std::exception&) {
    return;
  }
  const QList<CodeSignatureStatus> statuses = statusesFromOutput(output);
  // Statuses are matched to commits by position, so the ids must keep the order in which
  // verifyArguments passed them.
  for (qsizetype i = 0; i < oids.size(); ++i) {
    store(oids[i], statuses.size() == oids.size() ? statuses[i] : CodeSignatureStatus::unsignedStatus());
  }
}

QList<CodeSignatureStatus> CommitSignatureResolver::statusesFromOutput(const QString& output) {
  QList<CodeSignatureStatus> statuses;
  QStringList current;
  auto closeGroup = [&] {
    // An empty group adds nothing, so the first NEWSIG line does not produce a status of its own.
    if (!current.isEmpty()) statuses << CodeSignatureStatus(current);
    current.clear();
  };
  // NEWSIG, GOODSIG, "error: ...", NEWSIG, GOODSIG gives three statuses: the error line closes the
  // first group and adds an unsigned status, and the group still open at the end is closed after
  // the loop. The NEWSIG lines themselves are not kept.
  for (const QString& line : nonEmptyLines(output)) {
    if (line.startsWith(QLatin1String("error: "))) {
      closeGroup();
      statuses << CodeSignatureStatus::unsignedStatus();
    } else if (line.startsWith(QLatin1String("[GNUPG:] NEWSIG"))) {
      closeGroup();
    } else {
      current << line;
    }
  }
  closeGroup();
  return statuses;
}

}  // namespace vantry
