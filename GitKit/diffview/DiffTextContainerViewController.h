#pragma once

#include "GitKit/diffview/DiffTextContainerContext.h"
#include "GitKit/diffview/DiffTextContainerView.h"
#include "GitKit/diffview/DiffTextViewController.h"
#include "platform/Subscription.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vantry {

// Holds a diff text view controller and puts a banner above its text when
// the diff shows fewer files than it has: the files the user picked ("Showing
// 3 of 10 files", with a way back to all files), or only the first 500 of a
// larger diff. The banner follows every new diff and every change of the
// picked paths that the context reports. Main thread.
class DiffTextContainerViewController : public QObject {
  Q_OBJECT

 public:
  // The most files an incremental update of the diff text shows.
  static constexpr int kMaximumShownFiles = 500;

  using ContextLookup = std::function<std::shared_ptr<DiffTextContainerContext>()>;
  using FileSelectionLookup = std::function<DiffFileSelection*()>;

  DiffTextContainerViewController();
  ~DiffTextContainerViewController() override;

  // Made on first call; it belongs to the controller until a parent widget
  // takes it.
  DiffTextContainerView* view();
  bool isViewLoaded() const { return m_view != nullptr; }

  // Where the diff and the picked paths come from, read at each appearance:
  // always the same one, or the one the lookup answers then (the window
  // the container is shown in decides).
  void setContext(std::shared_ptr<DiffTextContainerContext> context);
  void setContextLookup(ContextLookup lookup) { m_contextLookup = std::move(lookup); }
  // None without a context or a lookup, or when the lookup finds none.
  std::shared_ptr<DiffTextContainerContext> context() const;
  // The window's file selection, looked up at each use; none without one.
  void setFileSelectionLookup(FileSelectionLookup lookup) { m_fileSelection = std::move(lookup); }

  // Replacing it takes the old one's view out first.
  void setContentViewController(std::shared_ptr<DiffTextViewController> content);
  const std::shared_ptr<DiffTextViewController>& contentViewController() const { return m_content; }

  bool isShowingBanner() const { return m_isShowingBanner; }
  // Every assignment lays the banner out again, also an unchanged one.
  void setShowingBanner(bool showing);
  // The bottom edge of the banner's strip; 0 before the view is loaded.
  int bannerInset() const;
  // The banner's text; none while no banner is called for.
  const std::optional<QString>& labelText() const { return m_labelText; }

  void updateBanner(const DiffResult& result);
  // Each time the view is shown: renews the subscriptions to the context.
  void viewDidAppear();
  void layoutBanner();
  // Shows all files again: empties the picked paths of the content's kind.
  void clearFileSelection();
  void deselectAll() { clearFileSelection(); }

 Q_SIGNALS:
  // After every assignment of isShowingBanner.
  void showingBannerChanged(bool showing);

 private:
  void embedContentView();
  void setLabelText(std::optional<QString> text);
  void applyLabelText();
  DiffFileSelection* fileSelection() const { return m_fileSelection ? m_fileSelection() : nullptr; }

  QPointer<DiffTextContainerView> m_view;
  bool m_isShowingBanner = true;
  platform::Subscription m_diffListener;
  std::shared_ptr<DiffTextViewController> m_content;
  ContextLookup m_contextLookup;
  FileSelectionLookup m_fileSelection;
  std::optional<QString> m_labelText;
};

}  // namespace vantry
