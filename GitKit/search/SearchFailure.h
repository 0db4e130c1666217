#pragma once

#include <QString>

namespace vantry {

// Why a search found nothing whatever the index holds.
enum class SearchFailure {
  // The text is query syntax that cannot be read: a quote left open, an
  // operator that joins no terms, parentheses that do not pair.
  unreadableQuery,
  // The index could not run the query (its file is damaged or unreadable).
  indexFailed,
};

// The sentence for the user, shown where the results would be.
QString searchFailureMessage(SearchFailure failure);

}  // namespace vantry
