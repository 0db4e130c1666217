/*
 * Pumps the main loop until a file history's commit list shows the complete result of the
 * document's filter, then collects the commit ids in row order. A failed check is recorded without
 * stopping the caller, which gets an empty or partial list instead.
 */
#pragma once

#include "GitCore/history/CommitListFacade.h"
#include "GitCore/history/FilteredCommitList.h"
#include "GitCore/history/FilteredCommitSHAs.h"
#include "GitCore/repository/CommitFilter.h"
#include "Keel2Kit/documents/Keel2FileHistoryDocument.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <chrono>
#include <optional>

namespace vantry::test {

// The ids of a file history's rows once its filter has walked everything.
inline QStringList historyRowIds(Keel2FileHistoryDocument& document) {
  const std::shared_ptr<CommitListFacade> list = document.commitList();
  // The list walks a filter of its own, made from the document's.
  const std::optional<SelectedSourceItem> item = document.selectedSourceItem();
  const auto* search = item ? std::get_if<SelectedSourceItem::Search>(&item->value()) : nullptr;
  EXPECT_TRUE(search && search->filter);
  // EXPECT_TRUE doesn't return, so this guard keeps the null filter from being dereferenced below.
  if (!search || !search->filter) return {};
  const Source source = search->filter->source();
  EXPECT_TRUE(pumpMainUntil(
      [&] {
        const std::shared_ptr<FilteredCommitList>& filtered = list->filteredCommitList();
        // The two filters are separate objects, so their sources are compared. An exhausted walk
        // alone isn't enough: the equal counts show that the list has caught up with it.
        return list->filter() && list->filter()->source() == source && filtered &&
               list->currentCommitList() == filtered && filtered->shas() && filtered->shas()->isExhausted() &&
               list->count() == filtered->count();
      },
      std::chrono::seconds(30)));
  QStringList ids;
  for (int row = 0; row < list->count(); ++row)
    if (const std::optional<Commit> commit = list->commit(row)) ids.append(commit->oid().rawValue());
  return ids;
}

}  // namespace vantry::test
