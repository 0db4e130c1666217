#pragma once

#include "GitCore/git/Index.h"
#include "GitCore/git/Tree.h"

#include <QStringList>

#include <optional>

namespace vantry {

class Diff;

// `tree` with the diff applied, as an in-memory index; nothing is written.
// Throws LibGitError. applying takes the lock of the tree's repository.
std::optional<Index> applying(const Tree& tree, const Diff& diff);
std::optional<Index> unlockedApplying(const Tree& tree, const Diff& diff);

// A new root tree, stored in the repository, in which the files the diff
// changes at `paths` (a delta's old or new path) carry the change and every
// other file is as in `tree`. Throws LibGitError; takes the lock.
std::optional<Tree> applying(const Tree& tree, const Diff& diff, const QStringList& paths);

}  // namespace vantry
