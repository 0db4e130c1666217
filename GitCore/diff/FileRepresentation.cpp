#include "GitCore/diff/FileRepresentation.h"

#include "GitCore/diff/ComparableDelta.h"

#include <QHashFunctions>

#include <numeric>

namespace vantry {

size_t FileRepresentation::hashValue(size_t seed) const { return qHash(m_path, seed); }

std::vector<size_t> FileRepresentation::displayOrder(const std::vector<QString>& paths) {
  std::vector<ComparableDelta::Key> keys;
  keys.reserve(paths.size());
  for (const QString& path : paths) keys.push_back(ComparableDelta::Key::make(path));
  std::vector<size_t> order(paths.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  return order;
}

}  // namespace vantry
