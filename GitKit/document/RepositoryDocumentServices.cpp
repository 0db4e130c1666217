/*
 * Builds the helpers a repository document shares among its views, all from the one repository
 * controller. make() creates those every document has, and makeLocalChangesDiffManager() adds the
 * working-copy client separately.
 */
#include "GitKit/document/RepositoryDocumentServices.h"

#include "GitCore/repository/RepositoryController.h"
#include "GitKit/difftext/DeltaRichTextManager.h"
#include "GitKit/document/LocalChangesDiffManager.h"
#include "GitKit/document/OursTheirsSelections.h"
#include "GitKit/document/PathwardenClient.h"

namespace vantry {

void RepositoryDocumentServices::make(const std::shared_ptr<RepositoryController>& controller,
                                      PathwardenClient::FirstFetch first) {
  m_richTextManager = std::make_shared<DeltaRichTextManager>(controller);
  // Without a conflict tracker the picks stay null, so callers must test for that.
  if (controller->conflictStatus())
    m_oursTheirsSelections = OursTheirsSelections::make(controller->conflictStatus());
  m_pathwardenClient = PathwardenClient::make(controller, first);
}

void RepositoryDocumentServices::makeLocalChangesDiffManager(
    const std::shared_ptr<RepositoryController>& controller, QObject* window) {
  // A repeated call keeps the first client and the window it was bound to.
  if (m_localChangesDiffManager) return;
  m_localChangesDiffManager = LocalChangesDiffManager::make(controller);
  if (window) m_localChangesDiffManager->setWindow(window);
}

}  // namespace vantry
