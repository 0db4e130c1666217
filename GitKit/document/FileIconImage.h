#pragma once

#include <QIcon>
#include <QString>

namespace vantry {

// The icon of a file of a repository: of the file's own content type when a
// file exists at the path, else of the type its name suggests; a generic
// document icon when the icon theme has neither. Never null while the theme
// is installed.
class FileIconImage {
 public:
  // `relativePath` is joined to `repositoryRoot` as a path; one that leads
  // outside the repository is only looked at by its name.
  static QIcon icon(const QString& repositoryRoot, const QString& relativePath);
};

}  // namespace vantry
