/*
 * Opens, finds and closes the documents behind difftool, merge, history and diff requests. A
 * request first passes the access check in openDocument, then route reads the session folder or
 * link, hands the request to a matching open document where there is one, and otherwise goes
 * through openUnlessHeld to a new document. addDocument opens the repository before the document
 * is listed and leaves the reason for a refusal in m_refusal, which openUnlessHeld clears before
 * each open and turns into the caller's error afterwards. When a merge document leaves the list,
 * removeDocument writes its status to the sessions and then calls the callbacks collected on it.
 */
#include "Keel2Kit/documents/Keel2DocumentController.h"

#include "GitCore/git/RepositoryDiscovery.h"
#include "GitKit/document/DisplayableError.h"
#include "GitKit/document/RepositoryDocument.h"
#include "Keel2Kit/documents/Keel2DiffDocument.h"
#include "Keel2Kit/documents/Keel2DifftoolDocument.h"
#include "Keel2Kit/documents/Keel2FileHistoryDocument.h"
#include "Keel2Kit/documents/Keel2MergeDocument.h"
#include "Utilities/BookmarkManager.h"
#include "Utilities/PathText.h"
#include "handoff/DiffToolMetaData.h"
#include "handoff/HandoffError.h"
#include "handoff/HistoryMetaData.h"
#include "handoff/MergeToolMetaData.h"
#include "handoff/PrivateFolder.h"
#include "handoff/UniversalLink.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/Localized.h"
#include "platform/ui/dialogs/AlertPresenter.h"
#include "platform/ui/dialogs/FilePanel.h"
#include "platform/ui/dialogs/Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace vantry {

using platform::ui::Document;
using platform::ui::DocumentError;

namespace {

// A refused opening's error in words: what failed and why.
QString refusalOf(const std::exception_ptr& failure) {
  // An exception_ptr cannot be inspected directly, so the failure is thrown again to sort it by
  // type. A DocumentError gives its message and, if it has one, its reason after a space; other
  // failures go through errorDescription.
  try {
    std::rethrow_exception(failure);
  } catch (const DocumentError& error) {
    return error.reason().isEmpty() ? error.message() : error.message() + QLatin1Char(' ') + error.reason();
  } catch (...) {
    return errorDescription(failure);
  }
}

// Gives one spelling to a local file reached through different links, so that URLs can be
// compared. canonicalFilePath is empty for a path that does not exist; such a URL, like one that
// is not a local file, comes back unchanged.
QUrl withSymlinksResolved(const QUrl& url) {
  if (!url.isLocalFile()) return url;
  const QString canonical = QFileInfo(url.toLocalFile()).canonicalFilePath();
  return canonical.isEmpty() ? url : QUrl::fromLocalFile(canonical);
}

// Works on the text of the path alone: a relative path starts at the process's current folder, and
// "." and ".." are folded away. Links stay unresolved and the path need not exist.
QString absolutePath(const QString& path) { return QDir::cleanPath(QDir::current().absoluteFilePath(path)); }

// The fallback keeps a missing path comparable, since its canonical form would be empty.
QString canonicalOrAbsolute(const QString& path) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.isEmpty() ? absolutePath(path) : canonical;
}

// What keeps a merge session from opening: its file must lie in its
// repository, compared with the links of the folders resolved (the file
// itself may be a link, merged as itself).
std::optional<QString> mergeSessionProblem(const MergeToolMetaData& session) {
  // The repository is checked first, so a bad one is reported as such and not as a file lying
  // outside it.
  if (std::optional<QString> problem = Keel2DocumentController::sessionRepositoryProblem(session.repo()))
    return problem;
  // Only the parent folder is resolved, and the file's own name is put back as it stands. With
  // /link leading to /r, the file /link/a.txt becomes /r/a.txt and counts as inside /r, even if
  // a.txt is itself a link to somewhere else.
  const QFileInfo file(absolutePath(session.fileToMerge()));
  const QString resolvedFile = canonicalOrAbsolute(file.path()) + QLatin1Char('/') + file.fileName();
  const QString repository = canonicalOrAbsolute(session.repo());
  // The repository folder itself is not a file to merge, so equality is refused apart from the
  // ancestor test.
  if (resolvedFile == repository ||
      !hasAncestorPath(QUrl::fromLocalFile(repository), QUrl::fromLocalFile(resolvedFile))) {
    return platform::ui::L("session.error.file-outside",
                           "The session's \u201CfileToMerge\u201D is %1, which is not inside its "
                           "repository %2.")
        .arg(session.fileToMerge(), session.repo());
  }
  return std::nullopt;
}

}  // namespace

Keel2DocumentController::Keel2DocumentController(platform::UserDefaults& defaults, QObject* parent)
    : platform::ui::DocumentController(defaults, parent),
      m_permissionTracker(
          std::make_unique<PermissionTracker>(BookmarkManager::shared(), permissionPromptTitle)) {
  // Each type name registered here is one that typeForContents can return; a new document type
  // needs both the factory and a rule there.
  registerType(kDiffTypeName, [] { return std::make_shared<Keel2DiffDocument>(); });
  registerType(kDifftoolTypeName, [] { return std::make_shared<Keel2DifftoolDocument>(); });
  registerType(kMergeTypeName, [] { return std::make_shared<Keel2MergeDocument>(); });
  registerType(kHistoryTypeName, [] { return std::make_shared<Keel2FileHistoryDocument>(); });
}

// Session folders are recognised by the metadata they hold, links by their form, and the rest is
// left to the base class. A folder holding both kinds of metadata counts as a difftool session,
// the same order route uses.
QString Keel2DocumentController::typeForContents(const QUrl& url) const {
  if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir()) {
    if (DiffToolMetaData::exists(url)) return kDifftoolTypeName;
    if (MergeToolMetaData::exists(url)) return kMergeTypeName;
  }
  if (isMergeLink(url)) return kMergeTypeName;
  if (isDiffLink(url)) return kDiffTypeName;
  if (isHistoryLink(url)) return kHistoryTypeName;
  return platform::ui::DocumentController::typeForContents(url);
}

// Matches on the request a document was opened with, not on its file, since several documents may
// share one repository. Documents of other classes are passed over. The pointer returned is
// borrowed from documents().
Document* Keel2DocumentController::existingDocument(const QUrl& url) const {
  for (const auto& document : documents()) {
    if (const auto* kit = qobject_cast<const Keel2BaseDocument*>(document.get());
        kit && kit->hasKeel2URL(url))
      return document.get();
  }
  return nullptr;
}

// Folders are judged by loading their metadata, so a session folder whose metadata cannot be
// loaded gets the general repository title.
QString Keel2DocumentController::permissionPromptTitle(const QUrl& request) {
  using platform::ui::L;
  if (isDiffLink(request) || DiffToolMetaData::tryLoad(request))
    return L("permission.title.diff", "Open Diff");
  if (isMergeLink(request) || MergeToolMetaData::tryLoad(request))
    return L("permission.title.merge", "Open Merge Tool");
  return L("permission.panel.prompt", "Open Repository");
}

void Keel2DocumentController::openDocument(const QUrl& url, bool display, const OpenCompletion& done) {
  // The access answer may come after the controller is gone; the guarded pointer lets the callback
  // notice.
  const QPointer<Keel2DocumentController> guard(this);
  m_permissionTracker->requestAccess(url, [guard, url, display, done](bool granted) {
    if (!guard) return;
    if (!granted) {
      done(nullptr, false,
           DocumentError::cancelled(
               platform::ui::L("document.error.cancelled", "The operation was cancelled.")));
      return;
    }
    // The bookmark that lets the repository be read goes with its document.
    std::shared_ptr<BookmarkManager::Bookmark> bookmark;
    // The completion below holds a share of the bookmark, so it lasts through the opening. If no
    // repository document comes out of it, that share goes with the completion.
    if (const std::optional<QUrl> repository = repositoryURLForRequest(url);
        repository && repository->isLocalFile())
      bookmark = BookmarkManager::shared().bookmark(repository->toLocalFile());
    guard->route(url, display,
                 [done, bookmark](Document* document, bool alreadyOpen, std::optional<DocumentError> error) {
                   if (auto* repositoryDocument = qobject_cast<RepositoryDocument*>(document);
                       repositoryDocument && bookmark)
                     repositoryDocument->keepRepositoryBookmark(bookmark);
                   done(document, alreadyOpen, std::move(error));
                 });
  });
}

// Tries difftool, merge and history sessions in that order, then treats the URL as a plain
// request. Each branch that settles the request reports through done and returns; a folder that
// fits none of them falls through to the end.
void Keel2DocumentController::route(const QUrl& url, bool display, const OpenCompletion& done) {
  if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir()) {
    if (const std::optional<DiffToolMetaData> session = DiffToolMetaData::tryLoad(url)) {
      // Later tool runs in the same session folder land on the document already showing it. Its
      // windows are not brought forward here, whatever display says.
      for (const auto& document : documents()) {
        const auto* difftool = qobject_cast<const Keel2DifftoolDocument*>(document.get());
        if (difftool && difftool->metadata() &&
            difftool->metadata()->sessionFolderPath() == session->sessionFolderPath()) {
          // It follows its folder by itself.
          done(document.get(), true, std::nullopt);
          return;
        }
      }
      // A difftool session opens on its folder, which the document reads and watches; merge and
      // history sessions are opened on a link made from their metadata.
      openUnlessHeld(url, display, done);
      return;
    }
    // The test is for existence, not for a successful load: a merge session with unreadable
    // metadata must end in an error here and not be opened as an ordinary folder.
    if (MergeToolMetaData::exists(url)) {
      std::optional<MergeToolMetaData> session;
      std::optional<QString> problem;
      try {
        // If load throws, session stays empty and problem holds the reason. If the load succeeds
        // but the check fails, both are set, and the status below is written for the loaded
        // session.
        session = MergeToolMetaData::load(url);
        problem = mergeSessionProblem(*session);
      } catch (const HandoffError& error) {
        problem = error.description();
      }
      if (problem) {
        // The tool waits for an outcome: a session that cannot open is over.
        writeSessionStatus(session.value_or(MergeToolMetaData({}, {}, url.toLocalFile())),
                           MergeToolMetaData::Result::failedToOpen);
        done(nullptr, false,
             DocumentError(platform::ui::L("mergetool.error.open", "The merge session could not be opened."),
                           *problem));
        return;
      }
      // Sessions that yield the same link share one document. Each one's metadata is appended to
      // it, which is how removeDocument later knows whom to tell the outcome.
      if (const std::optional<QUrl> link = universalLink(*session)) {
        if (Document* open = existingDocument(*link)) {
          if (auto* merge = qobject_cast<Keel2MergeDocument*>(open)) merge->appendMetadata(*session);
          if (display) open->showWindows();
          done(open, true, std::nullopt);
          return;
        }
        // The session is attached only once a merge document has come back, so a failed opening is
        // answered here with failedToOpen and not through removeDocument.
        openUnlessHeld(
            *link, display,
            [done, session](Document* document, bool alreadyOpen, std::optional<DocumentError> error) {
              if (auto* merge = qobject_cast<Keel2MergeDocument*>(document)) {
                merge->appendMetadata(*session);
              } else if (error) {
                // The tool waits for an outcome: a merge that cannot open is
                // over, and never a success.
                writeSessionStatus(*session, MergeToolMetaData::Result::failedToOpen);
              }
              done(document, alreadyOpen, std::move(error));
            });
        return;
      }
    }
    // History requests have no outcome to write back, so an open document is simply shown again.
    if (const std::optional<HistoryMetaData> request = HistoryMetaData::tryLoad(url)) {
      if (const std::optional<QUrl> link = universalLink(*request)) {
        if (Document* open = existingDocument(*link)) {
          if (display) open->showWindows();
          done(open, true, std::nullopt);
          return;
        }
        openUnlessHeld(*link, display, done);
        return;
      }
    }
  }
  // Resolved before the lookup, so that a file asked for through a link and by its real path gives
  // the same target.
  const QUrl target = withSymlinksResolved(url);
  const std::optional<MergeToolCallbackData> callback = MergeToolCallbackData::fromUrl(target);
  if (Document* open = existingDocument(target)) {
    // A further caller asking for a merge already open is added to its callbacks, and
    // removeDocument answers it along with the others.
    if (auto* merge = qobject_cast<Keel2MergeDocument*>(open); merge && callback)
      merge->appendCallback(*callback);
    if (display) open->showWindows();
    done(open, true, std::nullopt);
    return;
  }
  openUnlessHeld(target, display, done);
}

void Keel2DocumentController::openUnlessHeld(const QUrl& url, bool display, const OpenCompletion& done) {
  // The kit's documents have the repository or file a request names as
  // their file, so that file alone does not make them the open document
  // of another request.
  if (Document* open = documentForUrl(url)) {
    const auto* kit = qobject_cast<const Keel2BaseDocument*>(open);
    // An open document is reused when it is not one of the kit's, has no request URL, or was
    // opened by this very request. A diff opened by link with /r as its file therefore does not
    // answer a plain request for /r, and a new document is opened.
    if (!kit || !kit->keel2URL() || withSymlinksResolved(*kit->keel2URL()) == url) {
      if (display) open->showWindows();
      done(open, true, std::nullopt);
      return;
    }
  }
  // A repository that cannot be opened is told in its own alert: the
  // request's caller learns why, as a cancellation, so that it is not told
  // twice.
  m_refusal.reset();
  openNewDocument(url, display,
                  [this, done](Document* document, bool alreadyOpen, std::optional<DocumentError> error) {
                    // The exchange takes the reason and empties m_refusal, so one refusal is
                    // reported for one request. Without a refusal the error passes through as it
                    // came.
                    if (!document && m_refusal)
                      error = DocumentError::cancelled(*std::exchange(m_refusal, std::nullopt));
                    done(document, alreadyOpen, std::move(error));
                  });
}

// A file or folder somewhere inside a repository is enough; it need not be the top folder.
void Keel2DocumentController::validateOpenPanelURL(const QUrl& url) const {
  if (allowsNonRepositoryContent() || enclosingRepositoryURL(url)) return;
  // Fixed texts, as the panel's own are.
  throw DocumentError(QStringLiteral("Repository Not Found"),
                      QStringLiteral("The selected item is not a valid Git repository."));
}

void Keel2DocumentController::openRepositoryWithPanel() {
  platform::ui::FilePanelOptions options;
  options.canChooseFiles = true;
  options.canChooseDirectories = true;
  options.allowsMultipleSelection = false;
  const QPointer<Keel2DocumentController> guard(this);
  platform::ui::FilePanel::current().chooseForOpening(options, nullptr, [guard](const QList<QUrl>& chosen) {
    if (!guard || chosen.isEmpty()) return;
    try {
      guard->validateOpenPanelURL(chosen.first());
    } catch (const DocumentError& error) {
      platform::ui::Alert alert;
      alert.messageText = error.message();
      alert.informativeText = error.reason();
      // Whatever button is pressed, the panel comes back, so the user leaves this loop by choosing
      // an accepted item or by cancelling the panel.
      platform::ui::AlertPresenter::current().present(alert, nullptr, [guard](int) {
        if (guard) guard->openRepositoryWithPanel();
      });
      return;
    }
    // Validation also passes when non-repository content is allowed, so there may be no repository
    // here, and then nothing opens. Otherwise the enclosing repository is opened, not the item:
    // choosing /r/src/a.c opens /r.
    const std::optional<QUrl> repository = enclosingRepositoryURL(chosen.first());
    if (!repository) return;
    guard->openDocument(*repository, true, [](Document*, bool, const std::optional<DocumentError>&) {});
  });
}

void Keel2DocumentController::addDocument(std::shared_ptr<platform::ui::Document> document) {
  // Taken before document is moved into the base class, because the signal at the end still needs
  // it.
  platform::ui::Document* added = document.get();
  // Adding a document that is already listed neither opens its repository again nor sends
  // didOpenDocument a second time.
  const bool wasOpen =
      std::ranges::any_of(documents(), [&](const auto& held) { return held.get() == added; });
  // A repository document opens its repository before it joins the list and
  // before its windows are made; one that cannot is shown its error and
  // closed, and never joins.
  if (auto* repositoryDocument = qobject_cast<RepositoryDocument*>(added); repositoryDocument && !wasOpen) {
    try {
      const QUrl url = repositoryDocument->fileUrl();
      repositoryDocument->openRepositoryIfNeeded(url.isEmpty() ? std::nullopt : std::optional(url), false,
                                                 false);
    } catch (...) {
      // A merge session's tool waits for the session to end, which the
      // user's answer to the alert ends.
      if (qobject_cast<Keel2MergeDocument*>(added)) {
        // The alert is shown at once here, and m_refusal is left unset, so openUnlessHeld does not
        // replace the error. Closing waits for a later turn of the main queue; the queued closure
        // shares ownership, which keeps the document alive until then.
        repositoryDocument->presentError(std::current_exception());
        platform::DispatchQueue::main().async([document] { document->close(); });
        return;
      }
      // Otherwise the alert waits for the user, and the open's outcome must
      // not (the tool that asked for it waits for it): it is shown on the
      // next turn of the main queue, after the outcome went out.
      const std::exception_ptr failure = repositoryDocument->openingFailure(std::current_exception());
      // Must be set before returning, since the completion in openUnlessHeld reads it to tell the
      // caller why.
      m_refusal = refusalOf(failure);
      platform::DispatchQueue::main().async([document, failure] {
        if (auto* refused = qobject_cast<RepositoryDocument*>(document.get())) refused->presentError(failure);
        document->close();
      });
      return;
    }
  }
  platform::ui::DocumentController::addDocument(std::move(document));
  if (!wasOpen) Q_EMIT didOpenDocument(added);
}

void Keel2DocumentController::removeDocument(platform::ui::Document* document) {
  // The count shrinks only if the base class really removed something. A call for a document not
  // in the list stops at the comparison, so outcomes are not sent twice and allDocumentsDidClose
  // is not repeated.
  const std::size_t before = documents().size();
  platform::ui::DocumentController::removeDocument(document);
  if (documents().size() == before) return;
  if (auto* merge = qobject_cast<Keel2MergeDocument*>(document)) {
    // Every session hears the outcome before any caller gets the user back.
    for (const MergeToolMetaData& session : merge->metadata()) writeSessionStatus(session, merge->status());
    // Callbacks run in the order they were appended, and a failed one does not hold up the next,
    // as the result is not used.
    for (const MergeToolCallbackData& callback : merge->callbacks()) returnToCaller(callback);
  }
  if (documents().empty()) Q_EMIT allDocumentsDidClose();
}

// Returns whether the status was written. A missing private folder, a session path that does not
// qualify or a HandoffError gives false, so callers can go on with the next session.
bool Keel2DocumentController::writeSessionStatus(const MergeToolMetaData& session,
                                                 MergeToolMetaData::Result status) {
  const std::optional<QString> privateFolder = PrivateFolder::tryEnsure();
  if (!privateFolder) return false;
  const QFileInfo folder(session.path());
  // Links are refused explicitly because the comparison below resolves them: a link elsewhere that
  // leads to a real session folder would otherwise pass.
  if (folder.isSymLink() || !folder.isDir()) return false;
  // The session folder must lie directly in the private folder. With the private folder at /p,
  // /p/s1 has the parent /p and is written to, while /p/x/s1 has the parent /p/x and is refused.
  if (QFileInfo(folder.canonicalPath()).canonicalFilePath() != QFileInfo(*privateFolder).canonicalFilePath())
    return false;
  try {
    session.writeStatus(static_cast<int>(status));
  } catch (const HandoffError&) {
    return false;
  }
  return true;
}

bool Keel2DocumentController::returnToCaller(const MergeToolCallbackData& callback) {
  // There are no application identifiers to hand activation to here: the
  // callback URL is all a caller gets back.
  return callback.url() && platform::ui::Workspace::current().openCallback(*callback.url());
}

// A relative path is taken from the current folder, but the messages show the text as the session
// gave it. The folder need not be the top of the work tree: /r/src passes when /r is the
// repository. An empty result means no problem.
std::optional<QString> Keel2DocumentController::sessionRepositoryProblem(const QString& repo) {
  const QString path = absolutePath(repo);
  if (!QFileInfo(path).isDir()) {
    return platform::ui::L("session.error.repo-not-folder",
                           "The session's \u201Crepo\u201D is %1, which is not a folder.")
        .arg(repo);
  }
  if (!enclosingRepositoryURL(QUrl::fromLocalFile(path))) {
    return platform::ui::L("session.error.repo-not-repository",
                           "The session's \u201Crepo\u201D is %1, which is in no git work tree.")
        .arg(repo);
  }
  return std::nullopt;
}

// Only the scheme is looked at, in any letter case; a URL without one gives false.
bool isRepoSchemeUrl(const QUrl& url) {
  return url.scheme().compare(QLatin1String("repo"), Qt::CaseInsensitive) == 0;
}

}  // namespace vantry
