#pragma once

#include "GitKit/historyview/avatars/AvatarTransport.h"

#include <QString>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace vantry {

// Fetches avatars over HTTPS on a thread of its own. Only "https" URLs are
// fetched, redirects only to HTTPS, bodies are cut off (and the fetch
// failed) beyond `kMaximumBodySize`, and a fetch that has not ended within
// its deadline, name lookup included, fails. The host's name is looked up
// first on a thread nobody waits for: Qt's own lookups hold the process's
// exit until they end, which a name server that never answers makes long;
// they start only once the name is known to resolve.
class NetworkAvatarTransport final : public AvatarTransport {
 public:
  static constexpr qint64 kMaximumBodySize = 1024 * 1024;
  static constexpr std::chrono::milliseconds kDeadline{5000};

  // Whether `host` resolves; may block as long as the name servers take.
  using HostLookup = std::function<bool(const QString& host)>;
  static bool systemHostLookup(const QString& host);

  explicit NetworkAvatarTransport(std::chrono::milliseconds deadline = kDeadline,
                                  HostLookup lookup = systemHostLookup);
  // Ends every fetch in flight, failed, and then its thread; never waits for
  // a lookup.
  ~NetworkAvatarTransport() override;

  std::shared_ptr<AvatarFetch> fetch(const QUrl& url, Completion completion) override;

 private:
  struct Shared;

  QThread m_thread;
  std::shared_ptr<Shared> m_shared;
};

}  // namespace vantry
