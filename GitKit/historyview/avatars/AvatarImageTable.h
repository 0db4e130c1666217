#pragma once

#include "platform/SharedInstance.h"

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
  AvatarImageTable() = default;

  // The table installed now (a test's, for its scope), else the process's.
  static AvatarImageTable& shared();
  using Installation = platform::SharedInstance<AvatarImageTable>;

  std::optional<QImage> image(const QString& name) const;
  // Replaces what the name held; a null image removes the name.
  void setImage(const QString& name, const QImage& image);

 private:
  mutable std::mutex m_mutex;
  QHash<QString, QImage> m_images;
};

}  // namespace vantry
