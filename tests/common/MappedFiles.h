#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/types.h>

#include <cstdint>

namespace vantry::test {

// The resident kilobytes of every map of a file whose path starts with
// `prefix` in process `pid`, from its smaps; -1 when no such file is mapped
// (or the process cannot be read).
inline std::int64_t residentKilobytesOfMapsUnder(pid_t pid, const QString& prefix) {
  QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
  if (!smaps.open(QIODevice::ReadOnly)) return -1;
  const QByteArray wanted = QFile::encodeName(prefix);
  std::int64_t resident = -1;
  bool inside = false;
  for (const QByteArray& line : smaps.readAll().split('\n')) {
    // A map's header begins with its address range; its fields follow.
    const qsizetype dash = line.indexOf('-');
    if (dash > 0 && line.left(dash).toULongLong(nullptr, 16) != 0) {
      const qsizetype path = line.indexOf('/');
      inside = path > 0 && line.mid(path).startsWith(wanted);
      if (inside && resident < 0) resident = 0;
    } else if (inside && line.startsWith("Rss:")) {
      resident += line.mid(4).trimmed().split(' ').first().toLongLong();
    }
  }
  return resident;
}

}  // namespace vantry::test
