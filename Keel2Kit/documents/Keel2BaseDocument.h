#pragma once

#include "GitCore/diff/DeltaType.h"
#include "GitKit/difftext/FileContextMenuProvider.h"
#include "GitKit/document/RepositoryDocument.h"
#include "Keel2Core/compare/Keel2AttributedStringsProvider.h"
#include "platform/Published.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vantry {

// The base of the compare kit's documents that show a comparison inside a
// repository: it remembers the URL it was opened with, keeps the list of
// compared files (relative path and change type), builds the two texts of
// the file shown and swaps the two sides. Every subclass whose window asks
// for texts provides attributedStringsProvider(). Main thread.
class Keel2BaseDocument : public RepositoryDocument, public FileContextMenuProvider {
  Q_OBJECT

 public:
  using RelativePathsAndDeltaTypes = std::vector<std::pair<QString, DeltaType>>;
  using ListCompletion = std::function<void(RelativePathsAndDeltaTypes)>;
  using ProviderCompletion = std::function<void(std::shared_ptr<const Keel2AttributedStringsProvider>)>;

  static inline const QString kSwapSidesCommand = QStringLiteral("swapSides");
  static inline const QString kSaveDocumentAsCommand = QStringLiteral("saveDocumentAs");
  static inline const QString kOpenRepositoryDocumentCommand = QStringLiteral("openRepositoryDocument");
  // Both open the repository's window and hand themselves on to its
  // document, which answers them with its own.
  static inline const QString kShowWorkspaceCommand = QStringLiteral("showWorkspace");
  static inline const QString kShowConflictsCommand = QStringLiteral("showConflicts");

  Keel2BaseDocument();
  ~Keel2BaseDocument() override;

  // Remembers `url` (a session folder, a link or a folder) as the
  // document's own URL and opens the document on the repository or file the
  // request names. Throws DocumentError when it names none.
  void read(const QUrl& url, const QString& type) override;

  virtual std::optional<QUrl> keel2URL() const { return m_keel2URL; }
  virtual void setKeel2URL(std::optional<QUrl> url) { m_keel2URL = std::move(url); }
  // Whether the document was opened with exactly `url`.
  virtual bool hasKeel2URL(const QUrl& url) const;

  // Every assignment forgets the file list; the first path of a filter
  // that starts from none becomes the commit selection on a later turn of
  // the main queue.
  void setPathspec(QStringList pathspec) override;

  // None: the list has to be fetched. The publisher sends every
  // assignment, the resets included.
  virtual std::optional<RelativePathsAndDeltaTypes> relativePathsAndDeltaTypes() const {
    return m_relativePathsAndDeltaTypes.value();
  }
  void setRelativePathsAndDeltaTypes(std::optional<RelativePathsAndDeltaTypes> list) {
    m_relativePathsAndDeltaTypes.send(std::move(list));
  }
  platform::Publisher<std::optional<RelativePathsAndDeltaTypes>> relativePathsAndDeltaTypesPublisher() const {
    return m_relativePathsAndDeltaTypes.publisher();
  }
  // The files of the diff between the selected changesets, in order; the
  // list is not stored.
  virtual void loadRelativePathsAndDeltaTypes(ListCompletion done);
  virtual void resetRelativePathsAndDeltaTypes() { setRelativePathsAndDeltaTypes(std::nullopt); }
  // The stored list, else a loaded one (not stored).
  virtual void relativePathsAndDeltaTypesLoadingIfNeeded(ListCompletion done);

  // The texts of the file shown; null when there is nothing to compare.
  virtual void attributedStringsProvider(bool ignoreWhitespace, ProviderCompletion done) = 0;
  // The body that the overrides share: the first selected commit path, else
  // the first listed file, compared between the first and second changeset
  // (an absent side is an absent text).
  void makeAttributedStringsProvider(bool ignoreWhitespace, ProviderCompletion done);

  // Selects the two sides the other way round and announces it.
  virtual void swapSides();

  // For exactly one path: a menu titled with the path, offering the file's
  // history once the repository is open; none for any other number.
  std::unique_ptr<QMenu> fileContextMenu(const QStringList& relativePaths) override;

  // Brings the window of the document's repository forward, opening the
  // repository (under its "repo" URL) when no window shows it; nothing
  // without a repository folder. `then` gets the repository's document,
  // once it is open, when it is another document than this one.
  void openRepositoryDocument(std::function<void(platform::ui::Document&)> then = {});

 private:
  void makeProvider(const QString& path, bool ignoreWhitespace, ProviderCompletion done);

  std::optional<QUrl> m_keel2URL;
  platform::Published<std::optional<RelativePathsAndDeltaTypes>> m_relativePathsAndDeltaTypes{std::nullopt};
};

}  // namespace vantry
