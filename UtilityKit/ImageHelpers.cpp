/*
 * Flips a pixmap by way of QImage, and an icon by flipping one pixmap for each of its sizes into a
 * new icon.
 */
#include "UtilityKit/ImageHelpers.h"

namespace vantry {

QPixmap ImageHelpers::mirrored(const QPixmap& pixmap, bool horizontal) {
  // The second argument is the negated first, so exactly one axis is flipped.
  QPixmap result = QPixmap::fromImage(pixmap.toImage().mirrored(horizontal, !horizontal));
  // Keeps the logical size: 64 pixels at ratio 2 still measure 32.
  result.setDevicePixelRatio(pixmap.devicePixelRatio());
  return result;
}

QIcon ImageHelpers::mirrored(const QIcon& icon, bool horizontal) {
  QIcon result;
  QList<QSize> sizes = icon.availableSizes();
  if (sizes.isEmpty()) sizes = {QSize(16, 16), QSize(32, 32)};  // scalable icons list no sizes
  for (const QSize& size : sizes) result.addPixmap(mirrored(icon.pixmap(size), horizontal));
  // The mask flag belongs to the icon and not to its pixmaps, so it is carried over separately.
  result.setIsMask(icon.isMask());
  return result;
}

QPixmap ImageHelpers::horizontallyFlipped(const QPixmap& pixmap) { return mirrored(pixmap, true); }
QPixmap ImageHelpers::verticallyFlipped(const QPixmap& pixmap) { return mirrored(pixmap, false); }
QIcon ImageHelpers::horizontallyFlipped(const QIcon& icon) { return mirrored(icon, true); }
QIcon ImageHelpers::verticallyFlipped(const QIcon& icon) { return mirrored(icon, false); }

}  // namespace vantry
