#pragma once

#include "platform/SharedInstance.h"
#include "platform/ui/document/Document.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class UserDefaults;
}

namespace platform::ui {

// The open documents of the process, the routing from a URL to its type and
// from a type to the class that serves it, and the recent documents. The
// shared one, through which every window opens URLs, is the one its owner
// installed (Installation): the application's main(), a test's fixture. A
// subclass overrides the routing and the add and remove hooks. Main thread
// only.
class DocumentController : public QObject {
  Q_OBJECT

 public:
  using DocumentFactory = std::function<std::shared_ptr<Document>()>;
  using OpenCompletion =
      std::function<void(Document* document, bool alreadyOpen, std::optional<DocumentError> error)>;

  // Recent documents live in `defaults` under "recentDocumentURLs".
  explicit DocumentController(UserDefaults& defaults, QObject* parent = nullptr);
  ~DocumentController() override;

  // Makes a controller the shared one while it lives.
  using Installation = platform::SharedInstance<DocumentController>;
  // The installed controller. Asking when none is installed is a
  // programming error: it stops the program.
  static DocumentController& shared();

  void registerType(const QString& type, DocumentFactory factory);

  // The type of what `url` names; the default is the file's media type.
  // Throws DocumentError.
  virtual QString typeForContents(const QUrl& url) const;
  // The class for `type`, or an empty factory.
  virtual DocumentFactory documentClassForType(const QString& type) const;

  const std::vector<std::shared_ptr<Document>>& documents() const { return m_documents; }
  // The open document whose file is `url` (compared as canonical paths for
  // local files), or null.
  Document* documentForUrl(const QUrl& url) const;

  // Opens `url`, or brings its open document forward. `done` runs before the
  // call returns; on failure the document is not kept.
  virtual void openDocument(const QUrl& url, bool display, const OpenCompletion& done);

  // The hooks: every document joins and leaves the list through these.
  virtual void addDocument(std::shared_ptr<Document> document);
  virtual void removeDocument(Document* document);

  // Most recent first, at most maximumRecentDocumentCount, no duplicates. A
  // subclass may tidy what the list refers to before answering it.
  virtual QList<QUrl> recentDocumentUrls() const;
  void noteNewRecentDocumentUrl(const QUrl& url);
  // Called for each document that opened: the default notes its file URL,
  // when it has one; a subclass decides which documents are recent.
  virtual void noteNewRecentDocument(Document* document);
  // Empties the list, then emits recentDocumentsCleared.
  void clearRecentDocuments();
  static constexpr int kMaximumRecentDocumentCount = 10;

 Q_SIGNALS:
  void documentAdded(platform::ui::Document* document);
  void documentRemoved(platform::ui::Document* document);
  void recentDocumentsChanged();
  // After the user's clearing has emptied the list.
  void recentDocumentsCleared();

 protected:
  // Makes, reads, adds and (with `display`) shows a new document for `url`;
  // a document that addDocument refused fails the open as a cancellation
  // (its error has been shown already).
  void openNewDocument(const QUrl& url, bool display, const OpenCompletion& done);

 private:
  UserDefaults& m_defaults;
  std::map<QString, DocumentFactory> m_factories;
  std::vector<std::shared_ptr<Document>> m_documents;
};

}  // namespace platform::ui
