#pragma once

#include "GitKit/historyview/avatars/AvatarTransport.h"

#include <QThread>

class QNetworkAccessManager;

namespace vantry {

// Fetches avatars over HTTPS on a thread of its own. Only "https" URLs are
// fetched, redirects only to HTTPS, bodies are cut off (and the fetch
// failed) beyond `kMaximumBodySize`, and a fetch that stalls for a minute
// fails.
class NetworkAvatarTransport final : public AvatarTransport {
 public:
  static constexpr qint64 kMaximumBodySize = 1024 * 1024;

  NetworkAvatarTransport();
  ~NetworkAvatarTransport() override;

  std::shared_ptr<AvatarFetch> fetch(const QUrl& url, Completion completion) override;

 private:
  QThread m_thread;
  QNetworkAccessManager* m_manager;  // lives on m_thread
};

}  // namespace vantry
