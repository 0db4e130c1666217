/*
 * Lets a header overlay step aside for the floating header by a flag that every refresh applies
 * again.
 */
#include "GitKit/difftext/HeaderDecoratorView.h"

namespace vantry {

HeaderDecoratorView::HeaderDecoratorView() = default;

void HeaderDecoratorView::setReplacedByFloatingView(bool replaced) {
  if (replaced == m_replacedByFloatingView) return;
  m_replacedByFloatingView = replaced;
  updateHeader();
}

void HeaderDecoratorView::refresh() { updateHeader(); }

void HeaderDecoratorView::updateHeader() {
  TextBlockDecoratorView::refresh();
  // This has to follow the base refresh, so that hiding has the last word on visibility.
  if (m_replacedByFloatingView) hide();
}

void HeaderDecoratorView::prepareForReuse() {
  TextBlockDecoratorView::prepareForReuse();
  setReplacedByFloatingView(false);
}

}  // namespace vantry
