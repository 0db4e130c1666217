/*
 * Fetches HTTPS URLs through a network manager that lives on a thread of its own. fetch hands back
 * a NetworkFetch and posts start, which sets a deadline and looks the host up on a detached
 * thread; the answer is posted back and leads to get or to a failed end. The finished reply, the
 * deadline, a cancel and the transport's destruction meet in Shared::end, and the fetch lets only
 * the first of them run the completion.
 */
#include "GitKit/historyview/avatars/NetworkAvatarTransport.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <mutex>
#include <thread>
#include <unordered_set>
#include <utility>

#include <netdb.h>
#include <sys/socket.h>

namespace vantry {

namespace {

// One fetch. Apart from `cancel`, it is touched only on the transport's
// thread.
class NetworkFetch final : public AvatarFetch, public std::enable_shared_from_this<NetworkFetch> {
 public:
  using Canceller = std::function<void(const std::shared_ptr<NetworkFetch>&)>;

  NetworkFetch(Canceller canceller, AvatarTransport::Completion completion)
      : m_canceller(std::move(canceller)), m_completion(std::move(completion)) {}

  // Only posts, so it may be called from other threads and returns before the fetch has ended. The
  // completion then gets a failed result, unless the fetch has already ended or the transport is
  // going.
  void cancel() override { m_canceller(shared_from_this()); }

  bool ended() const { return m_ended; }
  void setReply(QNetworkReply* reply) { m_reply = reply; }
  void setDeadline(QTimer* deadline) { m_deadline = deadline; }

  // Runs the completion the first time only, and lets go of the reply and
  // the deadline.
  void end(const AvatarFetchResult& result) {
    if (m_ended) return;
    m_ended = true;
    if (m_deadline) m_deadline->deleteLater();
    m_deadline = nullptr;
    if (QNetworkReply* reply = std::exchange(m_reply, nullptr)) {
      // abort emits finished at once; disconnected first, the reply cannot call back into this
      // fetch.
      QObject::disconnect(reply, nullptr, nullptr, nullptr);
      if (reply->isRunning()) reply->abort();
      reply->deleteLater();
    }
    // Moved out so that the fetch lets go of what the completion captured. A load's completion
    // holds the load, which in turn holds this fetch, and that ring would keep both alive.
    AvatarTransport::Completion completion = std::move(m_completion);
    completion(result);
  }

 private:
  const Canceller m_canceller;
  AvatarTransport::Completion m_completion;
  QNetworkReply* m_reply = nullptr;
  QTimer* m_deadline = nullptr;
  bool m_ended = false;
};

AvatarFetchResult failedResult() { return AvatarFetchResult{QByteArray(), false, true}; }

}  // namespace

// State that handlers and lookup threads share, so it can outlive the transport. `manager` and
// `live` are used on the transport's thread once that runs.
struct NetworkAvatarTransport::Shared : std::enable_shared_from_this<NetworkAvatarTransport::Shared> {
  Shared(std::chrono::milliseconds fetchDeadline, HostLookup hostLookup)
      : deadline(fetchDeadline), lookup(std::move(hostLookup)) {}

  // Runs `work` on the transport's thread, or drops it once the transport
  // is going.
  void post(std::function<void()> work) {
    std::lock_guard lock(mutex);
    // One lock spans the test and the call: once the destructor has cleared `target`, nothing more
    // is queued to a manager about to be deleted.
    if (target) QMetaObject::invokeMethod(target, std::move(work), Qt::QueuedConnection);
  }

  NetworkFetch::Canceller canceller() {
    // Weak, so a handle someone keeps does not hold the shared state; once that is gone, a cancel
    // does nothing.
    return [weak = weak_from_this()](const std::shared_ptr<NetworkFetch>& fetch) {
      if (const std::shared_ptr<Shared> self = weak.lock())
        self->post([self, fetch] { self->end(fetch, failedResult()); });
    };
  }

  // On the transport's thread from here on.
  void start(const std::shared_ptr<NetworkFetch>& fetch, const QUrl& url) {
    if (fetch->ended()) return;  // cancelled before it started
    live.insert(fetch);
    // Started before the lookup, so a slow name server counts against the deadline too.
    auto* timer = new QTimer(manager);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [this, fetch] { end(fetch, failedResult()); });
    timer->start(deadline);
    fetch->setDeadline(timer);
    // Detached: neither the transport nor the process's exit waits for it.
    std::thread([self = shared_from_this(), fetch, url] {
      const bool reachable = self->resolves(url);
      self->post([self, fetch, url, reachable] {
        // The deadline or a cancel may have ended the fetch while the lookup ran.
        if (fetch->ended()) return;
        if (!reachable)
          self->end(fetch, failedResult());
        else
          self->get(fetch, url);
      });
    }).detach();
  }

  // Through a proxy the name is the proxy's to look up.
  bool resolves(const QUrl& url) const {
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    if (!proxies.isEmpty() && proxies.first().type() != QNetworkProxy::NoProxy &&
        proxies.first().type() != QNetworkProxy::DefaultProxy)
      return true;
    return lookup(url.host());
  }

  void get(const std::shared_ptr<NetworkFetch>& fetch, const QUrl& url) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager->get(request);
    fetch->setReply(reply);
    // Shared by both handlers: the abort makes the reply finish, and the flag marks the result as
    // failed even if an HTTP status had arrived.
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, tooLarge](qint64 received, qint64) {
                       if (received <= kMaximumBodySize) return;
                       *tooLarge = true;
                       reply->abort();
                     });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, fetch, reply, tooLarge] {
      AvatarFetchResult result;
      // A 404 has a status and passes its body on; a refused connection has none and counts as
      // failed.
      result.hasResponse = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
      // An HTTP error page still counts as a body: only a body that decodes
      // as an image is used.
      result.failed = *tooLarge || (reply->error() != QNetworkReply::NoError && !result.hasResponse);
      if (!result.failed) result.data = reply->read(kMaximumBodySize);
      end(fetch, result);
    });
  }

  // By value: `fetch` may be the set's own element.
  void end(std::shared_ptr<NetworkFetch> fetch, const AvatarFetchResult& result) {
    live.erase(fetch);
    fetch->end(result);
  }

  // Takes the first element afresh each time, because end erases it and its completion may run
  // other code.
  void endAll() {
    while (!live.empty()) end(*live.begin(), failedResult());
  }

  const std::chrono::milliseconds deadline;
  const HostLookup lookup;
  QNetworkAccessManager* manager = nullptr;  // lives on the transport's thread
  std::mutex mutex;                          // guards `target`
  QObject* target = nullptr;                 // `manager` until the transport goes
  std::unordered_set<std::shared_ptr<NetworkFetch>> live;
};

bool NetworkAvatarTransport::systemHostLookup(const QString& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // Blocks until the resolver answers, which is why lookups have threads of their own. The host
  // goes in its ASCII form, and an address of either IP family will do.
  if (::getaddrinfo(QUrl::toAce(host).constData(), nullptr, &hints, &found) != 0) return false;
  ::freeaddrinfo(found);
  return true;
}

NetworkAvatarTransport::NetworkAvatarTransport(std::chrono::milliseconds deadline, HostLookup lookup)
    : m_shared(std::make_shared<Shared>(deadline, std::move(lookup))) {
  m_shared->manager = new QNetworkAccessManager;
  m_shared->target = m_shared->manager;
  m_thread.setObjectName(QStringLiteral("avatar-network"));
  m_shared->manager->moveToThread(&m_thread);
  // The manager is deleted as its own thread finishes, not from the thread that destroys the
  // transport.
  QObject::connect(&m_thread, &QThread::finished, m_shared->manager, &QObject::deleteLater);
  m_thread.start();
}

NetworkAvatarTransport::~NetworkAvatarTransport() {
  {
    std::lock_guard lock(m_shared->mutex);
    // Cleared before endAll is queued, so no new fetch can slip in behind it.
    m_shared->target = nullptr;
  }
  // Waits until the live fetches have ended as failed. On the transport's own thread this wait
  // would deadlock, so a completion must not release the last hold on the transport.
  QMetaObject::invokeMethod(
      m_shared->manager, [shared = m_shared] { shared->endAll(); }, Qt::BlockingQueuedConnection);
  m_thread.quit();
  m_thread.wait();
}

std::shared_ptr<AvatarFetch> NetworkAvatarTransport::fetch(const QUrl& url, Completion completion) {
  auto handle = std::make_shared<NetworkFetch>(m_shared->canceller(), std::move(completion));
  if (url.scheme() != QStringLiteral("https")) {
    // The completion runs on the caller's thread before fetch returns, so a caller must not hold a
    // lock its completion takes.
    handle->end(failedResult());
    return handle;
  }
  m_shared->post([shared = m_shared, handle, url] { shared->start(handle, url); });
  return handle;
}

}  // namespace vantry
