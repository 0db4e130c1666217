#pragma once

#include "GitCore/repository/Source.h"

#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

namespace vantry {

class Commit;
class OID;
class Repository;
class TreeCache;

// A path filter: the commits reachable from a source that change one of a
// list of repository-relative paths. While a walk goes from newer to older
// commits it follows renames, appending a file's earlier names to its paths
// and announcing them with "filterDidFindRenamedFiles". The paths are read
// and written one at a time from any thread and only ever grow.
class CommitFilter {
 public:
  // Posted on the main queue with the repository as object and the key
  // "newPaths" holding the earlier names found by one check.
  static QString filterDidFindRenamedFilesNotification() {
    return QStringLiteral("filterDidFindRenamedFiles");
  }

  // None for an empty path list.
  static std::shared_ptr<CommitFilter> make(Source source, QStringList paths);
  CommitFilter(Source source, QStringList paths);
  CommitFilter(const CommitFilter&) = delete;
  CommitFilter& operator=(const CommitFilter&) = delete;

  const Source& source() const { return m_source; }
  // A copy of the list, and its replacement; safe from any thread.
  QStringList paths() const;
  void setPaths(QStringList paths);
  // Extends the list at its end in one step, so that names found by checks
  // of two result sets on other threads are never lost.
  void appendPaths(const QStringList& paths);

  // Whether the commit changes one of the paths; a commit that added a path
  // by renaming a file extends the paths with the old name. Blocks on
  // libgit2: call it off the main thread, outside the repository lock.
  bool isIncluded(const Commit& commit, TreeCache& treeCache);
  // A merge belongs when some path differs from every parent's.
  bool isMergeIncluded(const Commit& commit, TreeCache& treeCache);
  // The path that `commit` renamed to `path`, if any.
  static std::optional<QString> renameSource(const QString& path, const Commit& commit);
  static void postRenamedFiles(const QStringList& paths, const std::shared_ptr<Repository>& repository);

  friend bool operator==(const CommitFilter& a, const CommitFilter& b) {
    return a.m_source == b.m_source && a.paths() == b.paths();
  }

 private:
  // The root trees of the commit's parents, in order, as the repository's
  // commit-graph holds them; none when it does not hold the commit.
  std::optional<QList<OID>> parentTreesFromGraph(const Commit& commit);

  Source m_source;
  // Held only to copy or extend the list: a check on a worker reads it once
  // per commit, so it must not cost a thread switch.
  mutable std::mutex m_pathsMutex;
  QStringList m_paths;
};

}  // namespace vantry
