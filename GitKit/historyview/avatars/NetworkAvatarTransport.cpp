#include "GitKit/historyview/avatars/NetworkAvatarTransport.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <atomic>
#include <mutex>

namespace vantry {

namespace {

class NetworkFetch final : public AvatarFetch {
 public:
  void setReply(QNetworkReply* reply) {
    std::lock_guard lock(m_mutex);
    m_reply = reply;
    if (m_cancelled) QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
  }

  void cancel() override {
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    if (m_reply) QMetaObject::invokeMethod(m_reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
  }

 private:
  std::mutex m_mutex;
  QPointer<QNetworkReply> m_reply;
  bool m_cancelled = false;
};

}  // namespace

NetworkAvatarTransport::NetworkAvatarTransport() : m_manager(new QNetworkAccessManager) {
  m_thread.setObjectName(QStringLiteral("avatar-network"));
  m_manager->moveToThread(&m_thread);
  QObject::connect(&m_thread, &QThread::finished, m_manager, &QObject::deleteLater);
  m_thread.start();
}

NetworkAvatarTransport::~NetworkAvatarTransport() {
  m_thread.quit();
  m_thread.wait();
}

std::shared_ptr<AvatarFetch> NetworkAvatarTransport::fetch(const QUrl& url, Completion completion) {
  auto handle = std::make_shared<NetworkFetch>();
  if (url.scheme() != QStringLiteral("https")) {
    completion(AvatarFetchResult{QByteArray(), false, true});
    return handle;
  }
  QMetaObject::invokeMethod(m_manager, [manager = m_manager, url, completion, handle] {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(60 * 1000);
    QNetworkReply* reply = manager->get(request);
    handle->setReply(reply);
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, tooLarge](qint64 received, qint64) {
                       if (received <= kMaximumBodySize) return;
                       *tooLarge = true;
                       reply->abort();
                     });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, completion, tooLarge] {
      AvatarFetchResult result;
      result.hasResponse = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
      // An HTTP error page still counts as a body: only a body that decodes
      // as an image is used.
      result.failed = *tooLarge || (reply->error() != QNetworkReply::NoError && !result.hasResponse);
      if (!result.failed) result.data = reply->read(kMaximumBodySize);
      reply->deleteLater();
      completion(result);
    });
  });
  return handle;
}

}  // namespace vantry
