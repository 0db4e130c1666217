#pragma once

#include <QByteArray>
#include <QUrl>

#include <functional>
#include <memory>

namespace vantry {

// What one HTTPS fetch of an avatar gave: the body (empty without one),
// whether a response arrived at all, and whether the fetch failed.
struct AvatarFetchResult {
  QByteArray data;
  bool hasResponse = false;
  bool failed = false;
};

// A fetch in flight.
class AvatarFetch {
 public:
  virtual ~AvatarFetch() = default;
  // The completion may still run afterwards, with a failed result.
  virtual void cancel() = 0;
};

// The way avatars reach the network; tests stand a fake in for it.
class AvatarTransport {
 public:
  using Completion = std::function<void(const AvatarFetchResult&)>;

  virtual ~AvatarTransport() = default;
  // Starts fetching `url` and calls `completion` once, on a thread of the
  // transport's choosing.
  virtual std::shared_ptr<AvatarFetch> fetch(const QUrl& url, Completion completion) = 0;
};

}  // namespace vantry
