#pragma once

#include "GitCore/git/LibGitObject.h"

#include <QString>

#include <memory>
#include <optional>

namespace vantry {

class Repository;

// A git configuration read and written as text by dotted key: a
// repository's (its own file over the user's and the system's) or the
// user's global one. No operation throws: libgit2 failures are logged and
// end in the empty result. A repository's configuration runs its calls
// under the repository lock; a global one is used by one thread at a time.
class Config {
 public:
  // The user's global configuration, opened afresh on each call. It holds
  // one initialisation of libgit2 until it goes. None when libgit2 builds
  // none, or when one of its files is no regular file (nothing is logged).
  static std::shared_ptr<Config> global();

  Config(LibGitObject<git_config> object, std::shared_ptr<Repository> repository, bool isGlobal);
  ~Config();
  Config(const Config&) = delete;
  Config& operator=(const Config&) = delete;

  const LibGitObject<git_config>& libGitObject() const { return m_libGitObject; }
  const std::shared_ptr<Repository>& repository() const { return m_repository; }
  bool isGlobal() const { return m_isGlobal; }

  // None when the key is not set (noted at debug level only) or unreadable
  // (logged as an error).
  std::optional<QString> string(const QString& key) const;
  void set(const QString& value, const QString& key);
  // Deletes the key at the first writable level.
  void removeValue(const QString& key);

  // init.defaultBranch; "master" when unset or empty.
  QString defaultBranchName() const;
  void setDefaultBranchName(const QString& name);

 private:
  template <class F>
  auto run(F&& body) const;

  LibGitObject<git_config> m_libGitObject;
  std::shared_ptr<Repository> m_repository;
  bool m_isGlobal;
};

}  // namespace vantry
