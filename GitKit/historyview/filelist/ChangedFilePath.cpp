/*
 * Cuts a path into folder, file name and extension, leaving the split itself to ComparableDelta.
 */
#include "GitKit/historyview/filelist/ChangedFilePath.h"

#include "GitCore/diff/ComparableDelta.h"

namespace vantry::changedFilePath {

QString directory(const QString& path) { return ComparableDelta::splitPath(path).first; }

QString fileName(const QString& path) { return ComparableDelta::splitPath(path).second; }

QString extension(const QString& path) {
  const QString name = fileName(path);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // Without a period the index is -1 and for ".gitignore" it is 0, so both give an empty
  // extension.
  if (dot <= 0) return QString();
  return name.mid(dot + 1);
}

}  // namespace vantry::changedFilePath
