/*
 * Stores the selection and tells callers whether a change happened, leaving the announcing to
 * them.
 */
#include "GitKit/document/FileSelection.h"

namespace vantry {

bool FileSelection::setDiffContext(DiffContext context) {
  const DiffContext old = m_diffContext.wrappedValue();
  m_diffContext.assign(context);
  return context != old && !m_announcementsOff;
}

void FileSelection::withoutAnnouncements(const std::function<void()>& body,
                                         const std::function<void()>& then) {
  m_announcementsOff = true;
  body();
  // Runs before the flag is restored, so context changes made here also answer false.
  if (then) then();
  m_announcementsOff = false;
}

bool FileSelection::setSelectedRelativePaths(SelectedRelativePaths paths) {
  const SelectedRelativePaths old = m_selectedRelativePaths.wrappedValue();
  m_selectedRelativePaths.assign(std::move(paths));
  // Compares the stored value, since `paths` has been moved from.
  return m_selectedRelativePaths.wrappedValue() != old;
}

}  // namespace vantry
