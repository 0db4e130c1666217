#include "app/comparison/ComparisonWindow.h"

#include "app/comparison/ComparisonSplitView.h"

#include <QApplication>

namespace vantry::app {

ComparisonWindow::ComparisonWindow(QWidget* parent)
    : QMainWindow(parent), m_splitView(new ComparisonSplitView(this)) {
  setObjectName(QStringLiteral("FileDiffWindow"));
  setCentralWidget(m_splitView);
  resize(kDefaultSize);
  setWindowFilePath(QString());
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
