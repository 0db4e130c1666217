#pragma once

#include "GitCore/git/OID.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace vantry {

// A commit-graph of every commit reachable from a set of starts, made by
// reading each commit once, in the one-layer form CommitGraphCopy keeps
// (OID fan-out, OID list, commit data with topological levels, extra
// edges). The commits are read through a database of the objects folder's
// own, straight from its stores, so that none of them lands in any object
// cache, and only the fields a walk needs are read: the tree, the parents
// and the committer time. A commit is read as libgit2's walker reads it
// only where its header has the plain form git writes; any other form, a
// commit that cannot be read or one whose time the format cannot hold
// gives no graph, so that the walk falls back to libgit2's own.
class CommitGraphBuilder {
 public:
  static std::optional<QByteArray> build(const QString& objectsFolder, const QList<OID>& starts);
};

}  // namespace vantry
