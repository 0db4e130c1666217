#pragma once

#include "GitCore/diff/CommitDiffResult.h"
#include "GitCore/diff/Delta.h"
#include "GitCore/git/Changeset.h"
#include "GitCore/git/Commit.h"
#include "GitKit/diffview/DiffTextViewController.h"
#include "platform/Debounce.h"
#include "platform/Subscription.h"
#include "platform/Throttle.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vantry {

class ChangesetContext;

// Shows the diff of the one commit (or stash) selected in its window's
// history. It follows the selection of the window's changeset context, asks
// the commit-diff client for the selected commit's deltas and shows each
// result that arrives for that commit: first the deltas cut to the lines
// that fit the window, then the whole diff, which edits the text again; or
// why the diff could not be made, in place of the text.
// Main thread, except `diff()` and `selectedPaths()` (any thread).
class CommitDiffTextViewController : public DiffTextViewController {
  Q_OBJECT

 public:
  // Selection changes settle for this long before a commit is requested;
  // results pass at most once per interval, the latest kept.
  static constexpr std::chrono::milliseconds kSelectionDebounce{10};
  static constexpr std::chrono::milliseconds kResultThrottle{10};

  explicit CommitDiffTextViewController(HighlightTransport& transport = HighlightTransport::service());
  ~CommitDiffTextViewController() override;

  const std::optional<Commit>& commit() const { return m_commit; }
  // Requests the new commit's deltas when it differs from the shown one.
  void setCommit(std::optional<Commit> commit);

  // The deltas of `commit()` in display order; none until they arrive.
  std::optional<std::vector<Delta>> diff() const;
  // Sorts the deltas for display and, when they differ from the shown ones,
  // updates the text (or shows the placeholder for a commit without
  // changes).
  void setDiff(std::optional<std::vector<Delta>> deltas);

  // Takes the commit from the changeset context's selection now.
  void updateCommitFromSelection();
  // Also follows the context's selection, the paths it picked for commits
  // and the client's results.
  void viewDidAppear() override;

  std::optional<DiffContext> diffContext() const override { return DiffContext::commit; }
  // Every file of the commit: the old path of each delta, else its new one.
  std::vector<QString> selectedPaths() const;
  // Once after each new commit and each change of the files picked for
  // commits: the first text update after it starts from an empty text,
  // later ones edit in place.
  bool wantsFullReload() override;
  // Asks for the whole of a cut delta of the shown commit; it arrives as a
  // new result and replaces the cut one in place.
  void untruncateDelta(const Delta& delta) override;

 protected:
  // None while the view's window has no repository document: the base asks
  // again at the next appearance.
  std::shared_ptr<DiffTextController> makeDiffTextController() override;
  TextBlockDecoratorView* makeHeaderView() override;

 private:
  ChangesetContext* changesetContext() const;
  void commitDidChange(const std::optional<Commit>& oldValue);
  // Shows the result when it answers the shown commit: its deltas, or in
  // their place why they could not be made.
  void receive(const InternalCommitDiffResult& result);
  void applySelection(const std::vector<Changeset>& changesets);

  std::optional<platform::Subscription> m_refreshHelper;
  std::optional<platform::Subscription> m_selectedPathsRefreshHelper;
  std::shared_ptr<platform::Debounce<std::vector<Changeset>>> m_selectionDebounce;
  bool m_nextRebuildShouldBeFromScratch = true;
  std::optional<Commit> m_commit;
  mutable std::mutex m_serial;  // guards m_diff
  std::optional<std::vector<Delta>> m_diff;
  std::optional<platform::Subscription> m_diffUpdater;
  std::shared_ptr<platform::Throttle<InternalCommitDiffResult>> m_resultThrottle;
};

}  // namespace vantry
