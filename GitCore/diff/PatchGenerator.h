#pragma once

#include "GitCore/diff/Delta.h"
#include "GitCore/git/Blob.h"
#include "Utilities/Encoding.h"

#include <QByteArray>
#include <QString>

#include <git2.h>

#include <optional>
#include <vector>

namespace vantry {

// Line-level diffs of two contents for the compare and merge engines: one
// libgit2 call each, with the caller's options (Diff's text-diff option
// builders) handed on unchanged; two buffers under the engines' text-diff
// options go to the own line diff instead, whose result is libgit2's to the
// field. The result holds one delta per pair of
// contents that differ, none when they do not; every line is decoded in
// `encoding` and every delta is complete (isTruncated false).
//
// An absent path goes to libgit2 as NULL; an absent buffer is an empty
// content. Each runs on the calling thread and throws LibGitError.
class PatchGenerator {
 public:
  // Two contents in memory; no repository is touched.
  static std::vector<Delta> patchForBuffers(const std::optional<QByteArray>& oldData,
                                            const std::optional<QByteArray>& newData,
                                            const std::optional<QString>& oldPath,
                                            const std::optional<QString>& newPath,
                                            const git_diff_options& options, const Encoding& encoding);
  // patchForBuffers for callers that read no file ids: where the own line
  // diff runs, both files' ids are left zero and without the valid-id flag,
  // which spares hashing both contents; everything else is the same.
  static std::vector<Delta> patchForBuffersWithoutIds(const std::optional<QByteArray>& oldData,
                                                      const std::optional<QByteArray>& newData,
                                                      const std::optional<QString>& oldPath,
                                                      const std::optional<QString>& newPath,
                                                      const git_diff_options& options,
                                                      const Encoding& encoding);
  // patchForBuffersWithoutIds for callers that read the lines' numbers and
  // origins alone: where the own line diff runs, the lines carry no text
  // (a copy of every changed and context line, the most a large diff
  // holds) and the digest is of the lines without it.
  static std::vector<Delta> lineNumbersForBuffers(const std::optional<QByteArray>& oldData,
                                                  const std::optional<QByteArray>& newData,
                                                  const std::optional<QString>& oldPath,
                                                  const std::optional<QString>& newPath,
                                                  const git_diff_options& options, const Encoding& encoding);
  // The same through libgit2 whatever the options: the reference the own
  // line diff is held to.
  static std::vector<Delta> libGitPatchForBuffers(const std::optional<QByteArray>& oldData,
                                                  const std::optional<QByteArray>& newData,
                                                  const std::optional<QString>& oldPath,
                                                  const std::optional<QString>& newPath,
                                                  const git_diff_options& options, const Encoding& encoding);
  // A blob against content in memory, under the blob's repository lock;
  // without a blob nothing is diffed and the result is empty.
  static std::vector<Delta> patchForBlobAndBuffer(const std::optional<Blob>& oldBlob,
                                                  const std::optional<QByteArray>& newData,
                                                  const std::optional<QString>& oldPath,
                                                  const std::optional<QString>& newPath,
                                                  const git_diff_options& options, const Encoding& encoding);
  // Two blobs (an absent one is an empty side), without taking a lock.
  static std::vector<Delta> patchForBlobs(const std::optional<Blob>& oldBlob,
                                          const std::optional<Blob>& newBlob,
                                          const std::optional<QString>& oldPath,
                                          const std::optional<QString>& newPath,
                                          const git_diff_options& options, const Encoding& encoding);
};

}  // namespace vantry
