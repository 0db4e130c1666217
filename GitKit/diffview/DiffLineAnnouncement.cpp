/*
 * Chooses the words by the line's origin: removed lines give their old number, added and unchanged
 * ones their new number, and an end-of-file marker gives nothing.
 */
#include "GitKit/diffview/DiffLineAnnouncement.h"

#include "GitCore/diff/Line.h"
#include "platform/ui/Localized.h"

namespace vantry {

using platform::ui::L;

QString DiffLineAnnouncement::prefix(const Line& line) {
  if (isEndOfFileMarker(line.lineOrigin)) return QString();
  if (isDeletion(line.lineOrigin))
    return L("diff.accessible.removed-line", "removed, old line %1:").arg(line.oldLineNumber);
  if (isAddition(line.lineOrigin))
    return L("diff.accessible.added-line", "added, line %1:").arg(line.newLineNumber);
  // An unchanged line with a negative number has none to announce.
  if (line.newLineNumber < 0) return QString();
  return L("diff.accessible.unchanged-line", "line %1:").arg(line.newLineNumber);
}

}  // namespace vantry
