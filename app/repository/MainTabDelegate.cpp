/*
 * Decides which tab the repository window shows and builds the conflict list tab on demand. Each
 * call finds the document afresh from the tab controller, and the proposal stands unless that
 * document is a ConflictListHost showing the workspace. The new tab gets a maker function, so the
 * diff view is fetched when the list asks for it and not when the tab is built.
 */
#include "app/repository/MainTabDelegate.h"

#include "GitCore/repository/RepositoryController.h"
#include "GitKit/diffview/DiffTextContainerViewController.h"
#include "GitKit/document/LocalChangesDiffTextContainerOwner.h"
#include "GitKit/document/LocalChangesDiffTextViewController.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryLookups.h"
#include "Keel2Kit/window/MainTabViewController.h"
#include "app/repository/ConflictListHost.h"
#include "app/repository/ConflictListView.h"

namespace vantry {

namespace {

// The document's one working-copy diff container; its view moves into the
// conflict list when the list first shows the changes.
ConflictListView::LocalChangesViewMaker localChangesViewMaker(
    const std::shared_ptr<RepositoryDocument>& document) {
  // A null document, or one that owns no such container, gives an empty maker.
  const auto owner = std::dynamic_pointer_cast<LocalChangesDiffTextContainerOwner>(document);
  if (!owner) return {};
  // Held weakly, because a strong capture would let the list keep the document alive.
  return [weak = std::weak_ptr<LocalChangesDiffTextContainerOwner>(owner)](QWidget*) {
    ConflictListView::LocalChangesView made;
    const std::shared_ptr<DiffTextContainerViewController> container =
        weak.expired() ? nullptr : LocalChangesDiffTextViewController::embeddedContainer(weak);
    if (!container) return made;
    made.view = container->view();
    // The owner keeps the container; the list only shows it.
    made.didAppear = [held = std::weak_ptr<DiffTextContainerViewController>(container)] {
      if (const std::shared_ptr<DiffTextContainerViewController> shown = held.lock()) shown->viewDidAppear();
    };
    return made;
  };
}

}  // namespace

std::shared_ptr<RepositoryDocument> VantryMainTabViewControllerDelegate::repositoryDocument(
    const QWidget& widget) {
  const std::shared_ptr<RepositoryController> controller = repositoryController(&widget);
  // The cast also gives null when the controller has no delegate or one of another type.
  return controller ? std::dynamic_pointer_cast<RepositoryDocument>(controller->delegate()) : nullptr;
}

ConflictListView* VantryMainTabViewControllerDelegate::conflictListView(const MainTabViewController& tabs) {
  return tabs.tabViewController<ConflictListView>();
}

QObject* VantryMainTabViewControllerDelegate::viewControllerToSelect(MainTabViewController& tabs,
                                                                     QObject* proposal) {
  const std::shared_ptr<RepositoryDocument> document = repositoryDocument(tabs);
  const auto host = std::dynamic_pointer_cast<ConflictListHost>(document);
  // The host test must come first: a non-null host proves that the document is non-null before it
  // is dereferenced.
  if (!host || !document->isShowingWorkspace()) return proposal;
  // Looking for the tab before making one keeps repeated calls from adding a second list.
  if (ConflictListView* existing = conflictListView(tabs)) return existing;
  const std::shared_ptr<ConflictListModel> model = host->conflictListModel();
  if (!model) return proposal;
  auto* list = new ConflictListView(model, localChangesViewMaker(document), kHeaderHeight);
  tabs.addTab(list);
  return list;
}

void VantryMainTabViewControllerDelegate::mainTabViewControllerWillAppear(MainTabViewController& tabs) {
  // The interface is optional; with no document, or one that does not implement it, nothing
  // happens.
  if (const auto host = std::dynamic_pointer_cast<ContentInsetsHost>(repositoryDocument(tabs)))
    host->updateContentInsets();
}

}  // namespace vantry
