/*
 * Finds a rectangle's characters from the line fragments at its top left and bottom right corners.
 */
#include "UtilityKit/TextViewRanges.h"

#include "platform/ui/text/TextView.h"

namespace vantry {

platform::TextRange characterRange(const platform::ui::TextView& view, const QRectF& documentRect) {
  // No storage, no text or a rectangle without area gives a default range.
  if (!view.textStorage() || view.textStorage()->length() == 0 || documentRect.isEmpty()) return {};
  platform::TextRange first;
  platform::TextRange last;
  view.lineFragmentRect(view.characterIndexAt(documentRect.topLeft()), nullptr, &first);
  view.lineFragmentRect(view.characterIndexAt(documentRect.bottomRight()), nullptr, &last);
  // Taking the larger end keeps the length from falling below that of the first fragment.
  return platform::TextRange{first.location, std::max(first.end(), last.end()) - first.location};
}

platform::TextRange visibleCharacterRange(const platform::ui::TextView& view) {
  const QRectF visible(0, view.scrollY(), view.viewport()->width(), view.viewport()->height());
  return characterRange(view, visible);
}

}  // namespace vantry
