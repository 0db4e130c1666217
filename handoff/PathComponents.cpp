/*
 * Answers by comparing text alone whether one path is or lies below another, without touching the
 * file system.
 */
#include "handoff/PathComponents.h"

namespace vantry {

bool isPathInside(const QString& path, const QString& folder) {
  // An empty folder would otherwise give the prefix "/" and contain every absolute path.
  if (folder.isEmpty()) return false;
  if (folder == QLatin1String("/")) return path.startsWith(QLatin1Char('/'));
  QString prefix = folder;
  while (prefix.size() > 1 && prefix.endsWith(QLatin1Char('/'))) prefix.chop(1);
  return path == prefix || path.startsWith(prefix + QLatin1Char('/'));
}

}  // namespace vantry
