#include "platform/ui/controls/Popover.h"

#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace platform::ui {

Popover::Popover(QWidget* content, QWidget* parent) : QFrame(parent, Qt::Popup), m_content(content) {
  setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(content);
}

QRect Popover::placement(const QRect& anchor, const QSize& size, const QRect& screen, Edge preferredEdge) {
  auto besideOn = [&](Edge edge) {
    switch (edge) {
      case Edge::bottom:
        return QRect(QPoint(anchor.center().x() - size.width() / 2, anchor.bottom() + 1 + kGap), size);
      case Edge::top:
        return QRect(QPoint(anchor.center().x() - size.width() / 2, anchor.top() - kGap - size.height()),
                     size);
      case Edge::right:
        return QRect(QPoint(anchor.right() + 1 + kGap, anchor.center().y() - size.height() / 2), size);
      case Edge::left:
        return QRect(QPoint(anchor.left() - kGap - size.width(), anchor.center().y() - size.height() / 2),
                     size);
    }
    return QRect(anchor.bottomLeft(), size);
  };
  auto opposite = [](Edge edge) {
    switch (edge) {
      case Edge::bottom:
        return Edge::top;
      case Edge::top:
        return Edge::bottom;
      case Edge::left:
        return Edge::right;
      case Edge::right:
        return Edge::left;
    }
    return Edge::top;
  };
  QRect rect = besideOn(preferredEdge);
  if (!screen.contains(rect)) {
    const QRect flipped = besideOn(opposite(preferredEdge));
    if (screen.contains(flipped)) rect = flipped;
  }
  // Keep it on the screen.
  rect.moveLeft(
      std::clamp(rect.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - rect.width())));
  rect.moveTop(
      std::clamp(rect.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - rect.height())));
  return rect;
}

void Popover::showRelativeTo(const QRect& anchorRect, QWidget* anchor, Edge preferredEdge) {
  const QRect global(anchor->mapToGlobal(anchorRect.topLeft()), anchorRect.size());
  const QScreen* screen = anchor->screen();
  const QRect available = screen ? screen->availableGeometry() : QRect(global.topLeft(), QSize(4096, 4096));
  Q_EMIT willShow();
  setGeometry(placement(global, sizeHint(), available, preferredEdge));
  show();
}

void Popover::hideEvent(QHideEvent* event) {
  Q_EMIT willClose();
  QFrame::hideEvent(event);
}

}  // namespace platform::ui
