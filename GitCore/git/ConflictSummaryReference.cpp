/*
 * Turns a side of a conflict and a repository state into a reference name, and that name into a
 * commit. Two file-local switches hold the table; the referenceName overloads pick the switch for
 * the side, and the commit overloads look up the name they get through commitOfReference. The
 * state comes from the caller and is not checked against the repository, so a stale one selects
 * the wrong reference.
 */
#include "GitCore/git/ConflictSummaryReference.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Reference.h"
#include "GitCore/git/ReferenceCommit.h"
#include "GitCore/git/Repository.h"

#include <QCoreApplication>

namespace vantry {

namespace {

// The reference of the second side, the same for both enumerations.
QString theirsReferenceName(RepositoryState state) {
  // There is no default label, so a compiler that warns about unhandled enumerators can point at a
  // newly added state; the return after the switch serves values outside the enumeration.
  switch (state) {
    case RepositoryState::normal:
    case RepositoryState::rebase:
    case RepositoryState::rebaseInteractive:
    case RepositoryState::rebaseMerge:
      return QStringLiteral("ORIG_HEAD");
    case RepositoryState::merge:
      return QStringLiteral("MERGE_HEAD");
    case RepositoryState::revert:
    case RepositoryState::revertSequence:
      return QStringLiteral("REVERT_HEAD");
    case RepositoryState::cherryPick:
    case RepositoryState::cherryPickSequence:
      return QStringLiteral("CHERRY_PICK_HEAD");
    // HEAD is the second side here, while the first side of these states is ORIG_HEAD:
    // applyMailbox gives ORIG_HEAD and HEAD, where merge gives ORIG_HEAD and MERGE_HEAD.
    case RepositoryState::bisect:
    case RepositoryState::applyMailbox:
    case RepositoryState::applyMailboxOrRebase:
      return QStringLiteral("HEAD");
  }
  return QStringLiteral("ORIG_HEAD");
}

// The reference of the first side; a revert differs between the two
// enumerations.
QString firstReferenceName(RepositoryState state, bool revertIsOrigHead) {
  switch (state) {
    case RepositoryState::normal:
    case RepositoryState::cherryPick:
    case RepositoryState::cherryPickSequence:
    case RepositoryState::rebase:
    case RepositoryState::rebaseInteractive:
    case RepositoryState::rebaseMerge:
      return QStringLiteral("HEAD");
    case RepositoryState::revert:
    case RepositoryState::revertSequence:
      // The flag matters in this case alone; every other state ignores it.
      return revertIsOrigHead ? QStringLiteral("ORIG_HEAD") : QStringLiteral("HEAD");
    case RepositoryState::merge:
    case RepositoryState::bisect:
    case RepositoryState::applyMailbox:
    case RepositoryState::applyMailboxOrRebase:
      return QStringLiteral("ORIG_HEAD");
  }
  return QStringLiteral("HEAD");
}

}  // namespace

QString referenceName(ConflictSummaryReference side, RepositoryState state) {
  return side == ConflictSummaryReference::mine ? firstReferenceName(state, false)
                                                : theirsReferenceName(state);
}

QString referenceName(ConflictHeadReference side, RepositoryState state) {
  return side == ConflictHeadReference::ours ? firstReferenceName(state, true) : theirsReferenceName(state);
}

std::optional<Commit> commit(ConflictSummaryReference side, const Repository& repository,
                             RepositoryState state) {
  // The table would answer ORIG_HEAD here, a reference git leaves behind after a finished merge or
  // reset, so without this test an old commit could appear as a side of no conflict.
  if (state == RepositoryState::normal && side == ConflictSummaryReference::theirs) return std::nullopt;
  return commitOfReference(repository, referenceName(side, state));
}

std::optional<Commit> commit(ConflictHeadReference side, const Repository& repository,
                             RepositoryState state) {
  if (state == RepositoryState::normal && side == ConflictHeadReference::theirs) return std::nullopt;
  return commitOfReference(repository, referenceName(side, state));
}

// Translated at each call, so the text follows the translator installed at that moment. The
// context and source strings are the lookup key, and changing either loses the existing
// translations.
QString localizedName(ConflictSummaryReference side) {
  return side == ConflictSummaryReference::mine
             ? QCoreApplication::translate("ConflictSummaryReference", "Ours")
             : QCoreApplication::translate("ConflictSummaryReference", "Theirs");
}

QString label(ConflictHeadReference side) {
  return side == ConflictHeadReference::ours ? QStringLiteral("Ours") : QStringLiteral("Theirs");
}

}  // namespace vantry
