#include "GitCore/history/FilteredCommitList.h"

namespace vantry {

namespace {

bool sameFilter(const std::shared_ptr<CommitFilter>& a, const std::shared_ptr<CommitFilter>& b) {
  if (!a || !b) return !a && !b;
  return a == b || *a == *b;
}

}  // namespace

FilteredCommitList::FilteredCommitList(std::shared_ptr<RepositoryController> repositoryController,
                                       std::shared_ptr<RevWalk> revWalk,
                                       std::weak_ptr<CommitListNotifier> commitListNotifier,
                                       std::shared_ptr<CommitSignatureResolver> commitSignatureResolver,
                                       std::weak_ptr<HasSelectedSourceItem> selectedSourceItemSource)
    : RepositoryCommitList(std::move(repositoryController), std::move(revWalk), std::move(commitListNotifier),
                           std::move(commitSignatureResolver), std::move(selectedSourceItemSource)) {}

bool FilteredCommitList::isEmpty() const {
  return !m_shas || (m_shas->isExhausted() && m_shas->commits().isEmpty());
}

std::shared_ptr<CommitRowItem> FilteredCommitList::item(int index) {
  Q_ASSERT(index >= 0);
  if (index >= count()) return makeRow(std::nullopt, false);
  if (m_shas && index < m_shas->commits().size()) return makeRow(m_shas->commits()[index], true);
  return makeRow(std::nullopt, true);
}

void FilteredCommitList::setFilter(std::shared_ptr<CommitFilter> filter) {
  if (sameFilter(m_filter, filter)) return;
  m_filter = std::move(filter);
  m_unmodifiedFilter = m_filter ? CommitFilter::make(m_filter->source(), m_filter->paths()) : nullptr;
  setShas(nullptr);
  if (!m_filter) return;
  const std::shared_ptr<Repository> repository = this->repository();
  if (!repository) return;
  // Made here at once, so a set of an earlier filter can never be assigned
  // after this one; the earlier set's walk ends as this one takes the
  // walker over.
  setShas(filteredCommitSHAs(m_filter, repository, m_revWalk, [notifier = m_commitListNotifier] {
    if (std::shared_ptr<CommitListNotifier> receiver = notifier.lock())
      receiver->postCommitListDidChange(false);
  }));
}

void FilteredCommitList::load(const std::shared_ptr<CommitFilter>& filter) {
  // A filter equal to the one in use, or to it as it was set before rename
  // following extended it, keeps the running result set; so does a new
  // reflog entry or remote state, which are only recorded.
  const bool known = filter && ((m_filter && *filter == *m_filter) ||
                                (m_unmodifiedFilter && *filter == *m_unmodifiedFilter));
  if (!known) setFilter(filter);
  recordRepositoryState();
}

void FilteredCommitList::setShas(std::shared_ptr<FilteredCommitSHAs> shas) {
  m_shas = std::move(shas);
  followCount(m_shas ? std::optional(m_shas->numberOfOIDsPublisher()) : std::nullopt);
}

}  // namespace vantry
