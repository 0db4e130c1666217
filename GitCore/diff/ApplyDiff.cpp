/*
 * Applies a diff to a tree in memory through git_apply_to_tree and gives back the resulting index
 * or, for a list of paths, a new tree. The path-limited form filters deltas in a callback, then
 * puts back the entries that skipped removals lost, and only then writes the tree; a repair after
 * the write would not reach the result. Both `applying` overloads work inside the tree's withLock,
 * while unlockedApplying takes no lock and leaves that to its caller.
 */
#include "GitCore/diff/ApplyDiff.h"

#include "GitCore/diff/Diff.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"

#include <QSet>

namespace vantry {

namespace {

// libgit2 asks once per delta: 0 applies it, 1 skips it.
int applyOnlyListedPaths(const git_diff_delta* delta, void* payload) {
  const auto* paths = static_cast<const QSet<QString>*>(payload);
  if (delta == nullptr || paths == nullptr) return 1;
  const auto listed = [&](const char* path) {
    if (path == nullptr) return false;
    const QByteArray bytes(path);
    // A path that is not valid UTF-8 never matches.
    const QString text = QString::fromUtf8(bytes);
    // The round trip finds bad bytes: a lone 0xFF decodes to U+FFFD, which encodes as EF BF BD and
    // so differs from the input. Without it such a path could match a listed one that really
    // contains U+FFFD.
    return text.toUtf8() == bytes && paths->contains(text);
  };
  // One listed side is enough: a rename from a to b is applied when the list holds only b.
  if (listed(delta->old_file.path) || listed(delta->new_file.path)) return 0;
  return 1;
}

// libgit2 takes the old path of every deleted or renamed file out of the
// result before it asks which deltas to apply, so a skipped deletion or
// rename would still lose its file. Such paths get their entry from the
// preimage back, unless an applied delta has put something there.
void restoreSkippedRemovals(git_index* index, git_tree* preimage, git_diff* diff,
                            const QSet<QString>& paths) {
  const size_t count = git_diff_num_deltas(diff);
  for (size_t i = 0; i < count; ++i) {
    const git_diff_delta* delta = git_diff_get_delta(diff, i);
    if (delta == nullptr || delta->old_file.path == nullptr) continue;
    if (delta->status != GIT_DELTA_DELETED && delta->status != GIT_DELTA_RENAMED) continue;
    // Asking the same callback keeps this choice equal to the one made during the apply. The
    // callback only reads the set, so casting const away is harmless.
    if (applyOnlyListedPaths(delta, const_cast<QSet<QString>*>(&paths)) == 0) continue;
    if (git_index_get_bypath(index, delta->old_file.path, 0) != nullptr) continue;
    LibGitHandle<git_tree_entry> entry;
    {
      const int status = git_tree_entry_bypath(out(entry), preimage, delta->old_file.path);
      LibGitError::check(status);
    }
    git_index_entry restored{};
    restored.mode = std::uint32_t(git_tree_entry_filemode(entry.get()));
    git_oid_cpy(&restored.id, git_tree_entry_id(entry.get()));
    // Borrowed from the diff, which outlives this call; git_index_add copies the entry together
    // with its path.
    restored.path = delta->old_file.path;
    LibGitError::check(git_index_add(index, &restored));
  }
}

}  // namespace

std::optional<Index> applying(const Tree& tree, const Diff& diff) {
  return tree.withLock([&] { return unlockedApplying(tree, diff); });
}

std::optional<Index> unlockedApplying(const Tree& tree, const Diff& diff) {
  const std::shared_ptr<Repository>& repository = tree.repository();
  git_apply_options options;
  LibGitError::check(git_apply_options_init(&options, GIT_APPLY_OPTIONS_VERSION));
  LibGitHandle<git_index> index;
  {
    const int status = git_apply_to_tree(out(index), repository->handle(), tree.libgitObject().object(),
                                         diff.handle(), &options);
    LibGitError::check(status);
  }
  if (!index) return std::nullopt;
  return Index(std::move(index), repository);
}

std::optional<Tree> applying(const Tree& tree, const Diff& diff, const QStringList& paths) {
  const std::shared_ptr<Repository> repository = tree.repository();
  git_tree* preimage = tree.libgitObject().object();
  return tree.withLock([&]() -> std::optional<Tree> {
    git_apply_options options;
    LibGitError::check(git_apply_options_init(&options, GIT_APPLY_OPTIONS_VERSION));
    // Both the apply callback and the restore step read this set through a pointer, so it has to
    // live until both are done.
    QSet<QString> listed(paths.begin(), paths.end());
    options.delta_cb = applyOnlyListedPaths;
    options.payload = &listed;
    LibGitHandle<git_index> index;
    {
      const int status =
          git_apply_to_tree(out(index), repository->handle(), preimage, diff.handle(), &options);
      LibGitError::check(status);
    }
    if (!index) return std::nullopt;
    restoreSkippedRemovals(index.get(), preimage, diff.handle(), listed);
    git_oid treeID;
    // An index made by git_apply_to_tree belongs to no repository, so the one to write to is named
    // here.
    LibGitError::check(git_index_write_tree_to(&treeID, index.get(), repository->handle()));
    LibGitHandle<git_tree> result;
    {
      const int status = git_tree_lookup(out(result), repository->handle(), &treeID);
      LibGitError::check(status);
    }
    if (!result) return std::nullopt;
    return Tree(std::move(result), repository);
  });
}

}  // namespace vantry
