#pragma once

#include <QString>
#include <QUrl>

namespace vantry::app {

// Where comparisons are kept among the recent ones: one folder per
// comparison, named by a UUID, in "Recent Comparisons" of the user's caches
// folder, holding the package named after the comparison's title.
class RecentComparisons {
 public:
  static constexpr qsizetype kMaximumFileNameBytes = 255;  // NAME_MAX of the file systems we run on
  static inline const QString kPackageExtension = QStringLiteral(".vantry");

  static QString folder();
  // The package's file name for `title`: "/" written as "%2F", and a title
  // too long for a file name cut at a character boundary and ended with
  // "…", so that the name with its extension fits.
  static QString packageFileName(const QString& title);
  // Whether `url` lies inside the folder, by canonical whole components.
  static bool contains(const QUrl& url);
};

}  // namespace vantry::app
