/*
 * Builds the rows of a reference pop-up as plain values and works out which row to select, without
 * touching a widget. entries() joins four sections, whose rows all come from one small helper that
 * pairs a title with the item it stands for. indexToSelect() compares such items by equality,
 * first with a target and then with the current choice. Nothing is kept between calls: each
 * function works from its arguments alone.
 */
#include "Keel2Kit/window/ReferenceControlMenu.h"

#include "GitCore/repository/CommitFilter.h"
#include "platform/ui/Localized.h"

#include <type_traits>
#include <variant>

namespace vantry {

namespace {

using Kind = SourceListItem::Kind;

// The image follows from the kind. Callers that want another symbol overwrite it afterwards, as
// generalEntries() does; the badge stays empty until a caller sets it.
ReferenceMenuEntry entry(QString title, SelectedSourceItem item, Kind kind) {
  ReferenceMenuEntry made;
  made.title = std::move(title);
  made.selectedSourceItem = std::move(item);
  made.kind = kind;
  made.image = ReferenceControlMenu::sourceListImage(kind);
  return made;
}

QString headBadge() { return platform::ui::L("reference-control.head-badge", "HEAD"); }

// Shared by local and remote branches. A row gets the badge when its name equals `headName`;
// passing none leaves every row without one.
QList<ReferenceMenuEntry> branchEntries(const QList<Branch>& branches,
                                        const std::optional<QString>& headName) {
  QList<ReferenceMenuEntry> entries;
  entries.reserve(branches.size());
  for (const Branch& branch : branches) {
    ReferenceMenuEntry made = entry(branch.name(), SelectedSourceItem(branch), Kind::Case::branch);
    if (headName && branch.name() == *headName) made.badge = headBadge();
    entries.append(std::move(made));
  }
  return entries;
}

bool matches(const std::optional<SelectedSourceItem>& item, const SelectedSourceItem& wanted) {
  return item && *item == wanted;
}

// The lowest index wins when two rows hold equal items. Rows without an item never match but still
// count: in [all, none, main] the branch main is found at 2.
std::optional<qsizetype> firstMatch(const QList<std::optional<SelectedSourceItem>>& items,
                                    const SelectedSourceItem& wanted) {
  for (qsizetype index = 0; index < items.size(); ++index)
    if (matches(items[index], wanted)) return index;
  return std::nullopt;
}

// The entry the context's choice stands for; none sends the caller on to
// the current selection.
std::optional<SelectedSourceItem> lookedUpTarget(const SelectedSourceItem& target,
                                                 const std::shared_ptr<Repository>& repository) {
  // Only a search has to be looked up; a branch, a tag or another choice stands for itself.
  // Without a repository a search is returned as it is, because its source cannot be resolved.
  const auto* search = std::get_if<SelectedSourceItem::Search>(&target.value());
  if (!search || !repository) return target;
  if (!search->filter) return std::nullopt;
  return search->filter->source().resolve(repository);
}

}  // namespace

QString ReferenceControlMenu::sourceListImage(Kind kind) {
  switch (kind.kindCase()) {
    case Kind::Case::branch:
      return QStringLiteral("BranchSymbol");
    case Kind::Case::tag:
      return QStringLiteral("tag");
    case Kind::Case::everything:
      return QStringLiteral("Everything");
    // Detached HEAD and search results end up here; generalEntries() gives them symbols of their
    // own.
    default:
      return QString();
  }
}

QString ReferenceControlMenu::searchNote(const std::optional<SelectedSourceItem>& current,
                                         const std::optional<SelectedSourceItem>& beforeSearch) {
  // The order of these tests matters, as each one guards the next dereference: the search before
  // its filter, the filter before its paths.
  const auto* search = current ? std::get_if<SelectedSourceItem::Search>(&current->value()) : nullptr;
  if (!search || !search->filter || search->filter->paths().isEmpty() || !beforeSearch) return QString();
  // The note speaks of all branches and tags, so a search limited to another source gets none.
  if (search->filter->source() != Source::allBranchesAndTags()) return QString();
  // Reduces the earlier choice to a short name. Alternatives not listed, such as None or another
  // search, give an empty string and therefore no note.
  const QString chosen = std::visit(
      [](const auto& item) -> QString {
        using Item = std::decay_t<decltype(item)>;
        // The choice is made at compile time; a plain `if` would need name() and oid() to compile
        // for every alternative.
        if constexpr (std::is_same_v<Item, Branch> || std::is_same_v<Item, Tag>)
          return item.name();
        else if constexpr (std::is_same_v<Item, Commit>)
          return item.oid().shortRawValue();
        else if constexpr (std::is_same_v<Item, SelectedSourceItem::MergeHeads>)
          return platform::ui::L("reference-control.ours-and-theirs", "Ours & Theirs");
        else
          return QString();
      },
      beforeSearch->value());
  // All branches and tags is what the search looks through already.
  if (chosen.isEmpty()) return QString();
  return platform::ui::L(
             "reference-control.file-search-note",
             "A file search looks through all branches and tags; %1 comes back when the search is "
             "cleared.")
      .arg(chosen);
}

bool ReferenceControlMenu::isMergeInProgress(RepositoryState state) {
  // Replaying commits counts only outside a rebase: a state for which both helpers answer true
  // gives false here, unless it is the merge state itself.
  return state == RepositoryState::merge || (isReplayingCommits(state) && !isRebasing(state));
}

// The rows come in a fixed order, and only the one for all branches and tags is unconditional.
// This section is therefore never empty, and in entries() every later section that has rows
// follows a separator.
QList<ReferenceMenuEntry> ReferenceControlMenu::generalEntries(const ReferenceMenuInput& input) {
  QList<ReferenceMenuEntry> entries;
  // Either flag is enough, so the row also appears for conflicts while no merge is in progress.
  if (input.hasConflicts || input.isMergeInProgress) {
    ReferenceMenuEntry oursAndTheirs =
        entry(platform::ui::L("reference-control.ours-and-theirs", "Ours & Theirs"),
              SelectedSourceItem(SelectedSourceItem::MergeHeads{}), Kind::Case::branch);
    oursAndTheirs.image = QStringLiteral("triangle.fill");
    entries.append(std::move(oursAndTheirs));
  }
  // None{} is a real item that stands for all branches and tags. The optional holding it is set,
  // so this row does not count as a separator.
  ReferenceMenuEntry everything =
      entry(platform::ui::L("reference-control.all-branches-and-tags", "All Branches and Tags"),
            SelectedSourceItem(SelectedSourceItem::None{}), Kind::Case::everything);
  everything.image = QStringLiteral("rectangle.stack.fill");
  entries.append(std::move(everything));

  const ReferenceManagerState& references = input.references;
  // Both the title and the item are read from the commit, so a detached state without one adds no
  // row.
  if (references.isHEADDetached && references.headCommit) {
    const QString title = platform::ui::L("reference-control.detached-head", "Detached: %1")
                              .arg(references.headCommit->oid().shortRawValue());
    ReferenceMenuEntry detached =
        entry(title, SelectedSourceItem(*references.headCommit), Kind::Case::detachedHead);
    detached.image = QStringLiteral("signpost.right.fill");
    detached.badge = headBadge();
    entries.append(std::move(detached));
  }
  // The item is passed through unchanged, so a current selection equal to it finds this row.
  if (input.searchSourceItem) {
    ReferenceMenuEntry search = entry(platform::ui::L("reference-control.search-results", "Search Results"),
                                      *input.searchSourceItem, Kind::Case::search);
    search.image = QStringLiteral("magnifyingglass.circle.fill");
    entries.append(std::move(search));
  }
  return entries;
}

QList<ReferenceMenuEntry> ReferenceControlMenu::localBranchEntries(const ReferenceManagerState& references) {
  // Stays unset without a head branch, and then no row gets the badge.
  std::optional<QString> headName;
  if (references.headBranch) headName = references.headBranch->name();
  return branchEntries(references.localBranches, headName);
}

QList<ReferenceMenuEntry> ReferenceControlMenu::remoteBranchEntries(const ReferenceManagerState& references) {
  // A remote branch never carries the badge, even if its name equals that of the head branch.
  return branchEntries(references.remoteBranches, std::nullopt);
}

QList<ReferenceMenuEntry> ReferenceControlMenu::tagEntries(const ReferenceManagerState& references) {
  QList<ReferenceMenuEntry> entries;
  entries.reserve(references.tags.size());
  for (const Tag& tag : references.tags)
    entries.append(entry(tag.name(), SelectedSourceItem(tag), Kind::Case::tag));
  return entries;
}

QList<ReferenceMenuEntry> ReferenceControlMenu::entries(const ReferenceMenuInput& input) {
  const QList<QList<ReferenceMenuEntry>> sections = {
      generalEntries(input), localBranchEntries(input.references), remoteBranchEntries(input.references),
      tagEntries(input.references)};
  QList<ReferenceMenuEntry> joined;
  for (const QList<ReferenceMenuEntry>& section : sections) {
    if (section.isEmpty()) continue;
    // The separator goes in front of a section and only when rows precede it, so the list neither
    // starts nor ends with one. One general row, two local branches, no remote ones and three tags
    // give 1 + 1 + 2 + 1 + 3 = 8 rows.
    if (!joined.isEmpty()) joined.append(ReferenceMenuEntry::separator());
    joined.append(section);
  }
  return joined;
}

std::optional<qsizetype> ReferenceControlMenu::indexToSelect(
    const QList<std::optional<SelectedSourceItem>>& items, const std::optional<SelectedSourceItem>& current,
    const std::optional<SelectedSourceItem>& target, const std::shared_ptr<Repository>& repository) {
  // A target that resolves to nothing, or to an item that no row holds, falls through to
  // `current`. With items [all, none, main, dev], a target branch that is not listed and dev as
  // current, the result is 3.
  if (target)
    if (const std::optional<SelectedSourceItem> wanted = lookedUpTarget(*target, repository))
      if (const std::optional<qsizetype> index = firstMatch(items, *wanted)) return index;
  if (current) return firstMatch(items, *current);
  return std::nullopt;
}

}  // namespace vantry
