/*
 * Changes sets of refresh reasons held as bits in one integer, and turns a set into the
 * notification names to post. The changing methods also report which of the given bits were there
 * before.
 */
#include "GitCore/repository/RefreshTrigger.h"

#include <array>

namespace vantry {

// All bits of the member must be present for it to count as there. Inserting 3 into 1 therefore
// reports true with 3, although bit 1 was already set.
std::pair<bool, RefreshTrigger> RefreshTrigger::insert(RefreshTrigger member) {
  if (contains(member)) return {false, intersection(member)};
  formUnion(member);
  return {true, member};
}

std::optional<RefreshTrigger> RefreshTrigger::remove(RefreshTrigger member) {
  // Read before the bits are cleared, or the result would always be empty. Removing 6 from 11
  // returns 2 and leaves 9.
  const RefreshTrigger present = intersection(member);
  subtract(member);
  if (present.isEmpty()) return std::nullopt;
  return present;
}

std::optional<RefreshTrigger> RefreshTrigger::update(RefreshTrigger member) {
  const RefreshTrigger present = intersection(member);
  formUnion(member);
  if (present.isEmpty()) return std::nullopt;
  return present;
}

QStringList RefreshTrigger::notificationNames() const {
  // A name's position is its bit number, so the order must match the member values in the header.
  // The value 11 has bits 0, 1 and 3 and yields the manual, programmatic and file-status-change
  // names.
  static const std::array<const char*, 11> kNames = {
      "com.quendar.larkspan.manual-notification",
      "com.quendar.larkspan.programmatic-notification",
      "com.quendar.larkspan.filesystem-notification",
      "com.quendar.larkspan.file-status-change-notification",
      "com.quendar.larkspan.unstaged-diff-change-notification",
      "com.quendar.larkspan.staged-diff-change-notification",
      "com.quendar.larkspan.file-selection-change-notification",
      "com.quendar.larkspan.references-change-notification",
      "com.quendar.larkspan.head-change-notification",
      "com.quendar.larkspan.dot-git-change-notification",
      "com.quendar.gitkit.selected-commit-change-notification",
  };
  QStringList names;
  for (size_t bit = 0; bit < kNames.size(); ++bit)
    if (m_rawValue & (std::int64_t(1) << bit)) names.append(QString::fromLatin1(kNames[bit]));
  return names;
}

}  // namespace vantry
