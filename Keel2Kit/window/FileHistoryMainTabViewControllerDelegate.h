#pragma once

#include "Keel2Kit/window/MainTabViewControllerDelegate.h"

#include <chrono>
#include <memory>

namespace vantry {

class DiffTextContainerViewController;
class Keel2FileHistoryDocument;

// The main tab delegate of a file-history window: while the document shows
// the working copy, the tab to show is the working copy's diff, made the
// first time and kept, and the file's paths are announced again for the
// working-copy context shortly after. The first time the working copy is to
// show, a file in conflict sends the user to the newest commit of its
// history instead. The file-history window's parts own it and set it on
// the window's main tabs. Main thread.
class FileHistoryMainTabViewControllerDelegate final : public MainTabViewControllerDelegate {
 public:
  // How long after a working-copy choice the paths are announced again.
  static constexpr std::chrono::milliseconds kPathRefreshDelay{100};

  QObject* viewControllerToSelect(MainTabViewController& tabs, QObject* proposal) override;
  void mainTabViewControllerWillAppear(MainTabViewController&) override {}

  bool haveAppeared() const { return m_haveAppeared; }

  // The working copy's diff container among `tabs`, or null.
  static DiffTextContainerViewController* localChangesContainer(const MainTabViewController& tabs);
  // The file history whose window `tabs` is in; null at the first missing
  // link.
  static std::shared_ptr<Keel2FileHistoryDocument> fileHistoryDocument(const MainTabViewController& tabs);

 private:
  // Whether the file selected in the commit context is in conflict in the
  // latest working-copy result and the history has a newest commit, which
  // is then selected.
  bool redirectsToNewestCommit(Keel2FileHistoryDocument& document);

  bool m_haveAppeared = false;
};

}  // namespace vantry
