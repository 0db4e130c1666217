/*
 * Chooses the tab of a file-history window while its document shows local changes, and leaves the
 * proposal alone otherwise. For a conflicted file on the first such choice it selects the newest
 * commit in the document; in the remaining cases it makes sure the local-changes container is
 * among the tabs, schedules a path refresh and returns that container. m_haveAppeared is the one
 * state kept between calls: both routes set it and nothing here clears it, so the conflict check
 * belongs to the first local-changes choice alone.
 */
#include "Keel2Kit/window/FileHistoryMainTabViewControllerDelegate.h"

#include "GitCore/history/CommitListFacade.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/diffview/DiffTextContainerViewController.h"
#include "GitKit/document/LocalChangesDiffManager.h"
#include "GitKit/document/LocalChangesDiffTextViewController.h"
#include "GitKit/document/RepositoryLookups.h"
#include "Keel2Kit/documents/Keel2FileHistoryDocument.h"
#include "Keel2Kit/window/MainTabViewController.h"
#include "platform/DispatchQueue.h"

#include <QPointer>

namespace vantry {

namespace {

// The two writes let whatever follows the working-copy selection see it
// change, also when the paths are the same as before.
void refreshPaths(MainTabViewController& tabs) {
  const std::shared_ptr<Keel2FileHistoryDocument> document =
      FileHistoryMainTabViewControllerDelegate::fileHistoryDocument(tabs);
  if (!document) return;
  SelectedRelativePaths paths = document->selectedRelativePaths();
  paths[DiffContext::workspace] = QStringList();
  document->setSelectedRelativePaths(paths);
  // Read again, because whatever reacted to the first write may have changed the paths of other
  // contexts; writing back the older copy would undo that.
  paths = document->selectedRelativePaths();
  paths[DiffContext::workspace] = document->filePaths();
  document->setSelectedRelativePaths(paths);
}

}  // namespace

std::shared_ptr<Keel2FileHistoryDocument> FileHistoryMainTabViewControllerDelegate::fileHistoryDocument(
    const MainTabViewController& tabs) {
  const std::shared_ptr<RepositoryController> controller = repositoryController(&tabs);
  // The document is reached as the controller's delegate; a delegate of another class gives null
  // through the cast.
  return controller ? std::dynamic_pointer_cast<Keel2FileHistoryDocument>(controller->delegate()) : nullptr;
}

DiffTextContainerViewController* FileHistoryMainTabViewControllerDelegate::localChangesContainer(
    const MainTabViewController& tabs) {
  for (int index = 0; index < tabs.tabCount(); ++index) {
    auto* container = qobject_cast<DiffTextContainerViewController*>(tabs.tabViewController(index));
    // Other tabs may use the same container class, so the content controller decides which one is
    // the working copy's.
    if (container &&
        dynamic_cast<LocalChangesDiffTextViewController*>(container->contentViewController().get()))
      return container;
  }
  return nullptr;
}

bool FileHistoryMainTabViewControllerDelegate::redirectsToNewestCommit(Keel2FileHistoryDocument& document) {
  const QStringList selected = document.selectedRelativePaths().value(DiffContext::commit);
  if (selected.isEmpty()) return false;
  const QString& path = selected.front();
  const std::shared_ptr<LocalChangesDiffManager> manager = document.localChangesDiffManager();
  const LocalChangesDiffManager::Result result = manager ? manager->result() : nullptr;
  if (!result) return false;
  const auto& deltas = result->diff();
  // Either side may match, so a delta from a.txt to b.txt is found by both names, and a missing
  // side is skipped. The first match alone decides: if it is not conflicted, there is no redirect.
  const auto matching = std::ranges::find_if(deltas, [&](const Delta& delta) {
    return (delta.newFile && delta.newFile->path == path) || (delta.oldFile && delta.oldFile->path == path);
  });
  if (matching == deltas.end() || matching->type != DeltaType::conflicted) return false;
  const std::shared_ptr<CommitListFacade> list = document.commitList();
  const std::optional<Commit> newest = list ? list->commit(0) : std::nullopt;
  if (!newest) return false;
  // Set before the selection changes, so a call that comes back into viewControllerToSelect during
  // the change does not redirect again.
  m_haveAppeared = true;
  document.setSelectedChangesets({Changeset::forCommit(*newest)});
  return true;
}

QObject* FileHistoryMainTabViewControllerDelegate::viewControllerToSelect(MainTabViewController& tabs,
                                                                          QObject* proposal) {
  const std::shared_ptr<Keel2FileHistoryDocument> document = fileHistoryDocument(tabs);
  if (!document || !document->isShowingLocalChanges()) return proposal;
  if (!m_haveAppeared && redirectsToNewestCommit(*document)) return proposal;
  m_haveAppeared = true;
  if (!localChangesContainer(tabs)) {
    // The document keeps its one working-copy container; the tab shows it.
    const std::shared_ptr<DiffTextContainerViewController> container =
        LocalChangesDiffTextViewController::embeddedContainer(
            std::shared_ptr<LocalChangesDiffTextContainerOwner>(document));
    tabs.addTab(container, container->view());
  }
  // The refresh runs after this method has returned its choice. The tabs may be destroyed within
  // the delay, hence the weak pointer.
  platform::DispatchQueue::main().asyncAfter(kPathRefreshDelay,
                                             [tabs = QPointer<MainTabViewController>(&tabs)] {
                                               if (tabs) refreshPaths(*tabs);
                                             });
  if (DiffTextContainerViewController* container = localChangesContainer(tabs)) return container;
  return proposal;
}

}  // namespace vantry
