#pragma once

#include <QStringList>

#include <memory>
#include <optional>

class QMenu;
class QPoint;
class QWidget;

namespace vantry {

struct LiteDelta;

// A document that offers a menu for changed files of its repository (the
// file's history, for one file). The right-click handlers of the diff's
// file headers and of the commit inspector's file list find it as their
// window's repository document, which lies above them. Main thread.
class FileContextMenuProvider {
 public:
  virtual ~FileContextMenuProvider() = default;

  // A new menu for the repository-relative `relativePaths`, or null when
  // there is none for them.
  virtual std::unique_ptr<QMenu> fileContextMenu(const QStringList& relativePaths) = 0;

  // The provider of the window `widget` is in: the delegate of the
  // window's repository controller; null at the first missing link.
  static FileContextMenuProvider* of(const QWidget* widget);
  // The path a right-clicked changed file stands for: its new path, else
  // its old one; none with neither.
  static std::optional<QString> path(const LiteDelta& delta);
  // Pops `menu` up at `globalPosition` as the context menu of `owner`; the
  // menu deletes itself once closed.
  static void popUp(std::unique_ptr<QMenu> menu, QWidget& owner, const QPoint& globalPosition);
};

}  // namespace vantry
