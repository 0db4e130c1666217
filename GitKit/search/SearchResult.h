#pragma once

#include <QString>

namespace vantry {

// One hit: a commit id for the message index, a repository-relative path
// for the others. Higher relevance is better.
struct SearchResult {
  QString result;
  float relevance = 0;

  friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

}  // namespace vantry
