/*
 * Tests text against predicate-backed sets of code points and strips newlines from the ends of a
 * view.
 */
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

// toUcs4 joins surrogate pairs, so a character beyond U+FFFF is tested once, whole.
bool CharacterSet::containsAll(QStringView text) const {
  // A lone surrogate reads as U+FFFD, which neither set holds.
  for (const char32_t c : text.toUcs4())
    if (!contains(c)) return false;
  return true;
}

bool isNewlineCharacter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

// Only the view shrinks: the result points into the caller's characters, which must outlive it.
// Newlines between other characters stay.
QStringView trimmingNewlines(QStringView text) {
  while (!text.isEmpty() && isNewlineCharacter(text.front())) text = text.sliced(1);
  while (!text.isEmpty() && isNewlineCharacter(text.back())) text.chop(1);
  return text;
}

}  // namespace vantry
