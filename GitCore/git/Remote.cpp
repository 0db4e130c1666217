#include "GitCore/git/Remote.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"

#include <set>

namespace vantry {

Remote::Remote(LibGitHandle<git_remote> handle, std::shared_ptr<Repository> repository)
    : m_libgitObject(std::move(handle)), m_repository(std::move(repository)) {
  // A handle is made inside a lock section, which this one joins.
  m_repository->withLock([this] { m_name = QString::fromUtf8(git_remote_name(m_libgitObject.object())); });
}

std::optional<Commit> Remote::peeledCommit() const { return std::nullopt; }

OID Remote::oid() const { return OID::zero(); }

std::optional<QUrl> Remote::url() const {
  return withLock([this]() -> std::optional<QUrl> {
    const char* text = git_remote_url(m_libgitObject.object());
    if (!text) return std::nullopt;
    const QUrl url(QString::fromUtf8(text), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
  });
}

void Remote::rename(const QString& newName, const Repository& repository) const {
  withLock([&] {
    // The refspecs libgit2 left unchanged are not needed.
    git_strarray problems{nullptr, 0};
    const QByteArray oldName = QString::fromUtf8(git_remote_name(m_libgitObject.object())).toUtf8();
    const int status =
        git_remote_rename(&problems, repository.handle(), oldName.constData(), newName.toUtf8().constData());
    git_strarray_dispose(&problems);
    LibGitError::check(status);
  });
}

void Remote::storeURL(const Repository& repository) const {
  withLock([&] {
    const std::optional<QUrl> url = this->url();
    const QByteArray name = this->name().toUtf8();
    const QByteArray text = url ? url->toString(QUrl::FullyEncoded).toUtf8() : QByteArray();
    LibGitError::check(
        git_remote_set_url(repository.handle(), name.constData(), url ? text.constData() : nullptr));
  });
}

// --- Repository: remotes ----------------------------------------------------

// The names git_remote_list gives, from every "remote.<name>.url" and
// "remote.<name>.pushurl" entry, sorted and once each. Not through it:
// libgit2 1.5 matches each entry against a pattern there and never frees
// the match data of an entry that does not match, some 20 KB each time, so
// that every window that listed the remotes left memory behind.
QStringList Repository::unlockedRemoteNames() const {
  QStringList names;
  LibGitHandle<git_config> config;
  if (!LibGitError::succeeded(git_repository_config(out(config), handle()))) return names;
  std::set<QByteArray> found;
  const auto collect = [](const git_config_entry* entry, void* payload) {
    const QByteArrayView name(entry->name);
    constexpr QByteArrayView kPrefix("remote.");
    if (!name.startsWith(kPrefix)) return 0;
    const QByteArrayView rest = name.sliced(kPrefix.size());
    for (const QByteArrayView suffix : {QByteArrayView(".url"), QByteArrayView(".pushurl")}) {
      if (rest.endsWith(suffix)) {
        static_cast<std::set<QByteArray>*>(payload)->insert(rest.chopped(suffix.size()).toByteArray());
        break;
      }
    }
    return 0;
  };
  if (!LibGitError::succeeded(git_config_foreach(config.get(), collect, &found))) return names;
  for (const QByteArray& name : found) names.append(QString::fromUtf8(name));
  return names;
}

QStringList Repository::remoteNames() const {
  return withLock([this] { return unlockedRemoteNames(); });
}

QList<std::shared_ptr<Remote>> Repository::unlockedRemotes() const {
  QList<std::shared_ptr<Remote>> remotes;
  for (const QString& name : remoteNames()) {
    LibGitHandle<git_remote> remote;
    if (!LibGitError::succeeded(git_remote_lookup(out(remote), handle(), name.toUtf8().constData())))
      continue;
    if (remote) remotes.append(std::make_shared<Remote>(std::move(remote), repository()));
  }
  return remotes;
}

QList<std::shared_ptr<Remote>> Repository::remotes() const {
  return withLock([this] { return unlockedRemotes(); });
}

std::shared_ptr<Remote> Repository::remote(const QString& name) const {
  for (const std::shared_ptr<Remote>& remote : remotes()) {
    if (remote->name() == name) return remote;
  }
  return nullptr;
}

}  // namespace vantry
