#pragma once

#include <QStringView>

namespace vantry {

// An immutable set of Unicode code points, tested one code point at a time.
class CharacterSet {
 public:
  // Letters, marks, numbers and punctuation (Unicode categories L, M, N, P).
  static const CharacterSet& typeThrough();
  // The characters of "0123456789abcdefABCDEF".
  static const CharacterSet& hexadecimal();

  bool contains(char32_t codePoint) const { return m_contains(codePoint); }
  // True when every code point of `text` is a member (also for an empty text).
  bool containsAll(QStringView text) const;

 private:
  using Predicate = bool (*)(char32_t);
  explicit CharacterSet(Predicate predicate) : m_contains(predicate) {}

  Predicate m_contains;
};

// U+000A ... U+000D, U+0085, U+2028 and U+2029: what counts as a newline
// when text is trimmed.
bool isNewlineCharacter(QChar c);
// `text` without newline characters at either end.
QStringView trimmingNewlines(QStringView text);

}  // namespace vantry
