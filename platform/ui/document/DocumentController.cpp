/*
 * Keeps the list of open documents, opens files into it and stores the recent URLs in the user
 * defaults. openDocument first looks for the file among the open documents; otherwise the MIME
 * type of the file picks a registered factory, and the new document is read, added, shown and
 * noted as recent, in that order. Each outcome, errors included, reaches the caller through the
 * completion. A document in the list points back to this controller, which is how its close finds
 * the way to removeDocument.
 */
#include "platform/ui/document/DocumentController.h"

#include "platform/UserDefaults.h"
#include "platform/ui/Localized.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <algorithm>

namespace platform::ui {

namespace {

const QString kRecentKey = QStringLiteral("recentDocumentURLs");

// Two spellings of one file are one file.
QString comparableForm(const QUrl& url) {
  // Local files compare by canonical path, so a link and its target are the same file. That path
  // is empty for a file that does not exist, and the absolute path then stands in.
  if (!url.isLocalFile()) return url.toString(QUrl::NormalizePathSegments);
  const QFileInfo info(url.toLocalFile());
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

}  // namespace

DocumentController::DocumentController(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults) {}

DocumentController::~DocumentController() {
  Q_ASSERT_X(Installation::installed() != this, "DocumentController", "destroyed while installed");
  // Another shared pointer may keep a document alive longer than the list; with the pointer
  // cleared, its close no longer calls into a destroyed controller.
  for (const auto& document : m_documents) document->m_controller = nullptr;
}

DocumentController& DocumentController::shared() {
  DocumentController* installed = Installation::installed();
  if (!installed) qFatal("No document controller is installed as the shared one");
  return *installed;
}

void DocumentController::registerType(const QString& type, DocumentFactory factory) {
  // A second registration for the same type replaces the first.
  m_factories[type] = std::move(factory);
}

QString DocumentController::typeForContents(const QUrl& url) const {
  const QFileInfo info(url.toLocalFile());
  if (!url.isLocalFile() || !info.exists()) {
    throw DocumentError(L("document.error.open", "The document %1 could not be opened.")
                            .arg(QChar(0x201C) + url.fileName() + QChar(0x201D)),
                        L("document.error.missing", "The file doesn't exist."));
  }
  // This name is the key for m_factories and is matched exactly: a factory registered for
  // text/plain is not found for a file detected as text/html.
  return QMimeDatabase().mimeTypeForFile(info).name();
}

DocumentController::DocumentFactory DocumentController::documentClassForType(const QString& type) const {
  const auto found = m_factories.find(type);
  // An unknown type gives an empty function, which openNewDocument tests before calling.
  return found == m_factories.end() ? DocumentFactory{} : found->second;
}

Document* DocumentController::documentForUrl(const QUrl& url) const {
  const QString wanted = comparableForm(url);
  for (const auto& document : m_documents)
    if (!document->fileUrl().isEmpty() && comparableForm(document->fileUrl()) == wanted)
      return document.get();
  return nullptr;
}

void DocumentController::openDocument(const QUrl& url, bool display, const OpenCompletion& done) {
  if (Document* open = documentForUrl(url)) {
    if (display) open->showWindows();
    done(open, true, std::nullopt);
    return;
  }
  openNewDocument(url, display, done);
}

void DocumentController::openNewDocument(const QUrl& url, bool display, const OpenCompletion& done) {
  const QString couldNotOpen = L("document.error.open", "The document %1 could not be opened.")
                                   .arg(QChar(0x201C) + url.fileName() + QChar(0x201D));
  std::shared_ptr<Document> document;
  try {
    const QString type = typeForContents(url);
    const DocumentFactory factory = documentClassForType(type);
    if (!factory) {
      throw DocumentError(couldNotOpen,
                          L("document.error.unreadable-type", "Vantry cannot open files of this kind."));
    }
    document = factory();
    // URL and type are set before reading, so an error that readData builds from displayName names
    // the file instead of "Untitled".
    document->setFileUrl(url);
    document->setFileType(type);
    document->read(url, type);
  } catch (const DocumentError& error) {
    done(nullptr, false, error);
    return;
  }
  addDocument(document);
  // Observers of documentAdded run inside addDocument and may remove the document again. The local
  // shared pointer keeps it valid here, and the opening then ends as cancelled, with no windows
  // and no recent entry.
  if (std::ranges::find(m_documents, document) == m_documents.end()) {
    done(nullptr, false, DocumentError::cancelled(couldNotOpen));
    return;
  }
  if (display) {
    document->makeWindowControllers();
    document->showWindows();
  }
  noteNewRecentDocument(document.get());
  done(document.get(), false, std::nullopt);
}

void DocumentController::addDocument(std::shared_ptr<Document> document) {
  if (std::ranges::find(m_documents, document) != m_documents.end()) return;
  // Set before the signal, so an observer that closes the document at once gets it out of the list
  // as well.
  document->m_controller = this;
  m_documents.push_back(document);
  Q_EMIT documentAdded(document.get());
}

void DocumentController::removeDocument(Document* document) {
  const auto found =
      std::ranges::find_if(m_documents, [&](const auto& held) { return held.get() == document; });
  if (found == m_documents.end()) return;
  const std::shared_ptr<Document> keep = *found;  // alive until the observers have run
  m_documents.erase(found);
  document->m_controller = nullptr;
  Q_EMIT documentRemoved(document);
}

QList<QUrl> DocumentController::recentDocumentUrls() const {
  QList<QUrl> urls;
  for (const QString& text : m_defaults.value(kRecentKey).toStringList()) urls.append(QUrl(text));
  return urls;
}

void DocumentController::noteNewRecentDocumentUrl(const QUrl& url) {
  QList<QUrl> urls = recentDocumentUrls();
  const QString added = comparableForm(url);
  // Drops an older entry for the same file, so noting b in the list a, b, c gives b, a, c. The
  // size is cut afterwards, from the oldest end.
  urls.removeIf([&](const QUrl& held) { return comparableForm(held) == added; });
  urls.prepend(url);
  while (urls.size() > kMaximumRecentDocumentCount) urls.removeLast();
  QStringList texts;
  for (const QUrl& held : urls) texts.append(held.toString());
  m_defaults.setValue(kRecentKey, texts);
  Q_EMIT recentDocumentsChanged();
}

void DocumentController::noteNewRecentDocument(Document* document) {
  if (!document->fileUrl().isEmpty()) noteNewRecentDocumentUrl(document->fileUrl());
}

void DocumentController::clearRecentDocuments() {
  m_defaults.remove(kRecentKey);
  Q_EMIT recentDocumentsChanged();
  // Sent only here, so observers can tell a cleared list from one that merely changed.
  Q_EMIT recentDocumentsCleared();
}

}  // namespace platform::ui
