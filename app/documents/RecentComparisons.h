#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

namespace vantry::app {

// Where comparisons are kept among the recent ones: one folder per
// comparison, named by a UUID, in "Recent Comparisons" of the user's caches
// folder, holding the package named after the comparison's title.
class RecentComparisons {
 public:
  static constexpr qsizetype kMaximumFileNameBytes = 255;  // NAME_MAX of the file systems we run on
  static inline const QString kPackageExtension = QStringLiteral(".vantry");

  static QString folder();
  // The package's file name for `title`, percent-encoded but for the
  // characters a URL path allows (never "/"), blanks, "↔" and U+FE0E; a
  // title too long for a file name is cut at a character boundary and ended
  // with an encoded "…", so that the name with its extension fits.
  static QString packageFileName(const QString& title);
  // Whether `url` lies inside the folder, by canonical whole components.
  static bool contains(const QUrl& url);

  // Deletes what the folder holds beyond the recent comparisons: anything
  // that is not a comparison's folder, a package that is not among `recent`,
  // cannot be read, compares nothing, or repeats one kept before it. Paths
  // are compared canonical; a folder that holds the package of an open
  // document (`held`) is never deleted. Links are removed, never followed;
  // a recent package that cannot be read is logged as it goes.
  //
  // Asks for the pass and returns at once: passes read every recent package,
  // so they run on the shared pool, one at a time. Requests that arrive
  // before a pass starts are one pass, with the latest arguments.
  static void prune(const QList<QUrl>& recent, const QList<QUrl>& held);

  // Runs the pass asked for last, if it has not started yet, then `read`,
  // with no pass between them: `read` sees the folder as the passes asked
  // for so far leave it. Blocks on the disk, so never on the main thread.
  static void afterPruning(const std::function<void()>& read);
};

}  // namespace vantry::app
