#pragma once

#include "Keel2Kit/window/MainTabViewControllerDelegate.h"

#include <memory>

class QWidget;

namespace vantry {

class ConflictListView;
class RepositoryDocument;

// The main tab delegate of the application's repository window: while the
// document shows the workspace, the conflict list is the tab to show,
// whatever the tab controller proposes. The tab is made the first time the
// workspace is shown and kept for the window's life. The document (a
// ConflictListHost) owns the delegate and sets it on its window's main tab
// view controller. Main thread.
class VantryMainTabViewControllerDelegate : public MainTabViewControllerDelegate {
 public:
  // A document that fits its views' content insets to its window, each
  // time the main tab is about to appear.
  class ContentInsetsHost {
   public:
    virtual ~ContentInsetsHost() = default;
    virtual void updateContentInsets() = 0;
  };

  static constexpr int kHeaderHeight = 28;

  QObject* viewControllerToSelect(MainTabViewController& tabs, QObject* proposal) override;
  void mainTabViewControllerWillAppear(MainTabViewController& tabs) override;

  // The conflict list tab of `tabs`, or null.
  static ConflictListView* conflictListView(const MainTabViewController& tabs);
  // The repository document of the window `widget` is in, through its
  // repository controller's delegate; null at the first missing link.
  static std::shared_ptr<RepositoryDocument> repositoryDocument(const QWidget& widget);
};

}  // namespace vantry
