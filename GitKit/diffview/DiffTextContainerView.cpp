/*
 * Stacks the banner strip over the content and keeps both fitted to the widget by hand, as no
 * layout manages the two. Each resize sets the geometries and then places the banner again in its
 * last state.
 */
#include "GitKit/diffview/DiffTextContainerView.h"

#include "GitKit/diffview/FileSelectionBannerBox.h"

#include <QVBoxLayout>

namespace vantry {

// Members are built in the order they are declared, so the container must stay declared before the
// banner view, and that before the box.
DiffTextContainerView::DiffTextContainerView(DiffTextContainerViewController* controller, QWidget* parent)
    : QWidget(parent),
      m_contentView(new QWidget(this)),
      m_bannerContainer(new QWidget(this)),
      m_bannerView(new SuperDiffHeaderView(m_bannerContainer)),
      m_box(new FileSelectionBannerBox(controller, m_bannerView)) {
  auto* contentLayout = new QVBoxLayout(m_contentView);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  contentLayout->setSpacing(0);
  auto* bannerLayout = new QVBoxLayout(m_bannerView);
  bannerLayout->setContentsMargins(0, 0, 0, 0);
  bannerLayout->addWidget(m_box);
  // The strip lies over the content, which scrolls on beneath it.
  m_bannerContainer->raise();
}

void DiffTextContainerView::placeBanner(bool shown) {
  m_bannerShown = shown;
  const int height = SuperDiffHeaderView::kStandardHeight;
  // When hidden it sits one full height up, at y = -height, just outside the strip.
  m_bannerView->setGeometry(0, shown ? 0 : -height, m_bannerContainer->width(), height);
  m_bannerView->setHidden(!shown);
  // A hidden strip lets the pointer reach the text under it.
  m_bannerContainer->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
}

void DiffTextContainerView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  m_contentView->setGeometry(rect());
  m_bannerContainer->setGeometry(0, 0, width(), SuperDiffHeaderView::kStandardHeight);
  // Needed after the strip's new geometry, because the banner takes its width from the strip.
  placeBanner(m_bannerShown);
}

}  // namespace vantry
