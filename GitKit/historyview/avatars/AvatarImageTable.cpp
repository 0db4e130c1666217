#include "GitKit/historyview/avatars/AvatarImageTable.h"

namespace vantry {

AvatarImageTable& AvatarImageTable::shared() {
  if (AvatarImageTable* installed = Installation::installed()) return *installed;
  static AvatarImageTable* table = new AvatarImageTable;
  return *table;
}

std::optional<QImage> AvatarImageTable::image(const QString& name) const {
  std::lock_guard lock(m_mutex);
  const auto found = m_images.constFind(name);
  if (found == m_images.constEnd()) return std::nullopt;
  return *found;
}

void AvatarImageTable::setImage(const QString& name, const QImage& image) {
  std::lock_guard lock(m_mutex);
  if (image.isNull())
    m_images.remove(name);
  else
    m_images.insert(name, image);
}

}  // namespace vantry
