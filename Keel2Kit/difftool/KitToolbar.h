#pragma once

class QToolBar;
class QVBoxLayout;
class QWidget;

namespace vantry {

class TrackingSegmentedControl;

// What the kit's windows with a toolbar above their content share. Main
// thread only.
namespace kitToolbar {

// Fixes `toolbar` (icons only, neither movable nor floatable) at the top of
// `window` and answers the layout whose next widget is the content.
QVBoxLayout* installAtTop(QWidget& window, QToolBar& toolbar);

// Room that grows and shrinks with the toolbar, at its end.
void addFlexibleSpace(QToolBar& toolbar);

// The previous and next change arrows, segments 0 and 1, 34 px each; with
// Option held they show that the step stays inside the file. The caller
// connects what a click does.
TrackingSegmentedControl* makeChangeNavigationControl(QWidget* parent);

inline constexpr int kNavSegmentWidth = 34;  // px

}  // namespace kitToolbar

}  // namespace vantry
