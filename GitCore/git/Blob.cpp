/*
 * Looks up blobs and hands out their content as raw bytes, as decoded text or as a checkout would
 * write it. Lookups by tree entry, id, index entry or work-tree path end in a Blob that holds the
 * libgit2 handle and its repository. The reading methods work under the repository lock on
 * unlockedData, a view into libgit2's memory, so what they return must be a copy of its own.
 */
#include "GitCore/git/Blob.h"

#include "GitCore/git/IndexEntry.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/TreeEntry.h"
#include "Utilities/TextEncoding.h"
#include "platform/FileWriter.h"

#include <QScopeGuard>

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace vantry {

namespace {

// Takes no lock itself; the caller must hold the repository's.
LibGitHandle<git_blob> lookUpBlob(git_repository* repository, const OID& oid) {
  LibGitHandle<git_blob> blob;
  LibGitError::check(git_blob_lookup(out(blob), repository, oid.get()));
  return blob;
}

void writeFile(const QString& path, const QByteArray& bytes) {
  try {
    platform::FileWriter::write(path, bytes);
  } catch (const platform::FileWriteError& error) {
    // A code of 0 would read as success in std::error_code, so an error without a number is
    // reported as a general I/O error.
    const std::error_code code = error.error() != 0 ? std::error_code(error.error(), std::generic_category())
                                                    : std::make_error_code(std::errc::io_error);
    throw std::filesystem::filesystem_error(error.reason().toStdString(), path.toStdString(), code);
  }
}

}  // namespace

Blob::Blob(LibGitHandle<git_blob> handle, std::shared_ptr<Repository> repository)
    : m_libgitObject(std::move(handle)), m_repository(std::move(repository)) {}

std::optional<Blob> Blob::make(const TreeEntry& entry, const std::shared_ptr<Repository>& repository) {
  if (entry.isTree()) return std::nullopt;
  return repository->withLock([&]() -> std::optional<Blob> {
    // The lookup uses the repository handle that owns the entry's tree, while the new Blob keeps
    // the `repository` passed in.
    LibGitHandle<git_blob> blob =
        lookUpBlob(git_tree_owner(entry.parent().libgitObject().object()), entry.oid());
    if (!blob) return std::nullopt;
    return Blob(std::move(blob), repository);
  });
}

QString Blob::name() const { return QStringLiteral("[blob]"); }

std::optional<Commit> Blob::peeledCommit() const {
  return peelToCommit(m_repository, reinterpret_cast<const git_object*>(m_libgitObject.object()));
}

// Copies nothing: the array points into the blob's own buffer and is valid only while the handle
// lives. Copying the QByteArray still shares that pointer; only detach() or a deep copy cuts the
// tie.
QByteArray Blob::unlockedData() const {
  const void* content = git_blob_rawcontent(m_libgitObject.object());
  if (!content) return QByteArray();
  return QByteArray::fromRawData(static_cast<const char*>(content),
                                 qsizetype(git_blob_rawsize(m_libgitObject.object())));
}

Encoding Blob::encoding() const {
  return withLock([this] { return vantry::encoding(unlockedData()); });
}

QString Blob::text() const {
  return withLock([this] {
    const QByteArray bytes = unlockedData();
    const Encoding detected = vantry::encoding(bytes);
    std::optional<QString> text = detected.isUtf8() ? string(bytes) : string(bytes, detected);
    // Bytes the detected charset cannot decode still show as text.
    if (!text && !detected.isUtf8()) text = string(bytes);
    // Content that no attempt could decode comes out as an empty text, which callers cannot tell
    // from an empty blob.
    return text.value_or(QString());
  });
}

std::optional<QByteArray> Blob::utf8Data() const {
  return withLock([this]() -> std::optional<QByteArray> {
    std::optional<QByteArray> converted = detectEncodingAndConvertToUTF8(unlockedData());
    // The result may be the same view of libgit2's buffer: copy it out.
    if (converted) converted->detach();
    return converted;
  });
}

QByteArray Blob::checkedOutData(const QString& checkedOutAs) const {
  return withLock([&] {
    git_buf filtered = GIT_BUF_INIT;
    git_blob_filter_options options;
    LibGitError::check(git_blob_filter_options_init(&options, GIT_BLOB_FILTER_OPTIONS_VERSION));
    // With this flag a binary blob filters to nothing at all; the filters
    // tell binary content apart themselves, as git's do.
    options.flags &= ~std::uint32_t(GIT_BLOB_FILTER_CHECK_FOR_BINARY);
    // The path serves to look up the attributes that choose the filters. With eol=crlf set for it,
    // the 2 bytes "x\n" come out as the 3 bytes "x\r\n".
    const QByteArray asPath = checkedOutAs.toUtf8();
    const int result = git_blob_filter(&filtered, m_libgitObject.object(), asPath.constData(), &options);
    // Set up before the result is checked, so that the buffer is also released when the check
    // throws.
    const auto freed = qScopeGuard([&] { git_buf_dispose(&filtered); });
    LibGitError::check(result);
    // The deep copy is made before the guard disposes of the buffer.
    return QByteArray(filtered.ptr, qsizetype(filtered.size));
  });
}

// The content is complete before the file is touched, so a failing filter leaves the target as it
// was. The lock is taken only for the filtering, not for the writing.
void Blob::write(const QUrl& url, const QString& checkedOutAs) const {
  writeFile(url.toLocalFile(), checkedOutData(checkedOutAs));
}

// --- Repository: blobs ------------------------------------------------------

std::optional<Blob> Repository::unlockedBlob(const OID& oid) const {
  LibGitHandle<git_blob> blob = lookUpBlob(handle(), oid);
  if (!blob) return std::nullopt;
  return Blob(std::move(blob), repository());
}

std::optional<Blob> Repository::blob(const OID& oid) const {
  return withLock([&] { return unlockedBlob(oid); });
}

// Only the entry's id counts; its path and mode play no part.
std::optional<Blob> Repository::blob(const IndexEntry& entry) const { return blob(entry.oid()); }

std::optional<Blob> Repository::unlockedBlobFromWorkingTree(const QString& path) const {
  git_oid id;
  // Besides reading the file, this stores its content as an object in the repository's database.
  // The path is relative to the working directory.
  LibGitError::check(git_blob_create_from_workdir(&id, handle(), path.toUtf8().constData()));
  // blob() takes the lock again while blobFromWorkingTree already holds it, so this relies on
  // withLock being re-entrant.
  return blob(OID(id));
}

std::optional<Blob> Repository::blobFromWorkingTree(const QString& path) const {
  return withLock([&] { return unlockedBlobFromWorkingTree(path); });
}

}  // namespace vantry
