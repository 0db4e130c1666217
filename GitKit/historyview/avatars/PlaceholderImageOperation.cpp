#include "GitKit/historyview/avatars/PlaceholderImageOperation.h"

#include "GitKit/historyview/avatars/AvatarImageTable.h"
#include "GitKit/historyview/avatars/InitialsPlaceholder.h"
#include "platform/DispatchQueue.h"

namespace vantry {

void PlaceholderImageOperation::main() {
  const QString initials = m_info->initials().value_or(QString());
  const QString name = InitialsPlaceholder::imageName(initials);
  QImage image;
  if (std::optional<QImage> known = AvatarImageTable::shared().image(name)) {
    image = *known;
  } else {
    image = InitialsPlaceholder::draw(initials);
    AvatarImageTable::shared().setImage(name, image);
  }
  if (!m_handler) return;
  // Once the application is ending the main thread runs nothing more, and
  // the image is then simply not shown.
  platform::DispatchQueue::main().syncWhileRunning([&] { m_handler(image, m_info); });
}

}  // namespace vantry
