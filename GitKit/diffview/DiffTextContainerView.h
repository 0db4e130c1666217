#pragma once

#include "GitKit/diffview/SuperDiffHeaderView.h"

#include <QWidget>

namespace vantry {

class DiffTextContainerViewController;
class FileSelectionBannerBox;

// The diff text container's view: the content fills it, and a strip over
// the content's top holds the file-count banner, which slides up out of the
// strip while it is not shown. The banner is the super header the floating
// file header hangs from. Main thread.
class DiffTextContainerView : public QWidget, public HasSuperDiffHeaderView {
  Q_OBJECT

 public:
  explicit DiffTextContainerView(DiffTextContainerViewController* controller, QWidget* parent = nullptr);

  QWidget* bannerContainerView() const { return m_bannerContainer; }
  SuperDiffHeaderView* bannerView() const { return m_bannerView; }
  FileSelectionBannerBox* box() const { return m_box; }
  QWidget* contentView() const { return m_contentView; }

  SuperDiffHeaderView* superDiffHeaderView() const override { return m_bannerView; }

  // In the strip, or just above it and hidden.
  void placeBanner(bool shown);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* m_contentView;
  QWidget* m_bannerContainer;
  SuperDiffHeaderView* m_bannerView;
  FileSelectionBannerBox* m_box;
  bool m_bannerShown = true;
};

}  // namespace vantry
