#pragma once

#include "GitCore/diff/DeltaType.h"
#include "GitCore/git/Changeset.h"

#include <QString>

#include <optional>

namespace vantry {

// How the file at the repository-relative `path` changed in `changeset`:
// for a commit or a stash (taken as a plain commit), the type of the first
// change that its diff against its first parent shows for that path alone,
// binary files included and no renames looked for; unmodified when the
// diff shows none or cannot be made, for any other changeset and for none.
// Reads the repository under its lock: called off the main thread.
DeltaType sideDeltaType(const std::optional<Changeset>& changeset, const QString& path);

}  // namespace vantry
