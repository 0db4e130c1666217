#pragma once

#include <QString>

namespace vantry {

struct Line;

// What a screen reader says before a diff line, which colour and gutter
// tell a sighted reader: whether the line was removed or added, and its
// line number in the old or the new file.
class DiffLineAnnouncement {
 public:
  static QString prefix(const Line& line);
};

}  // namespace vantry
