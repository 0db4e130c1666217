/*
 * Builds the warning that a file held conflict markers before its merge, and returns it for the
 * caller to present.
 */
#include "Keel2Kit/compare/ConflictMarkersNotice.h"

#include "platform/ui/Localized.h"

#include <QFileInfo>

namespace vantry {

using platform::ui::L;

platform::ui::Alert preexistingConflictMarkersAlert(const std::optional<QString>& path) {
  // Only the last part of the path is named, so src/ui/main.cpp reads as main.cpp. Without a path
  // the literal placeholder stands in its place and the sentence stays whole.
  const QString name = path ? QFileInfo(*path).fileName() : QStringLiteral("<filename>");
  platform::ui::Alert alert;
  alert.style = platform::ui::Alert::Style::warning;
  alert.messageText = L("compare.pre-existing-conflict-markers", "Pre-existing Conflict Markers");
  alert.informativeText =
      L("merge.has.conflict.markers",
        "%1 already contained conflict markers (e.g. \">>>>>>>\") before the merge took place. The merge "
        "tool's contents might be corrupted as a result.\n\nIf a file needs to contain conflict markers, "
        "consider setting the 'conflict-marker-size' attribute on the file.")
          .arg(name);
  alert.buttons = {L("alert.ok", "OK")};
  return alert;
}

}  // namespace vantry
