#pragma once

#include "GitCore/git/Changeset.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace vantry {

class ChangesetContext;
class CommitListHeaderDelegate;

// The rules by which a history list turns table rows into changesets: H
// header rows on top, then one row per loaded entry of the context's commit
// list, then one spinner row while the history shows search results. Either
// source may be absent; they are read afresh on every call. Main thread.
class CommitListRows {
 public:
  CommitListRows(const ChangesetContext* context, const CommitListHeaderDelegate* headerDelegate)
      : m_context(context), m_headerDelegate(headerDelegate) {}

  int numberOfHeaderRows() const;
  // The loaded entries of the commit list; 0 without context or list.
  int numberOfListRows() const;
  bool showsSpinnerRow() const;
  // Headers, list entries and the spinner row.
  int numberOfRows() const;
  // The list entry a table row shows; none for header and spinner rows.
  std::optional<int> listIndex(int row) const;
  bool isSpinnerRow(int row) const;
  // Whether the list shows the history of a source, not search results:
  // its rows are walked to the end in the background.
  bool showsHistory() const;
  // Whether that history's rows are still coming: before its first walk
  // has rows, and until the walk's last count is in.
  bool isLoadingHistory() const;
  // Whether that history is being walked anew: its rows are to be replaced,
  // and the new walk may already have cut theirs short.
  bool isRebuildingHistory() const;
  // Whether the list holds every row it will: a history whose walk met its
  // end, and is not being walked anew; a path filter whose walk ended.
  // Search results hold what they show.
  bool holdsAllRows() const;
  // Whether the search whose spinner row the list shows may still bring
  // rows: a path filter until its walk ended; a text search until the
  // context's search has published its last results.
  bool isSearchRunning() const;
  // Why the text search whose spinner row the list shows failed; none while
  // it runs, found what it found, or is no text search.
  std::optional<QString> searchFailure() const;

  // None for a negative row, a spinner row or a row past the list.
  std::optional<Changeset> changeset(int row) const;
  // Rows in ascending order, whatever order they are given in.
  std::vector<std::optional<Changeset>> changesets(QList<int> rows) const;
  // As `changesets`, rows without a changeset dropped.
  std::vector<Changeset> selectedChangesets(QList<int> rows) const;

  // Oldest first by commit date; work-tree changesets count as the distant
  // future and keep their relative order, as do equal dates.
  static std::vector<Changeset> sortedByDate(std::vector<Changeset> changesets);
  // What a dragged row carries as text; none for a row without a changeset.
  static std::optional<QString> pasteboardString(const std::optional<Changeset>& changeset);

 private:
  const ChangesetContext* m_context;
  const CommitListHeaderDelegate* m_headerDelegate;
};

}  // namespace vantry
