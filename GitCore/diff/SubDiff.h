#pragma once

#include "GitCore/diff/Delta.h"

#include <QString>
#include <QStringList>

#include <set>
#include <vector>

namespace vantry {

// The part of a diff that a set of changed paths touches: those paths and
// the full deltas that touch them, with which a current delta list can be
// brought up to date for those paths alone.
struct SubDiff {
  QStringList affectedPaths;
  std::vector<Delta> deltas;

  SubDiff() = default;
  // Keeps, in order, the deltas of a kept type (unmodified, added, deleted,
  // renamed, untracked) and those that touch `affectedPaths`.
  SubDiff(QStringList affectedPaths, const std::vector<Delta>& deltas);

  // Whether the delta's old or new path is in `paths` (a missing side is the
  // empty path).
  static bool touches(const LiteDelta& delta, const std::set<QString>& paths);

  // `current` with this sub-diff's deltas in place of those for the paths
  // it covers; every delta that touches none of them is carried over. No
  // unmodified or unreadable delta comes back; the result is in display
  // order.
  std::vector<Delta> applied(const std::vector<Delta>& current) const;

  // Keys "affectedPaths", "deltas".
  void encode(Encoder& encoder) const;
  static SubDiff decode(Decoder& decoder);
};

}  // namespace vantry
