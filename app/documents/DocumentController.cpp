/*
 * Routes a URL to a repository, a merge, a file history or a comparison, and ties side effects to
 * documents joining and leaving. openDocument leaves everything but plain files to the base class;
 * plain files queue until finishLaunching and then pass through openPlainFile, which joins the
 * current comparison, starts one, opens a merge or asks the user. m_recentlyOpenedFileDiffDocument
 * and m_groupingTimer form the grouping window: a join sets the first and restarts the second,
 * whose timeout clears the first. addDocument and removeDocument wrap the base class to send usage
 * signals, and a removal also schedules the return of freed memory.
 */
#include "app/documents/DocumentController.h"

#include "GitCore/git/Repository.h"
#include "GitCore/git/RepositoryDiscovery.h"
#include "Keel2Kit/documents/Keel2BaseRepoDocument.h"
#include "Keel2Kit/documents/Keel2DiffDocument.h"
#include "Keel2Kit/documents/Keel2DifftoolDocument.h"
#include "Keel2Kit/documents/Keel2MergeDocument.h"
#include "app/analytics/ActionAnalytics.h"
#include "app/documents/DocumentFacts.h"
#include "app/documents/FileComparison.h"
#include "app/documents/RecentComparisons.h"
#include "app/documents/TwoFileMerge.h"
#include "handoff/UniversalLink.h"
#include "platform/Allocator.h"
#include "platform/BackgroundLoad.h"
#include "platform/ui/Localized.h"
#include "platform/ui/dialogs/AlertPresenter.h"
#include "platform/ui/dialogs/FilePanel.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <algorithm>

namespace vantry::app {

using platform::ui::Document;
using platform::ui::DocumentError;

namespace {

// presentError drops cancellations, so a caller given this error learns that nothing opened while
// the user sees no alert.
DocumentError userCancelled() {
  return DocumentError::cancelled(
      platform::ui::L("document.error.cancelled", "The operation was cancelled."));
}

}  // namespace

DocumentController::DocumentController(platform::UserDefaults& defaults, QObject* parent)
    : Keel2DocumentController(defaults, parent) {
  m_groupingTimer.setSingleShot(true);
  m_groupingTimer.setInterval(kFileComparisonGroupingTimeout);
  // Only the grouping reference goes. documents() holds its own, so an open comparison stays open
  // and merely stops gathering files.
  connect(&m_groupingTimer, &QTimer::timeout, this, [this] { m_recentlyOpenedFileDiffDocument.reset(); });
  // The allocator keeps what a window freed on the heaps of the threads that
  // freed it; without the trim none of it leaves the process.
  m_freedMemoryTimer.setSingleShot(true);
  m_freedMemoryTimer.setInterval(kFreedMemoryReturnDelay);
  connect(&m_freedMemoryTimer, &QTimer::timeout, this, [] {
    // The trim runs on the pool so that the event loop does not wait for it.
    platform::runOnPool(platform::CancellationToken(), [] { platform::returnFreedMemoryToSystem(); });
  });
}

QString DocumentController::typeForContents(const QUrl& url) const {
  if (isRepoSchemeUrl(url)) return kRepoTypeName;
  // A kept comparison is itself a folder, so it must be recognised before the folder rule below
  // makes it a repository. The extension alone does not decide: a file with that ending goes on to
  // the base class.
  if (url.isLocalFile() && url.path().endsWith(RecentComparisons::kPackageExtension) &&
      QFileInfo(url.toLocalFile()).isDir())
    return kComparisonTypeName;
  const QString type = Keel2DocumentController::typeForContents(url);
  // A folder that is no session is a repository; its document keeps the
  // type it is known by.
  return type == QLatin1String("inode/directory") ? kRepoTypeName : type;
}

// A factory registered for the type itself wins; the rules after it borrow the factory of another
// type. The result can be empty, so callers test it before calling it.
DocumentController::DocumentFactory DocumentController::documentClassForType(const QString& type) const {
  if (DocumentFactory registered = Keel2DocumentController::documentClassForType(type)) return registered;
  if (type == kComparisonTypeName) return Keel2DocumentController::documentClassForType(kCompareTextTypeName);
  // Any folder opens as a repository, any file with contents as a comparison.
  const QMimeType mime = QMimeDatabase().mimeTypeForName(type);
  // A name the MIME database does not know ends here. For a known one mime.name() is the canonical
  // name, so an alias is judged like the type it stands for.
  if (!mime.isValid()) return {};
  if (mime.name() == QLatin1String("inode/directory"))
    return Keel2DocumentController::documentClassForType(kRepoTypeName);
  // For example, text/plain and image/png get the comparison's factory, while inode/fifo and
  // inode/socket fall through and get none.
  if (!mime.name().startsWith(QLatin1String("inode/")))
    return Keel2DocumentController::documentClassForType(kCompareTextTypeName);
  return {};
}

bool DocumentController::isPlainFile(const QUrl& url) {
  return url.isLocalFile() && !QFileInfo(url.toLocalFile()).isDir();
}

void DocumentController::openDocument(const QUrl& url, bool display, const OpenCompletion& done) {
  // Folders and URLs that are not local files go to the base class at once, even during launch;
  // only plain files wait.
  if (!isPlainFile(url)) {
    Keel2DocumentController::openDocument(url, display, done);
    return;
  }
  // A comparison cannot be made before launch has finished; the file waits
  // rather than being dropped.
  if (!m_haveFinishedLaunching) {
    m_pendingOpens.push_back({url, display, done});
    return;
  }
  openPlainFile(url, display, done);
}

void DocumentController::pruneRecentComparisons() const {
  QList<QUrl> held;
  for (const std::shared_ptr<Document>& document : documents())
    if (!document->fileUrl().isEmpty()) held.append(document->fileUrl());
  // The list must come from the base class: this class's recentDocumentUrls calls this method
  // first, and the two would recurse without end.
  RecentComparisons::prune(Keel2DocumentController::recentDocumentUrls(), held);
}

QList<QUrl> DocumentController::recentDocumentUrls() const {
  pruneRecentComparisons();
  return Keel2DocumentController::recentDocumentUrls();
}

void DocumentController::noteNewRecentDocument(Document* document) {
  // Sessions of git's tools, revision diffs and merges are never recent.
  if (fileComparison(document) || qobject_cast<Keel2BaseRepoDocument*>(document))
    Keel2DocumentController::noteNewRecentDocument(document);
}

void DocumentController::finishLaunching() {
  // Set before the queue is worked off, because openUntitledDocument throws while the flag is
  // false and the waiting files could start no comparison.
  m_haveFinishedLaunching = true;
  std::vector<PendingOpen> pending;
  // The queue is emptied before the first file opens, so a repeated call finds nothing and opens
  // no file twice.
  pending.swap(m_pendingOpens);
  for (const PendingOpen& open : pending) openPlainFile(open.url, open.display, open.done);
}

void DocumentController::openPlainFile(const QUrl& url, bool display, const OpenCompletion& done) {
  // An open grouping window outranks the rest: even a conflicted file or one inside a repository
  // joins the comparison, without a merge or an alert.
  if (m_recentlyOpenedFileDiffDocument) {
    joinComparison(m_recentlyOpenedFileDiffDocument, url, display, true, done);
    return;
  }
  const std::optional<QUrl> repository =
      enclosingRepositoryURL(QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absolutePath()));
  if (!repository) {
    openNewComparison(url, display, done);
    return;
  }
  if (Repository::fileHasConflicts(url)) {
    // Without a link to its merge, a conflicted file is treated like any other file of the
    // repository and gets the alert.
    if (const std::optional<QUrl> link = mergeLink(url.toLocalFile(), *repository)) {
      openDocument(*link, true, done);
      return;
    }
  }
  showOpenFileInRepositoryAlert(url, *repository, display, done);
}

void DocumentController::openNewComparison(const QUrl& url, bool display, const OpenCompletion& done) {
  std::shared_ptr<Document> comparison;
  std::optional<DocumentError> failure;
  try {
    // openUntitledDocument returns a bare pointer. The shared one is looked up because
    // joinComparison keeps a reference for the grouping window.
    comparison = heldDocument(openUntitledDocument(display));
  } catch (const DocumentError& error) {
    failure = error;
  }
  // failure is set only when openUntitledDocument threw; otherwise done gets a null document and
  // no error. Clearing the grouping reference makes the next plain file start afresh.
  if (!comparison || !fileComparison(comparison.get())) {
    setRecentlyOpenedFileDiffDocument(nullptr);
    done(nullptr, false, failure);
    return;
  }
  joinComparison(comparison, url, display, false, done);
}

void DocumentController::showOpenFileInRepositoryAlert(const QUrl& url, const QUrl& repository, bool display,
                                                       const OpenCompletion& done) {
  using platform::ui::L;
  platform::ui::Alert alert;
  alert.messageText = L("open-file-in-repo.alert-message", "Open File");
  alert.informativeText = L("open-file-in-repo.alert-informative.format",
                            "Would you like to show previous versions of %1, or compare it to other files?")
                              .arg(url.fileName());
  // The handler knows the buttons by their position here: 0 is the history, 1 a new comparison,
  // and any other answer cancels. Reordering them means changing the handler too.
  alert.buttons = {L("open-file-in-repo.file-history.alert-button", "Show Previous Versions"),
                   L("common.new-comparison", "New Comparison"), L("common.cancel", "Cancel")};
  // Captured by value, since the arguments are references that may be gone if the answer comes
  // after this method returns.
  platform::ui::AlertPresenter::current().present(alert, nullptr, [=, this](int button) {
    if (button == 0) {
      const std::optional<QUrl> link = historyLink(url.toLocalFile(), repository);
      if (!link) {
        done(nullptr, false, std::nullopt);
        return;
      }
      Keel2DocumentController::openDocument(*link, display, done);
    } else if (button == 1) {
      // This starts a separate comparison even if another file opened the grouping window while
      // the alert was up; the window then passes to the new one.
      openNewComparison(url, display, done);
    } else {
      done(nullptr, false, userCancelled());
    }
  });
}

void DocumentController::joinComparison(const std::shared_ptr<Document>& comparison, const QUrl& url,
                                        bool display, bool alreadyOpen, const OpenCompletion& done) {
  setRecentlyOpenedFileDiffDocument(comparison);
  // The cast is not checked here, so the document must be a comparison. openNewComparison tests it
  // first, and the grouping reference is only ever set to a document that came this way.
  fileComparison(comparison.get())->addFileEntries({url});
  if (display) comparison->showWindows();
  done(comparison.get(), alreadyOpen, std::nullopt);
}

void DocumentController::setRecentlyOpenedFileDiffDocument(std::shared_ptr<Document> document) {
  m_recentlyOpenedFileDiffDocument = std::move(document);
  // Starting a running timer restarts it, so the window is measured from the latest join. With 600
  // ms, files opened at 0, 500 and 1000 ms share one comparison, and one at 1700 ms finds the
  // window closed.
  if (m_recentlyOpenedFileDiffDocument) m_groupingTimer.start();
}

Document* DocumentController::openUntitledDocument(bool display) {
  // Thrown as a cancellation, so the new action passes silently during launch.
  if (!m_haveFinishedLaunching) throw userCancelled();
  const DocumentFactory factory = documentClassForType(defaultType());
  if (!factory) {
    throw DocumentError(
        platform::ui::L("document.error.untitled", "A new comparison could not be made."),
        platform::ui::L("document.error.unreadable-type", "Vantry cannot open files of this kind."));
  }
  std::shared_ptr<Document> document = factory();
  // The type must be set before addDocument, which reads it to choose the usage signal.
  document->setFileType(defaultType());
  addDocument(document);
  if (display) {
    document->makeWindowControllers();
    document->showWindows();
  }
  // The bare pointer outlives the local reference only because the controller's list holds the
  // document.
  return document.get();
}

Document* DocumentController::openTwoFileMerge(const ShelfEntry& aEntry, const ShelfEntry& bEntry,
                                               const QString& title) {
  platform::ui::DocumentController& documents = platform::ui::DocumentController::shared();
  const DocumentFactory factory = documents.documentClassForType(kMergeTextTypeName);
  std::shared_ptr<Document> made = factory ? factory() : nullptr;
  auto* merge = dynamic_cast<TwoFileMerge*>(made.get());
  // A missing factory and a document of another class both end here, before anything has been
  // added.
  if (!merge) return nullptr;
  made->setFileType(kMergeTextTypeName);
  documents.addDocument(made);
  // The document has joined the controller by now, so a failed start has to close it; dropping the
  // local reference would not be enough.
  if (!merge->startMerge(aEntry, bEntry, title)) {
    made->close();
    return nullptr;
  }
  return made.get();
}

void DocumentController::openDocumentWithPanel() {
  platform::ui::FilePanelOptions options;
  options.canChooseFiles = true;
  options.canChooseDirectories = true;
  options.allowsMultipleSelection = true;
  platform::ui::FilePanel::current().chooseForOpening(options, nullptr, [this](const QList<QUrl>& chosen) {
    if (chosen.isEmpty()) return;
    // Only the first item is examined. A file followed by a folder hands both to the comparison,
    // while a folder followed by a file opens just the folder.
    if (chosen.size() > 1 && !QFileInfo(chosen.first().toLocalFile()).isDir()) {
      Document* document = nullptr;
      try {
        document = openUntitledDocument(true);
      } catch (const DocumentError&) {
        // No comparison can gather them (launching, or no comparison type):
        // the first file opens alone below.
        document = nullptr;
      }
      // A null document casts to null, so a failed attempt falls through to opening the first file
      // alone.
      if (FileComparison* comparison = fileComparison(document)) {
        // The files bypass joinComparison, so this comparison does not open the grouping window
        // and files opened later do not join it.
        comparison->addFileEntries(chosen);
        return;
      }
    }
    // During launch a plain file is queued together with this completion, which captures nothing
    // and can therefore run later.
    openDocument(chosen.first(), true, [](Document*, bool, const std::optional<DocumentError>& error) {
      if (error) presentError(*error);
    });
  });
}

void DocumentController::newDocument() {
  try {
    openUntitledDocument(true);
  } catch (const DocumentError& error) {
    presentError(error);
  }
}

void DocumentController::presentError(const DocumentError& error) {
  if (error.isCancellation()) return;
  platform::ui::Alert alert;
  alert.messageText = error.message();
  alert.informativeText = error.reason();
  platform::ui::AlertPresenter::current().present(alert, nullptr, [](int) {});
}

std::shared_ptr<Document> DocumentController::heldDocument(Document* document) const {
  // Only addresses are compared and the argument is never dereferenced, so null or a document
  // already removed gives null.
  const auto found =
      std::ranges::find_if(documents(), [&](const auto& held) { return held.get() == document; });
  return found == documents().end() ? nullptr : *found;
}

FileComparison* fileComparison(Document* document) { return dynamic_cast<FileComparison*>(document); }

namespace {

// The usage signal of a document that opened or closed, by its kind; none
// for a kind that has none (a file history).
void sendDocumentAction(const platform::ui::Document& document, bool opened) {
  using ActionAnalytics::Action;
  using ActionAnalytics::PropertyKey;
  const ActionAnalytics::Properties withExtension{
      {PropertyKey::fileExtension, DocumentFacts::fileExtension(document)}};
  // The first matching test sends the only signal, so the order decides for a document that fits
  // several. A repository is told by its type name, the others by their class.
  if (document.fileType() == DocumentController::kRepoTypeName) {
    ActionAnalytics::send(opened ? Action::openRepository : Action::closeRepository);
  } else if (dynamic_cast<const Keel2MergeDocument*>(&document)) {
    ActionAnalytics::send(opened ? Action::openGitMerge : Action::closeGitMerge, withExtension);
  } else if (dynamic_cast<const Keel2DiffDocument*>(&document)) {
    ActionAnalytics::send(opened ? Action::openGitDiffWindow : Action::closeGitDiffWindow);
  } else if (dynamic_cast<const Keel2DifftoolDocument*>(&document)) {
    ActionAnalytics::send(opened ? Action::openGitDiffTool : Action::closeGitDiffTool);
  } else if (const auto* comparison = dynamic_cast<const FileComparison*>(&document)) {
    if (!opened) {
      ActionAnalytics::send(Action::closeFileComparison);
      return;
    }
    ActionAnalytics::Properties properties = withExtension;
    properties.insert(PropertyKey::numberOfShelfEntries, QString::number(comparison->entryCount()));
    ActionAnalytics::send(Action::openFileComparison, properties);
  } else if (dynamic_cast<const TwoFileMerge*>(&document)) {
    ActionAnalytics::send(opened ? Action::openFileMerge : Action::closeFileMerge, withExtension);
  }
}

bool holds(const std::vector<std::shared_ptr<platform::ui::Document>>& documents,
           const platform::ui::Document* document) {
  return std::ranges::any_of(documents, [&](const auto& held) { return held.get() == document; });
}

}  // namespace

void DocumentController::addDocument(std::shared_ptr<platform::ui::Document> document) {
  platform::ui::Document* added = document.get();
  // Adding a document that is already held sends no second signal.
  const bool wasOpen = holds(documents(), added);
  Keel2DocumentController::addDocument(std::move(document));
  // A repository that could not be opened never joined.
  if (!wasOpen && holds(documents(), added)) sendDocumentAction(*added, true);
}

void DocumentController::removeDocument(platform::ui::Document* document) {
  // Kept alive through the removal, which may drop the last reference.
  std::shared_ptr<platform::ui::Document> held;
  for (const auto& candidate : documents()) {
    if (candidate.get() == document) held = candidate;
  }
  Keel2DocumentController::removeDocument(document);
  // The signal is sent only if the document was held before and is gone now, so removing an
  // unknown one reports nothing. held still keeps it alive for reading its kind.
  if (held && !holds(documents(), document)) {
    sendDocumentAction(*held, false);
    // Another removal within the delay restarts it, so several documents closed in quick
    // succession lead to one trim after the last.
    m_freedMemoryTimer.start();
  }
}

}  // namespace vantry::app
