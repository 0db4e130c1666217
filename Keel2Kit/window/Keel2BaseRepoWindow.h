#pragma once

#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/historyview/list/CommitListDragSessionTracker.h"
#include "GitKit/search/SearchOwner.h"
#include "Keel2Kit/compare/TrackingSegmentedControl.h"
#include "Keel2Kit/window/BaseRepoToolbar.h"
#include "Keel2Kit/window/HasKeel2ViewController.h"
#include "Keel2Kit/window/MainSplitViewController.h"
#include "platform/Published.h"

#include <QPointer>
#include <QString>

#include <optional>

namespace vantry {

class CommitListTableView;
class CommitListViewController;
class InfoTabViewController;
class SidebarSplitViewController;
class MainTabViewController;

// The window of every repository document: its toolbar above the main
// split. It publishes whether the Option key is held, tells its document
// when the user showed or hid the toolbar, and finds the controllers of its
// main split for the documents. It hosts the commit search field of its
// toolbar: clicks and Escape close the field's results menu, and letters
// typed over the history go to the field. Main thread only.
class Keel2BaseRepoWindow : public RepositoryWindow,
                            public OptionKeyObserver,
                            public HasKeel2ViewController,
                            public CommitListDragSessionTracker,
                            public SearchOwner {
  Q_OBJECT

 public:
  explicit Keel2BaseRepoWindow(QWidget* parent = nullptr);
  ~Keel2BaseRepoWindow() override;

  // A new subscriber gets the current state first, then every assignment.
  platform::Publisher<bool> optionKeyPublisher() const override { return m_isOptionKeyPressed.publisher(); }
  bool isOptionKeyPressed() const { return m_isOptionKeyPressed.value(); }

  BaseRepoToolbar* toolbar() const { return m_toolbar; }
  // Shows a hidden toolbar and hides a shown one, keeps that in the
  // toolbar's configuration, then tells the document.
  void toggleToolbarShown();

  // The content; the window takes it.
  void setMainSplitViewController(MainSplitViewController* split);
  MainSplitViewController* mainSplitViewController() const { return m_split; }
  // The first item of the main split of class T; null when there is none.
  template <typename T>
  T* mainSplitChild() const {
    return m_split ? m_split->item<T>() : nullptr;
  }
  MainTabViewController* mainTabViewController() const;
  InfoTabViewController* infoTabViewController() const;
  SidebarSplitViewController* sidebarSplitViewController() const;
  // The sidebar's history list and its table; null when either is missing.
  CommitListViewController* commitListViewController() const;
  CommitListTableView* commitListTableView() const;

  // The drag of history rows in progress, written by the history list.
  const std::optional<CommitListDragSession>& commitListDragSession() const override {
    return m_commitListDragSession;
  }
  void setCommitListDragSession(std::optional<CommitListDragSession> session) override {
    m_commitListDragSession = std::move(session);
  }

  // The window controller's compare view, when the controller shows one.
  Keel2ViewController* keel2ViewController() const override;

  // The field of the toolbar's first item named "search"; none when that
  // item holds no search field, or there is no such item.
  SearchField* searchField() const;
  QPointer<SearchMenuWindow> searchMenuWindow() const override { return m_searchMenuWindow; }
  void setSearchMenuWindow(QPointer<SearchMenuWindow> window) override {
    m_searchMenuWindow = std::move(window);
  }
  // The search field of this window that has the keyboard focus.
  SearchField* focusedSearchField() const override;
  bool isTypingThrough() const override { return m_isTypingThrough; }
  void setTypingThrough(bool typingThrough) override { m_isTypingThrough = typingThrough; }
  std::optional<DiffContext> repositoryDiffContext() const override;
  // The search field takes the focus, its caret after its text, and the key.
  void interpretKeyEvent(const QKeyEvent& event) override;

  // What groups the windows of one repository; none for a window of no
  // repository folder.
  const std::optional<QString>& tabbingIdentifier() const { return m_tabbingIdentifier; }
  void setTabbingIdentifier(std::optional<QString> identifier) {
    m_tabbingIdentifier = std::move(identifier);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  BaseRepoToolbar* m_toolbar;
  QPointer<MainSplitViewController> m_split;
  std::optional<QString> m_tabbingIdentifier;
  // Whether `event` is one this window routes through the search field's
  // routing: a key on its way to this window's focus widget, a click on
  // one of its widgets; each only on its first delivery.
  bool routesToSearch(const QObject* watched, const QEvent* event) const;

  std::optional<CommitListDragSession> m_commitListDragSession;
  platform::Published<bool> m_isOptionKeyPressed{false};
  QPointer<SearchMenuWindow> m_searchMenuWindow;
  bool m_isTypingThrough = false;
};

}  // namespace vantry
