#include "app/merge/FileMergeDocument.h"

#include "Keel2Core/merge/MergeEntryPoints.h"
#include "Keel2Core/merge/MergeToolData.h"
#include "Keel2Kit/compare/Keel2KitTelemetry.h"
#include "app/merge/FileMergeWindowController.h"
#include "platform/ui/Localized.h"
#include "platform/ui/dialogs/FilePanel.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>

namespace vantry::app {

using platform::ui::L;

namespace {

// The file the merge stands for: B's, or A's when B is a clipping.
std::optional<QUrl> referenceUrl(const std::optional<ShelfEntry>& a, const std::optional<ShelfEntry>& b) {
  if (b && b->url()) return b->url();
  if (a && a->url()) return a->url();
  return std::nullopt;
}

}  // namespace

FileMergeDocument::FileMergeDocument(QObject* parent) : platform::ui::Document(parent) {
  add(
      kSaveDocumentCommand, [this](const platform::ui::Command&) { saveDocument([](bool) {}); },
      [this](const platform::ui::Command&, platform::ui::CommandItemState& state) {
        state.enabled = canSave();
      });
}

FileMergeDocument::~FileMergeDocument() = default;

void FileMergeDocument::setEntries(ShelfEntry aEntry, ShelfEntry bEntry) {
  m_aEntry = std::move(aEntry);
  m_bEntry = std::move(bEntry);
  if (const std::optional<QUrl> reference = referenceUrl(m_aEntry, m_bEntry)) {
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(reference->fileName(), QMimeDatabase::MatchExtension);
    if (type.isValid() && !type.isDefault()) setFileType(type.name());
  }
  // Not edited: the sides are where they came from, so a merge the user
  // never changed has nothing to lose at close.
  if (FileMergeWindowController* controller = mergeWindowController()) controller->updateHeader();
}

FileMergeWindowController* FileMergeDocument::mergeWindowController() const {
  for (platform::ui::WindowController* controller : windowControllers())
    if (auto* merge = qobject_cast<FileMergeWindowController*>(controller)) return merge;
  return nullptr;
}

void FileMergeDocument::makeWindowControllers() {
  if (mergeWindowController()) return;
  auto controller = std::make_unique<FileMergeWindowController>(this);
  FileMergeWindowController* made = controller.get();
  addWindowController(std::move(controller));
  made->updateHeader();
}

bool FileMergeDocument::startMerge(const ShelfEntry& aEntry, const ShelfEntry& bEntry, const QString& title) {
  makeWindowControllers();
  setEntries(aEntry, bEntry);
  FileMergeWindowController* controller = mergeWindowController();
  if (!controller) return false;
  controller->setUntitledTitle(title);
  // Its sides are read off the main thread: the window shows once they gave
  // text, and a merge they refuse closes unseen. Queued, since the load's
  // end is announced from inside the controller that closing takes away.
  connect(
      controller, &FileMergeWindowController::loadDidFinish, this,
      [this] {
        const FileMergeWindowController* loaded = mergeWindowController();
        if (!loaded || loaded->refusal())
          close();
        else
          showWindows();
      },
      Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
  return true;
}

void FileMergeDocument::read(const QUrl& url, const QString&) {
  throw platform::ui::DocumentError(
      L("document.error.open", "The document %1 could not be opened.")
          .arg(QChar(0x201C) + url.fileName() + QChar(0x201D)),
      L("document.error.unreadable-type", "Vantry cannot open files of this kind."));
}

void FileMergeDocument::rememberReadInput(const FileMergeInput& input) {
  Q_ASSERT(m_aEntry && m_bEntry);
  // The very bytes the merge started from: a change made after they were
  // read never goes unnoticed.
  const std::optional<QUrl> reference = referenceUrl(m_aEntry, m_bEntry);
  if (reference && input.referenceBytes) rememberFileContents(*reference, *input.referenceBytes);
}

std::optional<MergeToolAttributedStrings> FileMergeDocument::attributedStrings(const FileMergeInput& input) {
  // No common ancestor: B is both the right side and the merged text's
  // first version.
  return mergedAndReported([&] {
    return buildMergeToolData(input.left, input.right, input.right, ConflictMarkers::defaultMarkers(),
                              std::nullopt, input.format.encoding);
  });
}

std::array<std::optional<QString>, 2> FileMergeDocument::filenames() const {
  const auto nameOf = [](const std::optional<ShelfEntry>& entry) -> std::optional<QString> {
    const std::optional<QUrl> url = entry ? entry->url() : std::nullopt;
    if (!url) return std::nullopt;
    return url->fileName();
  };
  return {nameOf(m_aEntry), nameOf(m_bEntry)};
}

bool FileMergeDocument::canSave() const {
  const FileMergeWindowController* controller = mergeWindowController();
  return !(controller && controller->showsBinary());
}

void FileMergeDocument::saveDocument(std::function<void(bool)> done) {
  if (!canSave()) return done(false);
  if (!fileUrl().isEmpty()) {
    saveAsAsking(fileUrl(), fileType(), std::move(done));
    return;
  }
  platform::ui::FilePanelOptions options;
  const std::optional<QUrl> reference = referenceUrl(m_aEntry, m_bEntry);
  options.nameFieldValue = reference ? reference->fileName() : L("merge.two-file.save-name", "Merged.txt");
  if (reference) options.directory = QUrl::fromLocalFile(QFileInfo(reference->toLocalFile()).absolutePath());
  FileMergeWindowController* controller = mergeWindowController();
  QPointer<FileMergeDocument> self(this);
  platform::ui::FilePanel::current().chooseForSaving(options, controller ? controller->window() : nullptr,
                                                     [self, done](const std::optional<QUrl>& chosen) {
                                                       if (!self || !chosen) return done(false);
                                                       self->saveAsAsking(*chosen, self->fileType(), done);
                                                     });
}

QByteArray FileMergeDocument::data(const QString&) const {
  const FileMergeWindowController* controller = mergeWindowController();
  if (!controller) {
    throw MergedResultError(MergedResultError::Kind::noMergedResult, QString());
  }
  // The merge is written as a file of its own: that B's encoding would not
  // give B's bytes back changes no file the user has.
  QByteArray bytes = controller->resultData(true);
  Keel2KitTelemetry::shared().markResolvedLater(controller->keel2ViewController());
  return bytes;
}

}  // namespace vantry::app
