/*
 * Hashes a file by its path and orders paths through ComparableDelta keys.
 */
#include "GitCore/diff/FileRepresentation.h"

#include "GitCore/diff/ComparableDelta.h"

#include <QHashFunctions>

namespace vantry {

size_t FileRepresentation::hashValue(size_t seed) const { return qHash(m_path, seed); }

std::vector<size_t> FileRepresentation::displayOrder(const std::vector<QString>& paths) {
  std::vector<ComparableDelta::Key> keys;
  keys.reserve(paths.size());
  // One key per path, in input order, so key positions match the caller's list.
  for (const QString& path : paths) keys.push_back(ComparableDelta::Key::make(path));
  return ComparableDelta::order(keys);
}

}  // namespace vantry
