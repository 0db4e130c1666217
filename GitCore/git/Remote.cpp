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

namespace {

// The configuration a remote is read from: the names git_remote_list gives,
// from every "remote.<name>.url" and "remote.<name>.pushurl" entry, sorted
// and once each, and every entry git_remote_lookup reads (the remotes' own,
// the URL rewrites, the fetch defaults), names and values in order.
struct RemoteEntries {
  std::set<QByteArray> names;
  QByteArray entries;
};

// Not through git_remote_list: libgit2 1.5 matches each entry against a
// pattern there and never frees the match data of an entry that does not
// match, some 20 KB each time, so that every window that listed the
// remotes left memory behind.
std::optional<RemoteEntries> readRemoteEntries(git_repository* repository) {
  LibGitHandle<git_config> config;
  if (!LibGitError::succeeded(git_repository_config(out(config), repository))) return std::nullopt;
  RemoteEntries found;
  const auto collect = [](const git_config_entry* entry, void* payload) {
    auto& into = *static_cast<RemoteEntries*>(payload);
    const QByteArrayView name(entry->name);
    constexpr QByteArrayView kPrefix("remote.");
    if (!name.startsWith(kPrefix) && !name.startsWith("url.") && !name.startsWith("fetch.")) return 0;
    into.entries.append(name).append('\0').append(entry->value ? entry->value : "").append('\0');
    if (!name.startsWith(kPrefix)) return 0;
    const QByteArrayView rest = name.sliced(kPrefix.size());
    for (const QByteArrayView suffix : {QByteArrayView(".url"), QByteArrayView(".pushurl")}) {
      if (rest.endsWith(suffix)) {
        into.names.insert(rest.chopped(suffix.size()).toByteArray());
        break;
      }
    }
    return 0;
  };
  if (!LibGitError::succeeded(git_config_foreach(config.get(), collect, &found))) return std::nullopt;
  return found;
}

}  // namespace

QStringList Repository::unlockedRemoteNames() const {
  QStringList names;
  if (const std::optional<RemoteEntries> found = readRemoteEntries(handle())) {
    for (const QByteArray& name : found->names) names.append(QString::fromUtf8(name));
  }
  return names;
}

QStringList Repository::remoteNames() const {
  return withLock([this] { return unlockedRemoteNames(); });
}

// git_remote_lookup matches every configuration entry against the URL
// rewrite patterns, leaking as git_remote_list does, and the repository's
// state lists its remotes at every refresh: the remotes are looked up again
// only when their entries changed, and each caller gets copies of its own.
QList<std::shared_ptr<Remote>> Repository::unlockedRemotes() const {
  QList<std::shared_ptr<Remote>> remotes;
  const std::optional<RemoteEntries> found = readRemoteEntries(handle());
  if (!found) return remotes;
  if (found->entries != m_remoteEntries) {
    m_lookedUpRemotes.clear();
    for (const QByteArray& name : found->names) {
      LibGitHandle<git_remote> remote;
      const int status = git_remote_lookup(out(remote), handle(), name.constData());
      if (LibGitError::succeeded(status) && remote) m_lookedUpRemotes.push_back(std::move(remote));
    }
    m_remoteEntries = found->entries;
  }
  for (const LibGitHandle<git_remote>& lookedUp : m_lookedUpRemotes) {
    LibGitHandle<git_remote> copy;
    const int status = git_remote_dup(out(copy), lookedUp.get());
    if (LibGitError::succeeded(status) && copy)
      remotes.append(std::make_shared<Remote>(std::move(copy), repository()));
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
