#pragma once

#include <QStringList>

namespace vantry {

class Index;

// Brings each path's state in `index` in line with the working tree, as
// git's add does (a deleted file is removed, a conflicted one resolved),
// then writes the index. Throws LibGitError; stage takes the lock of the
// index's repository.
void stage(const Index& index, const QStringList& paths);
void unlockedStage(const Index& index, const QStringList& paths);

}  // namespace vantry
