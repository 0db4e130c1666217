#include "app/comparison/ComparisonWindow.h"

#include "app/comparison/ComparisonContentView.h"
#include "app/comparison/ComparisonSplitView.h"
#include "app/shelf/ComparisonWindowPlacement.h"
#include "platform/UserDefaults.h"
#include "platform/ui/document/WindowController.h"

namespace vantry::app {

ComparisonWindow::ComparisonWindow(Shelf& shelf, QWidget* parent)
    : QMainWindow(parent), m_splitView(new ComparisonSplitView(shelf, this)) {
  setObjectName(QStringLiteral("FileDiffWindow"));
  setCentralWidget(m_splitView);
  resize(kDefaultSize);
  setWindowFilePath(QString());
  ComparisonWindowPlacement::markAsComparisonWindow(*this);
  const platform::UserDefaults& defaults = platform::UserDefaults::standard();
  if (const std::optional<QByteArray> frame = defaults.dataValue(ComparisonWindowPlacement::kFrameKey))
    platform::ui::WindowController::restoreFrame(*this, *frame);
  if (const std::optional<QByteArray> split = defaults.dataValue(kSplitViewKey))
    m_splitView->restoreState(*split);
  // What the shelf already holds arrives as if just added, over the
  // restored sidebar.
  m_splitView->entriesChanged();
  // The window opens on the left pane, so that the change steps work at once.
  m_splitView->contentView()->focusLeftPane();
}

void ComparisonWindow::hideEvent(QHideEvent* event) {
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  defaults.setValue(ComparisonWindowPlacement::kFrameKey, saveGeometry());
  defaults.setValue(kSplitViewKey, m_splitView->saveState());
  QMainWindow::hideEvent(event);
}

void ComparisonWindow::cascade() { ComparisonWindowPlacement::cascade(*this); }

}  // namespace vantry::app
