#pragma once

#include "GitCore/git/Blob.h"
#include "GitCore/git/IndexEntry.h"
#include "GitCore/git/LibGitHandle.h"

#include <QByteArray>

#include <git2.h>

#include <memory>
#include <optional>

namespace vantry {

class Repository;

// libgit2's result of a file merge, handed on without copying: the bytes
// stay valid for as long as this value lives.
class MergedBuffer {
 public:
  const char* data() const;
  size_t size() const;
  bool isEmpty() const { return size() == 0; }
  // A view of the bytes, valid while this buffer lives.
  QByteArray view() const;

 private:
  friend class FileMerge;
  explicit MergedBuffer(LibGitHandle<git_merge_file_result> result) : m_result(std::move(result)) {}

  LibGitHandle<git_merge_file_result> m_result;
};

// Three-way merge of one conflicted file with git's conflict markers: a
// region where the sides disagree reads "<<<<<<< file.txt", ours,
// "=======", theirs, ">>>>>>> file.txt" (markers of 7 characters, no
// ancestor section).
class FileMerge {
 public:
  // The merged content, in UTF-8, of three blobs. An absent blob is an empty
  // side (the side does not have the file). A blob whose content cannot be
  // converted to UTF-8 gives no result rather than an empty side. No result
  // also when all three are empty, when the merge fails, or when the calling
  // task is cancelled. Takes each blob's repository lock while reading it.
  static std::optional<QByteArray> mergedData(const std::optional<Blob>& ancestor,
                                              const std::optional<Blob>& ours,
                                              const std::optional<Blob>& theirs);
  // The same over the conflict stages of a path: an absent entry is an
  // empty side, an entry whose blob cannot be read gives no result.
  static std::optional<QByteArray> mergedData(const Repository& repository, const ConflictEntries& entries);
  // The same over three buffers, merged as they are, without the lock.
  static std::optional<QByteArray> mergedData(const QByteArray& ancestorData, const QByteArray& oursData,
                                              const QByteArray& theirsData);

  // libgit2's merge of index entries (an absent ancestor is accepted, an
  // absent ours or theirs gives no result), under the repository lock.
  static std::optional<MergedBuffer> mergedData(const Repository& repository,
                                                const std::optional<IndexEntry>& ancestor,
                                                const std::optional<IndexEntry>& ours,
                                                const std::optional<IndexEntry>& theirs);
  static std::optional<MergedBuffer> unlockedMergedData(const Repository& repository,
                                                        const std::optional<IndexEntry>& ancestor,
                                                        const std::optional<IndexEntry>& ours,
                                                        const std::optional<IndexEntry>& theirs);
};

}  // namespace vantry
