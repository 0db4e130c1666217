#pragma once

#include "GitCore/diff/Delta.h"
#include "GitKit/diffview/DiffTextViewController.h"
#include "GitKit/document/LocalChangesDiffResult.h"
#include "platform/Subscription.h"
#include "platform/Throttle.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vantry {

class DiffTextContainerViewController;
class LocalChangesDiffManager;
class LocalChangesDiffTextContainerOwner;

// Shows the working copy's changes: the deltas that the window document's
// working-copy diff client publishes, sorted by folder and file name, and
// brought into the text incrementally as each new result arrives. A cut
// short file is asked of the client in full; a working copy without
// changes shows the placeholder, and a failed request why it failed in
// place of the diff. It always lives in a
// DiffTextContainerViewController, made with it by embeddedContainer().
// Main thread, except `diff()` (any thread).
class LocalChangesDiffTextViewController : public DiffTextViewController {
  Q_OBJECT

 public:
  // Results pass at most once per interval, the latest kept, so that an
  // answer followed at once by an untruncated one is applied once.
  static constexpr std::chrono::milliseconds kResultThrottle{10};

  explicit LocalChangesDiffTextViewController(HighlightTransport& transport = HighlightTransport::service());
  ~LocalChangesDiffTextViewController() override;

  // The container of `owner`'s working-copy diff: the one it stores when
  // it has one, else a new container holding a new view controller, which
  // `owner` then stores. A pair made for an owner that is gone is stored
  // nowhere. Tokens are asked for through `transport`, which must outlive
  // the pair. The owner puts the container's view where it shows the
  // changes and calls the container's viewDidAppear() each time it shows
  // it; the content follows its own view's appearance.
  static std::shared_ptr<DiffTextContainerViewController> embeddedContainer(
      const std::weak_ptr<LocalChangesDiffTextContainerOwner>& owner,
      HighlightTransport& transport = HighlightTransport::service());

  // The container around this controller, held weakly.
  std::shared_ptr<DiffTextContainerViewController> containerViewController() const {
    return m_containerViewController.lock();
  }
  void setContainerViewController(const std::shared_ptr<DiffTextContainerViewController>& container) {
    m_containerViewController = container;
  }

  // The deltas shown, sorted; none until the first result arrived.
  std::optional<std::vector<Delta>> diff() const;
  // Sorts the deltas and has the text brought up to date (also when they
  // did not change); shows the placeholder for an empty list, the text
  // otherwise, and the loading indicator only when the list changed.
  void setDiff(std::optional<std::vector<Delta>> deltas);

  // Also follows the paths the window picked for the working copy and the
  // results of the document's working-copy diff client, when the window's
  // document has one; until the first result, and while a first screen is
  // shown, its first screens too.
  void viewDidAppear() override;
  // Asks the document's client for the whole of the cut `delta`; it comes
  // back as a new result. Without a client nothing happens.
  void untruncateDelta(const Delta& delta) override;
  // Once after each change of the files picked for the working copy, and
  // whenever the base wants it.
  bool wantsFullReload() override;

 protected:
  // None while the view's window has no repository document: the base asks
  // again at the next appearance.
  std::shared_ptr<DiffTextController> makeDiffTextController() override;
  TextBlockDecoratorView* makeHeaderView() override;

 private:
  std::shared_ptr<LocalChangesDiffManager> localChangesDiffManager();
  // diff() without a copy; none until the first result.
  std::shared_ptr<const std::vector<Delta>> sharedDiff() const;
  // Whether diff() has a list, without copying it.
  bool hasDiff() const;
  // setDiff() with a result of the client's: its list is shared, not
  // copied, when it is in display order already, as the service sends it.
  void setResultDiff(const std::shared_ptr<const LocalChangesDiffResult>& result);
  // setDiff() with deltas already sorted; none for no diff.
  void setSortedDiff(std::shared_ptr<const std::vector<Delta>> deltas);
  // A result of the client's, or a first screen, which a view showing a
  // whole diff (or waiting to) leaves. While the text brings in a first
  // screen, what comes waits for the end of it, the latest kept: a part of
  // an answer after another would cut short the update that brings in the
  // one before, again and again, and throw away the texts it built ahead.
  void offer(const std::shared_ptr<const LocalChangesDiffResult>& result, bool firstScreen);
  // The end of an update of `text`'s shows what waits.
  void updatingDidChange(const DiffTextController* text);

  std::weak_ptr<DiffTextContainerViewController> m_containerViewController;
  mutable std::mutex m_serial;                       // guards m_diff
  std::shared_ptr<const std::vector<Delta>> m_diff;  // none until the first result
  std::optional<platform::Subscription> m_selectedPathsRefreshHelper;
  bool m_nextUpdateShouldBeFromScratch = false;  // main thread
  // Whether the diff shown is a first screen, and what waits for the end of
  // the update that brings it in (main thread).
  bool m_showsFirstScreen = false;
  struct Waiting {
    std::shared_ptr<const LocalChangesDiffResult> result;
    bool firstScreen;
  };
  std::optional<Waiting> m_waiting;
  std::optional<platform::Subscription> m_diffUpdater;
  std::optional<platform::Subscription> m_firstScreenFollower;
  std::optional<platform::Subscription> m_failureFollower;
  // Results pass through it shared: a copy holds every line of the diff.
  std::shared_ptr<platform::Throttle<std::shared_ptr<const LocalChangesDiffResult>>> m_resultThrottle;
};

}  // namespace vantry
