#pragma once

#include "GitKit/document/LocalChangesDiffResult.h"
#include "Keel2Kit/documents/FileHistoryCommitListHeader.h"
#include "Keel2Kit/documents/FileHistoryWindowParts.h"
#include "Keel2Kit/documents/Keel2BaseRepoDocument.h"
#include "platform/Published.h"
#include "platform/Subscription.h"

#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace vantry {

// The document of a file-history window: the commits on every branch and
// tag that touched one file, followed across its renames, above them a
// "Workspace" row while the file has working-copy changes. Its file is the
// followed file (a history link names it); the repository is the one
// around it. Selecting one working-copy changeset (the Workspace row)
// switches the window to the working-copy changes, any other selection back
// to commits. Main thread; held by a shared pointer.
class Keel2FileHistoryDocument : public Keel2BaseRepoDocument {
  Q_OBJECT

 public:
  // The main tab is chosen again at most once per interval, for the latest
  // selection.
  static constexpr std::chrono::milliseconds kChangesetThrottle{200};

  Keel2FileHistoryDocument();
  ~Keel2FileHistoryDocument() override;

  QString identifier() const override { return QStringLiteral("file-history"); }
  bool showsWorkingCopyChanges() const override { return true; }
  // The tracked branch of a chosen branch is never added to the walk.
  bool includeTrackedBranchInSource() const override { return false; }
  // The repository around the followed file.
  std::optional<QUrl> resolvedRepositoryURL(const std::optional<QUrl>& url) const override;

  // Also filters the history by the file and follows the filter's renames.
  void setUp() override;
  // Also names the window a file history and wires its Workspace row, main
  // tab and info pane.
  void makeWindowControllers() override;

  // Always the path filter's search: a write of anything but a search
  // becomes the filter of the file over that item's source (the file's
  // own path only; renames found before are forgotten), absent becomes
  // the filter over all branches and tags. The list then reloads.
  std::optional<SelectedSourceItem> selectedSourceItem() const override { return m_sourceItem.value(); }
  void setSelectedSourceItem(std::optional<SelectedSourceItem> item) override;
  platform::Publisher<std::optional<SelectedSourceItem>> selectedSourceItemPublisher() const override {
    return m_sourceItem.publisher();
  }

  // The repository-relative paths the window follows: the path filter's
  // (the file's path, then each earlier name found, once), else the file's
  // own path. Empty without a file; one empty path outside every
  // repository.
  QStringList filePaths() const;

  // The present working-copy results of the document's client; none
  // without one.
  std::optional<platform::Publisher<std::shared_ptr<const DiffResult>>> localChangesResultPublisher() const;

  // The working copy's deltas while one working-copy changeset is
  // selected (none without a result), else the base class's answer.
  void loadSelectedDeltas(std::function<void(std::vector<DeltaLite>)> done) override;

  // The Workspace row above the history's commits.
  FileHistoryCommitListHeader& commitListHeader() { return m_commitListHeader; }
  // The parts of the window the document wired itself to; null without a
  // window or without a registered finder.
  FileHistoryWindowParts* windowParts() const { return m_windowParts.get(); }

 private:
  // The one-entry list filePaths() starts from.
  QStringList fileRelativePaths() const;
  std::shared_ptr<Repository> repository() const;
  SelectedSourceItem fileFilter(Source source) const;
  // Makes the filter of `item` the file filter in use; one over the source
  // of the file filter stored now takes over the names that one found.
  void carryRenamedPaths(SelectedSourceItem& item);
  void storeSourceItem(std::optional<SelectedSourceItem> item);
  void appendRenamedPaths(const QStringList& paths);
  void switchMode(const std::vector<Changeset>& changesets);
  void updateInfoTab(const std::vector<Delta>& deltas, DiffContext context);

  std::optional<platform::Subscription> m_changesetListener;
  std::optional<platform::Subscription> m_infoTabUpdater;
  std::optional<platform::Subscription> m_diffContextListener;
  std::optional<platform::Subscription> m_filterObserver;
  platform::Published<std::optional<SelectedSourceItem>> m_sourceItem{std::nullopt};
  // The last filter of the file this document made, stored or not.
  std::weak_ptr<CommitFilter> m_fileFilter;
  FileHistoryCommitListHeader m_commitListHeader;
  std::unique_ptr<FileHistoryWindowParts> m_windowParts;
};

}  // namespace vantry
