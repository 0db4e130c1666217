#pragma once

#include "GitCore/repository/HasRepositoryController.h"
#include "GitCore/repository/ReferenceManagerState.h"
#include "GitCore/repository/SourceListItem.h"
#include "GitCore/repository/StateTracker.h"

#include <memory>
#include <optional>

namespace vantry {

class Repository;
class RepositoryController;

// The published picture of one repository's references, and the sidebar
// tree built from it. After each published change it rebuilds the tree on
// the main thread and asks for the referencesChange and headChange refreshes.
// What a computation of the references starts from, read on the main
// thread: no repository when the controller is gone.
struct ReferenceManagerContext {
  std::shared_ptr<Repository> repository;
  ReferenceManagerState previous;
  bool includeSubmodules = false;
};

class ReferenceManager
    : public StateTracker<ReferenceManagerState, ReferenceManagerInputState, ReferenceManagerContext>,
      public HasRepositoryController {
 public:
  using State = ReferenceManagerState;
  using InputState = ReferenceManagerInputState;

  static std::shared_ptr<ReferenceManager> make(
      const std::shared_ptr<RepositoryController>& repositoryController);
  explicit ReferenceManager(const std::shared_ptr<RepositoryController>& repositoryController);

  std::shared_ptr<RepositoryController> repositoryController() const override {
    return m_repositoryController.lock();
  }
  std::optional<ReferenceManagerInputState> currentInputState() const override;

  // The root of the current tree; main thread.
  const std::shared_ptr<SourceListItem>& sourceListRoot() const { return m_sourceListRoot; }
  void setSourceListRoot(std::shared_ptr<SourceListItem> root) { m_sourceListRoot = std::move(root); }
  // Rebuilds the tree from the current state; main thread.
  void rebuildSourceList();

  // The branches and tags of the current state at a commit.
  QList<Branch> localBranches(const OID& pointingAt) const;
  QList<Branch> remoteBranches(const OID& pointingAt) const;
  QList<Tag> tags(const OID& pointingAt) const;

  // The state for `input`, starting from `previous`; the submodules are read
  // only with `includeSubmodules`. Runs off the main thread.
  static ReferenceManagerState computeState(const std::shared_ptr<Repository>& repository,
                                            const ReferenceManagerInputState& input,
                                            ReferenceManagerState previous, bool includeSubmodules);
  // Replaces the state's submodules when the sorted list differs. Runs off
  // the main thread.
  static void readSubmodules(const Repository& repository, ReferenceManagerState& state);
  // The sidebar tree of `state`.
  static std::shared_ptr<SourceListItem> buildSourceList(const ReferenceManagerState& state,
                                                         bool includeSubmodules);

 protected:
  ReferenceManagerContext mainThreadContext() const override;
  std::optional<ReferenceManagerState> createState(const ReferenceManagerInputState& input,
                                                   const ReferenceManagerContext& context) override;
  platform::Publisher<ReferenceManagerInputState> createStatePublisher() override;

 private:
  void startNotifier();

  std::weak_ptr<RepositoryController> m_repositoryController;
  std::shared_ptr<SourceListItem> m_sourceListRoot;
  std::optional<platform::Subscription> m_notifier;
};

}  // namespace vantry
