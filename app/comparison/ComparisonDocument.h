#pragma once

#include "Keel2Kit/compare/Keel2ViewControllerDelegate.h"
#include "Keel2Kit/panes/ABFilenameProvider.h"
#include "app/documents/FileComparison.h"
#include "app/shelf/Shelf.h"
#include "app/shelf/ShelfData.h"
#include "app/shelf/ShelfPackage.h"
#include "app/shelf/ShelfTransfer.h"
#include "platform/ui/document/Document.h"

#include <QTimer>

#include <exception>
#include <optional>

class QMimeData;

namespace vantry::app {

class ComparisonWindowController;

// The document of one comparison window: two shelf entries, side A and side
// B, compared side by side. Its content is its shelf, which its window shows; it
// reacts to every change of the shelf at most once a second (refreshing the
// window, which compares again) and keeps the comparison as a package among
// the recent comparisons, named after its title, unless it compares only
// temporary files. A package opened from elsewhere is saved where it is,
// under its own name. An opened package is written only once the user has
// changed the shelf, and then only the files its format owns (ShelfPackage).
// A package that cannot be written is reported on the window. Main thread
// only.
class ComparisonDocument : public platform::ui::Document,
                           public FileComparison,
                           public Keel2ViewControllerDelegate,
                           public ABFilenameProvider {
  Q_OBJECT

 public:
  static constexpr int kShelfReactionInterval = 1000;  // ms between two reactions to the shelf

  explicit ComparisonDocument(QObject* parent = nullptr);
  ~ComparisonDocument() override;

  ComparisonWindowController* comparisonWindowController() const;
  // The document's content, from construction; its window shows it.
  Shelf& shelf() const { return *m_shelf; }
  bool hasBothEntries() const;

  QString displayName() const override;
  void makeWindowControllers() override;
  // Reads a saved comparison package. Throws DocumentError.
  void read(const QUrl& url, const QString& type) override;

  // While false, a shelf reaction leaves the window as it is (a swap, or
  // entries added to one side, changes the shelf more than once).
  bool updatingEnabled() const { return m_updatingEnabled; }
  void setUpdatingEnabled(bool enabled) { m_updatingEnabled = enabled; }

  void swapSides();

  static inline const QString kNewMergeCommand = QStringLiteral("newMerge");
  // Whether the two sides can be merged: both set, and not one entry.
  bool canStartMerge() const;
  // Opens the merge of side A and side B as a new untitled document in its
  // own window, titled after the comparison, once its sides are read
  // (DocumentController::openTwoFileMerge). A merge whose sides give no text
  // is refused (the user is told why) and closes without a window shown.
  // Answers the merge document while it reads, or null when none could be
  // made.
  platform::ui::Document* newMerge();
  // The shelf reaction: the window, then the package.
  void shelfDidChange();

  void addFileEntries(const QList<QUrl>& files) override;
  int entryCount() const override;

  // The file names of the two sides, for the panes' lexers.
  std::array<std::optional<QString>, 2> filenames() const override;

 private:
  void shelfChanged();
  void keepPackage();
  // Saves the shelf into the package at `target`, which the document's
  // current package moves to first when it is elsewhere in the same
  // folder (a new title); it stays where it is when it cannot move. Answers
  // where the package is. Throws PackageWriteError.
  QString writePackage(const QString& target);
  // Tells the user, on the window, that the package could not be written;
  // the shelf stays as the user left it and the next change tries again.
  void reportSaveFailure(const std::exception& error);
  // A change of the shelf that the document did not make itself.
  void noteShelfEdit(std::optional<ComparisonSide> side);

  Shelf* m_shelf;  // a child: it outlives the window controllers, which watch it
  ShelfPackage m_package;
  // Whether the shelf holds a change the package has not been written with.
  bool m_hasUnsavedShelfChange = false;
  // Whether the user was told of a failed save since the last one that
  // succeeded.
  bool m_saveFailureReported = false;
  // While the document puts a package on the shelf, or swaps its sides.
  bool m_changingShelf = false;
  bool m_updatingEnabled = true;
  QTimer m_throttle;
  bool m_reactionPending = false;
};

// Adds what `data` offers to the document's shelf. With a side, the first
// entry becomes that side's; files are then all added to the shelf, whose
// empty side they may fill; a clipping put on a side changes nothing else.
// The shelf's reaction runs once all of it is in place. False when nothing
// was offered.
bool addShelfEntries(const QMimeData& data, std::optional<ComparisonSide> side, ComparisonDocument& document);

}  // namespace vantry::app
