/*
 * Builds the marker strings of a conflict from a length that the path's git attribute can set.
 * conflictMarkers looks the length up under the repository lock and passes it to the constructor,
 * which replaces unusable lengths.
 */
#include "GitCore/repository/ConflictMarkers.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"

namespace vantry {

// The range is checked before any string is built: 20 gives twenty characters each, while 0 or
// 5000 gives seven, with `length` still 0 or 5000.
ConflictMarkers::ConflictMarkers(std::int64_t markerLength) : length(markerLength) {
  const qsizetype count =
      length >= kMinimumLength && length <= kMaximumLength ? qsizetype(length) : kDefaultLength;
  start = QString(count, QLatin1Char('<'));
  end = QString(count, QLatin1Char('>'));
  original = QString(count, QLatin1Char('|'));
  divider = QString(count, QLatin1Char('='));
}

const ConflictMarkers& ConflictMarkers::defaultMarkers() {
  static const ConflictMarkers markers(kDefaultLength);
  return markers;
}

std::int64_t conflictMarkerSize(const Repository& repository, const QString& path) {
  const char* value = nullptr;
  const QByteArray pathBytes = path.toUtf8();
  const int status =
      git_attr_get(&value, repository.handle(), 0, pathBytes.constData(), "conflict-marker-size");
  if (!LibGitError::succeeded(status)) return ConflictMarkers::kDefaultLength;
  // An attribute that is merely set or unset has no string value and counts as unspecified.
  if (!value || git_attr_value(value) != GIT_ATTR_VALUE_STRING) return ConflictMarkers::kDefaultLength;
  const QByteArray text(value);
  bool ok = false;
  // "12" gives 12, while "12abc" fails and gives the default.
  const qlonglong size = text.toLongLong(&ok, 10);
  // toLongLong accepts surrounding blanks; a decimal integer has none.
  if (!ok || text.isEmpty() || text.trimmed() != text) return ConflictMarkers::kDefaultLength;
  return size;
}

ConflictMarkers conflictMarkers(const Repository& repository, const QString& path) {
  return repository.withLock([&] { return ConflictMarkers(conflictMarkerSize(repository, path)); });
}

}  // namespace vantry
