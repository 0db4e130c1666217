#pragma once

#include "GitCore/git/RepositoryState.h"
#include "GitCore/repository/ReferenceManagerState.h"
#include "GitCore/repository/SelectedSourceItem.h"
#include "GitCore/repository/SourceListItem.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace vantry {

class Repository;

// One row of the reference control's menu: a separator, or an entry that
// stands for what the history lists when it is chosen.
struct ReferenceMenuEntry {
  QString title;
  // None for a separator.
  std::optional<SelectedSourceItem> selectedSourceItem;
  SourceListItem::Kind kind = SourceListItem::Kind::Case::everything;
  // The symbol or asset name of the entry's image; empty for none.
  QString image;
  // Shown at the trailing end of the entry ("HEAD"); empty for none.
  QString badge;

  bool isSeparator() const { return !selectedSourceItem.has_value(); }
  static ReferenceMenuEntry separator() { return ReferenceMenuEntry(); }
};

// What the menu is built from, read on the main thread.
struct ReferenceMenuInput {
  ReferenceManagerState references;
  bool hasConflicts = false;
  // A merge (or a revert or cherry-pick) waits for its commit: its sides
  // stay worth choosing after the last conflict is resolved.
  bool isMergeInProgress = false;
  // The search results entry's source item: present only when the control's
  // context is a repository document with a non-empty history query and a
  // search source item.
  std::optional<SelectedSourceItem> searchSourceItem;
};

// The widget-free menu of the reference control: its four sections and the
// choice of the entry to select. Main thread.
class ReferenceControlMenu {
 public:
  // The image an entry of `kind` starts with: the branch asset for
  // branches, the tag symbol for tags, the "Everything" asset for the
  // all-branches entry; empty for the other kinds.
  static QString sourceListImage(SourceListItem::Kind kind);

  static QList<ReferenceMenuEntry> generalEntries(const ReferenceMenuInput& input);
  static QList<ReferenceMenuEntry> localBranchEntries(const ReferenceManagerState& references);
  static QList<ReferenceMenuEntry> remoteBranchEntries(const ReferenceManagerState& references);
  static QList<ReferenceMenuEntry> tagEntries(const ReferenceManagerState& references);

  // The non-empty sections in order, one separator between two neighbours.
  static QList<ReferenceMenuEntry> entries(const ReferenceMenuInput& input);
  // What the control says while a search of files stands in for the
  // reference the user chose (`beforeSearch`): that it looks through all
  // branches and tags, and that the reference comes back when the search is
  // cleared. Empty for any other choice.
  static QString searchNote(const std::optional<SelectedSourceItem>& current,
                            const std::optional<SelectedSourceItem>& beforeSearch);
  // Whether `state` is an operation that stopped on its conflicts and waits
  // for its commit: a merge, a revert or a cherry-pick.
  static bool isMergeInProgress(RepositoryState state);

  // The index of the entry to select among `items` (the menu's items in
  // order, none for a separator or another kind of item): the first that
  // equals the context's choice `target`, else the first that equals
  // `current`, else none. A search target with a filter is looked up by the
  // filter's source in `repository`; one without a filter matches nothing.
  // Compares searches, so never call it on a filter's queue.
  static std::optional<qsizetype> indexToSelect(const QList<std::optional<SelectedSourceItem>>& items,
                                                const std::optional<SelectedSourceItem>& current,
                                                const std::optional<SelectedSourceItem>& target,
                                                const std::shared_ptr<Repository>& repository);
};

}  // namespace vantry
