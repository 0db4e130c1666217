/*
 * Finds the menu provider through a widget's window, picks the path a changed file is addressed
 * by, and shows the finished menu.
 */
#include "GitKit/difftext/FileContextMenuProvider.h"

#include "GitCore/diff/LiteDelta.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/difftext/RepositoryWindowLink.h"

#include <QMenu>

namespace vantry {

// A null delegate passes through the cast as null, as does one that offers no file menus. The
// result is a plain pointer that does not keep the delegate alive.
FileContextMenuProvider* FileContextMenuProvider::of(const QWidget* widget) {
  RepositoryWindowLink* link = repositoryWindowLink(widget);
  const std::shared_ptr<RepositoryController> controller = link ? link->repositoryController() : nullptr;
  const std::shared_ptr<RepositoryControllerDelegate> delegate =
      controller ? controller->delegate() : nullptr;
  return dynamic_cast<FileContextMenuProvider*>(delegate.get());
}

std::optional<QString> FileContextMenuProvider::path(const LiteDelta& delta) {
  if (delta.newFile) return delta.newFile->path;
  if (delta.oldFile) return delta.oldFile->path;
  return std::nullopt;
}

void FileContextMenuProvider::popUp(std::unique_ptr<QMenu> menu, QWidget& owner,
                                    const QPoint& globalPosition) {
  QMenu* shown = menu.release();
  // The window flags are passed again because setParent() without them would clear the popup type
  // and embed the menu in `owner` as an ordinary child.
  shown->setParent(&owner, shown->windowFlags());
  shown->setAttribute(Qt::WA_DeleteOnClose);
  shown->popup(globalPosition);
}

}  // namespace vantry
