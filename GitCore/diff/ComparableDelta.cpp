/*
 * Orders deltas by folder and then file name, with digit runs compared as numbers. Key::make folds
 * a path once, and appendRuns cuts its two parts into runs that are offsets into the folded text,
 * not strings. Key's operator< walks those runs, and order sorts positions by it.
 * sortedWithIndices then maps the sorted positions back to places in its input.
 */
#include "GitCore/diff/ComparableDelta.h"

#include <algorithm>
#include <numeric>

namespace vantry {

namespace {

// Where the folder part ends and the last component lies in a path.
struct PathBounds {
  // Offsets are half-open. All three are 0 for a path that is empty or only slashes, so nameEnd ==
  // 0 means there is no name.
  qsizetype directoryEnd = 0;
  qsizetype nameBegin = 0;
  qsizetype nameEnd = 0;
};

// Drops slashes at the end and repeated ones before the name: "a//b/" gives {1, 3, 4}, folder "a"
// and name "b". For "/a" the folder is empty but the name begins at 1.
PathBounds pathBounds(QStringView path) {
  qsizetype end = path.size();
  while (end > 0 && path.at(end - 1) == QLatin1Char('/')) --end;
  if (end == 0) return {};
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'), end - 1);
  if (slash < 0) return {0, 0, end};
  qsizetype directoryEnd = slash;
  while (directoryEnd > 0 && path.at(directoryEnd - 1) == QLatin1Char('/')) --directoryEnd;
  return {directoryEnd, slash + 1, end};
}

// Counts the runs appendRuns will make, so that make reserves once: "v12.c" has three, "v", "12"
// and ".c". Both must split at the same places.
size_t runCount(QStringView text) {
  size_t count = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (i == 0 || text.at(i).isDigit() != text.at(i - 1).isDigit()) ++count;
  }
  return count;
}

}  // namespace

std::pair<QString, QString> ComparableDelta::splitPath(const QString& path) {
  const PathBounds bounds = pathBounds(path);
  if (bounds.nameEnd == 0) return {QString(), QString()};
  return {bounds.directoryEnd == 0 && bounds.nameBegin == 0 ? QString() : path.left(bounds.directoryEnd),
          path.mid(bounds.nameBegin, bounds.nameEnd - bounds.nameBegin)};
}

// Folding the whole path once splits the same as folding its parts: every
// character folds on its own and "/" stays "/".
ComparableDelta::Key ComparableDelta::Key::make(const QString& path) {
  Key key;
  key.folded = path.toCaseFolded();
  const PathBounds bounds = pathBounds(key.folded);
  const QStringView text(key.folded);
  key.runs.reserve(runCount(text.first(bounds.directoryEnd)) +
                   runCount(text.sliced(bounds.nameBegin, bounds.nameEnd - bounds.nameBegin)));
  // The folder runs go first, and directoryRunCount is taken before the name's are added.
  // "Src/file010.txt" folds to "src/file010.txt" and gives the runs "src", "file", "10" and
  // ".txt", with directoryRunCount 1 and directoryLength 3.
  key.appendRuns(0, bounds.directoryEnd);
  key.directoryRunCount = key.runs.size();
  key.directoryLength = bounds.directoryEnd;
  key.appendRuns(bounds.nameBegin, bounds.nameEnd);
  return key;
}

void ComparableDelta::Key::appendRuns(qsizetype begin, qsizetype end) {
  qsizetype i = begin;
  while (i < end) {
    const bool isNumber = folded.at(i).isDigit();
    qsizetype runEnd = i;
    while (runEnd < end && folded.at(runEnd).isDigit() == isNumber) ++runEnd;
    qsizetype textBegin = i;
    // Skips leading zeros but keeps the last digit: "007" becomes "7" and "000" becomes "0", so a
    // number run is never empty.
    if (isNumber) {
      while (textBegin + 1 < runEnd && folded.at(textBegin) == QLatin1Char('0')) ++textBegin;
    }
    runs.push_back(Run{isNumber, textBegin, runEnd - textBegin});
    i = runEnd;
  }
}

// "file9" against "file10": "file" is equal, then the number lengths 1 and 2 settle it. When all
// shared runs are equal, the side with fewer runs goes first.
int ComparableDelta::Key::compareRuns(size_t begin, size_t end, const Key& other, size_t otherBegin,
                                      size_t otherEnd) const {
  const size_t count = std::min(end - begin, otherEnd - otherBegin);
  for (size_t i = 0; i < count; ++i) {
    const Run& a = runs[begin + i];
    const Run& b = other.runs[otherBegin + i];
    // Same digit values compare by their count of significant digits
    // first, so that 9 comes before 10.
    if (a.isNumber && b.isNumber && a.length != b.length) return a.length < b.length ? -1 : 1;
    // By UTF-16 code units, a prefix first.
    const QChar* aText = folded.constData() + a.begin;
    const QChar* bText = other.folded.constData() + b.begin;
    const qsizetype common = std::min(a.length, b.length);
    for (qsizetype j = 0; j < common; ++j) {
      if (aText[j] != bText[j]) return aText[j] < bText[j] ? -1 : 1;
    }
    // Two numbers of unequal length were settled above, so this decides only pairs with at least
    // one text run.
    if (a.length != b.length) return a.length < b.length ? -1 : 1;
  }
  if (end - begin == otherEnd - otherBegin) return 0;
  return end - begin < otherEnd - otherBegin ? -1 : 1;
}

bool ComparableDelta::Key::operator<(const Key& other) const {
  // The lengths are compared first, so std::equal never reads beyond the other key's folder.
  const bool sameDirectory =
      directoryLength == other.directoryLength &&
      std::equal(folded.constData(), folded.constData() + directoryLength, other.folded.constData());
  // Different folder texts can still rank the same: "v01" and "v1" both give the runs "v" and "1".
  // The file names then decide.
  if (!sameDirectory) {
    const int byDirectory = compareRuns(0, directoryRunCount, other, 0, other.directoryRunCount);
    if (byDirectory != 0) return byDirectory < 0;
  }
  return compareRuns(directoryRunCount, runs.size(), other, other.directoryRunCount, other.runs.size()) < 0;
}

std::optional<ComparableDelta::Key> ComparableDelta::makeKey(const LiteDelta& delta) {
  const QString* path = delta.sortPath();
  if (path == nullptr) return std::nullopt;
  return Key::make(*path);
}

std::vector<size_t> ComparableDelta::order(const std::vector<Key>& keys) {
  std::vector<size_t> result(keys.size());
  std::iota(result.begin(), result.end(), size_t(0));
  std::stable_sort(result.begin(), result.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  return result;
}

std::vector<std::pair<size_t, DeltaLite>> sortedWithIndices(const std::vector<DeltaLite>& deltas) {
  std::vector<ComparableDelta::Key> keys;
  std::vector<size_t> positions;
  keys.reserve(deltas.size());
  positions.reserve(deltas.size());
  for (size_t i = 0; i < deltas.size(); ++i) {
    // Skipped deltas make places in `keys` differ from places in `deltas`. If the first of three
    // has no path, `positions` is {1, 2}.
    if (auto key = ComparableDelta::makeKey(deltas[i])) {
      keys.push_back(std::move(*key));
      positions.push_back(i);
    }
  }
  std::vector<std::pair<size_t, DeltaLite>> result;
  result.reserve(keys.size());
  for (const size_t k : ComparableDelta::order(keys)) result.emplace_back(positions[k], deltas[positions[k]]);
  return result;
}

}  // namespace vantry
