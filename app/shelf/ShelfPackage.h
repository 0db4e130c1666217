#pragma once

#include "app/shelf/ShelfTransfer.h"

#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <set>

namespace vantry::app {

class Shelf;
struct ShelfData;

// A saved comparison package as its document keeps it between saves. A save
// replaces only what the format owns, "metadata.json" and the entry
// children, each written beside and renamed over (writePackageFile). An
// entry child the reader left out (text that is not UTF-8, a folder, a link
// to what is not there) keeps its number and its bytes; a side that named
// such a child, or a number with no child at all, keeps naming it until
// the user chooses that side. Nothing else in the folder is touched, and
// the only children ever removed are entry children this package read or
// wrote that the shelf no longer fills. Main thread.
class ShelfPackage {
 public:
  // A package that holds nothing yet.
  ShelfPackage() = default;
  // The package `data` was read from.
  explicit ShelfPackage(const ShelfData& data);

  // The user chose the side: the shelf's entry is saved for it from now on.
  void sideWasChosen(ComparisonSide side);
  // The sides were exchanged, kept numbers with them.
  void swapSides();
  std::optional<std::int64_t> keptSide(ComparisonSide side) const;

  // The child numbers of `count` entries: from 0 up, past every number
  // that is kept.
  QList<std::int64_t> entryNumbers(qsizetype count) const;

  // Writes `shelf` into the package folder `folder`, which must exist.
  // Throws PackageWriteError; the files written before a failure hold
  // whole contents, and what was not yet replaced holds its old one.
  void save(const Shelf& shelf, const QString& folder);

 private:
  static std::size_t index(ComparisonSide side) { return side == ComparisonSide::a ? 0 : 1; }
  bool isKept(std::int64_t number) const;

  std::set<std::int64_t> m_unreadable;
  std::set<std::int64_t> m_written;  // entry children read or written by this package
  std::array<std::optional<std::int64_t>, 2> m_keptSides;
};

}  // namespace vantry::app
