#include "app/shell/AppDelegate.h"

#include "GitCore/git/Preferences.h"
#include "app/documents/DocumentController.h"
#include "app/documents/FileComparison.h"
#include "app/shell/OpenBatch.h"
#include "app/welcome/WelcomeWindow.h"
#include "handoff/HandoffListener.h"
#include "handoff/UniversalLink.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace vantry::app {

using platform::ui::Document;
using platform::ui::DocumentError;

AppDelegate::AppDelegate(DocumentController& documents, QObject* parent)
    : QObject(parent),
      m_documents(documents),
      m_listener(std::make_unique<HandoffListener>(
          [this](const HandoffRequest& request) { return handleRequest(request); })) {}

AppDelegate::~AppDelegate() {
  if (m_welcomeWindow) delete m_welcomeWindow.data();
}

void AppDelegate::listen() { m_listener->listen(); }

bool AppDelegate::haveFinishedLaunching() const { return m_documents.haveFinishedLaunching(); }

void AppDelegate::launch(const QList<QUrl>& urls) {
  // The software-update, usage-analytics and crash-report steps of the
  // launch come with the modules that provide them.
  openUrls(urls);
  Preferences::registerDefaults();
  // After the opens above have begun: a document open by then keeps the
  // welcome window away.
  QTimer::singleShot(0, this, [this] {
    if (m_documents.documents().empty()) showWelcome();
  });
  connect(&m_documents, &Keel2DocumentController::allDocumentsDidClose, this, &AppDelegate::showWelcome);
  connect(&m_documents, &Keel2DocumentController::didOpenDocument, this, [this] {
    if (m_welcomeWindow) m_welcomeWindow->close();
  });
  m_documents.finishLaunching();
}

void AppDelegate::openUrls(const QList<QUrl>& urls) {
  const OpenBatch batch = OpenBatch::sort(urls);
  for (const QUrl& link : batch.universalLinks) openLater(link);
  if (batch.makesComparison() && openAsOneComparison(batch.plainFiles)) return;
  for (const QUrl& url : batch.rest) openLater(url);
}

bool AppDelegate::openAsOneComparison(const QList<QUrl>& files) {
  Document* document = nullptr;
  try {
    document = m_documents.openUntitledDocument(true);
  } catch (const DocumentError&) {
    return false;  // still launching: the files open one by one and group there
  }
  FileComparison* comparison = fileComparison(document);
  if (!comparison) return false;
  comparison->addFileEntries(files);
  return true;
}

void AppDelegate::openLater(const QUrl& url) {
  // Each URL opens on its own turn of the event loop, so that one slow open
  // never holds the others inside this call.
  QTimer::singleShot(0, this, [this, url] {
    m_documents.openDocument(url, true, [](Document*, bool, const std::optional<DocumentError>& error) {
      if (error) DocumentController::presentError(*error);
    });
  });
}

HandoffReply AppDelegate::handleRequest(const HandoffRequest& request) {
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
  if (urls.isEmpty()) {
    bringForward();
    return {};
  }
  openUrls(urls);
  return {};
}

void AppDelegate::bringForward() {
  if (m_welcomeWindow) {
    m_welcomeWindow->raise();
    m_welcomeWindow->activateWindow();
  }
}

void AppDelegate::showWelcome() {
  const bool made = !m_welcomeWindow;
  if (made) m_welcomeWindow = new WelcomeWindow(m_documents);
  m_welcomeWindow->reloadRecentDocuments();
  if (made) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect frame = m_welcomeWindow->frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      m_welcomeWindow->move(frame.topLeft());
    }
  }
  m_welcomeWindow->show();
  m_welcomeWindow->raise();
  m_welcomeWindow->activateWindow();
}

}  // namespace vantry::app
