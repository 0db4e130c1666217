#include "cli/ProcessTable.h"

#include <QFile>

namespace vantry {

namespace {

// Reads /proc afresh on every call: the processes come and go.
class ProcFileSystem : public ProcessTable {
 public:
  std::optional<QStringList> commandLine(pid_t pid) const override {
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) return std::nullopt;
    if (bytes.endsWith('\0')) bytes.chop(1);
    QStringList words;
    for (const QByteArray& word : bytes.split('\0')) words.append(QFile::decodeName(word));
    return words;
  }

  std::optional<pid_t> parent(pid_t pid) const override {
    // "status" rather than "stat": its name line cannot be mistaken for a
    // field, whatever the process is called.
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QByteArray& line : file.readAll().split('\n')) {
      if (!line.startsWith("PPid:")) continue;
      bool ok = false;
      const long long parent = line.mid(5).trimmed().toLongLong(&ok);
      if (ok) return pid_t(parent);
    }
    return std::nullopt;
  }
};

}  // namespace

const ProcessTable& ProcessTable::system() {
  static const ProcFileSystem table;
  return table;
}

}  // namespace vantry
