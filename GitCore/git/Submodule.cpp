#include "GitCore/git/Submodule.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"

namespace vantry {

namespace {

int collectName(git_submodule* submodule, const char*, void* payload) {
  if (submodule && payload)
    static_cast<QStringList*>(payload)->append(QString::fromUtf8(git_submodule_name(submodule)));
  return 0;
}

}  // namespace

Submodule::Submodule(LibGitHandle<git_submodule> handle, std::shared_ptr<Repository> repository)
    : m_libgitObject(std::move(handle)), m_repository(std::move(repository)) {}

QString Submodule::name() const {
  return withLock([this] { return unlockedName(); });
}

OID Submodule::oid() const { return OID::zero(); }

QString Submodule::path() const {
  return withLock([this] { return unlockedPath(); });
}

QString Submodule::unlockedName() const {
  return QString::fromUtf8(git_submodule_name(m_libgitObject.object()));
}

QString Submodule::unlockedPath() const {
  return QString::fromUtf8(git_submodule_path(m_libgitObject.object()));
}

Submodule::Status Submodule::unlockedStatus(std::int64_t ignore) const {
  const QByteArray name = this->name().toUtf8();
  unsigned int flags = 0;
  LibGitError::check(git_submodule_status(&flags, m_repository->handle(), name.constData(),
                                          static_cast<git_submodule_ignore_t>(std::int32_t(ignore))));
  return Status::fromGitFlags(flags);
}

bool operator==(const Submodule& a, const Submodule& b) {
  return a.name() == b.name() && a.path() == b.path();
}

size_t qHash(const Submodule& submodule, size_t seed) {
  return qHashMulti(seed, submodule.name(), submodule.path());
}

// --- Repository: submodules -------------------------------------------------

QList<Submodule> Repository::unlockedSubmodules() const {
  // Names first, then a look-up each, so that every Submodule owns a handle
  // of its own rather than one libgit2 lends the callback.
  // A listing that fails (logged) keeps the names it gave before.
  QStringList names;
  LibGitError::succeeded(git_submodule_foreach(handle(), collectName, &names));
  QList<Submodule> submodules;
  for (const QString& name : names) {
    LibGitHandle<git_submodule> submodule;
    if (!LibGitError::succeeded(git_submodule_lookup(out(submodule), handle(), name.toUtf8().constData())))
      continue;
    if (submodule) submodules.append(Submodule(std::move(submodule), repository()));
  }
  return submodules;
}

QList<Submodule> Repository::submodules() const {
  return withLock([this] { return unlockedSubmodules(); });
}

}  // namespace vantry
