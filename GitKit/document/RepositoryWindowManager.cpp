/*
 * Keeps one table for the process that leads from a window to its repository controller, both held
 * weakly. Setting and looking up each sweep out dead entries first, then search in order.
 */
#include "GitKit/document/RepositoryWindowManager.h"

#include <algorithm>

namespace vantry {

RepositoryWindowManager& RepositoryWindowManager::shared() {
  static RepositoryWindowManager manager;
  return manager;
}

void RepositoryWindowManager::setController(QWidget* window,
                                            const std::shared_ptr<RepositoryController>& controller) {
  dropDeadEntries();
  for (auto& [held, entry] : m_windowToRepositoryController) {
    if (held == window) {
      // Entering a window again replaces its controller, so a window has one entry at most.
      entry = controller;
      return;
    }
  }
  m_windowToRepositoryController.emplace_back(window, controller);
}

std::shared_ptr<RepositoryController> RepositoryWindowManager::controller(const QWidget* window) {
  dropDeadEntries();
  // After the sweep no held window is null, so a null `window` matches nothing.
  for (const auto& [held, entry] : m_windowToRepositoryController)
    if (held == window) return entry.lock();
  return nullptr;
}

void RepositoryWindowManager::dropDeadEntries() {
  std::erase_if(m_windowToRepositoryController,
                [](const auto& entry) { return entry.first.isNull() || entry.second.expired(); });
}

}  // namespace vantry
