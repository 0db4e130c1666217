#pragma once

#include "Utilities/DidSet.h"
#include "platform/Subscription.h"

#include <QString>

#include <cstdint>

#include <memory>
#include <optional>

namespace vantry {

class ConflictStatus;
class RebaseTracker;
class RepositoryController;
class RepositoryStatus;

// One localized line saying what the repository is in the middle of; empty
// when nothing is in progress. Computed on the thread that delivers a
// changed input (the main thread), but for the states whose text names
// references: those are read on a queue of the tracker's own and assigned
// on the main thread.
class SummaryTracker {
 public:
  SummaryTracker(const std::shared_ptr<RepositoryController>& repositoryController,
                 const std::shared_ptr<RepositoryStatus>& status,
                 const std::shared_ptr<ConflictStatus>& conflictStatus,
                 const std::shared_ptr<RebaseTracker>& rebaseTracker);

  const QString& summary() const { return m_summary.wrappedValue(); }
  void setSummary(QString summary) { m_summary.assign(std::move(summary)); }
  // The current text at once, then every assignment.
  platform::Publisher<QString> summaryPublisher() const { return m_summary.projectedValue().publisher(); }

 private:
  std::optional<platform::Subscription> m_updater;
  DidSet<QString> m_summary{QString()};
  std::uint64_t m_generation = 0;  // main thread
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace vantry
