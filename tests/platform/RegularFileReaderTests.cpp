/*
 * Checks that reading a path gives either the whole content of a regular file within a size bound
 * or a failure that says why it was refused. The first test runs a table whose entries create
 * something in a shared temporary folder and name the expected bytes or kind of failure; the
 * second covers the bound that applies when the caller gives none.
 */
#include "platform/RegularFileReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <sys/stat.h>

using namespace platform;
using Kind = RegularFileReadFailure::Kind;

namespace {

void write(const QString& path, const QByteArray& bytes) {
  // The file is flushed and closed when this goes out of scope, so the bytes are written before
  // the reader opens the path.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

}  // namespace

TEST(RegularFileReader, ReadsRegularFilesWithinTheBoundAndRefusesEverythingElse) {
  QTemporaryDir folder;
  const QDir dir(folder.path());
  const auto path = [&](const char* name) { return dir.filePath(QLatin1String(name)); };
  struct Case {
    const char* name;
    // Runs just before its case is read, and the cases share one folder, so each needs names of
    // its own.
    std::function<QString()> make;
    qint64 bound;
    std::optional<QByteArray> bytes;  // none: refused
    // Compared only when no bytes are expected.
    Kind kind = Kind::cannotOpen;
  };
  // Opening a pipe for reading normally blocks until a writer comes, and /dev/zero never ends, so
  // both must be refused by type. Links are followed: the target decides.
  const std::vector<Case> cases{
      {"a file",
       [&] {
         write(path("a"), "one\ntwo\n");
         return path("a");
       },
       64, "one\ntwo\n"},
      {"an empty file",
       [&] {
         write(path("e"), "");
         return path("e");
       },
       64, QByteArray()},
      {"a file of exactly the bound",
       [&] {
         write(path("x"), "12345678");
         return path("x");
       },
       8, "12345678"},
      {"a file one byte over the bound",
       [&] {
         write(path("o"), "123456789");
         return path("o");
       },
       8, std::nullopt, Kind::tooLarge},
      {"a link to a file",
       [&] {
         write(path("t"), "target");
         QFile::link(path("t"), path("l"));
         return path("l");
       },
       64, "target"},
      {"a missing file", [&] { return path("missing"); }, 64, std::nullopt, Kind::cannotOpen},
      {"a folder",
       [&] {
         dir.mkdir(QStringLiteral("f"));
         return path("f");
       },
       64, std::nullopt, Kind::isFolder},
      {"a named pipe nobody writes to",
       [&] {
         EXPECT_EQ(::mkfifo(QFile::encodeName(path("p")).constData(), 0600), 0);
         return path("p");
       },
       64, std::nullopt, Kind::notRegularFile},
      {"a link to a named pipe",
       [&] {
         EXPECT_EQ(::mkfifo(QFile::encodeName(path("q")).constData(), 0600), 0);
         QFile::link(path("q"), path("lq"));
         return path("lq");
       },
       64, std::nullopt, Kind::notRegularFile},
      {"an endless device", [] { return QStringLiteral("/dev/zero"); }, 64, std::nullopt,
       Kind::notRegularFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RegularFileReader::Result read = RegularFileReader::read(c.make(), c.bound);
    // Tests whether a value is present, not whether it holds bytes: the empty file takes this
    // branch.
    if (c.bytes) {
      ASSERT_TRUE(std::holds_alternative<QByteArray>(read));
      EXPECT_EQ(std::get<QByteArray>(read), *c.bytes);
    } else {
      ASSERT_TRUE(std::holds_alternative<RegularFileReadFailure>(read));
      EXPECT_EQ(std::get<RegularFileReadFailure>(read).kind, c.kind);
    }
  }
  // Read again without a bound, so the default applies; std::get throws if the read gives bytes.
  const auto missing = std::get<RegularFileReadFailure>(RegularFileReader::read(path("missing")));
  EXPECT_EQ(missing.errorCode, ENOENT);
  EXPECT_FALSE(missing.systemMessage().isEmpty());
}

TEST(RegularFileReader, ALargeFileIsRefusedFromItsSizeAlone) {
  QTemporaryDir folder;
  const QString path = QDir(folder.path()).filePath(QStringLiteral("sparse"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Sparse: the bound plus one byte takes no room and is never read.
  ASSERT_TRUE(file.resize(RegularFileReader::kMaximumSize + 1));
  file.close();
  const RegularFileReader::Result read = RegularFileReader::read(path);
  ASSERT_TRUE(std::holds_alternative<RegularFileReadFailure>(read));
  EXPECT_EQ(std::get<RegularFileReadFailure>(read).kind, Kind::tooLarge);
}
