#include "GitCore/diff/ComparableDelta.h"

#include <algorithm>

namespace vantry {

std::pair<QString, QString> ComparableDelta::splitPath(const QString& path) {
  qsizetype end = path.size();
  while (end > 0 && path.at(end - 1) == QLatin1Char('/')) --end;
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'), end - 1);
  if (end == 0) return {QString(), QString()};
  if (slash < 0) return {QString(), path.left(end)};
  qsizetype directoryEnd = slash;
  while (directoryEnd > 0 && path.at(directoryEnd - 1) == QLatin1Char('/')) --directoryEnd;
  return {path.left(directoryEnd), path.mid(slash + 1, end - slash - 1)};
}

ComparableDelta::NameKey ComparableDelta::NameKey::make(const QString& name) {
  NameKey key;
  const QString folded = name.toCaseFolded();
  qsizetype i = 0;
  while (i < folded.size()) {
    const bool isNumber = folded.at(i).isDigit();
    qsizetype end = i;
    while (end < folded.size() && folded.at(end).isDigit() == isNumber) ++end;
    QString text = folded.mid(i, end - i);
    if (isNumber) {
      qsizetype zeros = 0;
      while (zeros + 1 < text.size() && text.at(zeros) == QLatin1Char('0')) ++zeros;
      text.remove(0, zeros);
    }
    key.runs.push_back(Run{isNumber, std::move(text)});
    i = end;
  }
  return key;
}

int ComparableDelta::NameKey::compare(const NameKey& other) const {
  const size_t count = std::min(runs.size(), other.runs.size());
  for (size_t i = 0; i < count; ++i) {
    const Run& a = runs[i];
    const Run& b = other.runs[i];
    if (a.isNumber && b.isNumber) {
      // Same digit values compare by their count of significant digits
      // first, so that 9 comes before 10.
      if (a.text.size() != b.text.size()) return a.text.size() < b.text.size() ? -1 : 1;
      if (const int order = QString::compare(a.text, b.text); order != 0) return order;
      continue;
    }
    if (const int order = QString::compare(a.text, b.text); order != 0) return order;
  }
  if (runs.size() == other.runs.size()) return 0;
  return runs.size() < other.runs.size() ? -1 : 1;
}

ComparableDelta::Key ComparableDelta::Key::make(const QString& path) {
  const auto [directory, filename] = splitPath(path);
  return Key{NameKey::make(directory), NameKey::make(filename)};
}

std::optional<ComparableDelta::Key> ComparableDelta::makeKey(const LiteDelta& delta) {
  const QString* path = delta.sortPath();
  if (path == nullptr) return std::nullopt;
  return Key::make(*path);
}

std::vector<std::pair<size_t, DeltaLite>> sortedWithIndices(const std::vector<DeltaLite>& deltas) {
  std::vector<std::pair<ComparableDelta::Key, size_t>> keys;
  keys.reserve(deltas.size());
  for (size_t i = 0; i < deltas.size(); ++i) {
    if (auto key = ComparableDelta::makeKey(deltas[i])) keys.emplace_back(std::move(*key), i);
  }
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<size_t, DeltaLite>> result;
  result.reserve(keys.size());
  for (const auto& entry : keys) result.emplace_back(entry.second, deltas[entry.second]);
  return result;
}

}  // namespace vantry
