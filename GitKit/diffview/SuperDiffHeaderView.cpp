#include "GitKit/diffview/SuperDiffHeaderView.h"

#include <algorithm>

namespace vantry {

SuperDiffHeaderView::SuperDiffHeaderView(QWidget* parent) : QFrame(parent) {}

QSize SuperDiffHeaderView::sizeHint() const { return {QFrame::sizeHint().width(), kStandardHeight}; }

void SuperDiffHeaderView::adjustInsets(InsetScrollView* scrollView) const {
  QWidget* target = scrollView ? scrollView->insetWidget() : nullptr;
  if (!target) return;
  // Widget coordinates grow downwards already. A header above the view
  // leaves no room to keep.
  const int bottom = std::max(0, target->mapFromGlobal(mapToGlobal(QPoint(0, height()))).y());
  if (scrollView->contentInsets().top() == bottom) return;
  scrollView->setContentInsets(QMargins(0, bottom, 0, 0));
}

}  // namespace vantry
