#pragma once

#include "app/shelf/ShelfEntry.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace vantry::app {

class Shelf;

// The record of a saved comparison's "metadata.json": the sides as child
// numbers of the package, and reserved bookmark blocks (always written empty).
struct ShelfMetadata {
  std::int64_t version = 1;
  std::optional<std::int64_t> aEntryIndex;
  std::optional<std::int64_t> bEntryIndex;
  QList<QByteArray> bookmarks;

  static ShelfMetadata fromShelf(const Shelf& shelf);
  // Compact JSON, keys in the order version, aEntryIndex, bEntryIndex,
  // bookmarks; an absent side is left out.
  QByteArray encoded() const;
  // None when "version" or "bookmarks" is missing or any value has the
  // wrong type.
  static std::optional<ShelfMetadata> decoded(const QByteArray& json);

  bool operator==(const ShelfMetadata&) const = default;
};

// A saved comparison package: a folder holding "metadata.json" and one child
// per shelf entry, "entry_0", "entry_1", ..., a clipping as a UTF-8 file and
// a file as a symbolic link to it. Reading takes every child named "entry_"
// and a decimal number, in number order, so a missing or stray child drops
// nothing else; a child that is neither UTF-8 text nor a link to an
// existing file is left out. Files are read only when regular and within
// RegularFileReader's bound, so a pipe or a device in a package never
// blocks the reader.
struct ShelfData {
  ShelfMetadata metadata;
  QList<ShelfEntry> entries;
  std::optional<ShelfEntry> aEntry;
  std::optional<ShelfEntry> bEntry;
  // Where the package holds what was read, for a save that keeps what was
  // not: the child number of each entry, and the numbers of the entry
  // children that were left out. Not part of the comparison's identity.
  QList<std::int64_t> entryNumbers;
  QList<std::int64_t> unreadableNumbers;

  // None unless `folder` is a folder holding a regular, readable
  // "metadata.json".
  static std::optional<ShelfData> read(const QString& folder);
  // Writes the package of `shelf` into `folder`, which must not exist yet
  // (its parent must). Throws std::runtime_error; a failure removes what
  // was written.
  static void write(const Shelf& shelf, const QString& folder);

  // The identity of a saved comparison: its entries in order.
  QString id() const;

  // The record, the entries and the sides; where they lie in the package
  // does not count.
  bool operator==(const ShelfData& other) const;

  static inline const QString kMetadataName = QStringLiteral("metadata.json");
  static inline const QString kEntryPrefix = QStringLiteral("entry_");
};

// The entry one package child stands for, or none.
std::optional<ShelfEntry> shelfEntryFromPackageChild(const QString& path);

}  // namespace vantry::app
