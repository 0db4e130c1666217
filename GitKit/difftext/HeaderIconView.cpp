#include "GitKit/difftext/HeaderIconView.h"

#include "GitKit/difftext/FileIcon.h"

#include <QGraphicsDropShadowEffect>

namespace vantry {

HeaderIconView::HeaderIconView(QWidget* parent) : QLabel(parent) {
  setAcceptDrops(false);
  setAlignment(Qt::AlignCenter);
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setColor(QColor(0, 0, 0, 128));
  shadow->setBlurRadius(0.5);
  shadow->setOffset(0, 0);
  setGraphicsEffect(shadow);
}

void HeaderIconView::setUrl(std::optional<QUrl> url) {
  if (url == m_url) return;
  m_url = std::move(url);
  m_icon = m_url && m_url->isLocalFile() ? fileIcon(m_url->toLocalFile()) : genericDataIcon();
  showIcon();
}

void HeaderIconView::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  showIcon();
}

void HeaderIconView::showIcon() {
  if (!m_icon.isNull()) setPixmap(m_icon.pixmap(size()));
}

}  // namespace vantry
