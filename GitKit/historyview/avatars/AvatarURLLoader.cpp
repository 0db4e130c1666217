#include "GitKit/historyview/avatars/AvatarURLLoader.h"

#include "GitKit/historyview/avatars/AvatarFetchFailures.h"
#include "GitKit/historyview/avatars/AvatarImage.h"
#include "GitKit/historyview/avatars/AvatarLoadOperation.h"
#include "GitKit/historyview/avatars/AvatarURLProtocol.h"
#include "GitKit/historyview/avatars/InitialsAvatarInfo.h"
#include "platform/DispatchQueue.h"

#include <QPointer>

#include <condition_variable>
#include <mutex>

namespace vantry {

namespace {

// Collects one load's body and lets the reading thread wait for its end.
class BlockingClient final : public AvatarURLProtocolClient {
 public:
  void didLoadData(const QByteArray& data) override {
    std::lock_guard lock(m_mutex);
    m_data = data;
  }
  void didFinishLoading() override {
    {
      std::lock_guard lock(m_mutex);
      m_finished = true;
    }
    m_condition.notify_all();
  }
  // None when the load has not ended within `bound`.
  std::optional<QByteArray> wait(std::chrono::milliseconds bound) {
    std::unique_lock lock(m_mutex);
    if (!m_condition.wait_for(lock, bound, [this] { return m_finished; })) return std::nullopt;
    return m_data;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_condition;
  QByteArray m_data;
  bool m_finished = false;
};

}  // namespace

AvatarURLLoader& AvatarURLLoader::shared() {
  // Never destroyed: its operations may still be waiting for a fetch when
  // the process ends.
  static AvatarURLLoader* loader = new AvatarURLLoader;
  return *loader;
}

std::optional<QImage> AvatarURLLoader::readImage(const QUrl& url, std::chrono::milliseconds bound) {
  auto client = std::make_shared<BlockingClient>();
  const std::shared_ptr<AvatarURLProtocol> load = AvatarURLProtocol::make(url, client);
  load->startLoading();
  const std::optional<QByteArray> data = client->wait(bound);
  if (!data) {
    load->stopLoading();
    return std::nullopt;
  }
  std::optional<QImage> image = AvatarURLProtocol::decodedImage(*data);
  if (!image || image->height() > AvatarURLProtocol::kAvatarSize) return std::nullopt;
  return image;
}

void AvatarURLLoader::enqueue(const QString& token, std::function<void()> block) {
  auto operation = std::make_shared<AvatarLoadOperation>(token, std::move(block));
  for (const std::shared_ptr<platform::Operation>& queued : m_queue.operations()) {
    const auto load = std::dynamic_pointer_cast<AvatarLoadOperation>(queued);
    if (load && load->token() == token) {
      operation->addDependency(load);
      break;
    }
  }
  m_queue.addOperation(operation);
}

void AvatarURLLoader::load(AvatarImage* avatar) {
  const std::shared_ptr<const AvatarInfo> info = avatar->info();
  if (!info) return;
  const std::optional<QUrl> url = info->avatarURL();
  if (!url) return;
  if (std::optional<QImage> known = AvatarURLProtocol::knownImage(*url)) {
    avatar->setAvatarImage(*known);
    return;
  }
  // Every redraw and reused row comes here: a person whose picture could
  // not be had keeps the placeholder without a queued read.
  if (AvatarFetchFailures::shared().failedRecently(*url)) return;
  // The person as they are now, to tell a late picture from a current one.
  const InitialsAvatarInfo person(false, std::nullopt, info->email(), info->initials());
  QPointer<AvatarImage> target(avatar);
  enqueue(info->avatarIdentifier(), [url = *url, person, target] {
    std::optional<QImage> image = AvatarURLProtocol::cachedImage(url);
    if (!image) image = readImage(url);
    if (!image) return;
    // Posted, not waited for: the loader's threads never wait on the main
    // thread, which may be waiting for them as the process ends.
    platform::DispatchQueue::main().async([person, target, image = *image] {
      if (target && target->showsPerson(person)) target->setAvatarImage(image);
    });
  });
}

void AvatarURLLoader::loadImage(const AnyAvatarInfo& info, Completion completion) {
  const std::optional<QUrl> url = info.avatarURL();
  if (!url) {
    completion(std::nullopt, info);
    return;
  }
  if (std::optional<QImage> known = AvatarURLProtocol::knownImage(*url)) {
    completion(known, info);
    return;
  }
  if (AvatarFetchFailures::shared().failedRecently(*url)) {
    completion(std::nullopt, info);
    return;
  }
  enqueue(info.avatarIdentifier(), [url = *url, info, completion] {
    std::optional<QImage> image = AvatarURLProtocol::cachedImage(url);
    if (!image) image = readImage(url);
    completion(image, info);
  });
}

}  // namespace vantry
