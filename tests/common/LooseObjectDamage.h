#pragma once

#include "tests/GitCore/GitFixture.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <zlib.h>

#include <functional>
#include <vector>

#include <sys/stat.h>

namespace vantry::test {

// `bytes` deflated as git stores a loose object; without `finished` the
// stream is flushed but never ends.
inline QByteArray deflated(const QByteArray& bytes, bool finished = true) {
  z_stream stream{};
  deflateInit(&stream, Z_DEFAULT_COMPRESSION);
  QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
  stream.avail_in = uInt(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = uInt(out.size());
  // A full flush without the finish leaves a stream that has not ended.
  deflate(&stream, finished ? Z_FINISH : Z_FULL_FLUSH);
  out.resize(out.size() - qsizetype(stream.avail_out));
  deflateEnd(&stream);
  return out;
}

inline QByteArray blobObject(qsizetype claimedSize, const QByteArray& content) {
  return "blob " + QByteArray::number(claimedSize) + '\0' + content;
}

inline QString looseObjectPath(const GitRepo& repo, const QString& hex) {
  return repo.filePath(QStringLiteral(".git/objects/%1/%2").arg(hex.left(2), hex.mid(2)));
}

inline QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Puts `bytes` where git keeps the loose object `hex` (git leaves the file
// read-only).
inline void replaceLooseObject(const GitRepo& repo, const QString& hex, const QByteArray& bytes) {
  const QString path = looseObjectPath(repo, hex);
  ASSERT_TRUE(QFile::remove(path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// One way a loose object's file can be damaged, and a text of what the
// checked reader then says (empty: libgit2's own words, for a missing one).
struct LooseObjectDamage {
  const char* name;
  std::function<void(const GitRepo& repo, const QString& hex)> apply;
  const char* says;
};

// Every form of damage a loose object meets: cut short, emptied, replaced
// by random bytes, a zlib bomb, a header claiming 4 TB, another type of
// object, an unknown type, a named pipe, and the file gone.
inline std::vector<LooseObjectDamage> looseObjectDamages() {
  const auto replacing = [](std::function<QByteArray(const QByteArray& stored)> bytes) {
    return [bytes](const GitRepo& repo, const QString& hex) {
      replaceLooseObject(repo, hex, bytes(fileBytes(looseObjectPath(repo, hex))));
    };
  };
  return {
      {"truncated", replacing([](const QByteArray& stored) { return stored.left(stored.size() / 2); }),
       "the file ends before its zlib stream does"},
      {"empty", replacing([](const QByteArray&) { return QByteArray(); }),
       "the file ends before its zlib stream does"},
      {"random bytes", replacing([](const QByteArray& stored) {
         QByteArray random(stored.size() + 16, '\0');
         unsigned value = 11;
         for (char& byte : random) byte = char((value = value * 1103515245u + 12345u) >> 16);
         return random;
       }),
       "damaged loose object"},
      // A few bytes that inflate to far more than the header says.
      {"zlib bomb", replacing([](const QByteArray&) {
         return deflated(blobObject(10, QByteArray(qsizetype(16) << 20, '\0')));
       }),
       "it holds more data than its header says"},
      {"a header claiming 4 TB",
       replacing([](const QByteArray&) { return deflated(QByteArray("blob 4294967296000\0abc", 22)); }),
       "its header claims 4294967296000 bytes, more than the file holds"},
      {"a wrong type", replacing([](const QByteArray&) { return deflated(QByteArray("commit 3\0abc", 12)); }),
       "the requested type does not match"},
      {"unknown type",
       replacing([](const QByteArray&) { return deflated(QByteArray("blub 12\0abcdefghijkl", 20)); }),
       "its header is not"},
      {"a named pipe",
       [](const GitRepo& repo, const QString& hex) {
         const QString path = looseObjectPath(repo, hex);
         ASSERT_TRUE(QFile::remove(path));
         ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
       },
       "it is not a regular file"},
      {"missing",
       [](const GitRepo& repo, const QString& hex) {
         ASSERT_TRUE(QFile::remove(looseObjectPath(repo, hex)));
       },
       ""},
  };
}

}  // namespace vantry::test
