#pragma once

#include "platform/ui/document/DocumentController.h"

#include <QString>
#include <QUrl>

namespace vantry {

// The compare kit's document controller: it knows the kit's own kinds of
// document (revision diffs, git difftool and mergetool sessions, file
// histories), tells session folders apart by their marker files, and
// announces when a document opens and when the last one closes. The classes
// of those kinds are registered by the modules that build them; until then
// opening one reports that it cannot be opened. Main thread only.
class Keel2DocumentController : public platform::ui::DocumentController {
  Q_OBJECT

 public:
  static inline const QString kDiffTypeName = QStringLiteral("com.quendar.vantry.diff");
  static inline const QString kDifftoolTypeName = QStringLiteral("com.quendar.vantry.difftool");
  static inline const QString kMergeTypeName = QStringLiteral("com.quendar.vantry.merge");
  static inline const QString kHistoryTypeName = QStringLiteral("com.quendar.vantry.history");

  static inline const QString kDifftoolMarker = QStringLiteral(".vantry-difftool");
  static inline const QString kMergetoolMarker = QStringLiteral(".vantry-mergetool");

  using platform::ui::DocumentController::DocumentController;

  // Session folders by their marker; anything else as the platform layer
  // answers. Throws DocumentError.
  QString typeForContents(const QUrl& url) const override;

  // A repository document is added only once its repository opened.
  void addDocument(std::shared_ptr<platform::ui::Document> document) override;
  void removeDocument(platform::ui::Document* document) override;

 Q_SIGNALS:
  // After each document joins the list.
  void didOpenDocument(platform::ui::Document* document);
  // When a document leaves and none is left.
  void allDocumentsDidClose();
};

// True when the URL's scheme, in any letter case, is "repo".
bool isRepoSchemeUrl(const QUrl& url);

}  // namespace vantry
