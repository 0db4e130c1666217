#pragma once

#include "Keel2Kit/documents/Keel2BaseDocument.h"
#include "Keel2Kit/documents/MergedFileOnDisk.h"
#include "Keel2Kit/model/MergeModel.h"
#include "handoff/MergeToolCallbackData.h"
#include "handoff/MergeToolMetaData.h"
#include "platform/ui/document/DocumentError.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vantry {

class MergeToolWindowController;

// A file that cannot be merged; the message names the file.
class MergeError : public platform::ui::DocumentError {
 public:
  enum class Kind { fileNotFound, binary };
  MergeError(Kind kind, const QString& fileName);
  Kind kind() const { return m_kind; }

 private:
  Kind m_kind;
};

// The git mergetool document of one conflicted file: its file is the merged
// file, so saving writes the result over it in the work tree. A merged file
// that is a symbolic link is that link, as git keeps it: its content is the
// path text it holds, and a save replaces the link with one holding the
// result; where it leads is never read or written. It carries the
// mergetool sessions waiting for the file and the callers to return to; the
// outcome they receive becomes `ok` only once the saved result was staged.
// A session whose tool is gone is over for git, which kept the conflict: it
// is dropped and its folder removed, and once every session it came with is
// gone, the document only saves and never stages. The merge window feeds it
// the conflict counts, whether the texts loaded, and the merged result's
// bytes. Main thread.
class Keel2MergeDocument : public Keel2BaseDocument {
  Q_OBJECT

 public:
  using Result = MergeToolMetaData::Result;
  // The merged file's bytes; with `acceptsChangedBytes` an encoding that
  // does not round-trip is written all the same. Throws MergedResultError.
  using ResultSource = std::function<QByteArray(bool acceptsChangedBytes)>;
  // What closing decided: whether the document may close.
  using CloseCompletion = std::function<void(bool shouldClose)>;

  Keel2MergeDocument();

  // Takes the callback a merge link carries, then opens as the base does.
  void read(const QUrl& url, const QString& type) override;
  // Opens the repository around the merged file's own folder.
  void openRepositoryIfNeeded(const std::optional<QUrl>& url, bool create, bool lenient) override;
  // The repository around the merged file.
  std::optional<QUrl> resolvedRepositoryURL(const std::optional<QUrl>& url) const override;
  // Refuses a binary file with MergeError.
  void openRepository(const std::optional<QUrl>& url, bool create, bool lenient) override;
  // Selects the two sides of the merge and checks the file still needs
  // merging.
  void setUp() override;
  // The merge window lists no changed files, and its status tracker reads
  // the working copy as it opens: the file-status service waits for a
  // refresh.
  bool asksFileStatusesAtOnce() const override { return false; }
  // The merge window; it loads its texts once the file is known to need
  // merging.
  void makeWindowControllers() override;
  // The window's close button: requestClose decides.
  void canClose(std::function<void(bool)> done) override { requestClose(std::move(done)); }
  void attributedStringsProvider(bool ignoreWhitespace, ProviderCompletion done) override {
    makeAttributedStringsProvider(ignoreWhitespace, std::move(done));
  }

  Result status() const { return m_status; }
  const std::vector<MergeToolMetaData>& metadata() const { return m_metadata; }
  void appendMetadata(MergeToolMetaData metadata) {
    m_metadata.push_back(std::move(metadata));
    m_toolsAreGone = false;
  }
  const std::vector<MergeToolCallbackData>& callbacks() const { return m_callbacks; }
  void appendCallback(MergeToolCallbackData callback) { m_callbacks.push_back(std::move(callback)); }

  // The merged file relative to its repository; empty outside one.
  QString relativePath() const;

  // Whether the file still needs merging. The first request checks, once
  // per document: a file that is not conflicted is told to the user, and
  // the document closes after the alert. `done` may be empty.
  void verifyIsConflicted(std::function<void(bool)> done = {});

  // --- What the merge window reports -----------------------------------
  void setResultSource(ResultSource source) { m_resultSource = std::move(source); }
  // The merge its window shows and the user resolves.
  MergeModel* mergeModel() { return &m_mergeModel; }
  // The merge's conflicts and those not touched yet: the document becomes
  // edited at the first untouched conflict, and stays edited while any
  // remains, a save included.
  void setConflictCounts(int conflictCount, int untouchedCount);
  int conflictCount() const { return m_conflictCount; }
  int untouchedCount() const { return m_untouchedCount; }
  // The three texts loaded, or failed to: a failed merge is never resolved
  // and ends its sessions with failedToOpen.
  void setTextsLoaded(bool loaded);
  std::optional<bool> textsLoaded() const { return m_textsLoaded; }

  // --- Saving, closing, resolving ----------------------------------------
  // Writes the result; a file whose encoding does not give its bytes back
  // asks first, and so does a link with its conflict untouched, whose
  // Resolve keeps ours, as git left it. `done` gets whether the file was
  // written.
  void saveMerge(std::function<void(bool)> done);
  // Whether the merge is of a symbolic link's stages.
  bool mergesALink() const;
  // What the merge window tells the user of its sides' encodings
  // (MergeToolWindowController::encodingNotice).
  std::optional<QString> encodingNotice() const;
  // Writes the result over the merged file, as the kind of file it was when
  // read: a link stays a link. When another program has put something else
  // there since, it asks first (Save Anyway, Cancel).
  void saveDocument(std::function<void(bool saved)> done) override;
  // The close request of the merge window, asking one question at most:
  // with untouched conflicts whether to resolve (Resolve saves first, Don't
  // Resolve closes as the file is on disk); otherwise whether to save
  // unsaved edits, and a file whose saved result is current is resolved.
  void requestClose(CloseCompletion done);
  // Stages the merged file and sets the outcome `ok`, only for loaded
  // texts, with no unsaved edits, no conflict markers left in the file and
  // a tool still waiting when the merge came from one. Answers whether it
  // did.
  bool markResolved();
  // Drops the sessions whose tool no longer waits, removing their folders;
  // answers whether the merge came from tools and none of them waits any
  // more.
  bool toolsAreGone();

  static inline const QString kSaveDocumentCommand = QStringLiteral("saveDocument");
  static inline const QString kRevertDocumentCommand = QStringLiteral("revertDocumentToSaved");
  static inline const QString kDuplicateDocumentCommand = QStringLiteral("duplicateDocument");

 protected:
  QByteArray data(const QString& type) const override;

 private:
  enum class Check { notStarted, running, conflicted, notConflicted };

  void finishCheck(bool conflicted);
  // markResolved's body, for a result that was just saved (untouched
  // conflicts keep the document edited).
  bool resolve();
  // The open repository document of the same repository marks the file
  // resolved in its conflict list and brings its status up to date.
  void tellRepositoryDocument(const QString& path) const;
  // The save offer of a close; a result it saved is resolved.
  void offerToSave(const QString& messageText, CloseCompletion done);
  // Resolves (markResolved, or resolve for a result just saved with
  // untouched conflicts) and lets the document close; when the tools are
  // gone the user hears first that the file was only saved.
  void resolveAndClose(bool justSaved, CloseCompletion done);
  bool fileHoldsConflictMarkers() const;
  // saveMerge once any untouched conflict of a link was answered for.
  void saveResult(std::function<void(bool)> done);
  // A link's untouched conflict takes the side git left in the work tree.
  void keepLinkAsGitLeftIt();
  MergeToolWindowController* mergeWindow() const;
  // Presents what failed and answers false.
  bool writeMergedFile();
  QWidget* sheetWindow() const;

  Result m_status = Result::didNotResolve;
  std::vector<MergeToolMetaData> m_metadata;
  std::vector<MergeToolCallbackData> m_callbacks;
  bool m_toolsAreGone = false;  // every session it came with was dropped
  ResultSource m_resultSource;
  // The merged file as git left it, then as last saved.
  MergedFileOnDisk m_mergedFile;
  MergeModel m_mergeModel;
  bool m_acceptsChangedBytes = false;
  int m_conflictCount = 0;
  int m_untouchedCount = 0;
  bool m_haveAddedDocumentChange = false;
  std::optional<bool> m_textsLoaded;
  Check m_check = Check::notStarted;
  std::vector<std::function<void(bool)>> m_checkWaiters;
};

}  // namespace vantry
