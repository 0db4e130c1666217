/*
 * Draws a focus ring over a view from a child widget that covers it and lets mouse events through.
 * The frame filters the view's events to follow its size, children and focus, and decides at paint
 * time whether the ring shows.
 */
#include "platform/ui/controls/FocusFrame.h"

#include "platform/ui/controls/FocusRing.h"

#include <QEvent>
#include <QPainter>

namespace platform::ui {

FocusFrame* FocusFrame::attach(QWidget* view) {
  if (!view) return nullptr;
  // Direct children only, so the frame of a nested view isn't taken for this view's own.
  if (auto* existing = view->findChild<FocusFrame*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
  return new FocusFrame(view);
}

FocusFrame::FocusFrame(QWidget* view) : QFocusFrame(view), m_view(view) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  setGeometry(view->rect());
  raise();
  view->installEventFilter(this);
  show();
}

void FocusFrame::setWanted(std::function<bool()> wanted) {
  m_wanted = std::move(wanted);
  update();
}

// The predicate is asked again at each paint, so a change in its answer shows only once something
// repaints the frame.
bool FocusFrame::isShowingFocus() const { return m_view && m_view->hasFocus() && (!m_wanted || m_wanted()); }

bool FocusFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_view) return false;
  switch (event->type()) {
    case QEvent::Resize:
      setGeometry(m_view->rect());
      break;
    case QEvent::ChildAdded:
      // A child added later (a banner, an overlay) would cover the ring.
      raise();
      break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      update();
      break;
    default:
      break;
  }
  return false;
}

void FocusFrame::paintEvent(QPaintEvent*) {
  if (!isShowingFocus()) return;
  QPainter painter(this);
  FocusRing::paint(painter, rect(), palette(), 2);
}

}  // namespace platform::ui
