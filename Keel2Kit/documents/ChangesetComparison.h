#pragma once

#include "GitCore/git/Changeset.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace vantry {

// Opens a revision diff of two changesets in a window of its own: a
// commit or stash side by its full commit id, a working-copy side (or
// none) as the working copy. With `selectedPath`, that file becomes the
// new document's commit selection once it has opened. No repository, two
// equal sides or a link that cannot be made only beep. Main thread.
void openChangesetComparison(const std::optional<QUrl>& repository,
                             const std::optional<Changeset>& changesetA,
                             const std::optional<Changeset>& changesetB,
                             const std::optional<QString>& selectedPath, const QStringList& paths);

// The revision a side stands for in a diff link; none for the working copy.
std::optional<QString> comparisonRevision(const std::optional<Changeset>& changeset);

}  // namespace vantry
