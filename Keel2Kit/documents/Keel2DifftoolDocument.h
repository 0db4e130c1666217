#pragma once

#include "Keel2Kit/documents/Keel2BaseDocument.h"
#include "handoff/DiffToolMetaData.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vantry {

class SessionFolderHold;
class FSEventsWatcher;

// One git difftool session: every file pair the tool hands over joins the
// file list, the pair shown is compared from its two side files, and the
// session folder is watched while the document is open and removed when it
// closes or the application quits. Its repository is the session's; its
// changesets are the session's two revisions. Main thread.
class Keel2DifftoolDocument : public Keel2BaseDocument {
  Q_OBJECT

 public:
  using LocalAndRemote = std::pair<QString, QString>;

  Keel2DifftoolDocument();
  ~Keel2DifftoolDocument() override;

  // Reads the folder's metadata, opens on its repository, lists every pair
  // and starts watching the folder. Throws DocumentError, naming what is
  // wrong with the session.
  void read(const QUrl& url, const QString& type) override;

  bool observesSelectedCommitDiff() const override { return false; }
  void setUp() override;
  // The difftool window, its frame kept under "DiffTool", titled with the
  // subtitle, which it follows.
  void makeWindowControllers() override;

  const std::optional<DiffToolMetaData>& metadata() const { return m_metadata; }
  // Stores `metadata` and adds the pairs it has that the previous one had
  // not.
  void setMetadata(std::optional<DiffToolMetaData> metadata);
  // Reads the folder again; a failed read (the tool may be rewriting the
  // file) keeps what the document has.
  void sessionFolderDidChange();

  // The session's changesets: unstaged or the first revision, then staged
  // or the second; with the merge base in place of the first when asked.
  void updateSelectedChangesets();
  // Adds one file pair, or every file of a pair of folders. A pair with a
  // side outside the session folder and the repository is left out, and the
  // user is told why in an alert, once the call has returned.
  void add(const DifftoolOptions& options);

  // The listed pairs in pathspec order; sides that are both missing are
  // left out.
  void loadRelativePathsAndDeltaTypes(ListCompletion done) override;
  void loadSelectedDeltas(std::function<void(std::vector<DeltaLite>)> done) override;
  void attributedStringsProvider(bool ignoreWhitespace, ProviderCompletion done) override;
  void swapSides() override;

  // The files of a session made of one pair of folders, scanned afresh.
  std::vector<DeltaLite> loadDirectoryDiff() const;

  // Lets the session go, removes its folder, forgets the pairs and stops
  // watching.
  void removeSessionFolder();

  // "A ⟷ B", or "A" alone without a second label; none without a first.
  std::optional<QString> subtitle() const;

  const std::optional<QString>& revspecA() const { return m_revspecA; }
  const std::optional<QString>& revspecB() const { return m_revspecB; }
  const QHash<QString, LocalAndRemote>& localAndRemoteForPath() const { return m_localAndRemoteForPath; }
  bool isDirDiff() const { return m_isDirDiff; }
  bool isSwapped() const { return m_isSwapped; }

 Q_SIGNALS:
  void subtitleChanged();

 private:
  void applyNewEntries(const std::optional<DiffToolMetaData>& previous);
  void addDirectoryPair(const QString& local, const QString& remote);
  // Whether a side file named by the session may be read: a missing side,
  // or a file inside the session folder or the repository.
  bool isAllowedSide(const QString& side) const;
  std::vector<std::pair<QString, DeltaType>> listedPairs() const;
  void presentIgnoredPairsLater();
  // One alert for the pairs left out since the last one, on the window.
  void presentIgnoredPairs();

  QString m_sessionFolder;  // the folder the document was opened from, canonical
  std::optional<DiffToolMetaData> m_metadata;
  std::unique_ptr<FSEventsWatcher> m_watcher;
  // While it is held, later tool runs of the session add their pairs to it
  // instead of starting a new one.
  std::unique_ptr<SessionFolderHold> m_hold;
  std::optional<QString> m_revspecA;
  std::optional<QString> m_revspecB;
  QHash<QString, LocalAndRemote> m_localAndRemoteForPath;
  QStringList m_ignoredPairs;  // the reasons for the pairs left out, not shown yet
  bool m_isDirDiff = false;
  bool m_isSwapped = false;
};

}  // namespace vantry
