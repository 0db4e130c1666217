#pragma once

#include "GitCore/git/Commit.h"
#include "GitCore/git/GitObject.h"
#include "GitCore/git/LibGitObject.h"

#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace vantry {

class Repository;

// One configured remote as its handle read it at look-up; later changes of
// the configuration are not followed. Held by shared_ptr; equal and hashed
// by name (case-sensitive), which is read once, when the remote is made, so
// that comparing published states never waits for the repository lock.
class Remote final : public GitObject<git_remote> {
 public:
  Remote(LibGitHandle<git_remote> handle, std::shared_ptr<Repository> repository);

  // git_remote_name; a looked-up remote always has one.
  QString name() const override { return m_name; }
  std::shared_ptr<Repository> repository() const override { return m_repository; }
  std::optional<Commit> peeledCommit() const override;
  const LibGitObject<git_remote>& libgitObject() const override { return m_libgitObject; }
  // A remote is no git object: always zero.
  OID oid() const override;

  // The fetch URL; none when the remote has none or it is no valid URL.
  std::optional<QUrl> url() const;

  // Renames the remote in `repository`'s configuration. This object keeps
  // its old handle and name: look the remote up again to see the new one.
  // Throws LibGitError (an invalid or existing name).
  void rename(const QString& newName, const Repository& repository) const;
  // Writes url() under this remote's name into `repository`'s configuration,
  // removing the entry when there is none. Throws LibGitError.
  void storeURL(const Repository& repository) const;

  friend bool operator==(const Remote& a, const Remote& b) { return a.name() == b.name(); }

 private:
  LibGitObject<git_remote> m_libgitObject;
  std::shared_ptr<Repository> m_repository;
  QString m_name;
};

inline size_t qHash(const Remote& remote, size_t seed = 0) { return qHash(remote.name(), seed); }

}  // namespace vantry
