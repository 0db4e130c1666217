#pragma once

#include "GitKit/historyview/filelist/FileListFilterState.h"

#include <QColor>
#include <QString>

#include <optional>

namespace vantry {

// What the changed-files filter bar and its options show for a filter
// state, worked out apart from the widgets that draw it.
class FileListFilterLook {
 public:
  using ChangeType = FileListFilterState::ChangeType;

  // The options button: its symbol (filled while filtering) and whether it
  // can open the options (only with files listed).
  static QString optionsSymbol(const FileListFilterState& state);
  static bool optionsEnabled(const FileListFilterState& state);
  static QColor optionsColor(const FileListFilterState& state);
  static bool showsClearButton(const FileListFilterState& state) { return state.isFiltering(); }

  // The "All" control: mixed while some but not all extensions are on.
  enum class AllState { off, mixed, on };
  static AllState allState(const FileListFilterState& state);
  // What a click on the "All" control does.
  static void clickAll(FileListFilterState& state);

  // ".txt", or "(No Extension)" (drawn in the secondary colour) for "".
  static QString extensionTitle(const QString& name);
  static bool extensionTitleIsSecondary(const QString& name) { return name.isEmpty(); }

  // "Filter by type of change:", or the hovered kind's name.
  static QString caption(std::optional<ChangeType> hovered);
  static QString accessibilityLabel(ChangeType type);
  static QString symbolName(ChangeType type);

  struct ButtonLook {
    QString symbol;
    QColor color;
    bool semibold = false;  // shown: semibold; hidden: thin
    double opacity = 1;     // 0.8 for a hidden kind unless hovered
    double hoverFill = 0;   // opacity of the rounded fill behind it
  };
  static ButtonLook buttonLook(const FileListFilterState& state, ChangeType type,
                               std::optional<ChangeType> hovered);
};

}  // namespace vantry
