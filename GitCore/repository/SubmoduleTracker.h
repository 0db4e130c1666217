#pragma once

#include "GitCore/git/Submodule.h"
#include "GitCore/repository/StateTrackerBase.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace vantry {

// What the users of a controller's submodule tracker ask of it.
class SubmoduleTrackerProtocol {
 public:
  virtual ~SubmoduleTrackerProtocol() = default;
  virtual int submoduleCount() = 0;
  virtual std::optional<Submodule> submodule(const QString& path) = 0;
  // The submodules found, and the paths for which none was, in order.
  virtual std::pair<QList<Submodule>, QStringList> submodules(const QStringList& paths) = 0;
  virtual std::optional<Submodule::Status> status(const QString& path) = 0;
  virtual bool isWorkingDirectoryDirty(const QString& path) = 0;
  virtual bool isSubmodule(const QString& path) = 0;
};

// The submodules of one repository by path, and their statuses, kept until a
// diff-change refresh marks them stale. The path table is rebuilt only when
// the git folder's "modules" folder has a newer modification date. Queries
// may come from any thread.
class SubmoduleTracker : public StateTrackerBase, public SubmoduleTrackerProtocol {
 public:
  // libgit2's GIT_SUBMODULE_STATUS_IS_WD_DIRTY flags.
  static constexpr unsigned kWorkingDirectoryDirtyMask = 0x3800;

  explicit SubmoduleTracker(const std::shared_ptr<RepositoryController>& repositoryController);

  RefreshTrigger refreshTrigger() const override { return RefreshTrigger(48); }

  int submoduleCount() override;
  std::optional<Submodule> submodule(const QString& path) override;
  std::pair<QList<Submodule>, QStringList> submodules(const QStringList& paths) override;
  std::optional<Submodule::Status> status(const QString& path) override;
  bool isWorkingDirectoryDirty(const QString& path) override;
  bool isSubmodule(const QString& path) override;

  std::optional<QDateTime> lastModifiedDate() const;
  // The number of statuses asked of libgit2 since the tracker was made.
  int statusReadCount() const;

 protected:
  void update() override;

 private:
  std::optional<QDateTime> m_lastModifiedDate;
  QHash<QString, Submodule> m_pathToSubmodule;
  QHash<QString, Submodule::Status> m_pathToSubmoduleStatus;
  int m_statusReadCount = 0;
};

}  // namespace vantry
