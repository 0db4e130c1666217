#pragma once

#include "GitKit/historyview/avatars/AvatarEndpoints.h"
#include "GitKit/historyview/avatars/AvatarTransport.h"

#include <QByteArray>
#include <QImage>
#include <QUrl>

#include <memory>
#include <mutex>
#include <optional>

namespace vantry {

class AvatarFetchFailures;
class AvatarURLCache;

// Who hears of one load: the whole image body at most once, then the end,
// exactly once unless the load was stopped.
class AvatarURLProtocolClient {
 public:
  virtual ~AvatarURLProtocolClient() = default;
  virtual void didLoadData(const QByteArray& data) = 0;
  virtual void didFinishLoading() = 0;
};

// Serves "avatar://<address>" URLs: asks GitHub's avatar service and then
// Gravatar over HTTPS, and keeps what it fetched in the disk cache (under the
// "avatar:" URL) and in the table of named images (under the URL's text).
// A load that got no picture from its services is remembered among the
// fetch failures, and a later load of the URL ends without asking them
// again until that memory lapses.
// One object serves one load; it is held by a shared pointer while a fetch
// runs.
class AvatarURLProtocol final : public std::enable_shared_from_this<AvatarURLProtocol> {
 public:
  // The longest side a fetched picture may have before it is decoded.
  static constexpr int kMaximumImageSide = 2048;
  // The size asked of both services, and the height an ordinary address's
  // GitHub picture may have.
  static constexpr int kAvatarSize = 96;

  // Installs the transport and endpoints every later load uses, once at
  // launch; without a transport nothing is fetched and loads that miss the
  // cache end without data.
  static void registerTransport(std::shared_ptr<AvatarTransport> transport, AvatarEndpoints endpoints);

  static bool canInit(const QUrl& url) { return url.isValid() && url.scheme() == QStringLiteral("avatar"); }

  // An avatar already in the table of named images; never touches the
  // disk, so the main thread may ask.
  static std::optional<QImage> knownImage(const QUrl& url);
  // An avatar already fetched, from the table of named images or the disk
  // cache; never starts a load. It reads the disk: not on the main thread.
  static std::optional<QImage> cachedImage(const QUrl& url);

  // The picture of `data` when it decodes as an image no larger than
  // kMaximumImageSide either way.
  static std::optional<QImage> decodedImage(const QByteArray& data);

  // User part, "@" and host of the URL; a missing part is the empty text.
  static QString address(const QUrl& url);
  static std::optional<QString> noReplyUserID(const QString& address, const AvatarEndpoints& endpoints);
  static QUrl gitHubAvatarURL(const QString& address, const AvatarEndpoints& endpoints);
  static std::optional<QUrl> gravatarURL(const QString& address, const AvatarEndpoints& endpoints);

  // A load of `url` with the registered transport, endpoints, the shared
  // disk cache and the shared memory of fetch failures.
  static std::shared_ptr<AvatarURLProtocol> make(const QUrl& url,
                                                 std::shared_ptr<AvatarURLProtocolClient> client);
  AvatarURLProtocol(QUrl url, std::shared_ptr<AvatarURLProtocolClient> client,
                    std::shared_ptr<AvatarTransport> transport, AvatarEndpoints endpoints,
                    AvatarURLCache& cache, AvatarFetchFailures& failures);

  const QUrl& url() const { return m_url; }

  // Reads the disk cache first: not on the main thread.
  void startLoading();
  // Cancels the fetch in flight; from then on the load does nothing more:
  // no fallback, no caching, no message to the client.
  void stopLoading();

 private:
  enum class Service { gitHub, gravatar };

  void startFetch(const QUrl& url, Service service);
  void fetchDidComplete(const AvatarFetchResult& result, Service service);
  void deliver(const QImage& image, const QByteArray& data);
  void finishWithoutPicture();
  void finish();

  const QUrl m_url;
  const std::shared_ptr<AvatarURLProtocolClient> m_client;
  const std::shared_ptr<AvatarTransport> m_transport;
  const AvatarEndpoints m_endpoints;
  AvatarURLCache& m_cache;
  AvatarFetchFailures& m_failures;
  const QString m_address;

  std::mutex m_mutex;
  std::shared_ptr<AvatarFetch> m_httpsTask;
  int m_fetchGeneration = 0;  // which fetch m_httpsTask may hold
  bool m_stopped = false;
};

}  // namespace vantry
