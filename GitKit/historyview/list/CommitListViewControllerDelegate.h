#pragma once

#include <QList>
#include <QPoint>
#include <QString>

#include <optional>

class QWidget;

namespace vantry {

// The owner of a history list: the repository window's sidebar, the window
// that picks a commit to compare with, the file history. Main thread.
class CommitListViewControllerDelegate {
 public:
  virtual ~CommitListViewControllerDelegate() = default;

  // Whether the owner has nothing to show, and what it says then ("No
  // Commits").
  virtual bool isEmpty() const = 0;
  virtual std::optional<QString> emptyMessage() const = 0;
  // The 40-digit SHA of a double-clicked commit row.
  virtual void doubleClickedCommit(const QString& sha) = 0;
  // The SHAs of the commit rows a right click concerns (possibly none), where
  // it happened, and the view to anchor a menu to.
  virtual void rightClickedCommits(const QList<QString>& shas, const QPoint& globalPosition,
                                   QWidget* view) = 0;
};

}  // namespace vantry
