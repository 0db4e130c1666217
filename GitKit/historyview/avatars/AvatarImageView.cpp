/*
 * Wraps an AvatarImage as a widget, which repaints itself whenever that image reports a change.
 */
#include "GitKit/historyview/avatars/AvatarImageView.h"

#include "GitKit/historyview/avatars/AvatarPainting.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace vantry {

AvatarImageView::AvatarImageView(QWidget* parent)
    : QWidget(parent), m_avatar(new AvatarImage([this] { update(); }, this)) {}

bool AvatarImageView::event(QEvent* event) {
  // The tooltip text is fetched only when Qt asks for it, so a new person needs no update here.
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  const QString text = toolTipText();
  if (text.isEmpty()) {
    QToolTip::hideText();
    // Without a text the event is left unaccepted, and a tooltip still showing is hidden.
    event->ignore();
  } else {
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, this, rect());
  }
  return true;
}

void AvatarImageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  m_avatar->paint(painter, QRectF(rect()), avatarLabelColour(*this));
}

}  // namespace vantry
