#pragma once

#include <QIcon>
#include <QMimeType>
#include <QString>
#include <QStringList>

namespace vantry {

// The icon of a file, for every list that shows files: of the file's own
// content type when a file exists at the path, else of the type its name
// suggests, else a fallback that each list chooses. Reads the file system;
// any thread for the names, the main thread for icons.
class FileIconImage {
 public:
  // What the changed-files list shows for a file of no known type: generic
  // data, or a generic document when the icon theme lacks even that.
  static const QStringList& documentFallback();

  // The icon of a changed file of a repository. `relativePath` is joined
  // to `repositoryRoot` as a path; one that leads outside the repository
  // is only looked at by its name. Never null while the theme is installed.
  static QIcon icon(const QString& repositoryRoot, const QString& relativePath);

  // The type of the file at `path`, read from it when it exists, else the
  // one its name names; invalid when neither says anything.
  static QMimeType type(const QString& path);
  // The type of a file named `fileName` by its name alone; never reads.
  static QMimeType typeByName(const QString& fileName);
  // The theme icon names to try for `type`, most specific first: its own,
  // its family's (text, image, ...), then `fallback`; only `fallback` for
  // an invalid type.
  static QStringList iconNames(const QMimeType& type, const QStringList& fallback);
  static QStringList iconNames(const QString& path, const QStringList& fallback) {
    return iconNames(type(path), fallback);
  }
};

}  // namespace vantry
