#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vantry {

// What stands at a merged file's path, looked at without following a link:
// nothing, a regular file (known by a digest of its bytes), a link (known by
// the path text it holds, which is all git keeps of it) or anything else.
// Nothing here reads or writes where a link leads, or opens a pipe or a
// device. Any thread; it blocks only on the disk.
class MergedFileOnDisk {
 public:
  enum class Kind { missing, regularFile, link, other };

  // Nothing at all.
  MergedFileOnDisk() = default;
  static MergedFileOnDisk at(const QString& path);
  // What stands there, without reading it.
  static Kind kindAt(const QString& path);

  bool isLink() const { return m_kind == Kind::link; }

  // Whether this, taken now, holds something else than `remembered`, taken
  // when the file was read or last written: what a save would lose. False
  // when the path holds nothing now, or nothing that can be read.
  bool differsFrom(const MergedFileOnDisk& remembered) const;

  // A link's path text, or a regular file's bytes within the regular file
  // reader's bound; none for anything else.
  static std::optional<QByteArray> contents(const QString& path);

  // Puts `bytes` at `path` in place of whatever file or link stands there:
  // a link holding them as its path text when `asLink`, else a regular
  // file. Made beside it and renamed over, so that the path holds the old
  // entry or the new one. Answers what the path then holds. Throws
  // platform::FileWriteError, also for link text that no path can be: empty,
  // or holding a NUL byte.
  static MergedFileOnDisk write(const QString& path, bool asLink, const QByteArray& bytes);

  bool operator==(const MergedFileOnDisk&) const = default;

 private:
  MergedFileOnDisk(Kind kind, std::optional<QByteArray> fingerprint)
      : m_kind(kind), m_fingerprint(std::move(fingerprint)) {}

  Kind m_kind = Kind::missing;
  // A link's text or the digest of a file's bytes; none when unreadable.
  std::optional<QByteArray> m_fingerprint;
};

}  // namespace vantry
