#pragma once

#include "GitCore/git/OID.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace vantry {

// How far the indexer got, stored as "index-state" in the repository's
// index folder: a binary property list with the keys "version",
// "youngestCommit", "oldestCommit", "referencesDigest" (the three absent
// when empty) and "isExhausted".
struct IndexState {
  // Raised when an index made before would be read wrongly: a state of
  // another version makes its index be built again. Since 2 each document
  // keeps its commit's time, which hits are ordered by; since 3 the index
  // keeps the tips of its walks and counts the additions of each file.
  static constexpr std::int64_t kCurrentVersion = 3;

  std::int64_t version = kCurrentVersion;
  // The first commit of the last pass that reached its end.
  std::optional<OID> youngestCommit;
  std::optional<OID> oldestCommit;
  bool isExhausted = false;
  // What that pass walked from (referencesDigest()): while the references
  // give the same digest, there is nothing new to index. Forty hexadecimal
  // digits.
  std::optional<QString> referencesDigest;

  friend bool operator==(const IndexState&, const IndexState&) = default;
};

// Thrown when a state is to be written and there is no place for it.
class IndexError : public std::runtime_error {
 public:
  IndexError() : std::runtime_error("no index state location") {}
};

// What reading a state file found. `state` is the empty state unless the
// file held a usable one. `unusableBecause` says why a file that is there
// was not handed to the property-list reader at all: it is a link, a
// folder, a pipe or another file that is no regular file, larger than
// kMaximumStateFileSize, unreadable, or nested beyond what a state holds.
// Such a file is for its caller to set aside; a file that was read but
// holds no usable state (bytes that are no property list, a missing or
// mistyped key, a malformed id, another version) has no reason.
struct IndexStateReading {
  IndexState state;
  std::optional<QString> unusableBecause;
};

// Bytes: a state is four keys in under 200 bytes; the bound leaves room
// for keys a later version adds and keeps the reader's work small.
constexpr qint64 kMaximumStateFileSize = 64 * 1024;

// Reads the state file at `path` without following a link, blocking on a
// pipe or reading past the bound. Never fails, never moves or deletes the
// file, and logs nothing.
IndexStateReading readIndexState(const QString& path);

// The state readIndexState() finds in `path`; the empty state for no path.
IndexState loadIndexState(const std::optional<QString>& path);

// Writes the state whole to a temporary name and renames it over `path`
// (platform::FileWriter: a link at `path` is replaced, never followed).
// Nothing is written when the folder of `path` is a link. Throws IndexError
// without a path, platform::FileWriteError (or std::runtime_error for an
// encoding failure) otherwise; each is logged.
void writeIndexState(const IndexState& state, const std::optional<QString>& path);

}  // namespace vantry
