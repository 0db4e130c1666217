/*
 * Turns an avatar address into picture bytes by trying the disk cache, then GitHub's avatar
 * service, then Gravatar, and reports the outcome to a client. startLoading leads through
 * startFetch to fetchDidComplete, which delivers the picture, starts the second fetch or has the
 * failure recorded; a load that is not stopped closes through finish. Completions and stopLoading
 * may come from different threads, so m_mutex guards the stop flag and the current fetch, and it
 * is released before the client or the transport is called.
 */
#include "GitKit/historyview/avatars/AvatarURLProtocol.h"

#include "GitKit/historyview/avatars/AvatarFetchFailures.h"
#include "GitKit/historyview/avatars/AvatarImageTable.h"
#include "GitKit/historyview/avatars/AvatarURLCache.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QUrlQuery>

namespace vantry {

namespace {

struct Registration {
  std::mutex mutex;
  std::shared_ptr<AvatarTransport> transport;
  AvatarEndpoints endpoints;
};

Registration& registration() {
  // Never deleted, so a thread still running while the process exits finds the mutex and the
  // transport intact.
  static Registration* shared = new Registration;
  return *shared;
}

const QString size = QString::number(AvatarURLProtocol::kAvatarSize);

bool isDigitsOnly(const QString& text) {
  for (const QChar c : text)
    if (!c.isDigit()) return false;
  return true;
}

}  // namespace

void AvatarURLProtocol::registerTransport(std::shared_ptr<AvatarTransport> transport,
                                          AvatarEndpoints endpoints) {
  Registration& shared = registration();
  std::lock_guard lock(shared.mutex);
  shared.transport = std::move(transport);
  shared.endpoints = std::move(endpoints);
}

std::shared_ptr<AvatarURLProtocol> AvatarURLProtocol::make(const QUrl& url,
                                                           std::shared_ptr<AvatarURLProtocolClient> client) {
  Registration& shared = registration();
  std::lock_guard lock(shared.mutex);
  // The lock is held while the arguments are copied, so a load gets a transport and endpoints that
  // were registered together, and keeps them if others are registered later.
  return std::make_shared<AvatarURLProtocol>(url, std::move(client), shared.transport, shared.endpoints,
                                             AvatarURLCache::shared(), AvatarFetchFailures::shared());
}

AvatarURLProtocol::AvatarURLProtocol(QUrl url, std::shared_ptr<AvatarURLProtocolClient> client,
                                     std::shared_ptr<AvatarTransport> transport, AvatarEndpoints endpoints,
                                     AvatarURLCache& cache, AvatarFetchFailures& failures)
    : m_url(std::move(url)),
      m_client(std::move(client)),
      m_transport(std::move(transport)),
      m_endpoints(std::move(endpoints)),
      m_cache(cache),
      m_failures(failures),
      m_address(address(m_url)) {}

std::optional<QImage> AvatarURLProtocol::decodedImage(const QByteArray& data) {
  if (data.isEmpty()) return std::nullopt;
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // The size from the header, before anything is decompressed.
  const QSize declared = reader.size();
  // A header that gives no size is refused too. A side of 2048 passes and 2049 does not, so a
  // small file declaring huge dimensions never has its pixels decoded.
  if (!declared.isValid() || declared.width() > kMaximumImageSide || declared.height() > kMaximumImageSide)
    return std::nullopt;
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  return image;
}

std::optional<QImage> AvatarURLProtocol::knownImage(const QUrl& url) {
  // The fully encoded text is the table's key. cachedImage and deliver store under the same form;
  // another form could miss their entries.
  return AvatarImageTable::shared().image(url.toString(QUrl::FullyEncoded));
}

std::optional<QImage> AvatarURLProtocol::cachedImage(const QUrl& url) {
  if (std::optional<QImage> known = knownImage(url)) return known;
  const std::optional<QByteArray> data = AvatarURLCache::shared().cachedData(url);
  if (!data) return std::nullopt;
  std::optional<QImage> image = decodedImage(*data);
  if (image) AvatarImageTable::shared().setImage(url.toString(QUrl::FullyEncoded), *image);
  return image;
}

QString AvatarURLProtocol::address(const QUrl& url) {
  // Qt keeps host names in lower case, so the domain part arrives lowered.
  return url.userName() + QLatin1Char('@') + url.host();
}

// The id is what stands before the first "+" of the local part: "123+name" gives "123" and "name"
// gives "name". None means an ordinary address, and the callers use it as that test.
std::optional<QString> AvatarURLProtocol::noReplyUserID(const QString& address,
                                                        const AvatarEndpoints& endpoints) {
  if (!address.endsWith(endpoints.gitHubNoReplySuffix, Qt::CaseSensitive)) return std::nullopt;
  const QString local = address.section(QLatin1Char('@'), 0, 0);
  return local.section(QLatin1Char('+'), 0, 0);
}

QUrl AvatarURLProtocol::gitHubAvatarURL(const QString& address, const AvatarEndpoints& endpoints) {
  QUrl url;
  url.setScheme(QStringLiteral("https"));
  QUrlQuery query;
  const std::optional<QString> id = noReplyUserID(address, endpoints);
  if (id && !isDigitsOnly(*id)) {
    url.setHost(endpoints.gitHubWebHost);
    url.setPath(QLatin1Char('/') + *id + QStringLiteral(".png"));
    query.addQueryItem(QStringLiteral("s"), size);
  } else if (id) {
    url.setHost(endpoints.gitHubAvatarHost);
    url.setPath(QStringLiteral("/u/") + *id);
    query.addQueryItem(QStringLiteral("size"), size);
  } else {
    url.setHost(endpoints.gitHubAvatarHost);
    url.setPath(QStringLiteral("/u/e"));
    // Encoded by hand: QUrlQuery leaves "+" and "&" of an address as they are.
    query.addQueryItem(QStringLiteral("email"), QString::fromLatin1(QUrl::toPercentEncoding(address, "@")));
    query.addQueryItem(QStringLiteral("s"), size);
  }
  url.setQuery(query);
  return url;
}

std::optional<QUrl> AvatarURLProtocol::gravatarURL(const QString& address, const AvatarEndpoints& endpoints) {
  if (noReplyUserID(address, endpoints)) return std::nullopt;
  const QByteArray digest = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Md5).toHex();
  // d=404 asks Gravatar for an error when it has no picture for the digest, so its default picture
  // is not taken for the person's own.
  const QUrl url(endpoints.gravatarAvatarPrefix + QString::fromLatin1(digest) + QStringLiteral(".png?s=") +
                     size + QStringLiteral("&d=404"),
                 QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  return url;
}

void AvatarURLProtocol::startLoading() {
  if (std::optional<QByteArray> data = m_cache.cachedData(m_url)) {
    {
      std::lock_guard lock(m_mutex);
      if (m_stopped) return;
    }
    m_client->didLoadData(*data);
    finish();
    return;
  }
  // Asked after the cache, so an earlier failure does not hide a stored picture. The client hears
  // only the end, without data.
  if (m_failures.failedRecently(m_url)) {
    finish();
    return;
  }
  startFetch(gitHubAvatarURL(m_address, m_endpoints), Service::gitHub);
}

void AvatarURLProtocol::stopLoading() {
  std::shared_ptr<AvatarFetch> task;
  {
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    task = m_httpsTask;
  }
  // Outside the lock: a transport could run the completion within cancel, and fetchDidComplete
  // takes the same mutex.
  if (task) task->cancel();
}

void AvatarURLProtocol::startFetch(const QUrl& url, Service service) {
  if (!m_transport) {
    // Not recorded as a failure, since no service was asked.
    finish();
    return;
  }
  int generation;
  {
    std::lock_guard lock(m_mutex);
    if (m_stopped) return;
    generation = ++m_fetchGeneration;
  }
  // Outside the lock: a transport may complete at once, and the completion
  // may start the next fetch.
  std::shared_ptr<AvatarFetch> task =
      m_transport->fetch(url, [self = shared_from_this(), service](const AvatarFetchResult& result) {
        self->fetchDidComplete(result, service);
      });
  bool stopped;
  {
    std::lock_guard lock(m_mutex);
    // If the GitHub fetch, generation 1, completed inside the call, its completion may already
    // have started the Gravatar fetch as generation 2. The older task must then not replace the
    // newer one, or stopLoading would cancel the wrong fetch.
    if (generation == m_fetchGeneration) m_httpsTask = task;
    stopped = m_stopped;
  }
  // A stop that came during the call could not see this task yet, so it is cancelled here.
  if (stopped) task->cancel();
}

void AvatarURLProtocol::fetchDidComplete(const AvatarFetchResult& result, Service service) {
  {
    std::lock_guard lock(m_mutex);
    if (m_stopped) return;
  }
  std::optional<QImage> image = result.failed ? std::nullopt : decodedImage(result.data);
  // For an ordinary address a GitHub picture 96 high is kept and one 97 high is dropped in favour
  // of Gravatar. No-reply addresses are exempt; they have no Gravatar URL to turn to.
  if (image && service == Service::gitHub && image->height() > kAvatarSize &&
      !noReplyUserID(m_address, m_endpoints))
    image.reset();
  if (image) {
    deliver(*image, result.data);
    return;
  }
  if (service == Service::gitHub) {
    if (const std::optional<QUrl> gravatar = gravatarURL(m_address, m_endpoints)) {
      startFetch(*gravatar, Service::gravatar);
      return;
    }
  }
  finishWithoutPicture();
}

void AvatarURLProtocol::deliver(const QImage& image, const QByteArray& data) {
  // Table and cache are filled before the client hears anything, so a reader started by the
  // client's end message can find the picture there.
  AvatarImageTable::shared().setImage(m_url.toString(QUrl::FullyEncoded), image);
  m_cache.store(m_url, data);
  m_failures.forget(m_url);
  m_client->didLoadData(data);
  finish();
}

void AvatarURLProtocol::finishWithoutPicture() {
  {
    std::lock_guard lock(m_mutex);
    // A cancelled fetch may come back as failed, which says nothing about the services and must
    // not hold back later loads.
    if (m_stopped) return;
  }
  m_failures.record(m_url);
  finish();
}

void AvatarURLProtocol::finish() {
  {
    std::lock_guard lock(m_mutex);
    if (m_stopped) return;
  }
  // Called without the lock, so the client may call stopLoading from here without a deadlock.
  m_client->didFinishLoading();
}

}  // namespace vantry
