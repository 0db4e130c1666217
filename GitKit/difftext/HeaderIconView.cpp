/*
 * Shows a file's icon in a label, rendering it again with its shadow whenever the URL or the size
 * changes.
 */
#include "GitKit/difftext/HeaderIconView.h"

#include "GitKit/difftext/FileIcon.h"

namespace vantry {

HeaderIconView::HeaderIconView(QWidget* parent) : QLabel(parent) {
  setAcceptDrops(false);
  setAlignment(Qt::AlignCenter);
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
  // The pixmap is made from the icon each time, so growing the label does not stretch an earlier,
  // smaller one.
  if (!m_icon.isNull()) setPixmap(withShadow(m_icon.pixmap(size()), 0.5));
}

}  // namespace vantry
