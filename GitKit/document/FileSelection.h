#pragma once

#include "GitCore/diff/DiffContext.h"
#include "GitKit/document/ChangesetContext.h"
#include "Utilities/DidSet.h"
#include "platform/Published.h"

#include <QStringList>

#include <functional>

namespace vantry {

// Which of the repository's files a history window shows and which of them
// are selected: the diff context, the paths selected per context, the path
// filter of its diffs, whether it shows the working copy's changes and
// ignored files. It stores and publishes; its document announces. Main
// thread.
class FileSelection {
 public:
  DiffContext diffContext() const { return m_diffContext.wrappedValue(); }
  // Stores `context`; answers whether it changed while announcements are
  // on.
  bool setDiffContext(DiffContext context);
  platform::Publisher<DiffContext> diffContextPublisher() const {
    return m_diffContext.projectedValue().publisher();
  }
  // Runs `body`, then `then` when there is one, with the announcements off.
  void withoutAnnouncements(const std::function<void()>& body, const std::function<void()>& then = {});

  SelectedRelativePaths selectedRelativePaths() const { return m_selectedRelativePaths.wrappedValue(); }
  // Stores `paths`; answers whether they differ from the old ones.
  bool setSelectedRelativePaths(SelectedRelativePaths paths);
  platform::Publisher<SelectedRelativePaths> selectedRelativePathsPublisher() const {
    return m_selectedRelativePaths.projectedValue().publisher();
  }

  QStringList pathspec() const { return m_pathspec.value(); }
  void setPathspec(QStringList pathspec) { m_pathspec.send(std::move(pathspec)); }
  platform::Publisher<QStringList> pathspecPublisher() const { return m_pathspec.publisher(); }

  bool isShowingLocalChanges() const { return m_isShowingLocalChanges.value(); }
  void setShowingLocalChanges(bool showing) { m_isShowingLocalChanges.send(showing); }
  platform::Publisher<bool> isShowingLocalChangesPublisher() const {
    return m_isShowingLocalChanges.publisher();
  }

  bool showingIgnored() const { return m_showingIgnored; }
  void setShowingIgnored(bool showing) { m_showingIgnored = showing; }

 private:
  DidSet<DiffContext> m_diffContext{DiffContext::workspace};
  bool m_announcementsOff = false;
  DidSet<SelectedRelativePaths> m_selectedRelativePaths{SelectedRelativePaths{}};
  platform::Published<QStringList> m_pathspec;
  platform::Published<bool> m_isShowingLocalChanges{false};
  bool m_showingIgnored = false;
};

}  // namespace vantry
