/*
 * Derives a delta's display text, identity key and field equality from whichever of its two sides
 * are present.
 */
#include "GitCore/diff/LiteDelta.h"

#include <QCoreApplication>

namespace vantry {

QString LiteDelta::displayPath() const {
  if (newFile) return newFile->path;
  if (oldFile) return oldFile->path;
  return QCoreApplication::translate("LiteDelta", "<unknown>");
}

LiteDeltaKey LiteDelta::liteDeltaKey() const {
  LiteDeltaKey key;
  key.type = rawValue(type);
  // A missing side stays nullopt in the key, which compares unequal to a present but empty path.
  if (oldFile) key.oldPath = oldFile->path;
  if (newFile) key.newPath = newFile->path;
  return key;
}

bool LiteDelta::sameLiteFields(const LiteDelta& other) const {
  return flags == other.flags && oldFile == other.oldFile && newFile == other.newFile && type == other.type &&
         similarity == other.similarity;
}

}  // namespace vantry
