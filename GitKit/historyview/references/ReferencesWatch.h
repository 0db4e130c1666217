#pragma once

#include "GitKit/historyview/references/ReferenceTrackersObserver.h"

#include <QObject>

#include <memory>
#include <optional>

namespace vantry {

class RepositoryController;

// When the references or the conflict sides of one repository change, told
// once to every history row that shows one of its commits: one subscription
// to each tracker for all the rows, so that a row whose commit has no chips
// makes no view of them and still shows a chip as soon as a branch or a tag
// points at its commit. Main thread only.
class ReferencesWatch : public QObject {
  Q_OBJECT

 public:
  // The watch of `controller`'s trackers, made on first need; it lasts as
  // long as someone holds it.
  static std::shared_ptr<ReferencesWatch> of(const std::shared_ptr<RepositoryController>& controller);

  explicit ReferencesWatch(const std::shared_ptr<RepositoryController>& controller);

  bool watches(const std::shared_ptr<RepositoryController>& controller) const {
    return controller && m_controller.lock() == controller;
  }

 Q_SIGNALS:
  // A turn of the main queue after either tracker published, once for a
  // burst: the rows then make or drop their chips' views, which subscribe
  // to the same trackers.
  void changed();

 private:
  void trackerDidPublish();

  std::weak_ptr<RepositoryController> m_controller;
  std::optional<ReferenceTrackersObserver> m_trackers;
  bool m_pending = false;
};

}  // namespace vantry
