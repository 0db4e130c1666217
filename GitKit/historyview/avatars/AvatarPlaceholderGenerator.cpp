/*
 * Answers requests for initials pictures from the shared image table, or queues a drawing and
 * answers a second time.
 */
#include "GitKit/historyview/avatars/AvatarPlaceholderGenerator.h"

#include "GitKit/historyview/avatars/AvatarImageTable.h"
#include "GitKit/historyview/avatars/InitialsPlaceholder.h"
#include "GitKit/historyview/avatars/PlaceholderImageOperation.h"
#include "GitKit/historyview/avatars/PlaceholderImageQueue.h"

namespace vantry {

AvatarPlaceholderGenerator& AvatarPlaceholderGenerator::shared() {
  static AvatarPlaceholderGenerator* generator = new AvatarPlaceholderGenerator;
  return *generator;
}

// The completion may run once or twice, and the first call always comes before this method
// returns, so callers must cope with both.
void AvatarPlaceholderGenerator::placeholderImage(const AnyAvatarInfo& info, Completion completion) {
  const std::optional<QString> initials = info.initials();
  if (!initials) {
    completion(std::nullopt, info);
    return;
  }
  if (std::optional<QImage> known =
          AvatarImageTable::shared().image(InitialsPlaceholder::imageName(*initials))) {
    completion(known, info);
    return;
  }
  completion(std::nullopt, info);
  auto operation = std::make_shared<PlaceholderImageOperation>(std::make_shared<AnyAvatarInfo>(info));
  // The handler passes on its own copy of `info` and ignores the one the operation hands it, so
  // the caller gets back the description it asked with.
  operation->setHandler([info, completion](const QImage& image, const std::shared_ptr<const AvatarInfo>&) {
    completion(image, info);
  });
  PlaceholderImageQueue::shared().addPlaceholderOperation(operation);
}

}  // namespace vantry
