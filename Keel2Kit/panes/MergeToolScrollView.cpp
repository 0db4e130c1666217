/*
 * Leaves a wheel event to the pane's viewport or hands it to the forward callback, and lets a
 * driven copy of an event pass through the same filter.
 */
#include "Keel2Kit/panes/MergeToolScrollView.h"

#include "Keel2Kit/panes/MergeToolTextView.h"

#include <QCoreApplication>
#include <QWheelEvent>

#include <memory>

namespace vantry {

MergeToolScrollView::MergeToolScrollView(MergeToolTextView* textView)
    : QObject(textView), m_textView(textView) {
  textView->viewport()->installEventFilter(this);
}

void MergeToolScrollView::driveScrollWheel(QWheelEvent* event) {
  if (event->modifiers() & Qt::AltModifier) return;
  // Sending is synchronous, so the flag covers just this copy; without it the filter would hand
  // the copy to m_forward again.
  m_driveScrollWheel = true;
  std::unique_ptr<QEvent> copy(event->clone());
  QCoreApplication::sendEvent(m_textView->viewport(), copy.get());
  m_driveScrollWheel = false;
}

bool MergeToolScrollView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Wheel || !m_textView || watched != m_textView->viewport()) return false;
  auto* wheel = static_cast<QWheelEvent*>(event);
  if (m_isShowingSingleText || m_driveScrollWheel || (wheel->modifiers() & Qt::AltModifier) || !m_forward) {
    return false;
  }
  m_forward(wheel);
  return true;
}

}  // namespace vantry
