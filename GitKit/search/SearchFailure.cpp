/*
 * Turns the reason a search failed into a localized sentence for the user.
 */
#include "GitKit/search/SearchFailure.h"

#include "platform/ui/Localized.h"

namespace vantry {

QString searchFailureMessage(SearchFailure failure) {
  switch (failure) {
    case SearchFailure::unreadableQuery:
      return platform::ui::L("search.failure.unreadable-query",
                             "The search text cannot be read: close its quotes and parentheses, and "
                             "put terms on both sides of & and |.");
    case SearchFailure::indexFailed:
      // Leaves the switch for the return below, which also answers a value outside the
      // enumeration, so each path returns a sentence.
      break;
  }
  return platform::ui::L("search.failure.index-failed",
                         "The search index could not be read. Delete Search Indexes makes it anew.");
}

}  // namespace vantry
