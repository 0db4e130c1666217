/*
 * Turns the paths of a menu's files into history links and opens them one by one when the action
 * is triggered. Only the repository's URL is taken from the repository, so the item does not need
 * that object afterwards.
 */
#include "Keel2Kit/documents/FileHistoryContextMenuItem.h"

#include "GitCore/git/Repository.h"
#include "handoff/UniversalLink.h"
#include "platform/ui/Localized.h"
#include "platform/ui/document/DocumentController.h"

#include <QDir>

namespace vantry {

FileHistoryContextMenuItem::FileHistoryContextMenuItem(const Repository& repository,
                                                       QStringList relativePaths, QObject* parent)
    : QAction(platform::ui::L("file-history.file-context-menu-item", "Show File History"), parent),
      m_repositoryURL(repository.url()),
      m_relativePaths(std::move(relativePaths)) {
  setObjectName(QStringLiteral("FileHistoryContextMenuItem"));
  connect(this, &QAction::triggered, this, &FileHistoryContextMenuItem::openFileHistory);
}

FileHistoryContextMenuItem::~FileHistoryContextMenuItem() = default;

QList<QUrl> FileHistoryContextMenuItem::historyLinks() const {
  QList<QUrl> links;
  const QDir repository(m_repositoryURL.toLocalFile());
  // Paths are joined to the working folder: "/work/app" and "src/a.cpp" give
  // "/work/app/src/a.cpp". A path that makes no link is skipped, so the result can be shorter than
  // the list of paths.
  for (const QString& path : m_relativePaths)
    if (const std::optional<QUrl> link = historyLink(repository.filePath(path), m_repositoryURL))
      links.append(*link);
  return links;
}

void FileHistoryContextMenuItem::openFileHistory() {
  // Each opening is on its own; its outcome, a failure included, is the
  // document controller's.
  for (const QUrl& link : historyLinks())
    platform::ui::DocumentController::shared().openDocument(
        link, true, [](platform::ui::Document*, bool, const std::optional<platform::ui::DocumentError>&) {});
}

}  // namespace vantry
