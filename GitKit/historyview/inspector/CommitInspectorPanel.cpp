/*
 * Keeps the window object alive across closes and runs the stored callback before Qt handles the
 * close event.
 */
#include "GitKit/historyview/inspector/CommitInspectorPanel.h"

#include <QCloseEvent>

namespace vantry {

CommitInspectorPanel::CommitInspectorPanel(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setAttribute(Qt::WA_DeleteOnClose, false);
}

void CommitInspectorPanel::closeEvent(QCloseEvent* event) {
  if (m_willClose) m_willClose();
  QWidget::closeEvent(event);
}

}  // namespace vantry
