#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

namespace vantry {

// An option set whose members mirror a libgit2 flag enumeration `Element`
// (a 32-bit flag word), over a signed 64-bit raw value. A conformer derives
// from GitOptionSet<Conformer, git_xxx_t> and inherits its constructors:
//
//   struct FileFlag : GitOptionSet<FileFlag, git_diff_flag_t> {
//     using GitOptionSet::GitOptionSet;
//     static constexpr FileFlag binary() { return FileFlag(GIT_DIFF_FLAG_BINARY); }
//   };
//
// Only the low 32 bits of the raw value reach libgit2; the members of every
// conformer lie within them.
template <class Derived, class Element>
class GitOptionSet {
 public:
  using GitElement = Element;
  using Word = std::underlying_type_t<Element>;
  static_assert(sizeof(Word) == 4, "libgit2 flag words are 32 bits wide");

  constexpr GitOptionSet() = default;
  constexpr explicit GitOptionSet(std::int64_t rawValue) : m_rawValue(rawValue) {}
  constexpr GitOptionSet(std::initializer_list<Derived> members) {
    for (const Derived& member : members) m_rawValue |= member.rawValue();
  }

  // The set whose raw value is the flag word, zero-extended for an unsigned
  // word and sign-extended for a signed one.
  static constexpr Derived fromGitElement(Element element) { return Derived(std::int64_t(Word(element))); }
  static constexpr Derived fromGitFlags(Word flags) { return Derived(std::int64_t(flags)); }

  constexpr std::int64_t rawValue() const { return m_rawValue; }
  constexpr Element gitElement() const { return static_cast<Element>(static_cast<Word>(m_rawValue)); }

  constexpr bool isEmpty() const { return m_rawValue == 0; }
  constexpr bool contains(Derived other) const { return (m_rawValue & other.rawValue()) == other.rawValue(); }
  constexpr bool isSubset(Derived of) const { return (m_rawValue & ~of.rawValue()) == 0; }
  constexpr bool isSuperset(Derived of) const { return of.isSubset(self()); }
  constexpr void insert(Derived other) { m_rawValue |= other.rawValue(); }
  constexpr void remove(Derived other) { m_rawValue &= ~other.rawValue(); }

  friend constexpr Derived operator|(Derived a, Derived b) { return Derived(a.rawValue() | b.rawValue()); }
  friend constexpr Derived operator&(Derived a, Derived b) { return Derived(a.rawValue() & b.rawValue()); }
  friend constexpr Derived operator^(Derived a, Derived b) { return Derived(a.rawValue() ^ b.rawValue()); }
  friend constexpr Derived operator-(Derived a, Derived b) { return Derived(a.rawValue() & ~b.rawValue()); }
  friend constexpr bool operator==(Derived a, Derived b) { return a.rawValue() == b.rawValue(); }

 private:
  constexpr Derived self() const { return Derived(m_rawValue); }

  std::int64_t m_rawValue = 0;
};

}  // namespace vantry
