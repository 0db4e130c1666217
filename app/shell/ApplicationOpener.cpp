#include "app/shell/ApplicationOpener.h"

#include "app/comparison/ComparisonDocument.h"
#include "app/documents/DocumentController.h"
#include "app/documents/FileComparison.h"
#include "app/shelf/Shelf.h"
#include "app/shelf/ShelfTransfer.h"
#include "app/shell/ApplicationWindows.h"
#include "app/shell/OpenBatch.h"
#include "app/shell/SingleInstance.h"
#include "handoff/UniversalLink.h"
#include "platform/ui/Localized.h"
#include "platform/ui/document/WindowController.h"

#include <QDir>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace vantry::app {

using platform::ui::Document;
using platform::ui::DocumentError;

namespace {

// An open that ended with neither a document nor a reason is still a failure.
DocumentError notOpened(const QUrl& url) {
  return DocumentError(platform::ui::L("document.error.open", "The document %1 could not be opened.")
                           .arg(QChar(0x201C) + url.fileName() + QChar(0x201D)),
                       QString());
}

QString describe(const DocumentError& error) {
  return error.reason().isEmpty() ? error.message() : error.message() + QLatin1Char(' ') + error.reason();
}

QWidget* lastWindowOf(const Document& document) {
  QWidget* last = nullptr;
  for (const platform::ui::WindowController* controller : document.windowControllers()) {
    if (controller->window()) last = controller->window();
  }
  return last;
}

}  // namespace

// The opens of one batch still under way, what failed so far and the
// window that opened last.
struct ApplicationOpener::BatchProgress {
  BatchProgress(BatchOutcome whenDone, QString token, WindowActivation::Activate activate)
      : done(std::move(whenDone)), activationToken(std::move(token)), activateWindow(std::move(activate)) {}

  void opened(const Document& document) {
    if (QWidget* window = lastWindowOf(document)) front = window;
  }

  void finishOne(const std::optional<DocumentError>& failure) {
    if (failure) failures.append(describe(*failure));
    if (--pending == 0) finish();
  }

  void finish() {
    // A compositor brings a window to the front only with the token the
    // requesting process's launcher gave: the last window the request
    // opened, as what the user asked for last, gets it.
    bringForward(front, activationToken, activateWindow);
    if (done) done(failures);
  }

  int pending = 0;
  QStringList failures;
  BatchOutcome done;
  QString activationToken;
  WindowActivation::Activate activateWindow;
  QPointer<QWidget> front;
};

ApplicationOpener::ApplicationOpener(DocumentController& documents, ApplicationWindows& windows,
                                     QObject* parent)
    : QObject(parent), m_documents(documents), m_windows(windows) {}

void ApplicationOpener::setWindowActivation(WindowActivation::Activate activate) {
  m_activateWindow = std::move(activate);
}

void ApplicationOpener::bringForward(QWidget* window, const QString& token,
                                     const WindowActivation::Activate& activate) {
  if (!window || token.isEmpty() || !activate) return;
  if (QWindow* handle = window->window()->windowHandle()) activate(*handle, token);
}

void ApplicationOpener::openUrls(const QList<QUrl>& urls, BatchOutcome done) {
  openUrls(urls, std::move(done), QString());
}

void ApplicationOpener::openUrls(const QList<QUrl>& urls, BatchOutcome done, const QString& activationToken) {
  const OpenBatch batch = OpenBatch::sort(urls);
  auto progress = std::make_shared<BatchProgress>(std::move(done), activationToken, m_activateWindow);
  QList<QUrl> opens = batch.universalLinks;
  if (!batch.makesComparison() || !openAsOneComparison(batch.plainFiles, *progress)) opens.append(batch.rest);
  // Counted before any open starts: none can finish inside this call.
  progress->pending = int(opens.size());
  if (opens.isEmpty()) {
    progress->finish();
    return;
  }
  for (const QUrl& url : opens) openLater(url, progress);
}

bool ApplicationOpener::openAsOneComparison(const QList<QUrl>& files, BatchProgress& progress) {
  Document* document = nullptr;
  try {
    document = m_documents.openUntitledDocument(false);
  } catch (const DocumentError&) {
    return false;  // still launching: the files open one by one and group there
  }
  // On the shelf before the window: its first reaction compares them at
  // once, instead of an empty window waiting out the shelf's interval.
  FileComparison* comparison = fileComparison(document);
  if (comparison) comparison->addFileEntries(files);
  document->makeWindowControllers();
  document->showWindows();
  progress.opened(*document);
  return comparison != nullptr;
}

bool ApplicationOpener::openPasteboardContent(const QMimeData& data) {
  if (const QList<QUrl> files = localFileUrls(data); !files.isEmpty()) {
    openUrls(files);
    return true;
  }
  // Qt answers a link's address as text too; only text that was offered
  // counts.
  if (!data.hasFormat(QStringLiteral("text/plain"))) return false;
  Document* document = nullptr;
  try {
    document = m_documents.openUntitledDocument(true);
  } catch (const DocumentError&) {
    return false;
  }
  auto* comparison = dynamic_cast<ComparisonDocument*>(document);
  QPointer<Shelf> shelf = comparison ? &comparison->shelf() : nullptr;
  if (!shelf) return false;
  // The window shows, empty, before its side arrives.
  QTimer::singleShot(0, shelf, [shelf, text = data.text()] {
    if (shelf) shelf->setAEntry(ShelfEntry::clipping(text));
  });
  return true;
}

void ApplicationOpener::openLater(const QUrl& url, const std::shared_ptr<BatchProgress>& progress) {
  // Each URL opens on its own turn of the event loop, so that one slow open
  // never holds the others inside this call.
  QTimer::singleShot(0, this, [this, url, progress] {
    m_documents.openDocument(
        url, true, [url, progress](Document* document, bool, const std::optional<DocumentError>& error) {
          if (document) {
            progress->opened(*document);
            progress->finishOne(std::nullopt);
            return;
          }
          const DocumentError failure = error ? *error : notOpened(url);
          // The outcome goes out first: the alert waits for the user.
          progress->finishOne(failure);
          DocumentController::presentError(failure);
        });
  });
}

HandoffReply ApplicationOpener::handleRequest(const HandoffRequest& request,
                                              const HandoffListener::OutcomeReport& report) {
  if (const std::optional<QString> refused = SingleInstance::refusal(request)) return {1, *refused};
  QList<QUrl> urls;
  for (const QString& path : request.documents) {
    if (!QDir::isAbsolutePath(path)) return {1, QStringLiteral("Not an absolute path: %1").arg(path)};
    urls.append(QUrl::fromLocalFile(QDir::cleanPath(path)));
  }
  if (request.url) {
    // Only Vantry's own links travel this way; the documents read their
    // callback and keep it only for a web address.
    if (!isUniversalLink(*request.url)) return {1, QStringLiteral("Vantry does not open this link")};
    urls.append(*request.url);
  }
  const QString token = request.activationToken;
  if (urls.isEmpty()) {
    bringForward(request.reopen ? m_windows.reopen() : m_windows.bringForward(), token, m_activateWindow);
    return {};
  }
  if (!report) {
    openUrls(urls, {}, token);
    return {};
  }
  openUrls(
      urls,
      [report](const QStringList& failures) {
        report(failures.isEmpty() ? HandoffReply{} : HandoffReply{1, failures.join(QLatin1Char('\n'))});
      },
      token);
  HandoffReply accepted;
  accepted.outcomeFollows = true;
  return accepted;
}

}  // namespace vantry::app
