/*
 * Gives comparison documents their shared behaviour: reading a request URL, handing commands on to
 * the repository's own document, and producing the texts of the compared file. A request for texts
 * settles on a path first, from the commit selection or else from the list of changed files, and
 * then reads that path from the first and second changesets as left and right. The changesets, the
 * selection and the pathspec are kept by the base document, so their order and contents steer what
 * is compared. Answers come through completions, which get null when there is nothing to show.
 */
#include "Keel2Kit/documents/Keel2BaseDocument.h"

#include "GitCore/diff/Diff.h"
#include "GitCore/git/Blob.h"
#include "GitCore/git/Repository.h"
#include "GitCore/repository/RepositoryController.h"
#include "Keel2Core/compare/TwoWayComparison.h"
#include "Keel2Kit/documents/FileHistoryContextMenuItem.h"
#include "Keel2Kit/documents/RepoSchemeURL.h"
#include "handoff/UniversalLink.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/Localized.h"
#include "platform/ui/document/DocumentController.h"

#include <QFileInfo>
#include <QMenu>

namespace vantry {

namespace {

// Moves the texts or the binary description out of the result into shared ownership. A result
// holding neither becomes null, which callers receive as nothing to show.
std::shared_ptr<const Keel2AttributedStringsProvider> provider(DiffToolResult result) {
  if (auto* texts = std::get_if<DiffToolAttributedStrings>(&result))
    return std::make_shared<DiffToolAttributedStrings>(std::move(*texts));
  if (auto* binary = std::get_if<BinaryAttributedStringsProvider>(&result))
    return std::make_shared<BinaryAttributedStringsProvider>(std::move(*binary));
  return nullptr;
}

}  // namespace

Keel2BaseDocument::Keel2BaseDocument() {
  add(
      kSwapSidesCommand, [this](const platform::ui::Command&) { swapSides(); },
      [this](const platform::ui::Command&, platform::ui::CommandItemState& state) {
        // With a single changeset there is nothing to swap.
        state.enabled = secondChangeset().has_value();
      });
  add(kOpenRepositoryDocumentCommand, [this](const platform::ui::Command&) { openRepositoryDocument(); });
  for (const QString& handedOn : {kShowWorkspaceCommand, kShowConflictsCommand}) {
    add(handedOn, [this](const platform::ui::Command& command) {
      // The command is copied into the completion, since the repository document may open only
      // after this handler has returned.
      openRepositoryDocument([command](platform::ui::Document& repository) {
        if (repository.handles(command.name)) repository.perform(command);
      });
    });
  }
  // A comparison is never saved under another name.
  add(
      kSaveDocumentAsCommand, [](const platform::ui::Command&) {},
      [](const platform::ui::Command&, platform::ui::CommandItemState& state) { state.enabled = false; });
}

Keel2BaseDocument::~Keel2BaseDocument() = default;

void Keel2BaseDocument::read(const QUrl& url, const QString& type) {
  m_keel2URL = url;
  // A session folder or a link names the repository or file the document
  // shows; that, not the request, is the document's file.
  const QUrl document = documentRepositoryURL(url);
  const std::optional<QUrl> repository = repositoryURLForRequest(url);
  // The repository must be an existing local folder, and the document a local URL that is not
  // empty; otherwise reading ends with an error that names the request.
  if (!repository || !repository->isLocalFile() || !QFileInfo(repository->toLocalFile()).isDir() ||
      document.isEmpty() || !document.isLocalFile()) {
    throw platform::ui::DocumentError(
        platform::ui::L("document.error.open", "The document %1 could not be opened.")
            .arg(QChar(0x201C) + url.toDisplayString() + QChar(0x201D)),
        platform::ui::L("document.error.no-repository", "The request names no repository folder."));
  }
  setFileUrl(document);
  // The base class is given the repository or file, not the request it came from.
  RepositoryDocument::read(document, type);
}

std::unique_ptr<QMenu> Keel2BaseDocument::fileContextMenu(const QStringList& relativePaths) {
  // A file history is for one file, so none or several paths give no menu.
  if (relativePaths.size() != 1) return nullptr;
  auto menu = std::make_unique<QMenu>(relativePaths.front());
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  // The action is a child of the menu and goes with it. Without an open repository the menu comes
  // back without actions.
  if (const std::shared_ptr<Repository> repository = controller ? controller->repository() : nullptr)
    menu->addAction(new FileHistoryContextMenuItem(*repository, relativePaths, menu.get()));
  return menu;
}

void Keel2BaseDocument::openRepositoryDocument(std::function<void(platform::ui::Document&)> then) {
  const std::optional<QUrl> repository = repositoryURL();
  if (!repository) return;
  // The controller finds the repository's open window from its "repo" URL
  // and brings it forward; a failure to open ends here.
  platform::ui::DocumentController::shared().openDocument(
      repoSchemeURL(*repository), true,
      [then = std::move(then), self = static_cast<const void*>(this)](
          platform::ui::Document* document, bool, const std::optional<platform::ui::DocumentError>&) {
        // Nothing is handed to this document itself: performing a handed-on command here would
        // only ask for the repository document again. The stored address is only compared, never
        // followed, so it may outlast the document.
        if (then && document && document != self) then(*document);
      });
}

bool Keel2BaseDocument::hasKeel2URL(const QUrl& url) const {
  const std::optional<QUrl> own = keel2URL();
  return own && *own == url;
}

void Keel2BaseDocument::setPathspec(QStringList pathspec) {
  // Read before the base class stores the new value, because only the step from empty to filled
  // selects a file. Going from nothing to "a.cpp", "b.cpp" selects "a.cpp"; a later change to
  // "c.cpp" leaves the selection alone.
  const bool wasEmpty = RepositoryDocument::pathspec().isEmpty();
  RepositoryDocument::setPathspec(pathspec);
  resetRelativePathsAndDeltaTypes();
  if (!wasEmpty || pathspec.isEmpty()) return;
  // The pending selection holds the document until it has run.
  const auto self = std::static_pointer_cast<Keel2BaseDocument>(shared_from_this());
  platform::DispatchQueue::main().async([self, first = pathspec.front()] {
    SelectedRelativePaths paths = self->selectedRelativePaths();
    paths[DiffContext::commit] = QStringList{first};
    self->setSelectedRelativePaths(std::move(paths));
  });
}

// Lists each delta of the two-way diff by its sort path. Without a diff the completion still runs,
// with an empty list.
void Keel2BaseDocument::loadRelativePathsAndDeltaTypes(ListCompletion done) {
  twoWayDiff([done = std::move(done)](const std::shared_ptr<Diff>& diff) {
    RelativePathsAndDeltaTypes list;
    if (diff) {
      for (const DeltaLite& delta : diff->liteDeltas()) {
        const QString* path = delta.sortPath();
        list.emplace_back(path ? *path : QStringLiteral("<no name>"), delta.type);
      }
    }
    done(std::move(list));
  });
}

void Keel2BaseDocument::relativePathsAndDeltaTypesLoadingIfNeeded(ListCompletion done) {
  // A stored list is answered at once, within this call, even when it is empty.
  if (const std::optional<RelativePathsAndDeltaTypes> stored = relativePathsAndDeltaTypes()) {
    done(*stored);
    return;
  }
  loadRelativePathsAndDeltaTypes(std::move(done));
}

// The first path of the commit selection wins; without one, the first changed file is shown.
void Keel2BaseDocument::makeAttributedStringsProvider(bool ignoreWhitespace, ProviderCompletion done) {
  const QStringList commitPaths = selectedRelativePaths().value(DiffContext::commit);
  if (!commitPaths.isEmpty()) {
    makeProvider(commitPaths.front(), ignoreWhitespace, std::move(done));
    return;
  }
  const std::weak_ptr<platform::ui::Document> weak = weak_from_this();
  // An empty list is loaded once more before the document gives up.
  auto withList = [weak, ignoreWhitespace, done](const RelativePathsAndDeltaTypes& list, auto retry) {
    const auto self = std::static_pointer_cast<Keel2BaseDocument>(weak.lock());
    if (!self) return done(nullptr);
    if (!list.empty()) return self->makeProvider(list.front().first, ignoreWhitespace, done);
    if (!retry) return done(nullptr);
    // Goes to the loader directly, since asking for the stored list could give the same empty one
    // again.
    self->loadRelativePathsAndDeltaTypes(
        [weak, ignoreWhitespace, done](const RelativePathsAndDeltaTypes& again) {
          const auto document = std::static_pointer_cast<Keel2BaseDocument>(weak.lock());
          if (!document || again.empty()) return done(nullptr);
          document->makeProvider(again.front().first, ignoreWhitespace, done);
        });
  };
  relativePathsAndDeltaTypesLoadingIfNeeded(
      [withList](const RelativePathsAndDeltaTypes& list) { withList(list, true); });
}

void Keel2BaseDocument::makeProvider(const QString& path, bool ignoreWhitespace, ProviderCompletion done) {
  const std::shared_ptr<RepositoryController> controller = repositoryController();
  if (!controller || !controller->repository()) {
    done(nullptr);
    return;
  }
  const std::optional<Changeset> first = firstChangeset();
  const std::optional<Changeset> second = secondChangeset();
  // A side without a changeset or without this path stays empty: a file added between the two has
  // only a right blob.
  std::optional<Blob> left = first ? first->blob(path) : std::nullopt;
  std::optional<Blob> right = second ? second->blob(path) : std::nullopt;
  makeDiffToolAttributedStrings(path, std::move(left), std::move(right), ignoreWhitespace)
      .then(this, [done = std::move(done)](DiffToolResult result) { done(provider(std::move(result))); });
}

// Puts the second changeset first: A, B becomes B, A, and left and right change places with them.
// A lone first changeset stays as it is.
void Keel2BaseDocument::swapSides() {
  std::vector<Changeset> swapped;
  if (const std::optional<Changeset> second = secondChangeset()) swapped.push_back(*second);
  if (const std::optional<Changeset> first = firstChangeset()) swapped.push_back(*first);
  setSelectedChangesets(std::move(swapped));
  // Posted after the new order is set, so that observers reading the changesets find them swapped.
  platform::NotificationCenter::defaultCenter().post(changesetNotifications::kSelectedHistoryDidChange,
                                                     notificationObject());
}

}  // namespace vantry
