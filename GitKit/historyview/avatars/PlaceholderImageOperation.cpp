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
  // The operation ends without waiting for the main thread; once the
  // application is ending that thread runs nothing more, and the image is
  // then simply not shown.
  platform::DispatchQueue::main().async(
      [handler = m_handler, image = std::move(image), info = m_info] { handler(image, info); });
}

}  // namespace vantry
