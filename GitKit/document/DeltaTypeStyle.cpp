/*
 * Maps each change type to its label, symbol name and symbol colour through three independent
 * switches. A new type needs a case in each of them, and the answers must fit together, because
 * DeltaTypeImage looks up the name first and uses the colour only when there is one.
 */
#include "GitKit/document/DeltaTypeStyle.h"

#include "UtilityKit/KitColors.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/SystemColors.h"

namespace vantry {

using platform::ui::L;
using platform::ui::SystemColor;
using platform::ui::SystemColors;

// Types that draw no symbol have a label too, since DeltaTypeImage::helpText passes on the label
// of whatever type it is given.
QString DeltaTypeStyle::shortLabel(DeltaType type) {
  switch (type) {
    case DeltaType::unmodified:
      return L("delta-type.short-label.unmodified", "Unmodified");
    case DeltaType::added:
      return L("delta-type.short-label.added", "Added");
    case DeltaType::deleted:
      return L("delta-type.short-label.deleted", "Deleted");
    case DeltaType::modified:
      return L("delta-type.short-label.modified", "Modified");
    case DeltaType::renamed:
      return L("delta-type.short-label.renamed", "Renamed");
    case DeltaType::copied:
      return L("delta-type.short-label.copied", "Copied");
    case DeltaType::ignored:
      return L("delta-type.short-label.ignored", "Ignored");
    case DeltaType::untracked:
      return L("delta-type.short-label.untracked", "Untracked");
    case DeltaType::typeChange:
      return L("delta-type.short-label.type-change", "Type Changed");
    case DeltaType::unreadable:
      return L("delta-type.short-label.unreadable", "Unreadable");
    case DeltaType::conflicted:
      return L("delta-type.short-label.conflicted", "Conflicted");
  }
  // Reached only by a value that matches no enumerator, such as one cast from a number. The switch
  // has no default, so a compiler can warn about a type left out.
  return QString();
}

std::optional<QString> DeltaTypeStyle::symbolName(DeltaType type) {
  switch (type) {
    case DeltaType::added:
    case DeltaType::untracked:
      return QStringLiteral("plus");
    case DeltaType::deleted:
      return QStringLiteral("minus");
    case DeltaType::renamed:
      return QStringLiteral("arrow.backward");
    case DeltaType::copied:
      return QStringLiteral("rectangle.portrait.on.rectangle.portrait.angled.fill");
    case DeltaType::typeChange:
      return QStringLiteral("t.square.fill");
    case DeltaType::unreadable:
      return QStringLiteral("exclamationmark.square.fill");
    case DeltaType::unmodified:
    case DeltaType::modified:
    case DeltaType::ignored:
    case DeltaType::conflicted:
      // No name does not always mean nothing is drawn: DeltaTypeImage::paint sends conflicted
      // files to ConflictSymbol before it asks for a name.
      return std::nullopt;
  }
  return std::nullopt;
}

QColor DeltaTypeStyle::symbolColor(DeltaType type) {
  switch (type) {
    case DeltaType::added:
    case DeltaType::untracked:
      return KitColors::added();
    case DeltaType::deleted:
      return KitColors::commitA();
    case DeltaType::renamed:
    case DeltaType::copied:
      return KitColors::commitB();
    // The platform has no secondary fill colour: its secondary label colour
    // stands in, as on systems that lack one.
    case DeltaType::ignored:
    case DeltaType::typeChange:
      // Ignored has a colour but no symbol name, so DeltaTypeImage::paint returns before it would
      // use it.
      return SystemColors::color(SystemColor::secondaryLabel);
    case DeltaType::unreadable:
      return SystemColors::color(SystemColor::systemRed);
    case DeltaType::conflicted:
      // The same colour that ConflictSymbol uses on a row that is not highlighted.
      return KitColors::conflict();
    case DeltaType::unmodified:
    case DeltaType::modified:
      // A valid colour with zero alpha, unlike a default QColor, which is invalid.
      return QColor(Qt::transparent);
  }
  return QColor(Qt::transparent);
}

}  // namespace vantry
