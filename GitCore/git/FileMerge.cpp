/*
 * Merges three versions of a file through libgit2 by two routes. Blobs and conflict entries are
 * first brought to UTF-8 bytes and end in the overload for three buffers, which copies the result
 * out. Index entries go to libgit2 as they are, under the repository lock, and its own result
 * buffer is handed on in a MergedBuffer. On the first route an absent side counts as empty, while
 * an unreadable one ends the merge without a result.
 */
#include "GitCore/git/FileMerge.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/LibGitScope.h"
#include "GitCore/git/Repository.h"
#include "platform/CancellationToken.h"

namespace vantry {

namespace {

// The record only borrows the bytes, so the array passed in must stay alive and unchanged until
// the merge call returns.
git_merge_file_input input(const QByteArray& bytes) {
  git_merge_file_input side;
  git_merge_file_input_init(&side, GIT_MERGE_FILE_INPUT_VERSION);
  // constData() of an empty array is "", never null: libgit2 reads an
  // empty side from a valid pointer.
  side.ptr = bytes.constData();
  side.size = size_t(bytes.size());
  return side;
}

bool cancelled() { return platform::CancellationToken::isCurrentCancelled(); }

// The content of one side in UTF-8: empty when the side has no blob, none
// when it has one that cannot be converted.
std::optional<QByteArray> sideContent(const std::optional<Blob>& blob) {
  if (!blob) return QByteArray();
  return blob->utf8Data();
}

}  // namespace

// Tests the same condition as size(), so a handle without a result or a result without bytes gives
// "" together with length 0.
const char* MergedBuffer::data() const { return m_result && m_result->ptr ? m_result->ptr : ""; }
size_t MergedBuffer::size() const { return m_result && m_result->ptr ? m_result->len : 0; }
// fromRawData() does not copy, and neither does copying the returned array: an unmodified copy
// still points into this buffer.
QByteArray MergedBuffer::view() const { return QByteArray::fromRawData(data(), qsizetype(size())); }

std::optional<QByteArray> FileMerge::mergedData(const std::optional<Blob>& ancestor,
                                                const std::optional<Blob>& ours,
                                                const std::optional<Blob>& theirs) {
  const std::optional<QByteArray> ancestorData = sideContent(ancestor);
  const std::optional<QByteArray> oursData = sideContent(ours);
  const std::optional<QByteArray> theirsData = sideContent(theirs);
  if (!ancestorData || !oursData || !theirsData) return std::nullopt;
  return mergedData(*ancestorData, *oursData, *theirsData);
}

std::optional<QByteArray> FileMerge::mergedData(const Repository& repository,
                                                const ConflictEntries& entries) {
  // The outer optional says whether the side could be read, the inner one whether it exists. For a
  // file added on both sides the ancestor has no entry, so it comes back as a readable, absent
  // side and merges as empty.
  auto blobOf = [&](const std::optional<IndexEntry>& entry) -> std::optional<std::optional<Blob>> {
    if (!entry) return std::optional<Blob>();
    try {
      std::optional<Blob> blob = repository.blob(entry->oid());
      // Returning an empty blob as it is would wrap it as an absent side, and the merge would
      // treat unreadable content as an empty file.
      if (!blob) return std::nullopt;
      return blob;
    } catch (const LibGitError&) {
      return std::nullopt;
    }
  };
  const auto ancestor = blobOf(entries.ancestor);
  const auto ours = blobOf(entries.ours);
  const auto theirs = blobOf(entries.theirs);
  if (!ancestor || !ours || !theirs) return std::nullopt;
  return mergedData(*ancestor, *ours, *theirs);
}

std::optional<QByteArray> FileMerge::mergedData(const QByteArray& ancestorData, const QByteArray& oursData,
                                                const QByteArray& theirsData) {
  // The merge of buffers needs no repository, but libgit2 must be set up
  // for it to report errors.
  const LibGitScope library;
  const git_merge_file_input ancestor = input(ancestorData);
  // Cancellation is looked at between steps only; git_merge_file itself runs to its end once
  // started.
  if (cancelled()) return std::nullopt;
  const git_merge_file_input ours = input(oursData);
  if (cancelled()) return std::nullopt;
  const git_merge_file_input theirs = input(theirsData);
  git_merge_file_options options;
  git_merge_file_options_init(&options, GIT_MERGE_FILE_OPTIONS_VERSION);
  const LibGitHandle<git_merge_file_result> result = makeMergeFileResult();
  // A failed merge leaves the result empty, which answers nothing below.
  git_merge_file(result.get(), &ancestor, &ours, &theirs, &options);
  // A cancellation that arrives during the merge discards the finished result.
  if (cancelled()) return std::nullopt;
  // A merge that leaves no bytes also counts as no result: ancestor "a", ours empty and theirs "a"
  // merge to nothing, which the caller cannot tell from a failure.
  if (!result->ptr || result->len == 0) return std::nullopt;
  // Copied because the handle frees libgit2's buffer when this function returns.
  return QByteArray(result->ptr, qsizetype(result->len));
}

std::optional<MergedBuffer> FileMerge::mergedData(const Repository& repository,
                                                  const std::optional<IndexEntry>& ancestor,
                                                  const std::optional<IndexEntry>& ours,
                                                  const std::optional<IndexEntry>& theirs) {
  // unlockedMergedData takes no lock itself, so whoever calls it directly has to hold the
  // repository lock.
  return repository.withLock([&] { return unlockedMergedData(repository, ancestor, ours, theirs); });
}

std::optional<MergedBuffer> FileMerge::unlockedMergedData(const Repository& repository,
                                                          const std::optional<IndexEntry>& ancestor,
                                                          const std::optional<IndexEntry>& ours,
                                                          const std::optional<IndexEntry>& theirs) {
  git_merge_file_options options;
  LibGitError::succeeded(git_merge_file_options_init(&options, GIT_MERGE_FILE_OPTIONS_VERSION));
  // The libgit2 records point into these copies for the call.
  std::optional<git_index_entry> entries[3];
  // Same order as entries, and the order in which libgit2 expects the three sides.
  const std::optional<IndexEntry>* sides[3] = {&ancestor, &ours, &theirs};
  for (int i = 0; i < 3; ++i) {
    if (*sides[i]) entries[i] = (*sides[i])->gitIndexEntry();
  }
  // An absent side is passed as a null pointer, not as an empty record, which libgit2 would take
  // for a real entry.
  auto pointer = [](const std::optional<git_index_entry>& entry) { return entry ? &*entry : nullptr; };
  LibGitHandle<git_merge_file_result> result = makeMergeFileResult();
  // The status is not examined: a refused merge leaves no bytes.
  git_merge_file_from_index(result.get(), repository.handle(), pointer(entries[0]), pointer(entries[1]),
                            pointer(entries[2]), &options);
  // Only the pointer is tested, not the length, so a result with a buffer of length 0 is still
  // returned and answers true to isEmpty().
  if (!result->ptr) return std::nullopt;
  return MergedBuffer(std::move(result));
}

}  // namespace vantry
