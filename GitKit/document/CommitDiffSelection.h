#pragma once

#include "GitCore/diff/CommitDiffResult.h"
#include "GitCore/diff/DeltaType.h"
#include "GitCore/git/Changeset.h"
#include "Utilities/DidSet.h"
#include "platform/Published.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vantry {

// The commit diff of the one selected commit or stash, the change types of
// its files (built on first use) and the listener that takes new results,
// whose throttle hands them over on the main thread. Main thread.
class CommitDiffSelection {
 public:
  using Result = std::shared_ptr<const CommitDiffResult>;

  // The delay of the results taken from the listener.
  static constexpr std::chrono::milliseconds kResultThrottle{100};

  const Result& result() const { return m_result.wrappedValue(); }
  // The current result on subscription, then every assignment.
  platform::Publisher<Result> publisher() const { return m_result.projectedValue().publisher(); }
  // Stores `result` and forgets the file types. Answers whether the files
  // it lists, with their types and paths, differ from those of the result
  // it replaced; only the application's own results are compared.
  bool setResult(Result result);
  // Whether `result` is the diff of the one commit or stash of `selection`.
  static bool belongsTo(const std::vector<Changeset>& selection, const Result& result);
  // Hands each result of `results`, throttled, to `receive`; none stops
  // listening.
  void listen(const std::optional<platform::Publisher<InternalCommitDiffResult>>& results,
              std::function<void(Result)> receive);

  // The change type of the result's file at `path`; none without a result.
  std::optional<DeltaType> fileType(const QString& path);
  void resetFileTypes() { m_fileTypes.clear(); }
  // The file keys of the result, in delta order.
  QStringList paths() const;

 private:
  DidSet<Result> m_result{nullptr};
  std::optional<platform::Subscription> m_listener;
  QHash<QString, DeltaType> m_fileTypes;
};

}  // namespace vantry
