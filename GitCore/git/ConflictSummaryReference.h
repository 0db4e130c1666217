#pragma once

#include "GitCore/git/Commit.h"
#include "GitCore/git/RepositoryState.h"

#include <QString>

#include <optional>

namespace vantry {

class Repository;

// The two sides of a conflict and, for each repository state, the reference
// that stands for each side. Both enumerations share one table; they differ
// only in the first side of a revert (ORIG_HEAD for ConflictHeadReference::ours,
// HEAD for ConflictSummaryReference::mine).
enum class ConflictSummaryReference { mine, theirs };
enum class ConflictHeadReference { ours, theirs };

QString referenceName(ConflictSummaryReference side, RepositoryState state);
QString referenceName(ConflictHeadReference side, RepositoryState state);

// The commit of that side's reference; none in the normal state for the
// second side, and none (the lookup logged why) when the reference is
// missing or cannot be peeled. Never throws.
std::optional<Commit> commit(ConflictSummaryReference side, const Repository& repository,
                             RepositoryState state);
std::optional<Commit> commit(ConflictHeadReference side, const Repository& repository, RepositoryState state);

// "Ours" or "Theirs", localised.
QString localizedName(ConflictSummaryReference side);
// "Ours" or "Theirs", not localised.
QString label(ConflictHeadReference side);

}  // namespace vantry
