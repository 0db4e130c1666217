#pragma once

#include "GitKit/document/LocalChangesDiffTextContainerOwner.h"
#include "GitKit/document/RepositoryDocument.h"

#include <memory>
#include <utility>

namespace vantry::test {

// A repository document whose window shows the working copy's changes and
// keeps its one container of them, as the repository window's document does.
class WorkingCopyDocument final : public RepositoryDocument, public LocalChangesDiffTextContainerOwner {
 public:
  bool showsWorkingCopyChanges() const override { return true; }
  std::shared_ptr<DiffTextContainerViewController> localChangesDiffTextContainerViewController()
      const override {
    return m_container;
  }
  void setLocalChangesDiffTextContainerViewController(
      std::shared_ptr<DiffTextContainerViewController> container) override {
    m_container = std::move(container);
  }

 private:
  std::shared_ptr<DiffTextContainerViewController> m_container;
};

}  // namespace vantry::test
