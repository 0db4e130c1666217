/*
 * Answers submodule queries from two tables, one of submodules by path and one of their statuses,
 * under the tracker's lock. The look-ups first call updateIfNeeded(), which runs update() if a
 * refresh has marked the tracker stale. Statuses are then dropped and read again one by one on
 * demand, while the path table is usually kept.
 */
#include "GitCore/repository/SubmoduleTracker.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/repository/RepositoryController.h"

#include <QFileInfo>

namespace vantry {

SubmoduleTracker::SubmoduleTracker(const std::shared_ptr<RepositoryController>& repositoryController)
    : StateTrackerBase(repositoryController) {}

void SubmoduleTracker::update() {
  const std::shared_ptr<Repository> repository = this->repository();
  if (!repository) return;
  // Must precede the date test below: statuses can change while the "modules" folder does not, and
  // the early return would keep old ones.
  m_pathToSubmoduleStatus.clear();

  if (const std::optional<QString> modules = repository->path(GIT_REPOSITORY_ITEM_MODULES)) {
    const QFileInfo info(*modules);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    if (modified.isValid()) {
      const std::optional<QDateTime> previous = m_lastModifiedDate;
      m_lastModifiedDate = modified;
      // An equal or earlier date keeps the path table. With 10:00 recorded, 10:00 again returns
      // here and 10:05 rebuilds; the first run, or a missing folder, always rebuilds.
      if (previous && !(*previous < modified)) return;
    }
  }

  m_pathToSubmodule.clear();
  for (const Submodule& submodule : repository->withLock([&] { return repository->unlockedSubmodules(); }))
    m_pathToSubmodule.insert(repository->withLock([&] { return submodule.unlockedPath(); }), submodule);
}

int SubmoduleTracker::submoduleCount() {
  // The lock spans both the update and the read, so another thread cannot rebuild the table in
  // between; updateIfNeeded() takes it again, which needs a recursive lock.
  return lock().perform([&] {
    updateIfNeeded();
    return int(m_pathToSubmodule.size());
  });
}

std::optional<Submodule> SubmoduleTracker::submodule(const QString& path) {
  return lock().perform([&]() -> std::optional<Submodule> {
    updateIfNeeded();
    const auto found = m_pathToSubmodule.constFind(path);
    if (found == m_pathToSubmodule.cend()) return std::nullopt;
    return *found;
  });
}

std::pair<QList<Submodule>, QStringList> SubmoduleTracker::submodules(const QStringList& paths) {
  return lock().perform([&] {
    updateIfNeeded();
    std::pair<QList<Submodule>, QStringList> result;
    for (const QString& path : paths) {
      updateIfNeeded();
      const auto found = m_pathToSubmodule.constFind(path);
      if (found != m_pathToSubmodule.cend())
        result.first.append(*found);
      else
        result.second.append(path);
    }
    return result;
  });
}

std::optional<Submodule::Status> SubmoduleTracker::status(const QString& path) {
  return lock().perform([&]() -> std::optional<Submodule::Status> {
    updateIfNeeded();
    if (const auto cached = m_pathToSubmoduleStatus.constFind(path); cached != m_pathToSubmoduleStatus.cend())
      return *cached;
    const auto found = m_pathToSubmodule.constFind(path);
    if (found == m_pathToSubmodule.cend()) return std::nullopt;
    const Submodule submodule = *found;
    // Counts attempts, including those that throw, but not answers from the cache.
    ++m_statusReadCount;
    try {
      const Submodule::Status status = submodule.withLock([&] { return submodule.unlockedStatus(-1); });
      m_pathToSubmoduleStatus.insert(path, status);
      return status;
    } catch (const LibGitError&) {
      // A failure is not cached, so the next call for this path asks again.
      return std::nullopt;
    }
  });
}

bool SubmoduleTracker::isWorkingDirectoryDirty(const QString& path) {
  const std::optional<Submodule::Status> status = this->status(path);
  // An unknown path or a failed read counts as not dirty. One bit of the mask is enough: 0x1000 &
  // 0x3800 is nonzero, 0x0400 & 0x3800 is zero.
  return status && (unsigned(status->rawValue()) & kWorkingDirectoryDirtyMask) != 0;
}

bool SubmoduleTracker::isSubmodule(const QString& path) {
  return lock().perform([&] {
    updateIfNeeded();
    return m_pathToSubmodule.contains(path);
  });
}

std::optional<QDateTime> SubmoduleTracker::lastModifiedDate() const {
  // Does not trigger an update: it gives the date the last update saw, or none before that.
  return lock().perform([&] { return m_lastModifiedDate; });
}

int SubmoduleTracker::statusReadCount() const {
  return lock().perform([&] { return m_statusReadCount; });
}

}  // namespace vantry
