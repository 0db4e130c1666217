#pragma once

#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <utility>
#include <vector>

namespace vantry::test {

// A repository whose `.gitattributes` and configuration name filter drivers,
// with a folder beside it for driver scripts and what they record.
struct FilterDriverRepo {
  QTemporaryDir folder;
  GitRepo repo;

  FilterDriverRepo(const QString& attributes, const std::vector<std::pair<QString, QString>>& config) {
    if (!attributes.isEmpty()) repo.writeFile(QStringLiteral(".gitattributes"), attributes);
    for (const auto& [key, value] : config) configure(key, value);
  }

  // "@process@" in `value` stands for the long-running test driver.
  void configure(const QString& key, QString value) {
    value.replace(QStringLiteral("@process@"), processCommand());
    repo.git({QStringLiteral("config"), key, value});
  }

  // Makes the file's cached stat data stale, its content unchanged.
  void touch(const QString& relativePath) {
    const QByteArray path = QFile::encodeName(repo.filePath(relativePath));
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const timespec times[2] = {now, {now.tv_sec - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.constData(), times, 0), 0) << path.constData();
  }

  // Where the long-running driver writes "started" each time it starts.
  QString processRecord() const { return folder.filePath(QStringLiteral("process-record")); }

  // The long-running test driver: git's filter protocol, version 2; it
  // reverses each line, as `rev` does, and answers "status=error" for a
  // path with "fail" in it.
  QString processCommand() const { return processDriverCommand(folder.path(), processRecord()); }

  // The same driver's command, its script kept in `folderPath`.
  static QString processDriverCommand(const QString& folderPath, const QString& record) {
    const QString script = QDir(folderPath).filePath(QStringLiteral("process-driver.py"));
    if (!QFile::exists(script)) {
      QFile file(script);
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(R"(import sys
read, write = sys.stdin.buffer, sys.stdout.buffer
with open(sys.argv[1], "a") as record:
    record.write("started\n")

def packet():
    header = read.read(4)
    if len(header) < 4:
        sys.exit(0)
    size = int(header, 16)
    return None if size == 0 else read.read(size - 4)

def packets():
    items = []
    while (item := packet()) is not None:
        items.append(item)
    return items

def send(*items):
    for item in items:
        write.write(b"%04x" % (len(item) + 4) + item)
    write.write(b"0000")
    write.flush()

packets()
send(b"git-filter-server\n", b"version=2\n")
send(*packets())
while True:
    fields = dict(line.rstrip(b"\n").split(b"=", 1) for line in packets())
    content = b"".join(packets())
    if b"fail" in fields[b"pathname"]:
        send(b"status=error\n")
        continue
    lines = content.split(b"\n")
    result = b"\n".join(line[::-1] for line in lines)
    send(b"status=success\n")
    send(*[result[i:i + 65516] for i in range(0, len(result), 65516)])
    send()
)");
    }
    return QStringLiteral("python3 ") + quoted(script) + QLatin1Char(' ') + quoted(record);
  }

  // git-lfs for this repository alone: the test's own HOME holds nothing.
  void installLfs() {
    repo.git({QStringLiteral("lfs"), QStringLiteral("install"), QStringLiteral("--local")});
  }

  // `count` numbered lines of text, about 17 bytes each.
  static QByteArray lines(int count) {
    QByteArray text;
    text.reserve(count * 17);
    for (int i = 0; i < count; ++i) text += "line " + QByteArray::number(i).rightJustified(10, '0') + '\n';
    return text;
  }

  static QString quoted(QString text) {
    text.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
  }
};

}  // namespace vantry::test
