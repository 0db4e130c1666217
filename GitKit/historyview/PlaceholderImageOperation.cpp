#include "GitKit/historyview/PlaceholderImageOperation.h"

#include "GitKit/historyview/AvatarImageTable.h"
#include "GitKit/historyview/InitialsPlaceholder.h"
#include "Utilities/Concurrency.h"

#include <QCoreApplication>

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
  // Once the application is going away the main thread runs nothing more,
  // and waiting for it would stop the program: the image is then simply
  // not shown.
  if (!m_handler || !QCoreApplication::instance() || QCoreApplication::closingDown()) return;
  doOnMainNow([&] { m_handler(image, m_info); });
}

}  // namespace vantry
