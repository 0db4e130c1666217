#pragma once

#include "platform/SharedInstance.h"

#include <QHash>
#include <QImage>
#include <QString>

#include <list>
#include <mutex>
#include <optional>

namespace vantry {

// The process-wide table of named images the avatars share: initials
// placeholders and fetched pictures, each made once and kept while it is
// among the last kMaximumCount used (set or looked up), so that browsing a
// long history, author after author, settles. A name dropped is made again
// (drawn, or read from the disk cache) when next shown. Safe on any thread.
class AvatarImageTable {
 public:
  // An initials picture takes some 12 KB: about 6 MB in all, many screens
  // of authors.
  static constexpr qsizetype kMaximumCount = 512;

  explicit AvatarImageTable(qsizetype maximumCount = kMaximumCount) : m_maximumCount(maximumCount) {}

  // The table installed now (a test's, for its scope), else the process's.
  static AvatarImageTable& shared();
  using Installation = platform::SharedInstance<AvatarImageTable>;

  std::optional<QImage> image(const QString& name) const;
  // Replaces what the name held; a null image removes the name.
  void setImage(const QString& name, const QImage& image);
  qsizetype count() const;

 private:
  struct Entry {
    QImage image;
    std::list<QString>::iterator use;
  };

  const qsizetype m_maximumCount;
  mutable std::mutex m_mutex;          // leaf: guards the two fields below
  mutable std::list<QString> m_usage;  // the names, the most recently used first
  QHash<QString, Entry> m_images;
};

}  // namespace vantry
