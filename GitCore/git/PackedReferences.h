#pragma once

#include "GitCore/git/LibGitError.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace vantry {

class Repository;

// The repository's packed-refs file, judged as libgit2 parses it. libgit2
// tells a file it cannot parse only to the read that first meets it, and
// from then on treats its references as absent: a branch that lives only
// there then looks like one without commits.
class PackedReferences {
 public:
  // Header and comment lines, then "<40 hex> <name>" lines, each optionally
  // followed by its peeled "^<40 hex>" line; every line but a peeled last
  // one ends in a line feed.
  static bool isWellFormed(QByteArrayView bytes) { return !firstUnexpectedLine(bytes); }
  // The first line (without its line feed) that is not one of those; none
  // when every line is.
  static std::optional<QByteArray> firstUnexpectedLine(QByteArrayView bytes);
  // The damage of the repository's file, in git's words ("unexpected line
  // in <path>: <line>"); none when it is absent or well formed. A file that
  // cannot be read (or is too large to judge) is not called damaged here.
  static std::optional<LibGitError> damage(const Repository& repository);
};

}  // namespace vantry
