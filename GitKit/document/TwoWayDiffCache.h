#pragma once

#include "GitCore/git/Changeset.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vantry {

class Diff;
class Repository;

// The diff from the first to the second selected changeset, computed once
// per selection on the pool. Main thread; always held by a shared pointer,
// which the computation in flight holds weakly.
class TwoWayDiffCache : public std::enable_shared_from_this<TwoWayDiffCache> {
 public:
  using Done = std::function<void(std::shared_ptr<Diff>)>;

  static std::shared_ptr<TwoWayDiffCache> make() { return std::make_shared<TwoWayDiffCache>(); }

  // Hands `done` the diff of the current selection on the main thread: the
  // kept one at once, else that of the run in flight, else one computed for
  // these sides; null without a repository, a second side or a diff.
  void diff(const std::shared_ptr<Repository>& repository, const std::optional<Changeset>& first,
            const std::optional<Changeset>& second, const QStringList& pathspec, Done done);
  // A diff of the old sides is neither kept nor taken from a run still
  // going; that run's callers still get its result.
  void selectionDidChange();

 private:
  void finish(std::shared_ptr<Diff> diff, std::uint64_t generation);

  std::shared_ptr<Diff> m_diff;
  // The callers waiting for the diff in flight; the generation tells a
  // result of an older selection from the current one.
  std::map<std::uint64_t, std::vector<Done>> m_waiters;
  std::uint64_t m_selectionGeneration = 0;
};

}  // namespace vantry
