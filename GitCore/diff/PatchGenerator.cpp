#include "GitCore/diff/PatchGenerator.h"

#include "GitCore/diff/Payload.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/LibGitScope.h"
#include "GitCore/git/Repository.h"

#include <limits>

namespace vantry {

namespace {

constexpr std::int64_t kUnlimited = std::numeric_limits<std::int64_t>::max();

std::shared_ptr<Payload> makePayload(const Encoding& encoding) {
  return std::make_shared<Payload>(kUnlimited, kUnlimited, encoding, nullptr, std::nullopt,
                                   [](const std::vector<Delta>&, std::int64_t, DiffResolverStatus) {});
}

// The UTF-8 bytes of a path for the call; a null pointer for no path.
struct CPath {
  explicit CPath(const std::optional<QString>& path) {
    if (path) m_bytes = path->toUtf8();
    m_present = path.has_value();
  }
  const char* get() const { return m_present ? m_bytes.constData() : nullptr; }

 private:
  QByteArray m_bytes;
  bool m_present = false;
};

// An absent content goes to libgit2 as an empty one: a null pointer would
// make that side a missing file, and the delta an addition or deletion.
const char* bytesOf(const std::optional<QByteArray>& data) { return data ? data->constData() : ""; }
size_t lengthOf(const std::optional<QByteArray>& data) { return data ? size_t(data->size()) : 0; }

void diffBuffers(const std::optional<QByteArray>& oldData, const std::optional<QByteArray>& newData,
                 const std::optional<QString>& oldPath, const std::optional<QString>& newPath,
                 const git_diff_options& options, std::shared_ptr<Payload>& payload) {
  const CPath oldName(oldPath), newName(newPath);
  LibGitError::check(git_diff_buffers(bytesOf(oldData), lengthOf(oldData), oldName.get(), bytesOf(newData),
                                      lengthOf(newData), newName.get(), &options, Payload::fileCallback,
                                      nullptr, Payload::hunkCallback, Payload::lineCallback, &payload));
}

void diffBlobToBuffer(const git_blob* oldBlob, const std::optional<QByteArray>& newData,
                      const std::optional<QString>& oldPath, const std::optional<QString>& newPath,
                      const git_diff_options& options, std::shared_ptr<Payload>& payload) {
  const CPath oldName(oldPath), newName(newPath);
  LibGitError::check(git_diff_blob_to_buffer(oldBlob, oldName.get(), bytesOf(newData), lengthOf(newData),
                                             newName.get(), &options, Payload::fileCallback, nullptr,
                                             Payload::hunkCallback, Payload::lineCallback, &payload));
}

void diffBlobs(const git_blob* oldBlob, const git_blob* newBlob, const std::optional<QString>& oldPath,
               const std::optional<QString>& newPath, const git_diff_options& options,
               std::shared_ptr<Payload>& payload) {
  const CPath oldName(oldPath), newName(newPath);
  LibGitError::check(git_diff_blobs(oldBlob, oldName.get(), newBlob, newName.get(), &options,
                                    Payload::fileCallback, nullptr, Payload::hunkCallback,
                                    Payload::lineCallback, &payload));
}

}  // namespace

std::vector<Delta> PatchGenerator::patchForBuffers(const std::optional<QByteArray>& oldData,
                                                   const std::optional<QByteArray>& newData,
                                                   const std::optional<QString>& oldPath,
                                                   const std::optional<QString>& newPath,
                                                   const git_diff_options& options,
                                                   const Encoding& encoding) {
  const LibGitScope library;
  auto payload = makePayload(encoding);
  diffBuffers(oldData, newData, oldPath, newPath, options, payload);
  return payload->finishedDeltas();
}

std::vector<Delta> PatchGenerator::patchForBlobAndBuffer(const std::optional<Blob>& oldBlob,
                                                         const std::optional<QByteArray>& newData,
                                                         const std::optional<QString>& oldPath,
                                                         const std::optional<QString>& newPath,
                                                         const git_diff_options& options,
                                                         const Encoding& encoding) {
  auto payload = makePayload(encoding);
  if (oldBlob) {
    oldBlob->repository()->withLock([&] {
      diffBlobToBuffer(oldBlob->libgitObject().object(), newData, oldPath, newPath, options, payload);
    });
  }
  return payload->finishedDeltas();
}

std::vector<Delta> PatchGenerator::patchForBlobs(const std::optional<Blob>& oldBlob,
                                                 const std::optional<Blob>& newBlob,
                                                 const std::optional<QString>& oldPath,
                                                 const std::optional<QString>& newPath,
                                                 const git_diff_options& options, const Encoding& encoding) {
  auto payload = makePayload(encoding);
  diffBlobs(oldBlob ? oldBlob->libgitObject().object() : nullptr,
            newBlob ? newBlob->libgitObject().object() : nullptr, oldPath, newPath, options, payload);
  return payload->finishedDeltas();
}

}  // namespace vantry
