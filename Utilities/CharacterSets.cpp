#include "Utilities/CharacterSets.h"

#include <QChar>
#include <QList>

namespace vantry {

const CharacterSet& CharacterSet::typeThrough() {
  static const CharacterSet set(
      [](char32_t c) { return QChar::isLetterOrNumber(c) || QChar::isMark(c) || QChar::isPunct(c); });
  return set;
}

const CharacterSet& CharacterSet::hexadecimal() {
  static const CharacterSet set([](char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
  });
  return set;
}

bool CharacterSet::containsAll(QStringView text) const {
  // A lone surrogate reads as U+FFFD, which neither set holds.
  for (const char32_t c : text.toUcs4())
    if (!contains(c)) return false;
  return true;
}

}  // namespace vantry
