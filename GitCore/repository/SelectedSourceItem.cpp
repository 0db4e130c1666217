/*
 * Turns a history selection into the starting points of a revision walk and back again. A
 * selection built by fromObject() is mapped by source() to a Source holding ids, reference names
 * or the all-references marker, and push() feeds those starts to a RevWalk. resolve() goes the
 * other way and looks only at the first start, so the round trip loses detail: a branch with its
 * upstream comes back as the branch alone, an annotated tag as its commit, and a search as None.
 * Variants are dispatched with std::visit, whose final else branches take the alternatives not
 * tested before.
 */
#include "GitCore/repository/SelectedSourceItem.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/PackedReferences.h"
#include "GitCore/git/Reference.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/RevWalk.h"
#include "GitCore/repository/CommitFilter.h"

#include <git2.h>

namespace vantry {

namespace {

// Picks the two references to walk from for the operation in progress. During a merge, for
// example, the walk starts at ORIG_HEAD and MERGE_HEAD. Names may be absent from the repository,
// since push() tolerates that.
QStringList mergeHeadNames(RepositoryState state) {
  switch (state) {
    case RepositoryState::normal:
    case RepositoryState::rebase:
    case RepositoryState::rebaseInteractive:
    case RepositoryState::rebaseMerge:
      return {QStringLiteral("HEAD"), QStringLiteral("ORIG_HEAD")};
    case RepositoryState::merge:
      return {QStringLiteral("ORIG_HEAD"), QStringLiteral("MERGE_HEAD")};
    case RepositoryState::revert:
    case RepositoryState::revertSequence:
      return {QStringLiteral("ORIG_HEAD"), QStringLiteral("REVERT_HEAD")};
    case RepositoryState::cherryPick:
    case RepositoryState::cherryPickSequence:
      return {QStringLiteral("HEAD"), QStringLiteral("CHERRY_PICK_HEAD")};
    case RepositoryState::bisect:
    case RepositoryState::applyMailbox:
    case RepositoryState::applyMailboxOrRebase:
      return {QStringLiteral("ORIG_HEAD"), QStringLiteral("HEAD")};
  }
  // Reached only for a value outside the listed enumerators; the switch has no default and falls
  // back to the same pair as the normal state.
  return {QStringLiteral("HEAD"), QStringLiteral("ORIG_HEAD")};
}

}  // namespace

// The pointer form of std::any_cast yields null on a type mismatch instead of throwing, so the
// tests can run one after another. It matches the exact stored type only: a string literal is not
// a QString and gives None.
SelectedSourceItem SelectedSourceItem::fromObject(const std::any& object) {
  if (const auto* branch = std::any_cast<Branch>(&object)) return SelectedSourceItem(*branch);
  if (const auto* commit = std::any_cast<Commit>(&object)) return SelectedSourceItem(*commit);
  if (const auto* tag = std::any_cast<Tag>(&object)) return SelectedSourceItem(*tag);
  if (const auto* text = std::any_cast<QString>(&object); text && *text == QLatin1String("Search"))
    return SelectedSourceItem(Search{});
  // A null filter pointer falls through to None rather than becoming a plain search, which only
  // the text "Search" gives.
  if (const auto* filter = std::any_cast<std::shared_ptr<CommitFilter>>(&object); filter && *filter)
    return SelectedSourceItem(Search{*filter});
  return SelectedSourceItem(None{});
}

// The repository is dereferenced only for MergeHeads and must not be null then; the other
// alternatives carry what they need.
Source SelectedSourceItem::source(const std::shared_ptr<Repository>& repository,
                                  bool includeTrackedBranch) const {
  return std::visit(
      [&](const auto& value) -> Source {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, Branch>) {
          // The branch goes first because resolve() reads the first name only; the upstream, if
          // there is one, must stay behind it.
          QStringList names{value.fullName()};
          if (includeTrackedBranch)
            if (const std::optional<Branch> upstream = value.upstream()) names.append(upstream->fullName());
          return Source::referenceNames(names);
        } else if constexpr (std::is_same_v<T, Commit>) {
          return Source::oids({value.oid()});
        } else if constexpr (std::is_same_v<T, Tag>) {
          // A lightweight tag can be walked by its reference name, while an annotated one is first
          // peeled to the commit it points at.
          if (!value.isAnnotated()) return Source::referenceNames({value.referenceName()});
          // A tag that does not peel shows nothing: the zero id names no commit.
          if (const std::optional<Commit> commit = tryLibGit([&] { return value.commit(); }))
            return Source::oids({commit->oid()});
          return Source::oids({OID::zero()});
        } else if constexpr (std::is_same_v<T, Source>) {
          return value;
        } else if constexpr (std::is_same_v<T, MergeHeads>) {
          // The state is read at this call, so a Source obtained earlier does not follow a merge
          // or rebase that starts or ends later.
          return Source::referenceNames(mergeHeadNames(repository->state()));
        } else {
          // Search and None both land here; a search's filter does not narrow the starting points.
          return Source::allBranchesAndTags();
        }
      },
      m_value);
}

bool operator==(const SelectedSourceItem& a, const SelectedSourceItem& b) {
  // Different alternatives are never equal. This test must come first, because std::get below
  // throws when b holds another alternative than a.
  if (a.m_value.index() != b.m_value.index()) return false;
  return std::visit(
      [&](const auto& left) -> bool {
        using T = std::decay_t<decltype(left)>;
        const T& right = std::get<T>(b.m_value);
        if constexpr (std::is_same_v<T, Branch>) {
          // Branches are compared by name alone, so two Branch objects looked up separately can be
          // equal.
          return left.name() == right.name();
        } else if constexpr (std::is_same_v<T, Commit> || std::is_same_v<T, Tag> ||
                             std::is_same_v<T, Source>) {
          return left == right;
        } else if constexpr (std::is_same_v<T, SelectedSourceItem::Search>) {
          // Two plain searches are equal, and a plain one never equals one with a filter. Past
          // this line both pointers are non-null.
          if (!left.filter || !right.filter) return !left.filter && !right.filter;
          return left.filter->source() == right.filter->source() &&
                 left.filter->paths() == right.filter->paths();
        } else {
          // None and MergeHeads carry no data, so the same alternative means equality.
          return true;
        }
      },
      a.m_value);
}

// Tries each start even after one has failed and returns the first failure met, so a bad start
// does not keep the others out of the walk. Damage found in packed-refs is recorded before any
// start and therefore takes precedence.
std::optional<LibGitError> Source::push(RevWalk& walk) const {
  // libgit2 tells a packed-refs file it cannot parse to the read that first
  // meets it (which may be another's, the reference labels' or the
  // status's) and from then on takes its references for absent: the walk
  // tells it in git's words, whatever it starts from.
  std::optional<LibGitError> failure = PackedReferences::damage(*walk.repository());
  const auto attempt = [&](const auto& body) {
    try {
      body();
    } catch (const LibGitError& error) {
      // Later errors do not replace the first one.
      if (!failure) failure = error;
    }
  };
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, QList<OID>>) {
          // The zero id stands for a tag that does not peel: its start is
          // refused (and logged), but nothing is damaged.
          for (const OID& oid : value) {
            if (oid == OID::zero())
              tryLibGit([&] { walk.push(oid); });
            else
              attempt([&] { walk.push(oid); });
          }
        } else if constexpr (std::is_same_v<T, QStringList>) {
          for (const QString& name : value) {
            try {
              walk.pushReference(name);
            } catch (const LibGitError& error) {
              // A name that names no reference (ORIG_HEAD before any reset
              // or rebase) is absent, not damaged; asked only now.
              const bool absent = error.code() == GIT_ENOTFOUND &&
                                  !tryLibGit([&] { return walk.repository()->reference(name); });
              // The error code is tested before the second look-up, so that look-up is made only
              // for a not-found error. If the reference does exist, what is missing lies behind
              // it, and the error is kept.
              if (!failure && !absent) failure = error;
            }
          }
        } else {
          try {
            // HEAD is pushed on its own because the globs below cover branches, remote-tracking
            // branches and tags only: a detached HEAD may sit on a commit none of them reaches.
            walk.pushHead();
          } catch (const LibGitError& error) {
            // A HEAD whose branch has no commit yet has nothing to walk and
            // is no damage; asked only now.
            const bool absent = error.code() == GIT_ENOTFOUND && walk.repository()->isHEADUnborn();
            if (!failure && !absent) failure = error;
          }
          // Runs whatever became of HEAD, so an unborn or unreadable HEAD still leaves the other
          // references in the walk.
          attempt([&] {
            walk.pushGlobs({QStringLiteral("refs/heads/*"), QStringLiteral("refs/remotes/*"),
                            QStringLiteral("refs/tags/*")});
          });
        }
      },
      m_value);
  return failure;
}

std::optional<SelectedSourceItem> Source::resolve(const std::shared_ptr<Repository>& repository) const {
  return std::visit(
      [&](const auto& value) -> std::optional<SelectedSourceItem> {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, QList<OID>>) {
          // constFirst() requires a non-empty list, hence the test here and in the names case
          // below.
          if (value.isEmpty()) return std::nullopt;
          if (std::optional<Commit> commit =
                  tryLibGit([&] { return repository->commit(value.constFirst()); }))
            return SelectedSourceItem(*commit);
          return std::nullopt;
        } else if constexpr (std::is_same_v<T, QStringList>) {
          if (value.isEmpty()) return std::nullopt;
          return tryLibGit([&]() -> std::optional<SelectedSourceItem> {
            // Given a branch followed by its upstream, as source() builds them, only the branch is
            // looked up.
            const std::optional<Reference> reference = repository->reference(value.constFirst());
            if (!reference) return std::nullopt;
            if (reference->isBranch()) {
              const QString name = tryLibGit([&] { return reference->branchName(); }).value_or(QString());
              // Local and remote-tracking branches both take this path; the flag from the
              // reference tells them apart.
              return SelectedSourceItem(Branch(repository, name, reference->isRemote()));
            }
            if (std::optional<Tag> tag = Tag::make(*reference)) return SelectedSourceItem(*tag);
            // A reference that is neither a branch nor a tag has no matching selection.
            return std::nullopt;
          });
        } else {
          return SelectedSourceItem(SelectedSourceItem::None{});
        }
      },
      m_value);
}

}  // namespace vantry
