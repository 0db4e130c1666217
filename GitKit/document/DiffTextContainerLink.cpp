/*
 * Answers a diff text container's questions about its window by starting from the container's view
 * at each call. The container holds the link through two lookups, one for the banner's context and
 * one for the file selection, and the last context made is cached between calls.
 */
#include "GitKit/document/DiffTextContainerLink.h"

#include "GitKit/diffview/DiffTextContainerViewController.h"
#include "GitKit/document/ChangesetContext.h"
#include "GitKit/document/CommitDiffTextContainerContext.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryLookups.h"

namespace vantry {

void DiffTextContainerLink::attach(DiffTextContainerViewController& container) {
  // Both lambdas share this pointer, so the link lives as long as either is kept. The link points
  // back only weakly, which avoids an ownership cycle.
  std::shared_ptr<DiffTextContainerLink> link(new DiffTextContainerLink(container));
  container.setContextLookup([link] { return link->context(); });
  container.setFileSelectionLookup([link]() -> DiffFileSelection* { return link.get(); });
}

ChangesetContext* DiffTextContainerLink::changesetContext() const {
  if (!m_container || !m_container->isViewLoaded()) return nullptr;
  return vantry::changesetContext(m_container->view());
}

std::shared_ptr<DiffTextContainerContext> DiffTextContainerLink::context() {
  if (!m_container || !m_container->isViewLoaded()) return m_context;
  const std::shared_ptr<RepositoryDocument> document =
      repositoryDocument(WidgetRepositoryLink(m_container->view()));
  if (!document) return m_context;
  if (m_context && m_context->diffContext() == document->diffContext()) return m_context;
  // For another kind of diff, or without a changeset context, the previous answer stands, which is
  // null if none was ever made.
  if (document->diffContext() == DiffContext::commit) {
    if (ChangesetContext* history = changesetContext())
      m_context = std::make_shared<CommitDiffTextContainerContext>(history->sharedChangesetContext());
  }
  return m_context;
}

std::optional<QStringList> DiffTextContainerLink::selectedRelativePaths(DiffContext context) const {
  const ChangesetContext* history = changesetContext();
  if (!history) return std::nullopt;
  const SelectedRelativePaths paths = history->selectedRelativePaths();
  const auto entry = paths.constFind(context);
  // No entry for the context gives none, unlike an entry that holds an empty list.
  if (entry == paths.constEnd()) return std::nullopt;
  return *entry;
}

void DiffTextContainerLink::clearSelectedRelativePaths(DiffContext context) {
  ChangesetContext* history = changesetContext();
  if (!history) return;
  SelectedRelativePaths paths = history->selectedRelativePaths();
  // Stores an empty list instead of removing the entry, so a later lookup finds an empty selection
  // and not none; the other contexts keep their paths.
  paths[context] = QStringList();
  history->setSelectedRelativePaths(std::move(paths));
}

}  // namespace vantry
