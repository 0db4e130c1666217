#pragma once

#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>

namespace vantry {

// Why a refresh is asked for: a set of reason bits. Bits without a member
// stay in the raw value like any other.
class RefreshTrigger {
 public:
  constexpr RefreshTrigger() = default;
  constexpr explicit RefreshTrigger(std::int64_t rawValue) : m_rawValue(rawValue) {}
  constexpr RefreshTrigger(std::initializer_list<RefreshTrigger> members) {
    for (const RefreshTrigger member : members) m_rawValue |= member.m_rawValue;
  }

  static const RefreshTrigger manual, programmatic, filesystem, fileStatusChange, unstagedDiffChange,
      stagedDiffChange, fileSelectionChange, referencesChange, headChange, dotGitChange, selectedCommitChange;
  // manual, programmatic and fileStatusChange (11): what observeDefaultRefresh
  // and the lazily updated trackers follow.
  static const RefreshTrigger defaultTrigger;

  constexpr std::int64_t rawValue() const { return m_rawValue; }

  constexpr RefreshTrigger unionWith(RefreshTrigger other) const {
    return RefreshTrigger(m_rawValue | other.m_rawValue);
  }
  constexpr RefreshTrigger intersection(RefreshTrigger other) const {
    return RefreshTrigger(m_rawValue & other.m_rawValue);
  }
  constexpr RefreshTrigger symmetricDifference(RefreshTrigger other) const {
    return RefreshTrigger(m_rawValue ^ other.m_rawValue);
  }
  constexpr RefreshTrigger subtracting(RefreshTrigger other) const {
    return RefreshTrigger(m_rawValue & ~other.m_rawValue);
  }
  void formUnion(RefreshTrigger other) { m_rawValue |= other.m_rawValue; }
  void formIntersection(RefreshTrigger other) { m_rawValue &= other.m_rawValue; }
  void formSymmetricDifference(RefreshTrigger other) { m_rawValue ^= other.m_rawValue; }
  void subtract(RefreshTrigger other) { m_rawValue &= ~other.m_rawValue; }

  // Whether `member` was newly added, and the member (or what was there).
  std::pair<bool, RefreshTrigger> insert(RefreshTrigger member);
  // The bits removed; none when none of them was present.
  std::optional<RefreshTrigger> remove(RefreshTrigger member);
  // The bits that were already present; none when none was.
  std::optional<RefreshTrigger> update(RefreshTrigger member);

  constexpr bool contains(RefreshTrigger member) const {
    return (m_rawValue & member.m_rawValue) == member.m_rawValue;
  }
  constexpr bool isSubset(RefreshTrigger other) const { return (m_rawValue & ~other.m_rawValue) == 0; }
  constexpr bool isSuperset(RefreshTrigger other) const { return other.isSubset(*this); }
  constexpr bool isDisjoint(RefreshTrigger other) const { return (m_rawValue & other.m_rawValue) == 0; }
  constexpr bool isEmpty() const { return m_rawValue == 0; }

  // The notification name of every member bit, lowest bit first; bits
  // without a member have none.
  QStringList notificationNames() const;

  friend constexpr bool operator==(RefreshTrigger a, RefreshTrigger b) {
    return a.m_rawValue == b.m_rawValue;
  }

 private:
  std::int64_t m_rawValue = 0;
};

inline constexpr RefreshTrigger RefreshTrigger::manual(1);
inline constexpr RefreshTrigger RefreshTrigger::programmatic(2);
inline constexpr RefreshTrigger RefreshTrigger::filesystem(4);
inline constexpr RefreshTrigger RefreshTrigger::fileStatusChange(8);
inline constexpr RefreshTrigger RefreshTrigger::unstagedDiffChange(16);
inline constexpr RefreshTrigger RefreshTrigger::stagedDiffChange(32);
inline constexpr RefreshTrigger RefreshTrigger::fileSelectionChange(64);
inline constexpr RefreshTrigger RefreshTrigger::referencesChange(128);
inline constexpr RefreshTrigger RefreshTrigger::headChange(256);
inline constexpr RefreshTrigger RefreshTrigger::dotGitChange(512);
inline constexpr RefreshTrigger RefreshTrigger::selectedCommitChange(1024);
inline constexpr RefreshTrigger RefreshTrigger::defaultTrigger(11);

// The situation in which a refresh is asked for.
enum class RefreshContext { none, preparation, manual, filesystem, programmatic, lowPriority };

}  // namespace vantry
