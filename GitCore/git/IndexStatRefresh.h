#pragma once

#include <QByteArray>
#include <QSet>

#include <optional>
#include <vector>

namespace vantry {

class Repository;

// The signatures of an index file's extensions in file order ("TREE",
// "REUC", ...); none when the bytes are not an index of a version this
// reads (2 to 4).
std::optional<std::vector<QByteArray>> indexExtensionSignatures(const QByteArray& indexBytes);

// Refreshes the cached file data (times, sizes, inode) of the index entries
// whose working files still hold what the index says, as git's status does:
// only those fields change, so the cached trees and every other record stay
// valid. `changedPaths` are the paths (UTF-8, relative) a status pass found
// changed; they are left alone. Nothing is written when nothing changed,
// when git holds the index lock, or when the index carries an extension
// libgit2 would not write back. Best effort: a failure is logged and
// dropped. Expects the repository lock held.
void unlockedRefreshIndexStatData(const Repository& repository, const QSet<QByteArray>& changedPaths);

}  // namespace vantry
