#pragma once

#include "GitKit/historyview/avatars/AvatarTransport.h"
#include "GitKit/historyview/avatars/AvatarURLProtocol.h"

#include <QBuffer>
#include <QImage>

#include <mutex>
#include <utility>
#include <vector>

namespace vantry::test {

// Keeps what a load delivered to its client.
class RecordingAvatarClient final : public AvatarURLProtocolClient {
 public:
  void didLoadData(const QByteArray& bytes) override { data.push_back(bytes); }
  void didFinishLoading() override { ++finishes; }

  std::vector<QByteArray> data;
  int finishes = 0;
};

// A transport that never reaches the network: it records each fetch and
// answers it when the test says so, on the test's thread.
class FakeAvatarTransport final : public AvatarTransport {
 public:
  FakeAvatarTransport() {
    std::lock_guard lock(registryMutex());
    registry().push_back(this);
  }
  ~FakeAvatarTransport() override {
    std::lock_guard lock(registryMutex());
    std::erase(registry(), this);
  }

  // Lets go of the completions of every fake transport that were never
  // called. A pending completion holds its load, which holds its transport:
  // tests end with this, or those three outlive the test.
  static void dropAllPending() {
    std::vector<Completion> dropped;
    {
      std::lock_guard lock(registryMutex());
      for (FakeAvatarTransport* transport : registry()) {
        std::lock_guard requestsLock(transport->m_mutex);
        for (Request& request : transport->m_requests)
          dropped.push_back(std::exchange(request.completion, {}));
      }
    }
    dropped.clear();  // may end a transport, which leaves the registry
  }

  struct Request {
    QUrl url;
    Completion completion;
    bool cancelled = false;
  };

  class Fetch final : public AvatarFetch {
   public:
    Fetch(FakeAvatarTransport& owner, size_t index) : m_owner(owner), m_index(index) {}
    void cancel() override {
      std::lock_guard lock(m_owner.m_mutex);
      m_owner.m_requests[m_index].cancelled = true;
    }

   private:
    FakeAvatarTransport& m_owner;
    size_t m_index;
  };

  std::shared_ptr<AvatarFetch> fetch(const QUrl& url, Completion completion) override {
    std::lock_guard lock(m_mutex);
    m_requests.push_back({url, std::move(completion), false});
    return std::make_shared<Fetch>(*this, m_requests.size() - 1);
  }

  size_t count() {
    std::lock_guard lock(m_mutex);
    return m_requests.size();
  }
  Request request(size_t index) {
    std::lock_guard lock(m_mutex);
    return m_requests.at(index);
  }
  // Completes request `index` with `result`.
  void answer(size_t index, const AvatarFetchResult& result) {
    Completion completion;
    {
      std::lock_guard lock(m_mutex);
      completion = m_requests.at(index).completion;
    }
    completion(result);
  }

 private:
  static std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::vector<FakeAvatarTransport*>& registry() {
    static std::vector<FakeAvatarTransport*> transports;
    return transports;
  }

  std::mutex m_mutex;
  std::vector<Request> m_requests;
};

// A PNG of `width` by `height` pixels of one colour.
inline QByteArray pngBytes(int width, int height, QColor colour = Qt::red) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

inline AvatarFetchResult picture(int width, int height, QColor colour = Qt::red) {
  return {pngBytes(width, height, colour), true, false};
}
inline AvatarFetchResult page(const char* body) { return {QByteArray(body), true, false}; }
inline AvatarFetchResult networkError() { return {QByteArray(), false, true}; }

}  // namespace vantry::test
