#pragma once

#include "Keel2Kit/documents/PermissionTracker.h"
#include "handoff/MergeToolCallbackData.h"
#include "handoff/MergeToolMetaData.h"
#include "platform/ui/document/DocumentController.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace vantry {

// The compare kit's document controller: it knows the kit's own kinds of
// document (revision diffs, git difftool and mergetool sessions, file
// histories), tells session folders and links apart, sends a request that
// belongs to an open document to it, ends a merge's sessions when its
// document goes, and announces when a document opens and when the last one
// closes. Main thread only.
class Keel2DocumentController : public platform::ui::DocumentController {
  Q_OBJECT

 public:
  static inline const QString kDiffTypeName = QStringLiteral("com.quendar.vantry.diff");
  static inline const QString kDifftoolTypeName = QStringLiteral("com.quendar.vantry.difftool");
  static inline const QString kMergeTypeName = QStringLiteral("com.quendar.vantry.merge");
  static inline const QString kHistoryTypeName = QStringLiteral("com.quendar.vantry.history");

  // Registers the kit's document classes.
  explicit Keel2DocumentController(platform::UserDefaults& defaults, QObject* parent = nullptr);

  // Session folders by their marker, then merge, diff and history links;
  // anything else as the platform layer answers. Throws DocumentError.
  QString typeForContents(const QUrl& url) const override;

  // First makes sure the request's repository can be read (the user may be
  // asked to open its folder; a refusal fails the open as cancelled). Then:
  // a difftool folder whose session is open goes to its document; a merge
  // or history folder opens as its link, a merge session joining the open
  // merge of its file (a merge session that cannot be read, whose "repo" is
  // no work tree or whose file lies outside it fails, naming why, and ends
  // the session as failed to open); a link (or any other URL, symbolic links resolved)
  // whose document is open brings it forward, a merge link's caller
  // joining it. Everything else opens a new document.
  void openDocument(const QUrl& url, bool display, const OpenCompletion& done) override;
  // The title of the repository access prompt for a request.
  static QString permissionPromptTitle(const QUrl& request);
  PermissionTracker& permissionTracker() { return *m_permissionTracker; }

  // The first of the kit's documents opened with exactly `url`, or null.
  platform::ui::Document* existingDocument(const QUrl& url) const;

  // Whether the Open panel accepts items outside every work tree.
  virtual bool allowsNonRepositoryContent() const { return false; }
  // Throws DocumentError "Repository Not Found" for an item outside every
  // work tree, unless such items are allowed.
  void validateOpenPanelURL(const QUrl& url) const;
  // The Open command: one file or folder; a refused choice is explained
  // and the panel shown again. The chosen item's work tree opens.
  void openRepositoryWithPanel();

  // A repository document is added only once its repository opened.
  void addDocument(std::shared_ptr<platform::ui::Document> document) override;
  // A merge document's outcome goes into the status file of each of its
  // sessions, then each caller gets the user back.
  void removeDocument(platform::ui::Document* document) override;

  // Writes a merge outcome into a session's status file, only when the
  // session folder is a folder of the user's private folder; answers
  // whether it did. A failed write counts as not written.
  static bool writeSessionStatus(const MergeToolMetaData& session, MergeToolMetaData::Result status);
  // Opens a caller's callback URL, only an http or https one, as one
  // argument to the desktop's opener; answers whether it did.
  static bool returnToCaller(const MergeToolCallbackData& callback);

  // Why a session's "repo" cannot be opened (not a folder, or in no work
  // tree), in words for the user; none when it can.
  static std::optional<QString> sessionRepositoryProblem(const QString& repo);

 Q_SIGNALS:
  // After each document joins the list.
  void didOpenDocument(platform::ui::Document* document);
  // When a document leaves and none is left.
  void allDocumentsDidClose();

 private:
  void route(const QUrl& url, bool display, const OpenCompletion& done);
  // A new document for `url`, unless one whose file is `url` and that was
  // opened with no other request is open.
  void openUnlessHeld(const QUrl& url, bool display, const OpenCompletion& done);

  std::unique_ptr<PermissionTracker> m_permissionTracker;
  // Why addDocument refused the last document, in words, until its
  // opening's completion takes it.
  std::optional<QString> m_refusal;
};

// True when the URL's scheme, in any letter case, is "repo".
bool isRepoSchemeUrl(const QUrl& url);

}  // namespace vantry
