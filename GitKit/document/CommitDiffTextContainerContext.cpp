/*
 * Turns the window context's commit results and picked paths into the streams a diff text
 * container subscribes to. Each call locks the weak context afresh, so an absent answer holds for
 * that moment only.
 */
#include "GitKit/document/CommitDiffTextContainerContext.h"

#include "GitCore/repository/PublisherOperators.h"
#include "GitKit/document/ChangesetContext.h"

namespace vantry {

std::optional<platform::Publisher<std::shared_ptr<const DiffResult>>>
CommitDiffTextContainerContext::diffResultPublisher() const {
  const std::shared_ptr<ChangesetContext> context = m_historyContext.lock();
  if (!context) return std::nullopt;
  std::optional<platform::Publisher<InternalCommitDiffResult>> results = context->commitDiffResultPublisher();
  if (!results) return std::nullopt;
  // Each value is copied into shared ownership, because the container takes results through a
  // pointer to the base type.
  return publishers::map(std::move(*results), [](const InternalCommitDiffResult& result) {
    return std::shared_ptr<const DiffResult>(std::make_shared<const InternalCommitDiffResult>(result));
  });
}

std::optional<platform::Publisher<QStringList>> CommitDiffTextContainerContext::selectedPathsPublisher()
    const {
  const std::shared_ptr<ChangesetContext> context = m_historyContext.lock();
  if (!context) return std::nullopt;
  return context->commitRelativePathsPublisher();
}

}  // namespace vantry
