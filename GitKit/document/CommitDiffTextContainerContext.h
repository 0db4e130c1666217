#pragma once

#include "GitKit/diffview/DiffTextContainerContext.h"

#include <memory>

namespace vantry {

class ChangesetContext;

// What the container of a commit's diff text learns from the history
// context of its window: the commit diffs that arrive for that context and
// the paths picked for the commit kind of diff. Both streams are absent
// once the history context is gone; it is held weakly. Values arrive on
// the thread that sends them.
class CommitDiffTextContainerContext final : public DiffTextContainerContext {
 public:
  explicit CommitDiffTextContainerContext(std::weak_ptr<ChangesetContext> historyContext)
      : m_historyContext(std::move(historyContext)) {}

  DiffContext diffContext() const override { return DiffContext::commit; }
  std::optional<platform::Publisher<std::shared_ptr<const DiffResult>>> diffResultPublisher() const override;
  // Repeats dropped; an empty list when nothing was picked.
  std::optional<platform::Publisher<QStringList>> selectedPathsPublisher() const override;

 private:
  std::weak_ptr<ChangesetContext> m_historyContext;
};

}  // namespace vantry
