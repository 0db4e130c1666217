/*
 * Answers questions about a history list straight from its sources: how many rows of each kind
 * there are, what a row stands for, and whether loading or searching is still under way. No counts
 * are kept, so each call reads the context, the commit list and the header delegate anew, and two
 * calls can differ when these change in between. The row arithmetic rests on the order headers,
 * list, spinner. Static helpers sort changesets by date and give them a text form.
 */
#include "GitKit/historyview/list/CommitListRows.h"

#include "GitCore/history/CommitListFacade.h"
#include "GitCore/history/FilteredCommitSHAs.h"
#include "GitKit/document/ChangesetContext.h"
#include "GitKit/historyview/list/CommitListHeaderDelegate.h"

#include <QDateTime>

#include <algorithm>

namespace vantry {

int CommitListRows::numberOfHeaderRows() const {
  // A negative count from the delegate is taken as zero, so that it cannot shift the list rows.
  return m_headerDelegate ? std::max(0, m_headerDelegate->numberOfHeaderRows()) : 0;
}

int CommitListRows::numberOfListRows() const {
  if (!m_context) return 0;
  const std::shared_ptr<CommitListFacade> list = m_context->commitList();
  return list ? std::max(0, list->count()) : 0;
}

bool CommitListRows::showsSpinnerRow() const {
  if (!m_context) return false;
  const std::optional<SelectedSourceItem> item = m_context->selectedSourceItem();
  return item && item->isSearch();
}

int CommitListRows::numberOfRows() const {
  return numberOfHeaderRows() + numberOfListRows() + (showsSpinnerRow() ? 1 : 0);
}

std::optional<int> CommitListRows::listIndex(int row) const {
  // With 2 header rows and 10 list rows, rows 2 to 11 map to indices 0 to 9, and row 12, where a
  // spinner row would be, has none.
  const int index = row - numberOfHeaderRows();
  if (row < 0 || index < 0 || index >= numberOfListRows()) return std::nullopt;
  return index;
}

bool CommitListRows::isSpinnerRow(int row) const {
  return showsSpinnerRow() && row == numberOfHeaderRows() + numberOfListRows();
}

bool CommitListRows::showsHistory() const {
  if (!m_context || showsSpinnerRow()) return false;
  const std::shared_ptr<CommitListFacade> list = m_context->commitList();
  // The current list may be the full history or a filtered one, told apart by comparing pointers.
  // The full list is checked for null first, since two null pointers would compare equal.
  return list && list->commitList() && list->currentCommitList() == list->commitList();
}

bool CommitListRows::isLoadingHistory() const {
  if (!showsHistory()) return false;
  const std::shared_ptr<CommitListFacade> list = m_context->commitList();
  const std::shared_ptr<GrowingCommitRowItemList> rows = list->commitList()->commitRowItems();
  // Rows that do not exist yet count as loading, so a history just opened is not taken for an
  // empty one.
  return !rows || rows->isLoading();
}

bool CommitListRows::isRebuildingHistory() const {
  // The guard has already checked the context and both lists that are dereferenced after it.
  return showsHistory() && m_context->commitList()->commitList()->isReloading();
}

bool CommitListRows::holdsAllRows() const {
  if (!m_context) return true;
  const std::shared_ptr<CommitListFacade> list = m_context->commitList();
  if (!list) return true;
  const std::shared_ptr<CommitListProtocol> current = list->currentCommitList();
  if (current && current == list->commitList()) {
    // A reload under way counts as incomplete, even when the rows at hand have reached their end.
    if (list->commitList()->isReloading()) return false;
    const std::shared_ptr<GrowingCommitRowItemList> rows = list->commitList()->commitRowItems();
    // Loading must have stopped and the end must have been reached; a pause with more rows to come
    // is not enough.
    return rows && !rows->isLoading() && (rows->isAtEnd() || rows->isExhausted());
  }
  if (current && current == list->filteredCommitList()) {
    const std::shared_ptr<FilteredCommitSHAs>& shas = list->filteredCommitList()->shas();
    // A filtered list is complete only once its ids are exhausted, and one without ids counts as
    // incomplete.
    return shas && shas->isExhausted();
  }
  // With neither list current there is nothing further to wait for, as with no context or no list.
  return true;
}

bool CommitListRows::isSearchRunning() const {
  if (!showsSpinnerRow()) return false;
  const std::optional<SelectedSourceItem> item = m_context->selectedSourceItem();
  // The result points into the local item, which must therefore stay in scope while it is used. It
  // is null when the item holds another kind of source.
  const auto* search = item ? std::get_if<SelectedSourceItem::Search>(&item->value()) : nullptr;
  // A search without a filter is a text search, whose progress the context tracks instead of the
  // list.
  if (!search || !search->filter) return m_context->isTextSearchRunning();
  // The filter's walk is the list's once the list has taken the filter up.
  const std::shared_ptr<CommitListFacade> list = m_context->commitList();
  const std::shared_ptr<FilteredCommitList> filtered = list ? list->filteredCommitList() : nullptr;
  // Until the list has switched to the filtered one, the search counts as running; otherwise one
  // just started would look finished without results.
  if (!filtered || list->currentCommitList() != filtered) return true;
  const std::shared_ptr<FilteredCommitSHAs>& shas = filtered->shas();
  return !shas || !shas->isExhausted();
}

std::optional<QString> CommitListRows::searchFailure() const {
  if (!showsSpinnerRow()) return std::nullopt;
  const std::optional<SelectedSourceItem> item = m_context->selectedSourceItem();
  const auto* search = item ? std::get_if<SelectedSourceItem::Search>(&item->value()) : nullptr;
  // Only a text search can report a failure here; a search with a filter gives none.
  if (!search || search->filter) return std::nullopt;
  return m_context->textSearchFailure();
}

std::optional<Changeset> CommitListRows::changeset(int row) const {
  if (row < 0) return std::nullopt;
  if (m_headerDelegate) {
    // The delegate is asked first for every row that is not negative, and the list is consulted
    // only for rows it declines.
    if (std::optional<Changeset> header = m_headerDelegate->changesetForHeaderRow(row)) return header;
  }
  if (!m_context) return std::nullopt;
  const std::shared_ptr<CommitListFacade> list = m_context->commitList();
  if (!list) return std::nullopt;
  const int index = row - numberOfHeaderRows();
  // The list's own look-up checks only the upper bound.
  if (index < 0) return std::nullopt;
  // A spinner row arrives here with an index equal to the list's count, which the look-up's upper
  // bound refuses, so it stands for no changeset.
  if (std::optional<Commit> commit = list->commit(index)) return Changeset::forCommit(std::move(*commit));
  return std::nullopt;
}

std::vector<std::optional<Changeset>> CommitListRows::changesets(QList<int> rows) const {
  std::sort(rows.begin(), rows.end());
  std::vector<std::optional<Changeset>> result;
  result.reserve(size_t(rows.size()));
  // A row without a changeset keeps an empty entry, so that the result lines up with the sorted
  // rows.
  for (const int row : rows) result.push_back(changeset(row));
  return result;
}

std::vector<Changeset> CommitListRows::selectedChangesets(QList<int> rows) const {
  std::vector<Changeset> result;
  for (std::optional<Changeset>& changeset : changesets(std::move(rows)))
    if (changeset) result.push_back(std::move(*changeset));
  return result;
}

std::vector<Changeset> CommitListRows::sortedByDate(std::vector<Changeset> changesets) {
  const auto key = [](const Changeset& changeset) -> std::optional<QDateTime> {
    if (!changeset.isCommitOrStash()) return std::nullopt;
    return changeset.commit()->date();
  };
  // Oldest first, with undated changesets behind the dated ones. Two undated ones compare as
  // equal, so the stable sort keeps their given order: unstaged, March, January becomes January,
  // March, unstaged.
  std::stable_sort(changesets.begin(), changesets.end(), [&](const Changeset& a, const Changeset& b) {
    const std::optional<QDateTime> first = key(a);
    const std::optional<QDateTime> second = key(b);
    if (!second) return first.has_value();
    return first && *first < *second;
  });
  return changesets;
}

std::optional<QString> CommitListRows::pasteboardString(const std::optional<Changeset>& changeset) {
  if (!changeset) return std::nullopt;
  switch (changeset->kind()) {
    case Changeset::Kind::localCombined:
      return QStringLiteral("##local-combined##");
    case Changeset::Kind::commit:
      return changeset->commit()->oid().rawValue();
    case Changeset::Kind::stash:
      // The prefix tells a stash from a commit, which is written as its bare id, although both
      // carry a commit id.
      return QStringLiteral("stash:") + changeset->commit()->oid().rawValue();
    case Changeset::Kind::unstaged:
      return QStringLiteral("##unstaged##");
    case Changeset::Kind::staged:
      return QStringLiteral("##staged##");
  }
  return std::nullopt;
}

}  // namespace vantry
