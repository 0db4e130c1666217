#include "GitKit/diffview/SuperDiffHeaderView.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

using namespace vantry;

namespace {

// A scroll view that records the insets it is given.
class RecordingScrollView final : public QWidget, public InsetScrollView {
 public:
  using QWidget::QWidget;
  QWidget* insetWidget() override { return this; }
  QMargins contentInsets() const override { return m_insets; }
  void setContentInsets(const QMargins& insets) override {
    m_insets = insets;
    ++changes;
  }

  int changes = 0;

 private:
  QMargins m_insets;
};

}  // namespace

// The expected top is the header's bottom edge minus the scroll view's top, never below 0. With
// the header at 0 and the scroll view at 10, it is the standard height less 10; a header that ends
// at or above the scroll view's top gives 0.
TEST(SuperDiffHeaderView, TheTopInsetReachesTheHeadersBottomEdge) {
  struct Case {
    const char* name;
    int headerTop;
    int scrollViewTop;
    int expectedTop;
  };
  const std::vector<Case> cases = {
      {"over the top of the view", 0, 0, SuperDiffHeaderView::kStandardHeight},
      {"partly over it", 0, 10, SuperDiffHeaderView::kStandardHeight - 10},
      {"moved up out of it", -SuperDiffHeaderView::kStandardHeight, 0, 0},
      {"far above it", -100, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget container;
    container.resize(400, 300);
    auto* scrollView = new RecordingScrollView(&container);
    scrollView->setGeometry(0, c.scrollViewTop, 400, 300 - c.scrollViewTop);
    // Starting from four different non-zero values shows that the other sides are reset to 0 too.
    // This call is itself counted, so the counter is cleared afterwards.
    scrollView->setContentInsets(QMargins(3, 4, 5, 6));
    scrollView->changes = 0;
    auto* header = new SuperDiffHeaderView(&container);
    header->setGeometry(0, c.headerTop, 400, header->sizeHint().height());

    header->adjustInsets(scrollView);
    EXPECT_EQ(scrollView->contentInsets(), QMargins(0, c.expectedTop, 0, 0));
    // With the geometry unchanged, a second call must find the insets already right and not set
    // them again, so the count stays at 1.
    header->adjustInsets(scrollView);
    EXPECT_EQ(scrollView->changes, 1);
  }
}

TEST(SuperDiffHeaderView, WithoutAScrollViewNothingHappens) {
  SuperDiffHeaderView header;
  header.adjustInsets(nullptr);
  EXPECT_EQ(header.sizeHint().height(), SuperDiffHeaderView::kStandardHeight);
}
