#pragma once

#include "GitCore/git/OID.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace vantry {

// How far the indexer got, stored as "index-state" in the repository's
// index folder: a binary property list with the keys "version",
// "youngestCommit", "oldestCommit" (both absent when empty) and "isExhausted".
struct IndexState {
  static constexpr std::int64_t kCurrentVersion = 1;

  std::int64_t version = kCurrentVersion;
  // The first commit of the last pass that reached its end.
  std::optional<OID> youngestCommit;
  std::optional<OID> oldestCommit;
  bool isExhausted = false;

  friend bool operator==(const IndexState&, const IndexState&) = default;
};

// Thrown when a state is to be written and there is no place for it.
class IndexError : public std::runtime_error {
 public:
  IndexError() : std::runtime_error("no index state location") {}
};

// The state in `path`; the empty state for no path, no file, bytes that are
// no property list, a missing or mistyped key, a malformed id or another
// version. Never fails and never deletes the file.
IndexState loadIndexState(const std::optional<QString>& path);

// Writes the state whole to a temporary name and renames it over `path`.
// Throws IndexError without a path, platform::FileWriteError (or
// std::runtime_error for an encoding failure) otherwise; each is logged.
void writeIndexState(const IndexState& state, const std::optional<QString>& path);

}  // namespace vantry
