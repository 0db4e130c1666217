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
  explicit CharacterSet(Predicate contains) : m_contains(contains) {}

  Predicate m_contains;
};

}  // namespace vantry
