/*
 * Represents a set of walk flags as bits of one integer, so that union, intersection and
 * difference are plain bit arithmetic. Callers start from the named constants, combine them with a
 * braced list, an operator or insert(), and read the result from rawValue. Bits without a named
 * constant are kept and compared like the others.
 */
#pragma once

#include <cstdint>
#include <initializer_list>

namespace vantry {

// The order of a revision walk; the raw value is libgit2's sort mode.
struct RevWalkOptions {
  std::int64_t rawValue = 0;

  constexpr RevWalkOptions() = default;
  constexpr explicit RevWalkOptions(std::int64_t raw) : rawValue(raw) {}
  // Starts from 0 and ors the members in, so order and duplicates make no difference:
  // {topological(), reverse()} gives 1 | 4 = 5.
  constexpr RevWalkOptions(std::initializer_list<RevWalkOptions> members) {
    for (RevWalkOptions member : members) rawValue |= member.rawValue;
  }

  static constexpr RevWalkOptions none() { return RevWalkOptions(std::int64_t(0)); }
  // No parent before all its children.
  static constexpr RevWalkOptions topological() { return RevWalkOptions(std::int64_t(1)); }
  static constexpr RevWalkOptions time() { return RevWalkOptions(std::int64_t(2)); }
  // The chosen order reversed.
  static constexpr RevWalkOptions reverse() { return RevWalkOptions(std::int64_t(4)); }

  constexpr bool isEmpty() const { return rawValue == 0; }
  // True when every bit of `other` is set: 5 contains 4 but not 6, since 5 & 6 is 4. An empty
  // `other` is contained in any value.
  constexpr bool contains(RevWalkOptions other) const {
    return (rawValue & other.rawValue) == other.rawValue;
  }
  constexpr bool isSubset(RevWalkOptions of) const { return (rawValue & ~of.rawValue) == 0; }
  constexpr bool isSuperset(RevWalkOptions of) const { return of.isSubset(*this); }
  constexpr void insert(RevWalkOptions other) { rawValue |= other.rawValue; }
  constexpr void remove(RevWalkOptions other) { rawValue &= ~other.rawValue; }

  friend constexpr RevWalkOptions operator|(RevWalkOptions a, RevWalkOptions b) {
    return RevWalkOptions(a.rawValue | b.rawValue);
  }
  friend constexpr RevWalkOptions operator&(RevWalkOptions a, RevWalkOptions b) {
    return RevWalkOptions(a.rawValue & b.rawValue);
  }
  friend constexpr RevWalkOptions operator^(RevWalkOptions a, RevWalkOptions b) {
    return RevWalkOptions(a.rawValue ^ b.rawValue);
  }
  // Subtraction: the members of `a` that are not in `b`.
  friend constexpr RevWalkOptions operator-(RevWalkOptions a, RevWalkOptions b) {
    return RevWalkOptions(a.rawValue & ~b.rawValue);
  }
  friend constexpr bool operator==(RevWalkOptions a, RevWalkOptions b) { return a.rawValue == b.rawValue; }
};

}  // namespace vantry
