#pragma once

class QObject;

namespace vantry {

class MainTabViewController;

// What a repository document adds to the choice of the main tab: a tab of
// its own in place of the proposed one, and a word each time the tabs are
// about to be shown. Main thread.
class MainTabViewControllerDelegate {
 public:
  virtual ~MainTabViewControllerDelegate() = default;

  // The tab's view controller to show instead of `proposal` (which may be
  // null), or null to keep the proposal. The delegate may add a tab of its
  // own first and answer it.
  virtual QObject* viewControllerToSelect(MainTabViewController& tabs, QObject* proposal) = 0;
  virtual void mainTabViewControllerWillAppear(MainTabViewController& tabs) = 0;
};

}  // namespace vantry
