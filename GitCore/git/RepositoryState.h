#pragma once

#include "Utilities/Coding.h"

#include <optional>

namespace vantry {

// The operation in progress in a repository; the raw values are libgit2's
// repository states.
enum class RepositoryState : int {
  normal = 0,
  merge = 1,
  revert = 2,
  revertSequence = 3,
  cherryPick = 4,
  cherryPickSequence = 5,
  bisect = 6,
  rebase = 7,
  rebaseInteractive = 8,
  rebaseMerge = 9,
  applyMailbox = 10,
  applyMailboxOrRebase = 11,
};

// None for a raw value outside 0 to 11.
inline std::optional<RepositoryState> repositoryStateFromRawValue(int rawValue) {
  if (rawValue < 0 || rawValue > 11) return std::nullopt;
  return static_cast<RepositoryState>(rawValue);
}

inline bool isRebasing(RepositoryState state) {
  switch (state) {
    case RepositoryState::rebase:
    case RepositoryState::rebaseInteractive:
    case RepositoryState::rebaseMerge:
    case RepositoryState::applyMailboxOrRebase:
      return true;
    default:
      return false;
  }
}

inline bool isReplayingCommits(RepositoryState state) {
  switch (state) {
    case RepositoryState::revert:
    case RepositoryState::revertSequence:
    case RepositoryState::cherryPick:
    case RepositoryState::cherryPickSequence:
      return true;
    default:
      return isRebasing(state);
  }
}

}  // namespace vantry

// Serialised as its raw value in a single-value container; a raw value
// without a state fails to decode as corrupted data.
template <>
struct vantry::Coding<vantry::RepositoryState> {
  static void encode(const RepositoryState& state, Encoder& encoder) {
    encoder.singleValueContainer()->encode(static_cast<qint64>(state));
  }
  static RepositoryState decode(Decoder& decoder) {
    const std::unique_ptr<SingleValueDecodingContainer> container = decoder.singleValueContainer();
    const qint64 raw = container->decode<qint64>();
    const std::optional<RepositoryState> state =
        raw >= 0 && raw <= 11 ? repositoryStateFromRawValue(int(raw)) : std::nullopt;
    if (!state) {
      throw DecodingError::dataCorrupted({container->codingPath(),
                                          QStringLiteral("No repository state has the raw value %1").arg(raw),
                                          nullptr});
    }
    return *state;
  }
};
