#pragma once

#include <QByteArrayView>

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
  static bool isWellFormed(QByteArrayView bytes);
  // Whether the file exists and cannot be parsed; a file that cannot be read
  // (or is too large to judge) is not called damaged here.
  static bool isDamaged(const Repository& repository);
};

}  // namespace vantry
