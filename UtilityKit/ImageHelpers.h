#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace vantry {

// Mirrored copies of pictures: left to right (horizontal) or top to bottom
// (vertical). Mirroring twice gives the original back.
class ImageHelpers {
 public:
  static QPixmap horizontallyFlipped(const QPixmap& pixmap);
  static QPixmap verticallyFlipped(const QPixmap& pixmap);
  // Every size the icon holds, mirrored.
  static QIcon horizontallyFlipped(const QIcon& icon);
  static QIcon verticallyFlipped(const QIcon& icon);

 private:
  static QPixmap mirrored(const QPixmap& pixmap, bool horizontal);
  static QIcon mirrored(const QIcon& icon, bool horizontal);
};

}  // namespace vantry
