#pragma once

#include "GitCore/diff/FileFlag.h"
#include "GitCore/git/OID.h"

#include <QString>

#include <git2.h>

#include <cstdint>
#include <optional>

namespace vantry {

class DiffHasher;

// One side of a delta. Equal when path and mode are equal (size, flags and
// id take no part), and hashed by the same two fields.
struct File {
  QString path;  // relative to the working tree
  std::int64_t size = 0;
  FileFlag flags;
  std::int64_t mode = 0;  // git_filemode_t
  OID oid = OID::zero();

  // None when libgit2 gives no path for the side.
  static std::optional<File> fromLibGit(const git_diff_file& file);
  // A file with only a path: size 0, no flags, mode 0, the zero id.
  static File withPath(QString path);

  void hash(DiffHasher& hasher) const;

  // Keys "path", "size", "flags", "mode", "oid".
  void encode(Encoder& encoder) const;
  static File decode(Decoder& decoder);

  friend bool operator==(const File& a, const File& b) { return a.mode == b.mode && a.path == b.path; }
};

size_t qHash(const File& file, size_t seed = 0);

// Presence, then the file.
void hashOptionalFile(DiffHasher& hasher, const std::optional<File>& file);

}  // namespace vantry
