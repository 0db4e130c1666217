/*
 * Turns the paths a diff names into things the user can open. open() asks the submodule tracker to
 * split the paths, then sends each one through itemUrl(), which joins it to the document's folder
 * and answers nothing unless the result lies strictly below that folder, both as written and with
 * links resolved. Submodules go to the document controller, the rest to the workspace; a path
 * without a URL is skipped.
 */
#include "GitCore/git/Submodule.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitCore/repository/SubmoduleTracker.h"
#include "GitKit/document/RepositoryDocument.h"
#include "Utilities/BookmarkManager.h"
#include "platform/ui/dialogs/Workspace.h"
#include "platform/ui/document/DocumentController.h"

#include <QDir>
#include <QFileInfo>

namespace vantry {

namespace {

// The path with the links of its deepest existing folder resolved; the
// part below it, which does not exist yet, kept as written.
QString resolvedPath(const QString& path) {
  // With only /r existing, /r/a/b moves "/b" and then "/a" into `rest`, and the answer is the
  // canonical /r followed by /a/b.
  QString existing = path;
  QString rest;
  while (!QFileInfo::exists(existing)) {
    const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0) return path;
    rest = existing.mid(slash) + rest;
    existing.truncate(slash);
  }
  return QFileInfo(existing).canonicalFilePath() + rest;
}

}  // namespace

std::optional<QUrl> RepositoryDocument::itemUrl(const QString& relativePath) const {
  if (!fileUrl().isLocalFile() || relativePath.isEmpty() || QDir::isAbsolutePath(relativePath))
    return std::nullopt;
  const QString base = QDir::cleanPath(fileUrl().toLocalFile());
  const QString joined = QDir::cleanPath(base + QLatin1Char('/') + relativePath);
  // Cleaning comes first so that ".." is already applied: under /r, "../x" becomes /x and "a/.."
  // becomes /r itself, and both are refused.
  if (joined == base || !isAncestorPath(base, joined)) return std::nullopt;
  // Nor may a link inside the repository lead out of it.
  const QString realBase = resolvedPath(base);
  const QString real = resolvedPath(joined);
  if (real == realBase || !isAncestorPath(realBase, real)) return std::nullopt;
  // The resolved paths serve the check alone; the URL keeps the document folder as its file URL
  // spells it.
  return QUrl::fromLocalFile(joined);
}

void RepositoryDocument::open(const QStringList& paths) {
  const std::shared_ptr<SubmoduleTrackerProtocol>& tracker = repositoryController()->submoduleTracker();
  if (!tracker) return;
  const auto [submodules, others] = tracker->submodules(paths);
  for (const Submodule& submodule : submodules) {
    const std::optional<QUrl> url = itemUrl(submodule.path());
    if (!url) continue;
    platform::ui::DocumentController::shared().openDocument(
        *url, false, [](platform::ui::Document* document, bool alreadyOpen, const auto& error) {
          if (!document || error) return;
          if (alreadyOpen) {
            document->showWindows();
            return;
          }
          // A document that was not open before has no windows yet, so they are made here before
          // they can be shown.
          auto* repositoryDocument = qobject_cast<RepositoryDocument*>(document);
          if (!repositoryDocument) return;
          repositoryDocument->makeWindowControllers();
          // A tab of this window is a window of its own here.
          if (repositoryDocument->repositoryWindow()) repositoryDocument->showWindows();
        });
  }
  for (const QString& path : others) {
    if (const std::optional<QUrl> url = itemUrl(path)) platform::ui::Workspace::current().open(*url);
  }
}

}  // namespace vantry
