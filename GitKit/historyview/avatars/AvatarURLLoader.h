#pragma once

#include "GitCore/git/AvatarInfo.h"
#include "platform/OperationQueue.h"

#include <QImage>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vantry {

class AvatarImage;

// Reads avatar pictures on a queue of its own: from the caches of the
// avatar URL scheme handler when they have them, else by loading the
// "avatar:" URL. Reads of one avatar run one after the other, so a second
// finds the first one's picture in the caches. The caller's thread looks
// only at the table of named images; the disk cache is read on the queue.
class AvatarURLLoader {
 public:
  using Completion = std::function<void(const std::optional<QImage>&, const AnyAvatarInfo&)>;

  static AvatarURLLoader& shared();

  platform::OperationQueue& queue() { return m_queue; }

  // Shows the picture of the avatar's current description in it, at
  // once from the table of named images or later from the disk cache or a
  // load, handed back through the main queue; nothing is read for a person
  // whose fetch failed lately. A picture that arrives after
  // the avatar was given another person, or after it was destroyed, is
  // dropped. Main thread.
  void load(AvatarImage* avatar);
  // The same for a caller without an avatar to show it in: `completion` runs at once when
  // there is no URL, the picture is in the table of named images or its
  // fetch failed lately, else on the loader's thread.
  void loadImage(const AnyAvatarInfo& info, Completion completion);

  // Far beyond what the network transport's deadlines let both services
  // take: only a transport that never answers reaches it.
  static constexpr std::chrono::seconds kLoadBound{30};

  // The picture an "avatar:" URL loads to, or none when the load gives no
  // image or one taller than the avatar size, or has not ended within
  // `bound`, when it is stopped. Blocks until then.
  static std::optional<QImage> readImage(const QUrl& url, std::chrono::milliseconds bound = kLoadBound);

 private:
  AvatarURLLoader() = default;
  void enqueue(const QString& token, std::function<void()> block);

  platform::OperationQueue m_queue;
};

}  // namespace vantry
