/*
 * Publications carry no deltas into the text: the subscriptions just mark the controller with
 * setNeedsUpdate(), and the callback given to it at creation reads whatever the manager holds when
 * called. The callback and both handlers hold weak pointers, so none of them keeps the manager or
 * the controller alive.
 */
#include "bench/WorkingCopyDiffViewController.h"

#include "GitKit/difftext/DiffTextController.h"
#include "GitKit/document/LocalChangesDiffManager.h"
#include "GitKit/document/RepositoryDocument.h"

namespace vantry::bench {

WorkingCopyDiffViewController::WorkingCopyDiffViewController(std::shared_ptr<RepositoryDocument> document,
                                                             HighlightTransport& transport)
    : DiffTextViewController(transport), m_document(std::move(document)) {}

std::shared_ptr<DiffTextController> WorkingCopyDiffViewController::makeDiffTextController() {
  const std::shared_ptr<LocalChangesDiffManager> manager = m_document->localChangesDiffManager();
  if (!manager) return nullptr;
  const std::weak_ptr<LocalChangesDiffManager> weakManager = manager;
  // Only the client's results change the working copy's diff here.
  auto controller = DiffTextController::make(m_document, weak_from_this(), RefreshTrigger(), true,
                                             [weakManager]() -> std::vector<Delta> {
                                               const auto client = weakManager.lock();
                                               if (!client) return {};
                                               // A full result wins over the first screen; with
                                               // neither, the list is empty, as it is once the
                                               // manager is gone.
                                               auto result = client->result();
                                               if (!result) result = client->firstScreen();
                                               return result ? result->diff() : std::vector<Delta>();
                                             });
  const std::weak_ptr<DiffTextController> weakController = controller;
  // The published value is ignored, so a null result also triggers an update, and the callback
  // then falls back to the first screen or to nothing.
  m_results =
      manager->allResultsPublisher().subscribe([weakController](const LocalChangesDiffManager::Result&) {
        if (const auto diffText = weakController.lock()) diffText->setNeedsUpdate();
      });
  m_firstScreens = manager->firstScreenPublisher().subscribe(
      [weakController, weakManager](const LocalChangesDiffManager::Result& first) {
        const auto client = weakManager.lock();
        // Once a result is there the callback would return it anyway, so a late first screen would
        // just cause a needless update.
        if (!first || !client || client->result()) return;
        if (const auto diffText = weakController.lock()) diffText->setNeedsUpdate();
      });
  return controller;
}

}  // namespace vantry::bench
