#pragma once

#include "GitCore/git/Commit.h"
#include "GitCore/git/GitObject.h"
#include "GitCore/git/LibGitObject.h"
#include "Utilities/Encoding.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace vantry {

class Repository;
class TreeEntry;

// One file content of a repository's object database. Copies share the
// handle. Equal and hashed by the object id.
class Blob final : public GitObject<git_blob> {
 public:
  Blob(LibGitHandle<git_blob> handle, std::shared_ptr<Repository> repository);

  // The blob a file entry names, looked up in the repository of the entry's
  // parent tree; none without a libgit2 call for a subfolder entry. Throws
  // LibGitError (a submodule entry names a commit).
  static std::optional<Blob> make(const TreeEntry& entry, const std::shared_ptr<Repository>& repository);

  QString name() const override;  // "[blob]"
  std::shared_ptr<Repository> repository() const override { return m_repository; }
  // Throws: a blob never leads to a commit.
  std::optional<Commit> peeledCommit() const override;
  const LibGitObject<git_blob>& libgitObject() const override { return m_libgitObject; }
  OID oid() const override { return gitObjectId(m_libgitObject.object()); }

  // The raw content, not copied: a view of libgit2's buffer that is valid
  // only while this blob lives (copy whatever must outlive it). Inside the
  // lock.
  QByteArray unlockedData() const;
  // The detected encoding of the content (mark, UTF-8, charset detection).
  Encoding encoding() const;
  // The content as text in its detected encoding; bytes that encoding
  // cannot decode fall back to the shared fallback decoding, and the empty
  // text only when that fails too. Never fails.
  QString text() const;
  // The content converted to UTF-8; none when the conversion fails.
  std::optional<QByteArray> utf8Data() const;
  // The content as git's checkout writes it for the repository path
  // `checkedOutAs` (the line-end and ident filters its attributes and the
  // configuration ask for). Throws LibGitError from a filter.
  QByteArray checkedOutData(const QString& checkedOutAs) const;
  // Writes the content to the file at `url` as git's checkout writes it for
  // the repository path `checkedOutAs` (the line-end and ident filters and
  // the filter driver its attributes and the configuration ask for; nothing
  // is written when a required driver fails), replacing the file
  // atomically (a temporary file beside it, then renamed). Throws
  // std::filesystem::filesystem_error, or LibGitError from a filter.
  void write(const QUrl& url, const QString& checkedOutAs) const;

  friend bool operator==(const Blob& a, const Blob& b) { return a.oid() == b.oid(); }

 private:
  LibGitObject<git_blob> m_libgitObject;
  std::shared_ptr<Repository> m_repository;
};

inline size_t qHash(const Blob& blob, size_t seed = 0) { return blob.hashValue(seed); }

}  // namespace vantry
