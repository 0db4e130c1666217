#pragma once

#include "GitCore/diff/Delta.h"
#include "GitCore/diff/DeltaLite.h"

#include <QString>

#include <algorithm>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace vantry {

// The display order of deltas: by folder, then by file name, each compared
// the way a file browser lists names: letters without regard to case, runs
// of digits by their value. Names that differ only in case compare the same
// (a stable sort keeps their order). A delta is placed by its new path, else
// its old path; one with neither is left out.
class ComparableDelta {
 public:
  // The folder part and last component of a path; a trailing "/" is
  // ignored ("tools/build/" gives "tools" and "build").
  static std::pair<QString, QString> splitPath(const QString& path);

  // The sort keys of one delta or path: its case-folded text once, and
  // the runs of digits and of everything else in its folder part and then
  // its last component, as places in that text. Made once for each path, so
  // that comparing two keys allocates nothing.
  struct Key {
    struct Run {
      bool isNumber = false;
      // In `folded`; a number without its leading zeros.
      qsizetype begin = 0;
      qsizetype length = 0;
    };
    QString folded;
    std::vector<Run> runs;
    size_t directoryRunCount = 0;
    // Length of the folder part in `folded`: equal folder texts give equal runs,
    // so most pairs of a large list settle their folders with one scan.
    qsizetype directoryLength = 0;

    static Key make(const QString& path);
    bool operator<(const Key& other) const;

   private:
    // Negative, 0 or positive: runs [begin, end) of this key against the
    // same span of `other`'s.
    int compareRuns(size_t begin, size_t end, const Key& other, size_t otherBegin, size_t otherEnd) const;
    void appendRuns(qsizetype begin, qsizetype end);
  };
  // None for a delta without either file.
  static std::optional<Key> makeKey(const LiteDelta& delta);

  // Places in `keys` in display order; equal keys keep their order. The
  // keys stay where they are, so the sort moves only small numbers.
  static std::vector<size_t> order(const std::vector<Key>& keys);
};

namespace detail {
inline const LiteDelta& liteDeltaOf(const LiteDelta& delta) { return delta; }
inline const LiteDelta& liteDeltaOf(const AnyLiteDelta& delta) {
  return std::visit([](const auto& d) -> const LiteDelta& { return d; }, delta);
}
}  // namespace detail

// The very elements of `deltas` in display order (a stable sort), less those
// without files. For lists of Delta, DeltaLite or AnyLiteDelta; a list
// handed over by value is moved from, not copied.
template <class T>
std::vector<T> sortedByDirectoryAndFilename(std::vector<T> deltas) {
  std::vector<ComparableDelta::Key> keys;
  std::vector<size_t> positions;
  keys.reserve(deltas.size());
  positions.reserve(deltas.size());
  for (size_t i = 0; i < deltas.size(); ++i) {
    if (auto key = ComparableDelta::makeKey(detail::liteDeltaOf(deltas[i]))) {
      keys.push_back(std::move(*key));
      positions.push_back(i);
    }
  }
  std::vector<T> result;
  result.reserve(keys.size());
  for (const size_t k : ComparableDelta::order(keys)) result.push_back(std::move(deltas[positions[k]]));
  return result;
}

// Whether sortedByDirectoryAndFilename would give `deltas` back as they
// are: every delta has a file, and none goes before the one ahead of it.
template <class T>
bool isInDisplayOrder(const std::vector<T>& deltas) {
  std::optional<ComparableDelta::Key> previous;
  for (const T& delta : deltas) {
    std::optional<ComparableDelta::Key> key = ComparableDelta::makeKey(detail::liteDeltaOf(delta));
    if (!key || (previous && *key < *previous)) return false;
    previous = std::move(key);
  }
  return true;
}

// (position in the input, lite delta) in display order; positions of deltas
// without files are skipped.
std::vector<std::pair<size_t, DeltaLite>> sortedWithIndices(const std::vector<DeltaLite>& deltas);

}  // namespace vantry
