#pragma once

#include "GitCore/diff/DeltaKey.h"
#include "GitCore/diff/DeltaLite.h"
#include "GitCore/diff/DiffFailure.h"
#include "GitCore/diff/Patch.h"
#include "GitCore/diff/PatchMaker.h"

#include <git2.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace vantry {

class LibGitError;

// A delta with its patch. `isTruncated` marks a placeholder whose patch was
// not loaded; `lineCount` is the number of patch lines its constructor
// counted (0 when not counted).
//
// The two variable fields are read and written one call at a time under the
// delta's own serialising lock, which every copy shares; each copy keeps its
// own values, so changing one copy never changes another (store the changed
// copy back). A read followed by a write is two steps, not one.
//
// A delta whose patch could not be made, a blob or tree of it not reading,
// keeps its kind of change and carries the failure instead of hunks.
//
// Equal when flags, type, both files, truncation, the patch digest and the
// failure are; similarity, hunks and line count take no part.
class Delta : public LiteDelta {
 public:
  Patch patch;
  // Why the patch could not be made; null for a delta that read. Shared by
  // copies: it never changes.
  std::shared_ptr<const DiffFailure> failure;

  // A delta of the lite delta's fields with the given hunks and digest and
  // line count 0.
  Delta(const DeltaLite& lite, std::vector<Hunk> hunks, QString hashString, bool isTruncated);

  // Delta `index` of a libgit2 diff with its patch loaded, made by the
  // diff's `maker` on `repository`, the diff's; with `countLines` its line
  // count is the patch's context, added and deleted lines. Throws
  // LibGitError, or DeltaError::nilPatch when libgit2 gives no patch.
  static Delta fromDiff(git_diff* diff, size_t index, bool countLines, const PatchMaker& maker,
                        git_repository* repository);
  // The same from a patch the caller owns (and frees), describing
  // `described` (by default the patch's own delta). Throws LibGitError.
  static Delta fromPatch(git_patch* patch, bool countLines, const git_diff_delta* described = nullptr);
  // The same from a patch a PatchMaker made.
  static Delta fromPatch(const MadePatch& made, bool countLines) {
    return fromPatch(made.patch.get(), countLines, made.describedDelta());
  }
  // The delta of `lite` without hunks, carrying `failure`.
  static Delta unreadable(const DeltaLite& lite, DiffFailure failure);
  // The failure `error` of making the patch of `lite` on `repository`,
  // naming the blob it could not read and the file's path.
  static DiffFailure patchFailure(const DeltaLite& lite, const LibGitError& error,
                                  git_repository* repository);
  // fromDiff for callers that leave a delta out when it cannot be loaded:
  // none when libgit2 fails (logged) or gives no patch.
  static std::optional<Delta> tryFromDiff(git_diff* diff, size_t index, bool countLines,
                                          const PatchMaker& maker, git_repository* repository);

  Delta(const Delta& other);
  Delta& operator=(const Delta& other);
  Delta(Delta&& other) noexcept;
  Delta& operator=(Delta&& other) noexcept;
  ~Delta() = default;

  bool isTruncated() const;
  void setTruncated(bool isTruncated);
  std::int64_t lineCount() const;
  void setLineCount(std::int64_t lineCount);

  DeltaKey deltaKey() const { return makeDeltaKey(*this, isTruncated()); }
  DeltaLite lite() const;
  std::int64_t hashValue() const;

  // Keys "flags", "oldFile", "newFile", "type", "similarity", "patch",
  // "isTruncated", "lineCount" and, for a delta that did not read,
  // "failure"; an absent side is written as an explicit nil and a missing
  // or nil side reads as absent; the rest but the failure are required.
  void encode(Encoder& encoder) const;
  static Delta decode(Decoder& decoder);

  friend bool operator==(const Delta& a, const Delta& b);

 private:
  Delta();
  void copyVariablesFrom(const Delta& other);

  std::shared_ptr<std::mutex> m_serial;
  std::optional<bool> m_isTruncated;
  std::int64_t m_lineCount = 0;
};

inline size_t qHash(const Delta& delta, size_t seed = 0) { return size_t(delta.hashValue()) ^ seed; }

// Whether the deltas' patches hold at most `limit` line records in all
// (end-of-file markers included); stops at the first hunk past the limit.
bool totalLineCount(const std::vector<Delta>& deltas, std::int64_t isAtMost);

// A list of either kind of delta, and its equality: pairs of the same kind
// compare by their own equality, a Delta never equals a DeltaLite.
using AnyLiteDelta = std::variant<Delta, DeltaLite>;
bool liteDeltaListsEqual(const std::vector<AnyLiteDelta>& a, const std::vector<AnyLiteDelta>& b);

}  // namespace vantry
