/*
 * Turns a changeset's kind into the context of its diff; stashBuilder is never the answer here.
 */
#include "GitCore/diff/DiffContext.h"

#include "GitCore/git/Changeset.h"

namespace vantry {

DiffContext diffContext(const Changeset& changeset) {
  switch (changeset.kind()) {
    case Changeset::Kind::commit:
      return DiffContext::commit;
    case Changeset::Kind::stash:
      return DiffContext::stash;
    case Changeset::Kind::localCombined:
    case Changeset::Kind::unstaged:
    case Changeset::Kind::staged:
      return DiffContext::workspace;
  }
  // Without a default above, compilers can warn about an unhandled kind.
  return DiffContext::workspace;
}

}  // namespace vantry
