#pragma once

#include <QHash>
#include <QImage>
#include <QString>

#include <mutex>
#include <optional>

namespace vantry {

// The process-wide table of named images the avatars share: initials
// placeholders and fetched pictures, each made once and kept for the rest of
// the process. Safe on any thread.
class AvatarImageTable {
 public:
  static AvatarImageTable& shared();

  std::optional<QImage> image(const QString& name) const;
  // Replaces what the name held; a null image removes the name.
  void setImage(const QString& name, const QImage& image);

 private:
  AvatarImageTable() = default;
  mutable std::mutex m_mutex;
  QHash<QString, QImage> m_images;
};

}  // namespace vantry
