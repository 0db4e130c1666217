/*
 * Turns a failed diff into one localized sentence, choosing it by the failure's kind and filling
 * in those of its object id, path and reason that the kind uses. Two kinds carry fixed advice and
 * use none of the three. Values go in through a single arg call, which in Qt replaces all places
 * at once, so a path or reason that contains "%1" stays as it is.
 */
#include "GitKit/difftext/DiffFailureText.h"

#include "platform/ui/Localized.h"

namespace vantry {

QString diffFailureText(const DiffFailure& failure) {
  using platform::ui::L;
  const QString& object = failure.object();
  const QString& path = failure.path();
  const QString& reason = failure.reason();
  switch (failure.kind()) {
    case DiffFailure::Kind::damagedTree:
      return L("diff.failure.damagedTree", "The tree %1 is damaged: %2").arg(object, reason);
    case DiffFailure::Kind::missingTree:
      return L("diff.failure.missingTree", "The tree %1 is missing: %2").arg(object, reason);
    case DiffFailure::Kind::damagedBlob:
      return L("diff.failure.damagedBlob", "The blob %1 of %2 is damaged: %3").arg(object, path, reason);
    case DiffFailure::Kind::missingBlob:
      return L("diff.failure.missingBlob", "The blob %1 of %2 is missing: %3").arg(object, path, reason);
    // An index is named by its path, where the tree messages name an object id.
    case DiffFailure::Kind::damagedIndex:
      return L("diff.failure.damagedIndex", "The index %1 is damaged: %2").arg(path, reason);
    case DiffFailure::Kind::splitIndex:
      return L("diff.failure.splitIndex",
               "The changes cannot be shown: the index is a split index, which is not supported here. Run "
               "\u201cgit update-index --no-split-index\u201d (and \u201cgit config core.splitIndex "
               "false\u201d where it is set) to show them.");
    case DiffFailure::Kind::sparseIndex:
      return L("diff.failure.sparseIndex",
               "The changes cannot be shown: the index is a sparse index, which is not supported here. Run "
               "\u201cgit sparse-checkout init --no-sparse-index\u201d to show them.");
    case DiffFailure::Kind::serviceEnded:
      return L("diff.failure.serviceEnded", "The diff could not be made: its service (%1) ended each time.")
          .arg(reason);
    // With no default label a compiler can warn about a kind added without a case; such a kind
    // gets the general sentence below.
    case DiffFailure::Kind::other:
      break;
  }
  return L("diff.failure.other", "The diff could not be made: %1").arg(reason);
}

}  // namespace vantry
