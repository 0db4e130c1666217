#pragma once

#include "Keel2Kit/documents/Keel2DocumentController.h"

#include <QTimer>

#include <chrono>
#include <memory>
#include <vector>

namespace vantry::app {

class FileComparison;
class ShelfEntry;

// The application's document controller: the application's own document
// types on top of the kit's (their classes, which lie above it, registered
// by the shell: registerApplicationDocuments), and the opening of single
// files. A file outside any work tree starts a comparison that files opened
// within the next grouping timeout join; a conflicted file in a work tree
// opens its merge. Files opened before launch has finished wait, in order,
// until it has. Main thread only.
class DocumentController : public Keel2DocumentController {
  Q_OBJECT

 public:
  static inline const QString kRepoTypeName = QStringLiteral("com.quendar.vantry.repo");
  static inline const QString kCompareTextTypeName = QStringLiteral("com.quendar.vantry.compare.text");
  static inline const QString kMergeTextTypeName = QStringLiteral("com.quendar.vantry.merge.text");
  static inline const QString kComparisonTypeName = QStringLiteral("com.quendar.vantry.comparison");
  static constexpr std::chrono::milliseconds kFileComparisonGroupingTimeout{600};
  // A closed window's widgets go on the event loop's deferred deletions, so
  // the memory they held is handed back a moment after the document goes.
  static constexpr std::chrono::milliseconds kFreedMemoryReturnDelay{1000};

  explicit DocumentController(platform::UserDefaults& defaults, QObject* parent = nullptr);

  // The type of an untitled document: an empty comparison.
  static QString defaultType() { return kCompareTextTypeName; }

  QString typeForContents(const QUrl& url) const override;
  DocumentFactory documentClassForType(const QString& type) const override;

  void openDocument(const QUrl& url, bool display, const OpenCompletion& done) override;

  // A new document of the default type, added and (with `display`) shown.
  // Refused until launch has finished. Throws DocumentError.
  platform::ui::Document* openUntitledDocument(bool display);

  // The merge of two items of a comparison: an untitled document of the
  // merge type of the shared controller, added there, and started
  // (TwoFileMerge::startMerge). Null when the type makes no such document or
  // it could not make its window.
  static platform::ui::Document* openTwoFileMerge(const ShelfEntry& aEntry, const ShelfEntry& bEntry,
                                                  const QString& title);

  // The open action: files and folders, several at once. Several items of
  // which the first is a file become one comparison; otherwise the first
  // item opens.
  void openDocumentWithPanel();
  // The new action: an empty comparison, shown; a failure is presented.
  void newDocument();
  // Tells the user why a document could not be opened.
  static void presentError(const platform::ui::DocumentError& error);

  bool haveFinishedLaunching() const { return m_haveFinishedLaunching; }
  // Ends launch: the files that waited for it are opened now, in order.
  void finishLaunching();

  // Deletes the kept comparisons that are no longer recent (or are broken
  // or repeated), sparing those an open document holds.
  void pruneRecentComparisons() const;
  // Every read prunes the kept comparisons first.
  QList<QUrl> recentDocumentUrls() const override;
  // Only comparisons and the documents of repository windows are recorded.
  void noteNewRecentDocument(platform::ui::Document* document) override;

  // Each document that joins or leaves is one usage signal of its kind.
  void addDocument(std::shared_ptr<platform::ui::Document> document) override;
  void removeDocument(platform::ui::Document* document) override;

  // The comparison that plain files join while the grouping window is open.
  platform::ui::Document* recentlyOpenedFileDiffDocument() const {
    return m_recentlyOpenedFileDiffDocument.get();
  }
  // How long the grouping window stays open; zero when it is closed.
  std::chrono::milliseconds fileComparisonGroupingRemaining() const {
    return m_groupingTimer.isActive() ? std::chrono::milliseconds(m_groupingTimer.remainingTime())
                                      : std::chrono::milliseconds(0);
  }

  // A file URL at which no folder lies (a missing path counts).
  static bool isPlainFile(const QUrl& url);

 private:
  struct PendingOpen {
    QUrl url;
    bool display;
    OpenCompletion done;
  };

  void openPlainFile(const QUrl& url, bool display, const OpenCompletion& done);
  void joinComparison(const std::shared_ptr<platform::ui::Document>& comparison, const QUrl& url,
                      bool display, bool alreadyOpen, const OpenCompletion& done);
  void setRecentlyOpenedFileDiffDocument(std::shared_ptr<platform::ui::Document> document);
  void showOpenFileInRepositoryAlert(const QUrl& url, const QUrl& repository, bool display,
                                     const OpenCompletion& done);
  void openNewComparison(const QUrl& url, bool display, const OpenCompletion& done);
  std::shared_ptr<platform::ui::Document> heldDocument(platform::ui::Document* document) const;

  bool m_haveFinishedLaunching = false;
  std::vector<PendingOpen> m_pendingOpens;
  std::shared_ptr<platform::ui::Document> m_recentlyOpenedFileDiffDocument;
  QTimer m_groupingTimer;
  QTimer m_freedMemoryTimer;
};

// The comparison side of a document, or null when it is none.
FileComparison* fileComparison(platform::ui::Document* document);

}  // namespace vantry::app
