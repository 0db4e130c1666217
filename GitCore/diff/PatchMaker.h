#pragma once

#include "GitCore/git/LibGitHandle.h"

#include <git2.h>

#include <optional>

namespace vantry {

// A delta's patch and the delta it describes.
struct MadePatch {
  LibGitHandle<git_patch> patch;
  // Set when the patch was not made from the diff: the diff's own delta,
  // completed as making the patch from the diff completes it. Its strings
  // are the diff's and live as long as it.
  std::optional<git_diff_delta> delta;

  // Null while there is no patch.
  const git_diff_delta* describedDelta() const {
    if (delta) return &*delta;
    return patch ? git_patch_get_delta(patch.get()) : nullptr;
  }
};

// Makes the patches of one diff's deltas. Where a side of the diff is the
// work tree, an empty regular file on that side is not read through
// libgit2's diff: the system's libgit2 frees memory it does not own when
// it reads an empty file through a filter (an end-of-line conversion, say).
// An empty file is empty whatever its filters, so its patch is made from
// the other side's blob against an empty buffer, with the diff's options.
class PatchMaker {
 public:
  // For a diff with no work-tree side.
  PatchMaker() = default;
  // For a diff made with `options` whose new side is the work tree (its
  // old side when the options reverse the diff). The options' strings and
  // callbacks are not kept: the patches need none of them.
  static PatchMaker forWorkTree(const git_diff_options& options);

  // The patch of delta `index` of `diff`, whose repository is
  // `repository`; libgit2's status, and no patch where libgit2 makes none.
  int make(MadePatch& made, git_diff* diff, size_t index, git_repository* repository) const;

 private:
  // The patch of `delta`'s empty work-tree side, `workTree`, against
  // `other`, its other side.
  int makeAgainstEmpty(MadePatch& made, const git_diff_delta& delta, const git_diff_file& workTree,
                       const git_diff_file& other, git_repository* repository) const;

  std::optional<git_diff_options> m_options;
};

}  // namespace vantry
