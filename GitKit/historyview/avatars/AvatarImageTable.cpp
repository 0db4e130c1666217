/*
 * Keeps a bounded set of images by pairing a hash, for lookup, with a list of names in order of
 * use. Each entry holds its name's position in that list, so both must change together under the
 * lock.
 */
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
  // Moves the node without invalidating iterators, so `use` stays right.
  m_usage.splice(m_usage.begin(), m_usage, found->use);
  return found->image;
}

void AvatarImageTable::setImage(const QString& name, const QImage& image) {
  std::lock_guard lock(m_mutex);
  if (const auto found = m_images.find(name); found != m_images.end()) {
    m_usage.erase(found->use);
    m_images.erase(found);
  }
  if (image.isNull() || m_maximumCount <= 0) return;
  // With a maximum of 2 holding a and then b, adding c drops a.
  while (m_images.size() >= m_maximumCount) {
    m_images.remove(m_usage.back());
    m_usage.pop_back();
  }
  m_usage.push_front(name);
  m_images.insert(name, Entry{image, m_usage.begin()});
}

qsizetype AvatarImageTable::count() const {
  std::lock_guard lock(m_mutex);
  return m_images.size();
}

}  // namespace vantry
