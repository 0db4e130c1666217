#pragma once

#include "Keel2Kit/window/MainTabView.h"

#include <QPointer>
#include <QPushButton>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace vantry {

class CommitDiffTextViewController;
class DiffTextContainerViewController;
class DiffTextViewController;
class DiffToolViewController;
class MainTabViewControllerDelegate;

// The middle of a repository window. Its tabs: the diff text container,
// whose content is the window's commit diff, and the two-pane comparison of
// two changesets, made the first time it is needed; a document's delegate
// may add tabs of its own. It shows the comparison while the repository
// document has exactly two changesets selected and the diff text
// otherwise, unless the delegate chooses another tab, and it places the
// "Open in Tab" button in the comparison's header. A history row dropped on
// the tabs changes what they compare (MainDropView). Main thread only.
class MainTabViewController : public MainTabView {
  Q_OBJECT

 public:
  static constexpr int kMinimumWidth = 660;  // px

  explicit MainTabViewController(QWidget* parent = nullptr);
  ~MainTabViewController() override;

  // A tab for a widget that is its own view controller.
  void addTab(QWidget* viewController);
  // A tab for a controller that owns its view by other means; the tab
  // keeps the controller alive.
  void addTab(std::shared_ptr<QObject> controller, QWidget* view);
  int tabCount() const { return int(m_items.size()); }
  QObject* tabViewController(int index) const;
  // The tab's index, or -1 when `controller` is no tab.
  int indexOfTab(const QObject* controller) const;
  QObject* selectedTabViewController() const { return tabViewController(currentIndex()); }

  // The view controller of the first tab of class T, or null.
  template <typename T>
  T* tabViewController() const {
    for (const Item& item : m_items)
      if (auto* found = qobject_cast<T*>(item.controller.data())) return found;
    return nullptr;
  }
  DiffTextContainerViewController* diffTextContainerViewController() const;
  // The container's content when it is a diff text view controller.
  DiffTextViewController* diffTextViewController() const;
  // The comparison's controller; none until something needed the tab.
  DiffToolViewController* diffToolViewController() const;
  // The comparison's controller, made with the maker and added as a tab
  // the first time; none without a maker.
  DiffToolViewController* ensureDiffToolViewController();
  // What makes the comparison's controller: the window controller, which
  // links it to itself and to its toolbar.
  void setDiffToolViewControllerMaker(std::function<DiffToolViewController*()> maker) {
    m_diffToolViewControllerMaker = std::move(maker);
  }

  // Held weakly: the document that sets it keeps it alive.
  void setDelegate(std::weak_ptr<MainTabViewControllerDelegate> delegate) {
    m_delegate = std::move(delegate);
  }
  std::shared_ptr<MainTabViewControllerDelegate> delegate() const { return m_delegate.lock(); }

  QPushButton* newTabButton() const { return m_newTabButton; }

  // Once the tabs are in: the commit diff goes into the container and the
  // button is made.
  void viewDidLoad();
  // Each time the tabs are about to be shown.
  void viewWillAppear();
  // Shows the tab for the current selection of the window's repository
  // document (or the delegate's choice); a choice that is no tab changes
  // nothing.
  void selectContentTab();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Item {
    std::shared_ptr<QObject> owner;  // null for a widget tab, which its parent owns
    QPointer<QObject> controller;
    QPointer<QWidget> view;
  };

  // Puts the button into the comparison's header once the header exists.
  void installNewTabButton();
  // Tells the shown tab's controller that its view appeared, where it
  // wants to know.
  void selectedTabDidAppear();

  std::vector<Item> m_items;
  std::weak_ptr<MainTabViewControllerDelegate> m_delegate;
  std::function<DiffToolViewController*()> m_diffToolViewControllerMaker;
  std::shared_ptr<CommitDiffTextViewController> m_commitDiffTextViewController;
  QPointer<QPushButton> m_newTabButton;
};

}  // namespace vantry
