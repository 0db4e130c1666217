/*
 * Turns delivered commit ids into commits and serves them as rows. Ids pass from the publisher to
 * the main queue and into setOIDs, which stores them and, while a search is selected, queues a
 * task that looks them up; a further task installs the commits. m_oids therefore runs ahead of
 * m_commits, and isEmpty can be false while count is still 0. Each update has its own token, so a
 * newer one drops the older at its next check.
 */
#include "GitCore/history/SearchResultsCommitList.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "platform/DispatchQueue.h"

namespace vantry {

SearchResultsCommitList::SearchResultsCommitList(
    std::weak_ptr<CommitListNotifier> commitListNotifier, std::shared_ptr<Repository> repository,
    std::shared_ptr<CommitSignatureResolver> commitSignatureResolver,
    std::weak_ptr<HasSelectedSourceItem> selectedSourceItemSource)
    : CommitListBase(std::move(commitSignatureResolver), std::move(selectedSourceItemSource)),
      m_commitListNotifier(std::move(commitListNotifier)),
      m_repository(std::move(repository)) {}

std::shared_ptr<CommitRowItem> SearchResultsCommitList::item(int index) {
  Q_ASSERT(index >= 0);
  // The assertion is absent from release builds, so the range is tested again: an index outside it
  // gets a row without a commit.
  if (index >= 0 && index < m_commits.size()) return makeRow(m_commits[index], true);
  return makeRow(std::nullopt, true);
}

void SearchResultsCommitList::setSearchResultOIDs(
    std::optional<platform::Publisher<QList<OID>>> searchResultOIDs) {
  // Cancelled before the test below, so that passing none simply stops following.
  m_oidSink.cancel();
  if (!searchResultOIDs) return;
  m_oidSink = searchResultOIDs->subscribe([weakSelf = weak_from_this()](const QList<OID>& oids) {
    // The search publishes on its own thread; the list's state is the main
    // thread's.
    platform::DispatchQueue::main().async([weakSelf, oids] {
      if (std::shared_ptr<SearchResultsCommitList> self = weakSelf.lock()) self->setOIDs(oids);
    });
  });
}

void SearchResultsCommitList::setOIDs(QList<OID> oids) {
  // Compared before the move replaces the old ids.
  const bool changed = oids != m_oids;
  m_oids = std::move(oids);
  const std::optional<SelectedSourceItem> selected = selectedSourceItem();
  if (selected && selected->isSearch() && changed) {
    if (m_updateTask) m_updateTask->cancel();
    const platform::CancellationToken token;
    m_updateTask = token;
    // Queued behind the current call, so the progress notice at the end goes out before the
    // lookups start.
    platform::DispatchQueue::main().async([weakSelf = weak_from_this(), ids = m_oids, token] {
      std::shared_ptr<SearchResultsCommitList> self = weakSelf.lock();
      if (!self || token.isCancelled()) return;
      QList<Commit> commits;
      if (const std::shared_ptr<Repository>& repository = self->m_repository) {
        // An id that does not resolve is left out.
        for (const OID& oid : ids)
          if (std::optional<Commit> commit = tryLibGit(
                  [&] { return repository->withLock([&] { return repository->lookupCommit(oid); }); }))
            commits.append(*commit);
      }
      if (token.isCancelled()) return;
      platform::DispatchQueue::main().async([weakSelf, commits, token] {
        std::shared_ptr<SearchResultsCommitList> list = weakSelf.lock();
        if (!list || token.isCancelled()) return;
        // Stored before the count is sent, so that a subscriber reading the list sees the new
        // commits. Five ids of which one does not resolve give a count of 4.
        list->m_commits = commits;
        list->m_count.send(int(commits.size()));
        if (auto notifier = list->m_commitListNotifier.lock()) notifier->postCommitListDidChange(true);
      });
    });
  }
  if (auto notifier = m_commitListNotifier.lock()) notifier->postSearchProgressDidChange();
}

}  // namespace vantry
