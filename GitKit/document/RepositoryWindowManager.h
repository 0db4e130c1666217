#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

namespace vantry {

class RepositoryController;

// The repository controller of each sheet and child window of a repository
// window, so that they keep finding it once detached. Holds neither side:
// an entry goes when its window or its controller does. Main thread.
class RepositoryWindowManager {
 public:
  static RepositoryWindowManager& shared();

  void setController(QWidget* window, const std::shared_ptr<RepositoryController>& controller);
  // Null when the window has no live entry.
  std::shared_ptr<RepositoryController> controller(const QWidget* window);

 private:
  void dropDeadEntries();

  std::vector<std::pair<QPointer<QWidget>, std::weak_ptr<RepositoryController>>>
      m_windowToRepositoryController;
};

}  // namespace vantry
