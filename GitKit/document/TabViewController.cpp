/*
 * Wraps a QStackedWidget and chooses its page by testing which interfaces each item's view
 * controller implements. Each non-spontaneous show runs viewWillAppear() and then viewDidAppear(),
 * which subscribe to refreshes and to the animation notification. Both subscriptions and the
 * appearance itself lead to updateSelectedTab(), which feeds the placeholder, picks the page and
 * drops the curtain, in that order. The look-ups walk the stack from index 0, so the order of
 * insertion decides which of several matching items wins.
 */
#include "GitKit/document/TabViewController.h"

#include "GitKit/document/ChangesetContext.h"
#include "GitKit/document/CurtainViewController.h"
#include "GitKit/document/Emptyable.h"
#include "GitKit/document/MultipleSelectionable.h"
#include "GitKit/document/PlaceholderViewController.h"
#include "GitKit/document/RefreshPosting.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/document/TabbedViewController.h"

#include <QPointer>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariant>

namespace vantry {

namespace {

// Dynamic property on an item's view holding a QPointer to its separate controller; it stays unset
// when the view is its own controller.
const char* const kViewControllerProperty = "vantry.tabViewItemViewController";

}  // namespace

const RefreshTrigger TabViewController::kRefreshTriggers{
    RefreshTrigger::manual, RefreshTrigger::programmatic, RefreshTrigger::fileStatusChange,
    RefreshTrigger::unstagedDiffChange, RefreshTrigger::stagedDiffChange};

TabViewController::TabViewController(QWidget* parent) : QWidget(parent), m_tabView(new QStackedWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_tabView);
}

TabViewController::~TabViewController() = default;

int TabViewController::addTabViewItem(QWidget* view, QObject* viewController) {
  if (viewController && viewController != view)
    view->setProperty(kViewControllerProperty, QVariant::fromValue(QPointer<QObject>(viewController)));
  return m_tabView->addWidget(view);
}

void TabViewController::removeTabViewItem(int index) {
  QWidget* view = m_tabView->widget(index);
  if (!view) return;
  // removeWidget() only takes the page out of the stack and leaves the widget alive, so the delete
  // is what destroys it. Items behind it move down by one index.
  m_tabView->removeWidget(view);
  delete view;
}

int TabViewController::tabViewItemCount() const { return m_tabView->count(); }

QWidget* TabViewController::tabViewItemView(int index) const { return m_tabView->widget(index); }

QObject* TabViewController::tabViewItemViewController(int index) const {
  QWidget* view = m_tabView->widget(index);
  if (!view) return nullptr;
  const QVariant controller = view->property(kViewControllerProperty);
  // A property whose controller has been destroyed gives null, not the view; only a view without
  // the property stands in as its own controller.
  return controller.isValid() ? controller.value<QPointer<QObject>>().data() : view;
}

int TabViewController::selectedTabViewItemIndex() const { return m_tabView->currentIndex(); }

void TabViewController::setSelectedTabViewItemIndex(int index) { m_tabView->setCurrentIndex(index); }

MultipleSelectionable* TabViewController::multipleSelectionable() const {
  // dynamic_cast of a null controller gives null, so an item whose controller is gone is passed
  // over.
  for (int index = 0; index < tabViewItemCount(); ++index)
    if (auto* content = dynamic_cast<MultipleSelectionable*>(tabViewItemViewController(index)))
      return content;
  return nullptr;
}

Emptyable* TabViewController::emptyable() const {
  for (int index = 0; index < tabViewItemCount(); ++index)
    if (auto* content = dynamic_cast<Emptyable*>(tabViewItemViewController(index))) return content;
  return nullptr;
}

PlaceholderViewController* TabViewController::placeholderViewController() const {
  for (int index = 0; index < tabViewItemCount(); ++index)
    if (auto* placeholder = qobject_cast<PlaceholderViewController*>(tabViewItemViewController(index)))
      return placeholder;
  return nullptr;
}

// With content at 0 and the placeholder at 1, empty content gives 1 and filled content gives 0. If
// the placeholder is wanted but no item is one, the answer is none, not the content.
std::optional<int> TabViewController::tabViewItemToShow() const {
  const MultipleSelectionable* selection = multipleSelectionable();
  const Emptyable* content = emptyable();
  const bool placeholderWanted =
      (selection && selection->isShowingMultipleSelection()) || (content && content->isEmpty());
  for (int index = 0; index < tabViewItemCount(); ++index) {
    QObject* controller = tabViewItemViewController(index);
    if (placeholderWanted
            ? qobject_cast<PlaceholderViewController*>(controller) != nullptr
            : dynamic_cast<Emptyable*>(controller) || dynamic_cast<MultipleSelectionable*>(controller))
      return index;
  }
  return std::nullopt;
}

void TabViewController::updateSelectedTab() {
  // Both are handed over, so that content adopting both still has its
  // empty message shown.
  if (PlaceholderViewController* placeholder = placeholderViewController()) {
    MultipleSelectionable* selection = multipleSelectionable();
    Emptyable* content = emptyable();
    if (selection) placeholder->setMultipleSelectionable(selection);
    if (content) placeholder->setEmptyable(content);
    if (selection || content) placeholder->updatePlaceholder();
  }
  // No answer leaves the current page as it is.
  if (const std::optional<int> index = tabViewItemToShow(); index && *index != selectedTabViewItemIndex())
    setSelectedTabViewItemIndex(*index);
  // Comes after the selection, so a curtain in front is normally no longer the current page when
  // it is deleted. With the curtain at 0 and the content at 1, the content is selected as 1 and
  // then becomes 0 without a page change.
  removeCurtain();
}

void TabViewController::removeCurtain() {
  for (int index = 0; index < tabViewItemCount(); ++index) {
    if (qobject_cast<CurtainViewController*>(tabViewItemViewController(index))) {
      removeTabViewItem(index);
      // The indices have shifted after the removal, so the loop must not go on; one call removes
      // at most one curtain.
      return;
    }
  }
}

void TabViewController::viewWillAppear() {
  // The callback holds a QPointer, so a notification that arrives after the widget is gone does
  // nothing.
  QPointer<TabViewController> self(this);
  m_refreshHelper =
      WidgetRepositoryLink(this).observeRefresh(kRefreshTriggers, [self](const platform::Notification&) {
        if (self) self->updateSelectedTab();
      });
  // Settles the page first, so the tabbed items are told when the choice is made and the curtain
  // has been dealt with.
  didFinishSwipe();
  for (int index = 0; index < tabViewItemCount(); ++index)
    if (auto* tabbed = dynamic_cast<TabbedViewController*>(tabViewItemViewController(index)))
      tabbed->willPresentTabViewController();
}

void TabViewController::viewDidAppear() {
  const std::shared_ptr<RepositoryDocument> document = repositoryDocument(WidgetRepositoryLink(this));
  QPointer<TabViewController> self(this);
  m_swipeObserver = platform::NotificationCenter::defaultCenter().addObserver(
      changesetNotifications::kDidFinishInterruptingAnimations, document.get(),
      [self](const platform::Notification&) {
        if (self) self->didFinishSwipe();
      });
}

void TabViewController::didFinishSwipe() {
  // Code that reads the refresh context during the update finds preparation on top; the pop must
  // follow the update to end that.
  pushRefreshContext(RefreshContext::preparation);
  updateSelectedTab();
  popRefreshContext();
}

void TabViewController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimized window is
  // restored, and do not count as appearing.
  if (event->spontaneous()) return;
  viewWillAppear();
  viewDidAppear();
}

}  // namespace vantry
