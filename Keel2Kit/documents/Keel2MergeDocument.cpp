/*
 * Runs the merge of one conflicted file from its opening to the outcome its callers are given.
 * Opening collects a caller's callback, finds the repository and refuses binary files; one shared
 * check then lets the texts load or closes the document. A save passes through saveMerge(),
 * saveResult(), saveDocument() and writeMergedFile(), and each can stop it with a question or an
 * error. A close settles questions and saving first and resolves last, where resolve() stages the
 * file and sets m_status. m_untouchedCount, m_textsLoaded and m_mergedFile steer these paths.
 */
#include "Keel2Kit/documents/Keel2MergeDocument.h"

#include "GitCore/diff/IndexStage.h"
#include "GitCore/git/Index.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/RepositoryDiscovery.h"
#include "GitCore/git/WorkTreeAttributes.h"
#include "GitCore/repository/ConflictMarkers.h"
#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/RepositoryAttributes.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitCore/repository/RepositoryStatus.h"
#include "GitKit/document/RepositoryDocument.h"
#include "Keel2Kit/compare/Keel2KitTelemetry.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/documents/ConflictListModelProtocol.h"
#include "Keel2Kit/documents/Keel2RepoDocumentProtocol.h"
#include "Keel2Kit/documents/Keel2WindowFactories.h"
#include "Keel2Kit/documents/MergeToolWindowController.h"
#include "Keel2Kit/documents/MergedResultEncoder.h"
#include "Utilities/Logging.h"
#include "platform/DispatchQueue.h"
#include "platform/FileWriter.h"
#include "platform/ui/Localized.h"
#include "platform/ui/dialogs/AlertPresenter.h"
#include "platform/ui/document/DocumentController.h"
#include "platform/ui/document/WindowController.h"

#include <QDir>
#include <QFileInfo>

namespace vantry {

namespace {

using platform::ui::Alert;
using platform::ui::AlertPresenter;
using platform::ui::L;

// Each known kind returns from the switch; a kind added without a case would reach the end and
// give an empty message.
QString mergeErrorMessage(MergeError::Kind kind, const QString& fileName) {
  switch (kind) {
    case MergeError::Kind::fileNotFound:
      return L("merge.error.file-not-found", "The file '%1' could not be found.").arg(fileName);
    case MergeError::Kind::binary:
      return L("merge.error.binary", "'%1' is a binary file and cannot be opened.").arg(fileName);
  }
  return {};
}

QString quoted(const QString& name) { return QChar(0x201C) + name + QChar(0x201D); }

// The merged file's own path, links resolved in its folders only: a merged
// file that is a link is that link, wherever it leads.
QString folderResolvedPath(const QString& path) {
  const QFileInfo file(path);
  const QString folder = QFileInfo(file.path()).canonicalFilePath();
  return folder.isEmpty() ? QDir::cleanPath(file.absoluteFilePath()) : QDir(folder).filePath(file.fileName());
}

// Only a regular file is read for the test, and only where it stands: a
// link's content is the path text it holds, never binary unless the
// attributes say so, and a pipe or a device is never opened.
bool mergedFileIsBinary(const Repository& repository, const QString& relativePath,
                        MergedFileOnDisk::Kind kind) {
  switch (kind) {
    case MergedFileOnDisk::Kind::missing:
    case MergedFileOnDisk::Kind::regularFile:
      return isBinary(repository, relativePath);
    case MergedFileOnDisk::Kind::link:
    case MergedFileOnDisk::Kind::other:
      break;
  }
  // True for a `diff` attribute that is false, as `-diff` makes it; a path without the attribute
  // is not binary.
  return WorkTreeAttributes::attributeValue(repository, QStringLiteral("diff"), relativePath) == false;
}

// The question asked before conflicts left untouched are resolved as they
// stand; the caller gives its buttons.
Alert untouchedConflictsQuestion(const QString& name, int untouchedCount) {
  Alert alert;
  alert.messageText = L("confirm.resolve.title", "Are you sure you want to resolve %1?").arg(name);
  alert.informativeText =
      untouchedCount == 1
          ? L("confirm.resolve.info.one", "1 conflict has not been updated.")
          : L("confirm.resolve.info", "%1 conflicts have not been updated.").arg(untouchedCount);
  return alert;
}

}  // namespace

MergeError::MergeError(Kind kind, const QString& fileName)
    : DocumentError(mergeErrorMessage(kind, fileName), QString()), m_kind(kind) {}

Keel2MergeDocument::Keel2MergeDocument() {
  // Save is routed to saveMerge() so that its questions come before anything is written. The
  // result can be dropped here, since a failed write presents its own error.
  add(
      kSaveDocumentCommand, [this](const platform::ui::Command&) { saveMerge([](bool) {}); },
      [this](const platform::ui::Command&, platform::ui::CommandItemState& state) {
        state.enabled = isEdited();
      });
  for (const QString& command : {kRevertDocumentCommand, kDuplicateDocumentCommand}) {
    add(
        command, [](const platform::ui::Command&) {},
        [](const platform::ui::Command&, platform::ui::CommandItemState& state) { state.enabled = false; });
  }
  // A save clears the edited state; untouched conflicts keep it.
  connect(this, &platform::ui::Document::editedChanged, this, [this](bool edited) {
    // A save with one conflict untouched reports edited as false and is set back to edited here.
    // The change this causes reports true, which the test lets pass, so the handler does not feed
    // itself.
    if (!edited && m_untouchedCount > 0) updateChangeCount(ChangeType::done);
  });
  // Before the controller writes the outcome into every session folder: a
  // folder whose tool is gone would never be read or removed.
  connect(this, &platform::ui::Document::closed, this, [this] { toolsAreGone(); });
}

void Keel2MergeDocument::read(const QUrl& url, const QString& type) {
  if (std::optional<MergeToolCallbackData> callback = MergeToolCallbackData::fromUrl(url))
    m_callbacks.push_back(std::move(*callback));
  Keel2BaseDocument::read(url, type);
  // The merged file as git left it: a save over what another program
  // writes there later asks first.
  if (!fileUrl().isEmpty()) m_mergedFile = MergedFileOnDisk::at(fileUrl().toLocalFile());
}

// For /w/repo/docs/link the base is given /w/repo/docs, so the repository is the one that holds
// the link and not the one its target lies in. No URL, or one that is not local, is passed on
// unchanged.
void Keel2MergeDocument::openRepositoryIfNeeded(const std::optional<QUrl>& url, bool create, bool lenient) {
  // The base resolves the links of the path it is given, and the merged
  // file may be one.
  const std::optional<QUrl> folder =
      url && url->isLocalFile() ? std::optional(QUrl::fromLocalFile(QFileInfo(url->toLocalFile()).path()))
                                : url;
  Keel2BaseDocument::openRepositoryIfNeeded(folder, create, lenient);
}

std::optional<QUrl> Keel2MergeDocument::resolvedRepositoryURL(const std::optional<QUrl>& url) const {
  if (!url) return std::nullopt;
  return enclosingRepositoryURL(*url);
}

// The binary test comes after the base has opened the repository because it asks that repository
// for the path's attributes. A binary file makes the opening throw; without a repository or a file
// the test is skipped.
void Keel2MergeDocument::openRepository(const std::optional<QUrl>& url, bool create, bool lenient) {
  Keel2BaseDocument::openRepository(url, create, lenient);
  const std::shared_ptr<Repository> repository = repositoryController()->repository();
  if (!repository || fileUrl().isEmpty()) return;
  if (mergedFileIsBinary(*repository, relativePath(), MergedFileOnDisk::kindAt(fileUrl().toLocalFile())))
    throw MergeError(MergeError::Kind::binary, fileUrl().fileName());
}

void Keel2MergeDocument::setUp() {
  Keel2BaseDocument::setUp();
  const std::shared_ptr<Repository> repository = repositoryController()->repository();
  if (!repository) return;
  // git has just written the conflicts; the shared index may predate them.
  try {
    // Read by force, so that the conflict state taken below matches what git wrote last. A failure
    // is logged and set-up goes on.
    if (const std::optional<Index> index = repository->index()) index->read(true);
  } catch (const std::exception& error) {
    // The conflict is then read from the index as it was.
    logError(nullptr, "merge: the index could not be read again: %{public, redact.paths}@",
             QString::fromUtf8(error.what()));
  }
  const ConflictStatusState state = ConflictStatusState::read(*repository);
  // Ours comes before theirs. Either commit can be absent, and the selection then holds one
  // changeset or none.
  std::vector<Changeset> sides;
  if (state.ourCommit) sides.push_back(Changeset::forCommit(*state.ourCommit));
  if (state.theirCommit) sides.push_back(Changeset::forCommit(*state.theirCommit));
  setSelectedChangesets(std::move(sides));
  // Changed in a copy, so that the paths selected for the other diff contexts are kept.
  SelectedRelativePaths paths = selectedRelativePaths();
  paths[DiffContext::commit] = QStringList{relativePath()};
  setSelectedRelativePaths(std::move(paths));
  // After the document has joined the controller's list, so that a close
  // ends its sessions.
  const std::weak_ptr<platform::ui::Document> weak = weak_from_this();
  platform::DispatchQueue::main().async([weak] {
    if (const auto self = std::static_pointer_cast<Keel2MergeDocument>(weak.lock()))
      self->verifyIsConflicted();
  });
}

void Keel2MergeDocument::makeWindowControllers() {
  // A second call adds no second window.
  if (!windowControllers().empty()) return;
  const auto& factory = Keel2WindowFactories::shared().gitMergeTool;
  if (!factory) {
    logError(nullptr, "merge: no merge window is registered; %{public, redact.paths}@ is not shown",
             displayName());
    return;
  }
  Keel2WindowFactories::MergeWindow made = factory();
  // The title has to be set before the next line, which moves the controller out of `made`.
  made.controller->window()->setWindowTitle(displayName());
  addWindowController(std::move(made.controller));
  // A file that no longer needs merging gets its alert, not a failed load.
  verifyIsConflicted([loadTexts = std::move(made.loadTexts)](bool conflicted) {
    if (conflicted) loadTexts();
  });
}

// Empty for no file, no repository or a file outside it. Both sides have their folder links
// resolved before they are compared, or a repository reached through a linked folder would not
// match.
QString Keel2MergeDocument::relativePath() const {
  if (fileUrl().isEmpty()) return {};
  const std::optional<QUrl> repository = enclosingRepositoryURL(fileUrl());
  if (!repository) return {};
  const QString folder = QFileInfo(repository->toLocalFile()).canonicalFilePath();
  const QString file = folderResolvedPath(fileUrl().toLocalFile());
  if (folder.isEmpty()) return {};
  // The closing slash keeps /w/repo from matching /w/repo2/a.c. With the prefix "/w/repo/", eight
  // characters long, /w/repo/src/a.c gives "src/a.c". A repository at the root already ends in a
  // slash.
  const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
  return file.startsWith(prefix) ? file.mid(prefix.size()) : QString();
}

// Checks once, however many callers ask: the first call starts the check, calls made while it runs
// wait in m_checkWaiters, and later ones get the stored answer at once. Both the call queued by
// setUp() and the one that loads the texts come here, in either order, and the user sees one alert
// at most. `done` may be empty.
void Keel2MergeDocument::verifyIsConflicted(std::function<void(bool)> done) {
  switch (m_check) {
    case Check::conflicted:
      if (done) done(true);
      return;
    case Check::notConflicted:
      if (done) done(false);
      return;
    case Check::running:
      if (done) m_checkWaiters.push_back(std::move(done));
      return;
    case Check::notStarted:
      break;
  }
  if (done) m_checkWaiters.push_back(std::move(done));
  const std::shared_ptr<RepositoryController> controller = repositoryControllerIfMade();
  const std::shared_ptr<Repository> repository = controller ? controller->repository() : nullptr;
  // Without a repository nothing can be disproved, so the file counts as conflicted and its texts
  // are loaded.
  if (!repository) {
    finishCheck(true);
    return;
  }
  // Set before the alert goes up: the alert is answered later, and another call in the meantime
  // has to wait instead of asking again.
  m_check = Check::running;
  if (!fileUrl().isEmpty() && ConflictStatusState::read(*repository).isConflicted(relativePath())) {
    finishCheck(true);
    return;
  }
  Alert alert;
  alert.messageText = L("file.cannot.merge", "%1 does not need merging.")
                          .arg(fileUrl().isEmpty() ? QStringLiteral("<filename>") : fileUrl().fileName());
  alert.buttons = {L("common.close", "Close")};
  const std::weak_ptr<platform::ui::Document> weak = weak_from_this();
  AlertPresenter::current().present(alert, sheetWindow(), [weak](int) {
    const auto self = std::static_pointer_cast<Keel2MergeDocument>(weak.lock());
    if (!self) return;
    // The waiters hear the answer before the document starts to close.
    self->finishCheck(false);
    self->close();
  });
}

void Keel2MergeDocument::finishCheck(bool conflicted) {
  // The answer is stored and the list emptied before the waiters run. One that calls
  // verifyIsConflicted() again is then answered directly and does not alter the list being walked.
  m_check = conflicted ? Check::conflicted : Check::notConflicted;
  std::vector<std::function<void(bool)>> waiters;
  waiters.swap(m_checkWaiters);
  for (const auto& waiter : waiters) waiter(conflicted);
}

// The first report with untouched conflicts marks the document edited, which enables Save although
// the user has changed nothing. Counts of 3 and 3 do this; a later 3 and 1 only updates the
// numbers. After a save, the constructor's editedChanged handler restores the mark.
void Keel2MergeDocument::setConflictCounts(int conflictCount, int untouchedCount) {
  m_conflictCount = conflictCount;
  m_untouchedCount = untouchedCount;
  if (!m_haveAddedDocumentChange && untouchedCount > 0 && conflictCount > 0) {
    m_haveAddedDocumentChange = true;
    updateChangeCount(ChangeType::done);
  }
}

void Keel2MergeDocument::setTextsLoaded(bool loaded) {
  m_textsLoaded = loaded;
  // Reported as failed to open until resolve() sets ok; a later call with true does not change the
  // status.
  if (!loaded) m_status = Result::failedToOpen;
}

QByteArray Keel2MergeDocument::data(const QString& /*type*/) const {
  // Writing nothing would empty the merged file.
  if (!m_resultSource || m_textsLoaded != true)
    throw MergedResultError(MergedResultError::Kind::noMergedResult, QString());
  // Before the user has accepted changed bytes, the source throws when the text does not survive
  // its encoding. saveResult() asks that question and sets the flag.
  QByteArray bytes = m_resultSource(m_acceptsChangedBytes);
  const std::vector<platform::ui::WindowController*> controllers = windowControllers();
  // After the bytes are made, so a result that throws marks nothing.
  if (auto* merge =
          controllers.empty() ? nullptr : dynamic_cast<MergeToolWindowController*>(controllers.front()))
    Keel2KitTelemetry::shared().markResolvedLater(merge->keel2ViewController());
  return bytes;
}

// Null before a window exists and when the first window is of another kind. The callers take null
// as no facts known: not a link, no notice.
MergeToolWindowController* Keel2MergeDocument::mergeWindow() const {
  const std::vector<platform::ui::WindowController*> controllers = windowControllers();
  return controllers.empty() ? nullptr : dynamic_cast<MergeToolWindowController*>(controllers.front());
}

bool Keel2MergeDocument::mergesALink() const {
  const MergeToolWindowController* window = mergeWindow();
  return window && window->mergeFileFacts().sideFiles.isLink();
}

std::optional<QString> Keel2MergeDocument::encodingNotice() const {
  const MergeToolWindowController* window = mergeWindow();
  return window ? window->encodingNotice() : std::nullopt;
}

// Takes the whole result from the left side if that side has the file, else from the right. With
// no conflict untouched it returns first, so that choices the user made are not overwritten.
void Keel2MergeDocument::keepLinkAsGitLeftIt() {
  const MergeToolWindowController* window = mergeWindow();
  if (!window || m_untouchedCount < 1) return;
  const SideArray<std::optional<MergeSideFile>>& sides = window->mergeFileFacts().sideFiles.sides;
  m_mergeModel.choose(sides[Side::left] ? ChooseAction::allFromLeft : ChooseAction::allFromRight, 0);
}

void Keel2MergeDocument::saveMerge(std::function<void(bool)> done) {
  // Ordinary files go straight on, untouched conflicts included, since a text file can hold them
  // as conflict markers.
  if (!mergesALink() || m_untouchedCount < 1 || m_textsLoaded != true) return saveResult(std::move(done));
  // A link holds one target, never a conflict: the question of closing is
  // asked before a save, and Resolve keeps what git left at the path.
  const QString name = fileUrl().isEmpty() ? QStringLiteral("<filename>") : fileUrl().fileName();
  Alert alert = untouchedConflictsQuestion(name, m_untouchedCount);
  alert.buttons = {L("confirm.resolve.resolve", "Resolve"), L("common.cancel", "Cancel")};
  const std::weak_ptr<platform::ui::Document> weak = weak_from_this();
  AlertPresenter::current().present(alert, sheetWindow(), [weak, done](int button) {
    const auto self = std::static_pointer_cast<Keel2MergeDocument>(weak.lock());
    // Buttons are numbered in the order given above, so 0 is Resolve. Cancel, and a document that
    // is gone, count as not saved.
    if (!self || button != 0) return done(false);
    self->keepLinkAsGitLeftIt();
    self->saveResult(done);
  });
}

void Keel2MergeDocument::saveResult(std::function<void(bool)> done) {
  // A trial run: the bytes are thrown away and only the encoding error matters, so that the
  // question comes before anything is written. Other errors are left for data(), which meets them
  // again during the save. Once the user has accepted changed bytes, the trial is skipped.
  if (m_resultSource && m_textsLoaded == true && !m_acceptsChangedBytes) {
    try {
      m_resultSource(false);
    } catch (const MergedResultError& error) {
      if (error.kind() == MergedResultError::Kind::encodingDoesNotRoundTrip) {
        Alert alert;
        alert.messageText = error.message();
        alert.informativeText = error.reason();
        alert.buttons = {L("document.changed-on-disk.save", "Save Anyway"), L("common.cancel", "Cancel")};
        const std::weak_ptr<platform::ui::Document> weak = weak_from_this();
        AlertPresenter::current().present(alert, sheetWindow(), [weak, done](int button) {
          const auto self = std::static_pointer_cast<Keel2MergeDocument>(weak.lock());
          if (!self || button != 0) return done(false);
          self->m_acceptsChangedBytes = true;
          self->saveDocument(done);
        });
        return;
      }
    }
  }
  saveDocument(std::move(done));
}

void Keel2MergeDocument::saveDocument(std::function<void(bool saved)> done) {
  if (fileUrl().isEmpty()) return done(false);
  // m_mergedFile is what was on disk at opening or after this document's last write, so its own
  // saves do not raise the question, while a change by another program does.
  if (!MergedFileOnDisk::at(fileUrl().toLocalFile()).differsFrom(m_mergedFile))
    return done(writeMergedFile());
  const std::weak_ptr<platform::ui::Document> weak = weak_from_this();
  askToSaveOverChangedFile(fileUrl(), sheetWindow(), [weak, done](bool saveAnyway) {
    const auto self = std::static_pointer_cast<Keel2MergeDocument>(weak.lock());
    if (!self || !saveAnyway) return done(false);
    done(self->writeMergedFile());
  });
}

bool Keel2MergeDocument::writeMergedFile() {
  // m_mergedFile and the edited state change only after a successful write. If data() or the write
  // throws, both stay as they were, the user sees the error, and callers that wanted to close get
  // false and keep the window open.
  const QString path = fileUrl().toLocalFile();
  try {
    // What git left at the path stays what it is: a link is replaced by a
    // link, and a file by a file, also where a link has taken its place.
    m_mergedFile = MergedFileOnDisk::write(path, m_mergedFile.isLink(), data(fileType()));
  } catch (const platform::ui::DocumentError& error) {
    presentError(error);
    return false;
  } catch (const platform::FileWriteError& error) {
    presentError(platform::ui::DocumentError(
        L("document.error.save", "The document %1 could not be saved.").arg(quoted(fileUrl().fileName())),
        error.message()));
    return false;
  }
  updateChangeCount(ChangeType::cleared);
  return true;
}

// `done(true)` lets the window close and `done(false)` keeps it. With no conflict untouched, an
// unedited document is resolved directly and an edited one is offered a save first. With conflicts
// untouched, the user chooses between Resolve, Don't Resolve and Cancel, buttons 0, 1 and 2.
void Keel2MergeDocument::requestClose(CloseCompletion done) {
  const QString name = fileUrl().isEmpty() ? QStringLiteral("<filename>") : fileUrl().fileName();
  // A merge that never showed its texts has nothing to save or resolve.
  if (m_textsLoaded != true) {
    done(true);
    return;
  }
  if (m_untouchedCount < 1) {
    if (!isEdited()) {
      resolveAndClose(false, std::move(done));
      return;
    }
    offerToSave(L("document.close.message", "Do you want to save the changes made to the document %1?")
                    .arg(QChar(0x201C) + name + QChar(0x201D)),
                std::move(done));
    return;
  }
  Alert alert = untouchedConflictsQuestion(name, m_untouchedCount);
  alert.buttons = {L("confirm.resolve.resolve", "Resolve"),
                   L("confirm.resolve.dont-resolve", "Don't Resolve"), L("common.cancel", "Cancel")};
  const std::weak_ptr<platform::ui::Document> weak = weak_from_this();
  AlertPresenter::current().present(alert, sheetWindow(), [weak, done](int button) {
    const auto self = std::static_pointer_cast<Keel2MergeDocument>(weak.lock());
    if (!self) return done(false);
    if (button == 0) {
      // What git is told resolved is what the window shows, saved.
      if (self->mergesALink()) self->keepLinkAsGitLeftIt();
      // The save comes first because resolve() examines the file on disk, not the text in the
      // window. A failed or cancelled save cancels the close too.
      self->saveResult([weak, done](bool saved) {
        const auto document = std::static_pointer_cast<Keel2MergeDocument>(weak.lock());
        if (!document || !saved) return done(false);
        document->resolveAndClose(true, done);
      });
    } else if (button == 1) {
      // The user has answered for this close: a save offer after it would
      // be a second question about the same window.
      done(true);
    } else {
      done(false);
    }
  });
}

// Save leads on to resolving, discard closes without resolving so that git keeps the conflict, and
// any other answer keeps the window open.
void Keel2MergeDocument::offerToSave(const QString& messageText, CloseCompletion done) {
  const std::weak_ptr<platform::ui::Document> weak = weak_from_this();
  askToSaveBeforeClosing(messageText, sheetWindow(), [weak, done](CloseAnswer answer) {
    const auto self = std::static_pointer_cast<Keel2MergeDocument>(weak.lock());
    if (!self) return done(false);
    if (answer == CloseAnswer::save) {
      self->saveMerge([weak, done](bool saved) {
        const auto document = std::static_pointer_cast<Keel2MergeDocument>(weak.lock());
        if (!document || !saved) return done(false);
        document->resolveAndClose(false, done);
      });
    } else {
      done(answer == CloseAnswer::discard);
    }
  });
}

// Each way through ends in `done(true)`: the close is already decided, and the alerts only tell
// the user why the file was not marked as resolved. They hold the close back until they are
// answered.
void Keel2MergeDocument::resolveAndClose(bool justSaved, CloseCompletion done) {
  if (!toolsAreGone()) {
    // After a save with untouched conflicts the document is edited again, by the handler in the
    // constructor, and markResolved() would refuse it. `justSaved` says the file is up to date and
    // goes to resolve() directly.
    const bool resolved = justSaved ? resolve() : markResolved();
    if (resolved || !fileHoldsConflictMarkers()) return done(true);
    // Said, so that a user who chose Resolve knows why git keeps the conflict.
    Alert alert;
    alert.style = Alert::Style::informational;
    alert.messageText = L("merge.markers-left.message", "%1 still holds conflict markers.")
                            .arg(QChar(0x201C) + fileUrl().fileName() + QChar(0x201D));
    alert.informativeText = L("merge.markers-left.informative",
                              "Each conflict left unresolved was saved as git wrote it, so the file is not "
                              "marked as resolved: git keeps the conflict.");
    AlertPresenter::current().present(alert, sheetWindow(), [done](int) { done(true); });
    return;
  }
  Alert alert;
  alert.style = Alert::Style::informational;
  alert.messageText = L("merge.tool-gone.message", "The merge tool that opened %1 has ended.")
                          .arg(QChar(0x201C) + fileUrl().fileName() + QChar(0x201D));
  alert.informativeText =
      L("merge.tool-gone.informative",
        "The file keeps what was saved, but it is not marked as resolved: git kept the conflict.");
  AlertPresenter::current().present(alert, sheetWindow(), [done](int) { done(true); });
}

// Asking has an effect: abandoned sessions are removed on the way. With two sessions and one
// abandoned the answer is false; when the second goes too, it turns true and stays true. A
// document that never had a session answers false, so a merge opened without one can still be
// resolved.
bool Keel2MergeDocument::toolsAreGone() {
  if (m_toolsAreGone || m_metadata.empty()) return m_toolsAreGone;
  std::erase_if(m_metadata, [](const MergeToolMetaData& session) { return session.removeIfAbandoned(); });
  m_toolsAreGone = m_metadata.empty();
  return m_toolsAreGone;
}

bool Keel2MergeDocument::fileHoldsConflictMarkers() const {
  const std::shared_ptr<Repository> repository = repositoryControllerIfMade()->repository();
  // A link's own text is its content, never where it leads.
  const std::optional<QByteArray> contents = MergedFileOnDisk::contents(fileUrl().toLocalFile());
  // A file that is missing or cannot be read holds no markers.
  if (!contents) return false;
  const ConflictMarkers markers = conflictMarkers(*repository, relativePath());
  const QByteArray start = markers.start.toLatin1();
  const QByteArray end = markers.end.toLatin1();
  // An end marker counts only after a start marker, so a lone one in ordinary text does not block
  // resolving.
  bool sawStart = false;
  for (qsizetype from = 0; from < contents->size();) {
    const qsizetype newline = contents->indexOf('\n', from);
    // A line includes its newline, and the last one may lack it: "a\nb" is read as bytes 0 to 2,
    // then 2 to 3.
    const qsizetype to = newline < 0 ? contents->size() : newline + 1;
    const QByteArrayView line = QByteArrayView(*contents).sliced(from, to - from);
    from = to;
    const auto isMarker = [&](const QByteArray& marker) {
      if (!line.startsWith(marker)) return false;
      // The marker has to stand alone or be followed by a space. With a marker of seven "<", the
      // line "<<<<<<< HEAD" matches and a row of eight does not. A marker that ends the file
      // without a newline still matches.
      const char next = line.size() > marker.size() ? line.at(marker.size()) : '\n';
      return next == ' ' || next == '\n' || next == '\r';
    };
    if (isMarker(start)) sawStart = true;
    if (sawStart && isMarker(end)) return true;
  }
  return false;
}

bool Keel2MergeDocument::markResolved() {
  // With unsaved edits the file on disk is not what the window shows, so it must not be reported
  // as resolved.
  if (isEdited()) return false;
  return resolve();
}

// Nothing is staged or reported unless the texts were shown, a tool is still there to hear of it
// (or none ever was), and the saved file is free of conflict markers. False leaves m_status as it
// was.
bool Keel2MergeDocument::resolve() {
  if (m_textsLoaded != true || toolsAreGone()) return false;
  const std::shared_ptr<RepositoryController> controller = repositoryControllerIfMade();
  const std::shared_ptr<Repository> repository = controller ? controller->repository() : nullptr;
  if (!repository || fileUrl().isEmpty()) return false;
  const std::optional<Index> index = repository->index();
  if (!index) return false;
  if (fileHoldsConflictMarkers()) return false;
  try {
    stage(*index, {relativePath()});
  } catch (const std::exception&) {
    // git stages the file itself once the tool reports success.
  }
  // Set even when staging failed, so that the sessions are told of success and git can stage the
  // file.
  m_status = Result::ok;
  tellRepositoryDocument(relativePath());
  return true;
}

// If the repository's own document is open, its conflict list drops behind the merge just
// finished; this marks the path there and then has the status read again. Without such a document
// nothing happens.
void Keel2MergeDocument::tellRepositoryDocument(const QString& path) const {
  const std::optional<QUrl> url = repositoryURL();
  if (!url) return;
  platform::ui::DocumentController& documents = platform::ui::DocumentController::shared();
  if (const auto* repo = dynamic_cast<const Keel2RepoDocumentProtocol*>(documents.documentForUrl(*url)))
    if (const std::shared_ptr<ConflictListModelProtocol> list = repo->resolvableConflictList())
      list->markResolved(path);
  // Looked up again: marking the row may have let the window close.
  platform::ui::Document* document = documents.documentForUrl(*url);
  if (!dynamic_cast<const Keel2RepoDocumentProtocol*>(document)) return;
  if (const auto* repository = dynamic_cast<const RepositoryDocument*>(document))
    if (const std::shared_ptr<RepositoryController> controller = repository->repositoryControllerIfMade())
      controller->status()->scheduleUpdate();
}

// Null while there is no window; the alerts of this document are then presented without one to
// attach to.
QWidget* Keel2MergeDocument::sheetWindow() const {
  const std::vector<platform::ui::WindowController*> controllers = windowControllers();
  return controllers.empty() ? nullptr : controllers.front()->window();
}

}  // namespace vantry
