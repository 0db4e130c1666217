/*
 * Turns a filter state into the symbols, colours, titles and button looks that the filter widgets
 * display. The functions are static and keep nothing between calls, so a caller asks again after
 * the state changes. Apart from clickAll, which writes extension choices back, they just read what
 * they are given. The switches over change kinds have no default label, so compilers that check
 * enum switches can point out a kind added later.
 */
#include "GitKit/historyview/filelist/FileListFilterLook.h"

#include "UtilityKit/KitColors.h"
#include "platform/ui/Localized.h"
#include "platform/ui/appearance/SystemColors.h"

namespace vantry {

using platform::ui::L;
using platform::ui::SystemColor;
using platform::ui::SystemColors;

QString FileListFilterLook::optionsSymbol(const FileListFilterState& state) {
  return state.isFiltering() ? QStringLiteral("line.3.horizontal.decrease.circle.fill")
                             : QStringLiteral("line.3.horizontal.decrease.circle");
}

// Looks at the set of extensions, not at the choices, so switching every extension off leaves the
// button enabled and the user can switch them on again. A set holding just the empty name enables
// it too.
bool FileListFilterLook::optionsEnabled(const FileListFilterState& state) {
  return !state.allExtensions().empty();
}

QColor FileListFilterLook::optionsColor(const FileListFilterState& state) {
  return SystemColors::color(state.isFiltering() ? SystemColor::controlAccent : SystemColor::secondaryLabel);
}

FileListFilterLook::AllState FileListFilterLook::allState(const FileListFilterState& state) {
  const auto selections = state.extensionSelections();
  size_t on = 0;
  for (const auto& selection : selections) on += selection.isSelected ? 1 : 0;
  // Comparing with the size first settles the empty list: 0 == 0 gives on, in line with
  // allExtensionsSelected, where the zero test would give off. With three entries, 3 selected give
  // on, 1 gives mixed and 0 gives off.
  if (on == selections.size()) return AllState::on;  // also for an empty list
  return on == 0 ? AllState::off : AllState::mixed;
}

void FileListFilterLook::clickAll(FileListFilterState& state) {
  // Off and mixed both lead to everything selected, so from mixed it takes two clicks to clear the
  // list.
  state.setAllExtensionsSelected(allState(state) != AllState::on);
}

QString FileListFilterLook::extensionTitle(const QString& name) {
  if (name.isEmpty()) return L("file-filter.no-extension", "(No Extension)");
  return QLatin1Char('.') + name;
}

QString FileListFilterLook::caption(std::optional<ChangeType> hovered) {
  if (!hovered) return L("file-filter.caption", "Filter by type of change:");
  switch (*hovered) {
    case ChangeType::modified:
      return L("file-filter.caption.modified", "Modified");
    case ChangeType::added:
      return L("file-filter.caption.added", "Added");
    case ChangeType::removed:
      return L("file-filter.caption.removed", "Deleted");
    // Copies are named here too because FileListFilterState::changeType puts them in the renamed
    // bucket.
    case ChangeType::renamed:
      return L("file-filter.caption.renamed", "Renamed or Copied");
  }
  return QString();
}

QString FileListFilterLook::accessibilityLabel(ChangeType type) {
  switch (type) {
    case ChangeType::modified:
      return L("file-filter.toggle.modified", "Toggle Modified");
    case ChangeType::added:
      return L("file-filter.toggle.added", "Toggle Added");
    case ChangeType::removed:
      return L("file-filter.toggle.removed", "Toggle Deleted");
    case ChangeType::renamed:
      return L("file-filter.toggle.renamed", "Toggle Renamed and Copied");
  }
  return QString();
}

QString FileListFilterLook::symbolName(ChangeType type) {
  switch (type) {
    case ChangeType::modified:
      return QStringLiteral("square.split.2x1");
    case ChangeType::added:
      return QStringLiteral("plus.square");
    case ChangeType::removed:
      return QStringLiteral("minus.square");
    case ChangeType::renamed:
      return QStringLiteral("arrow.left.square");
  }
  return QString();
}

FileListFilterLook::ButtonLook FileListFilterLook::buttonLook(const FileListFilterState& state,
                                                              ChangeType type,
                                                              std::optional<ChangeType> hovered) {
  const bool shown = state.changeTypes().contains(type);
  // An empty optional is unequal to any kind, so without a hovered kind this is false.
  const bool isHovered = hovered == type;
  ButtonLook look;
  look.symbol = symbolName(type);
  look.semibold = shown;
  look.opacity = shown || isHovered ? 1.0 : 0.8;
  look.hoverFill = isHovered ? 0.5 : 0.0;
  // Hovering a hidden kind raises its opacity from 0.8 to 1.0 and its fill from 0.0 to 0.5, but
  // the colour stays secondary: the kind's own colour is kept for shown kinds.
  if (!shown) {
    look.color = SystemColors::color(SystemColor::secondaryLabel);
    return look;
  }
  switch (type) {
    case ChangeType::modified:
      look.color = KitColors::modified();
      break;
    case ChangeType::added:
      look.color = KitColors::added();
      break;
    case ChangeType::removed:
      look.color = KitColors::commitA();
      break;
    case ChangeType::renamed:
      look.color = KitColors::commitB();
      break;
  }
  return look;
}

}  // namespace vantry
