/*
 * Comparison windows find one another through a dynamic property set on the widget, not through
 * their class or a list, so a window counts only while it is marked and visible.
 */
#include "app/shelf/ComparisonWindowPlacement.h"

#include "platform/ui/document/WindowController.h"

#include <QApplication>
#include <QWidget>

namespace vantry::app {

namespace {

const char* const kMarker = "vantryComparisonWindow";

bool isOtherComparisonWindow(const QWidget* candidate, const QWidget* window) {
  return candidate && candidate != window && candidate->isVisible() && candidate->property(kMarker).toBool();
}

}  // namespace

void ComparisonWindowPlacement::markAsComparisonWindow(QWidget& window) { window.setProperty(kMarker, true); }

QWidget* ComparisonWindowPlacement::frontmostOther(const QWidget* window) {
  // topLevelWidgets() promises no stacking order, so the active window is tried first and the loop
  // merely finds some visible marked window.
  if (QWidget* active = QApplication::activeWindow(); isOtherComparisonWindow(active, window)) return active;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (isOtherComparisonWindow(widget, window)) return widget;
  return nullptr;
}

void ComparisonWindowPlacement::cascade(QWidget& window) {
  if (const QWidget* front = frontmostOther(&window))
    platform::ui::WindowController::cascade(window, *front, kCascadeOffset);
}

}  // namespace vantry::app
