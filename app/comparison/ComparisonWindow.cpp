#include "app/comparison/ComparisonWindow.h"

#include "app/comparison/ComparisonSplitView.h"
#include "platform/UserDefaults.h"

#include <QApplication>

namespace vantry::app {

ComparisonWindow::ComparisonWindow(QWidget* parent)
    : QMainWindow(parent), m_splitView(new ComparisonSplitView(this)) {
  setObjectName(QStringLiteral("FileDiffWindow"));
  setCentralWidget(m_splitView);
  resize(kDefaultSize);
  setWindowFilePath(QString());
  const platform::UserDefaults& defaults = platform::UserDefaults::standard();
  if (const std::optional<QByteArray> frame = defaults.dataValue(kFrameKey)) restoreGeometry(*frame);
  if (const std::optional<QByteArray> split = defaults.dataValue(kSplitViewKey))
    m_splitView->restoreState(*split);
}

void ComparisonWindow::hideEvent(QHideEvent* event) {
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  defaults.setValue(kFrameKey, saveGeometry());
  defaults.setValue(kSplitViewKey, m_splitView->saveState());
  QMainWindow::hideEvent(event);
}

ComparisonWindow* ComparisonWindow::frontmostOther(const ComparisonWindow* window) {
  if (auto* active = qobject_cast<ComparisonWindow*>(QApplication::activeWindow());
      active && active != window && active->isVisible())
    return active;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* other = qobject_cast<ComparisonWindow*>(widget);
    if (other && other != window && other->isVisible()) return other;
  }
  return nullptr;
}

void ComparisonWindow::cascade() {
  if (const ComparisonWindow* front = frontmostOther(this))
    move(front->pos() + QPoint(kCascadeOffset, kCascadeOffset));
}

}  // namespace vantry::app
