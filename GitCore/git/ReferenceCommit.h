#pragma once

#include "GitCore/git/Commit.h"

#include <QString>

#include <optional>

namespace vantry {

class Repository;

// The commit that the reference named `name` (a full name, or one such as
// HEAD or MERGE_HEAD) leads to; none when it is missing or does not peel to
// a commit, the failed call having logged why. The look-up and the peel are
// two lock sections, so a reference that moves in between gives the commit
// it points to at the peel. Never throws.
std::optional<Commit> commitOfReference(const Repository& repository, const QString& name);

}  // namespace vantry
