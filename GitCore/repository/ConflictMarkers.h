#pragma once

#include <QString>

#include <cstdint>

namespace vantry {

class Repository;

// The four marker strings of a git conflict, all of one length.
struct ConflictMarkers {
  // Lengths outside kMinimumLength to kMaximumLength give 7-character
  // markers; `length` keeps the value asked for.
  explicit ConflictMarkers(std::int64_t length);

  static constexpr std::int64_t kDefaultLength = 7;
  static constexpr std::int64_t kMinimumLength = 1;
  static constexpr std::int64_t kMaximumLength = 1024;

  // The length-7 markers.
  static const ConflictMarkers& defaultMarkers();

  std::int64_t length;
  QString start;     // "<" repeated
  QString end;       // ">" repeated
  QString original;  // "|" repeated
  QString divider;   // "=" repeated
};

// The markers for `path` (relative to the working tree), sized by its
// "conflict-marker-size" attribute. Never fails; takes the repository lock.
ConflictMarkers conflictMarkers(const Repository& repository, const QString& path);
// The attribute's integer value, or 7 when it is unspecified, empty, no
// decimal integer or cannot be read (logged). Inside the lock.
std::int64_t conflictMarkerSize(const Repository& repository, const QString& path);

}  // namespace vantry
