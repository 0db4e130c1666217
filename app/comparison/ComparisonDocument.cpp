#include "app/comparison/ComparisonDocument.h"

#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/documents/Keel2BaseDocument.h"
#include "Utilities/Logging.h"
#include "app/comparison/ComparisonWindowController.h"
#include "app/documents/DocumentController.h"
#include "app/documents/RecentComparisons.h"
#include "app/shelf/PackageFileWriter.h"
#include "app/shelf/Shelf.h"
#include "platform/ui/Localized.h"
#include "platform/ui/document/DocumentController.h"
#include "platform/ui/document/DocumentError.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QUuid>

#include <stdexcept>
#include <utility>

namespace vantry::app {

ComparisonDocument::ComparisonDocument(QObject* parent)
    : platform::ui::Document(parent), m_shelf(new Shelf({}, this)) {
  add(
      kNewMergeCommand, [this](const platform::ui::Command&) { newMerge(); },
      [this](const platform::ui::Command&, platform::ui::CommandItemState& state) {
        state.enabled = canStartMerge();
      });
  add(Keel2BaseDocument::kSwapSidesCommand, [this](const platform::ui::Command&) { swapSides(); });
  m_throttle.setSingleShot(true);
  m_throttle.setInterval(kShelfReactionInterval);
  connect(&m_throttle, &QTimer::timeout, this, [this] {
    if (!m_reactionPending) return;
    m_reactionPending = false;
    m_throttle.start(kShelfReactionInterval);
    shelfDidChange();
  });
  connect(m_shelf, &Shelf::entriesChanged, this, [this] { noteShelfEdit(std::nullopt); });
  connect(m_shelf, &Shelf::aEntryChanged, this, [this] { noteShelfEdit(ComparisonSide::a); });
  connect(m_shelf, &Shelf::bEntryChanged, this, [this] { noteShelfEdit(ComparisonSide::b); });
  for (auto signal : {&Shelf::entriesChanged, &Shelf::aEntryChanged, &Shelf::bEntryChanged})
    connect(m_shelf, signal, this, &ComparisonDocument::shelfChanged);
}

ComparisonDocument::~ComparisonDocument() = default;

ComparisonWindowController* ComparisonDocument::comparisonWindowController() const {
  for (platform::ui::WindowController* controller : windowControllers())
    if (auto* comparison = qobject_cast<ComparisonWindowController*>(controller)) return comparison;
  return nullptr;
}

bool ComparisonDocument::hasBothEntries() const { return m_shelf->aEntry() && m_shelf->bEntry(); }

QString ComparisonDocument::displayName() const { return m_shelf->comparisonTitle(); }

void ComparisonDocument::makeWindowControllers() {
  if (comparisonWindowController()) return;
  auto controller = std::make_unique<ComparisonWindowController>(this);
  ComparisonWindowController* made = controller.get();
  addWindowController(std::move(controller));
  made->keel2ViewController()->setDelegate(this);
  // The current state is the first reaction, as a new subscriber hears it.
  shelfChanged();
}

void ComparisonDocument::read(const QUrl& url, const QString&) {
  std::optional<ShelfData> data = ShelfData::read(url.toLocalFile());
  if (!data) {
    throw platform::ui::DocumentError(
        platform::ui::L("document.error.open", "The document %1 could not be opened.")
            .arg(QChar(0x201C) + url.fileName() + QChar(0x201D)),
        platform::ui::L("comparison.error.package", "It is not a saved comparison."));
  }
  m_package = ShelfPackage(*data);
  m_changingShelf = true;
  m_shelf->load(*data);
  m_changingShelf = false;
  m_hasUnsavedShelfChange = false;
}

void ComparisonDocument::noteShelfEdit(std::optional<ComparisonSide> side) {
  if (m_changingShelf) return;
  m_hasUnsavedShelfChange = true;
  if (side) m_package.sideWasChosen(*side);
}

void ComparisonDocument::shelfChanged() {
  // The reactions start with the window, which shows the shelf as it is.
  if (!comparisonWindowController()) return;
  // One reaction at once, then at most one a second with the latest state.
  // A change made while updating is off (a swap sets two sides) is answered
  // on the next turn, once the whole change is made.
  if (m_throttle.isActive() || !m_updatingEnabled) {
    if (!m_throttle.isActive()) m_throttle.start(0);
    m_reactionPending = true;
    return;
  }
  // The interval spaces comparisons out; a reaction with a side still
  // missing compares nothing, so the side that completes the pair (a second
  // file opened at launch, just after the first) is compared at once.
  if (hasBothEntries()) m_throttle.start(kShelfReactionInterval);
  shelfDidChange();
}

void ComparisonDocument::shelfDidChange() {
  ComparisonWindowController* controller = comparisonWindowController();
  if (m_updatingEnabled && controller) controller->entriesDidChange();
  keepPackage();
}

void ComparisonDocument::keepPackage() {
  const Shelf* held = m_shelf;
  // A package on disk is written again only for a change of the user's:
  // opening one, or the shelf's own choices while loading it, writes nothing.
  if (!fileUrl().isEmpty() && !m_hasUnsavedShelfChange) return;
  // A package the user keeps elsewhere is saved where it is, under its name.
  if (!fileUrl().isEmpty() && !RecentComparisons::contains(fileUrl())) {
    try {
      writePackage(fileUrl().toLocalFile());
      m_hasUnsavedShelfChange = false;
      updateChangeCount(ChangeType::cleared);
    } catch (const std::exception& error) {
      logError(nullptr, "Error saving comparison file: %{public, redact.paths}@",
               QString::fromUtf8(error.what()));
      reportSaveFailure(error);
      return;
    }
    m_saveFailureReported = false;
    return;
  }
  if (!held->hasNonTemporaryEntries()) return;
  const QString folder =
      fileUrl().isEmpty()
          ? QDir(RecentComparisons::folder()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces))
          : QFileInfo(fileUrl().toLocalFile()).absolutePath();
  QDir().mkpath(folder);
  QString saved;
  try {
    saved = writePackage(QDir(folder).filePath(RecentComparisons::packageFileName(held->comparisonTitle())));
  } catch (const std::exception& error) {
    logError(nullptr, "Error renaming comparison file: %{public, redact.paths}@",
             QString::fromUtf8(error.what()));
    reportSaveFailure(error);
    return;
  }
  m_saveFailureReported = false;
  m_hasUnsavedShelfChange = false;
  const QUrl moved = QUrl::fromLocalFile(saved);
  const bool isNew = moved != fileUrl();
  // Held first: noting it prunes the recent comparisons, which keeps only
  // those listed or held by an open document, and it is neither yet.
  setFileUrl(moved);
  // The recent list is where the welcome window and the pruning find it.
  if (isNew) platform::ui::DocumentController::shared().noteNewRecentDocumentUrl(moved);
  updateChangeCount(ChangeType::cleared);
}

void ComparisonDocument::reportSaveFailure(const std::exception& error) {
  // Once until a save succeeds again: the package is written after every
  // change, and one that cannot be written fails each time alike.
  if (std::exchange(m_saveFailureReported, true)) return;
  presentError(platform::ui::DocumentError(
      platform::ui::L("comparison.error.save", "The comparison %1 could not be saved.")
          .arg(QChar(0x201C) + displayName() + QChar(0x201D)),
      platform::ui::L("comparison.error.save-reason",
                      "%1\n\nThe window keeps the comparison as it is, and it is saved again at its "
                      "next change.")
          .arg(QString::fromUtf8(error.what()))));
}

QString ComparisonDocument::writePackage(const QString& target) {
  QString package = target;
  const QString current = fileUrl().isEmpty() ? QString() : fileUrl().toLocalFile();
  if (!current.isEmpty() && current != target && QFileInfo(current).isDir()) {
    // The folder moves whole, with whatever else the user keeps in it; a
    // name that is taken is never written over, the package stays instead.
    const bool taken = QFileInfo::exists(target) || QFileInfo(target).isSymLink();
    if (taken || !QDir().rename(current, target)) package = current;
  }
  if (!QFileInfo(package).isDir() && !QDir().mkdir(package))
    throw PackageWriteError("cannot create " + package.toStdString());
  m_package.save(*m_shelf, package);
  return package;
}

void ComparisonDocument::swapSides() {
  Shelf* held = m_shelf;
  m_updatingEnabled = false;
  m_changingShelf = true;
  const std::optional<ShelfEntry> b = held->bEntry();
  held->setBEntry(held->aEntry());
  held->setAEntry(b);
  m_package.swapSides();
  m_changingShelf = false;
  m_hasUnsavedShelfChange = true;
  m_updatingEnabled = true;
}

bool ComparisonDocument::canStartMerge() const {
  const Shelf* held = m_shelf;
  const ComparisonWindowController* controller = comparisonWindowController();
  return held->aEntry() && held->bEntry() && *held->aEntry() != *held->bEntry() &&
         !(controller && controller->hasBinarySide());
}

platform::ui::Document* ComparisonDocument::newMerge() {
  if (!canStartMerge()) return nullptr;
  const Shelf* held = m_shelf;
  return DocumentController::openTwoFileMerge(
      *held->aEntry(), *held->bEntry(),
      platform::ui::L("window.title.merge-prefix", "Merged") + QLatin1Char(' ') + held->comparisonTitle());
}

void ComparisonDocument::addFileEntries(const QList<QUrl>& files) {
  QList<ShelfEntry> entries;
  for (const QUrl& url : files) entries.append(ShelfEntry::file(url));
  m_shelf->add(entries);
}

int ComparisonDocument::entryCount() const { return int(m_shelf->entries().size()); }

std::array<std::optional<QString>, 2> ComparisonDocument::filenames() const {
  const Shelf* held = m_shelf;
  const auto nameOf = [](const std::optional<ShelfEntry>& entry) -> std::optional<QString> {
    const std::optional<QUrl> url = entry ? entry->url() : std::nullopt;
    if (!url) return std::nullopt;
    return url->fileName();
  };
  return {nameOf(held->aEntry()), nameOf(held->bEntry())};
}

bool addShelfEntries(const QMimeData& data, std::optional<ComparisonSide> side,
                     ComparisonDocument& document) {
  const QList<ShelfEntry> entries = shelfEntries(data);
  Shelf* shelf = &document.shelf();
  if (entries.isEmpty()) return false;
  document.setUpdatingEnabled(false);
  if (side == ComparisonSide::a) shelf->setAEntry(entries.first());
  if (side == ComparisonSide::b) shelf->setBEntry(entries.first());
  // A clipping put on a side is all the paste does; files join the shelf.
  if (!side || !entries.first().isClipping()) shelf->add(entries);
  document.setUpdatingEnabled(true);
  return true;
}

}  // namespace vantry::app
