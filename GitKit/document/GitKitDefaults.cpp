/*
 * Supplies a localized heading, looked up anew at each call from a key, an English text and a note
 * for translators.
 */
#include "GitKit/document/GitKitDefaults.h"

#include "GitCore/repository/LocalizedString.h"

namespace vantry::gitKitDefaults {

QString defaultStateSummary() {
  return localizedString(
      "commit-summary.applied-stash-or-patch", "Applied Stash or Patch",
      "Heading summarising the state of a repository when a stash or patch has been applied (and "
      "has caused conflicts).");
}

}  // namespace vantry::gitKitDefaults
