#pragma once

#include "GitCore/history/CommitListProtocol.h"
#include "GitCore/history/HasSelectedSourceItem.h"

#include <memory>

namespace vantry {

class CommitSignatureResolver;

// What the three commit lists share: the resolver handed to their rows and
// the owner they read the selection from (held weakly).
class CommitListBase : public CommitListProtocol {
 public:
  CommitListBase(std::shared_ptr<CommitSignatureResolver> commitSignatureResolver,
                 std::weak_ptr<HasSelectedSourceItem> selectedSourceItemSource)
      : m_commitSignatureResolver(std::move(commitSignatureResolver)),
        m_selectedSourceItemSource(std::move(selectedSourceItemSource)) {}

  const std::shared_ptr<CommitSignatureResolver>& commitSignatureResolver() const {
    return m_commitSignatureResolver;
  }
  // None when the owner is gone or shows nothing.
  std::optional<SelectedSourceItem> selectedSourceItem() const {
    const std::shared_ptr<HasSelectedSourceItem> source = m_selectedSourceItemSource.lock();
    return source ? source->selectedSourceItem() : std::nullopt;
  }

 protected:
  // A row for `commit` (a placeholder row without one) with no tracks.
  std::shared_ptr<CommitRowItem> makeRow(std::optional<Commit> commit, bool withResolver) const {
    return std::make_shared<CommitRowItem>(std::move(commit),
                                           withResolver ? m_commitSignatureResolver : nullptr,
                                           CommitAheadBehindStatus::neither);
  }

 private:
  std::shared_ptr<CommitSignatureResolver> m_commitSignatureResolver;
  std::weak_ptr<HasSelectedSourceItem> m_selectedSourceItemSource;
};

}  // namespace vantry
