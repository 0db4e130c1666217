#pragma once

#include "GitCore/repository/RefreshTrigger.h"
#include "platform/Subscription.h"

#include <QWidget>

#include <optional>

class QStackedWidget;

namespace vantry {

class Emptyable;
class MultipleSelectionable;
class PlaceholderViewController;

// Shows one of its tab items: the content while it has something to show,
// the placeholder item when the content is empty or shows a multiple
// selection. A curtain item (CurtainViewController), when there is one,
// stands in front until the first decision and is then removed for good.
// It decides again when it appears, on every manual, programmatic,
// file-status, unstaged-diff or staged-diff refresh of its window, when
// the window's repository document finishes interrupting animations, and
// whenever the content calls updateSelectedTab(). Tab changes are not
// animated. Main thread only.
class TabViewController : public QWidget {
  Q_OBJECT

 public:
  // The refreshes that make the controller decide again.
  static const RefreshTrigger kRefreshTriggers;

  explicit TabViewController(QWidget* parent = nullptr);
  ~TabViewController() override;

  // Each tab item is a view, owned by the tab view, and the view controller
  // behind it: the view itself unless another object is given, which stays
  // its owner's. The item's view controller is what the look-ups below test
  // for Emptyable, MultipleSelectionable and the placeholder and curtain
  // classes. Answers the new item's index.
  int addTabViewItem(QWidget* view, QObject* viewController = nullptr);
  // Deletes the item's view.
  void removeTabViewItem(int index);
  int tabViewItemCount() const;
  QWidget* tabViewItemView(int index) const;
  QObject* tabViewItemViewController(int index) const;
  // -1 without items.
  int selectedTabViewItemIndex() const;
  void setSelectedTabViewItemIndex(int index);
  QStackedWidget* tabView() const { return m_tabView; }

  // The first item's view controller that adopts the interface; none when
  // no item's does.
  virtual MultipleSelectionable* multipleSelectionable() const;
  virtual Emptyable* emptyable() const;
  virtual PlaceholderViewController* placeholderViewController() const;
  // The placeholder item while the content is empty or shows a multiple
  // selection, else the first content item; none when there is no such
  // item.
  virtual std::optional<int> tabViewItemToShow() const;
  // Hands the contents to the placeholder (the one showing a multiple
  // selection and the one that may be empty), selects tabViewItemToShow()
  // unless it is selected already, and removes the curtain.
  virtual void updateSelectedTab();
  virtual void removeCurtain();

  // Follows the window's refreshes from now on, decides once (in a
  // preparation context) and tells the items that adopt
  // TabbedViewController.
  virtual void viewWillAppear();
  // Follows the repository document's "did finish interrupting
  // animations" (from any object without a document), once however often
  // it appears.
  virtual void viewDidAppear();
  // Decides again in a preparation context.
  void didFinishSwipe();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QStackedWidget* m_tabView;
  std::optional<platform::Subscription> m_refreshHelper;
  platform::Subscription m_swipeObserver;
};

}  // namespace vantry
