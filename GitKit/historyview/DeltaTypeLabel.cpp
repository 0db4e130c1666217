/*
 * Maps each kind of change to a translated label through one switch, with a stable key and an
 * English text per kind.
 */
#include "GitKit/historyview/DeltaTypeLabel.h"

#include "platform/ui/Localized.h"

namespace vantry {

using platform::ui::L;

QString deltaTypeShortLabel(DeltaType type) {
  //: Short labels of the kinds of change of a file.
  switch (type) {
    case DeltaType::unmodified:
      return L("delta-type.short.unmodified", "Unmodified");
    case DeltaType::added:
      return L("delta-type.short.added", "Added");
    case DeltaType::deleted:
      return L("delta-type.short.deleted", "Deleted");
    case DeltaType::modified:
      return L("delta-type.short.modified", "Modified");
    case DeltaType::renamed:
      return L("delta-type.short.renamed", "Renamed");
    case DeltaType::copied:
      return L("delta-type.short.copied", "Copied");
    case DeltaType::ignored:
      return L("delta-type.short.ignored", "Ignored");
    case DeltaType::untracked:
      return L("delta-type.short.untracked", "Untracked");
    case DeltaType::typeChange:
      return L("delta-type.short.type-change", "Type Changed");
    case DeltaType::unreadable:
      return L("delta-type.short.unreadable", "Unreadable");
    case DeltaType::conflicted:
      return L("delta-type.short.conflicted", "Conflicted");
  }
  // The switch has no default branch, so a value that matches no case, such as one cast from an
  // unexpected number, falls through to here. It reads as "Modified" and shares that key, so
  // callers get a usable label and translators have no extra string to keep.
  return L("delta-type.short.modified", "Modified");
}

}  // namespace vantry
