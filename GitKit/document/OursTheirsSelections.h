#pragma once

#include "Utilities/DidSet.h"
#include "platform/Published.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace vantry {

class ConflictStatus;
struct ConflictStatusState;

// Which sides of a conflicted file the user picked in its conflict summary.
struct OursTheirsSelection {
  bool isOursSelected = false;
  bool isTheirsSelected = false;
  friend bool operator==(const OursTheirsSelection&, const OursTheirsSelection&) = default;
};

// The ours/theirs picks of a repository document by repository-relative
// path, kept while the conflict summaries are rebuilt. A pick lives as long
// as its file is in conflict: each new conflict state drops the entries of
// the paths it no longer lists as conflicted. Main thread.
class OursTheirsSelections : public std::enable_shared_from_this<OursTheirsSelections> {
 public:
  using Selections = QHash<QString, OursTheirsSelection>;

  static std::shared_ptr<OursTheirsSelections> make(const std::shared_ptr<ConflictStatus>& conflictStatus);

  const Selections& selections() const { return m_selections.wrappedValue(); }
  void setSelections(Selections selections) { m_selections.assign(std::move(selections)); }
  // The whole map, current first, then after every change.
  platform::Publisher<Selections> selectionsPublisher() const {
    return m_selections.projectedValue().publisher();
  }

  // Both flags false for a path without a pick.
  OursTheirsSelection selection(const QString& path) const;
  void setSelection(OursTheirsSelection selection, const QString& path);

 private:
  OursTheirsSelections() = default;
  void conflictStateDidChange(const ConflictStatusState& state);

  DidSet<Selections> m_selections{Selections{}};
  std::optional<platform::Subscription> m_updater;
};

}  // namespace vantry
