#pragma once

#include "GitCore/repository/HasRepositoryController.h"

#include <QStringList>

#include <functional>

class QWidget;

namespace vantry {

class ConflictShower;

// What the overlay views of the diff text need of the repository window they
// are shown in: its repository controller (and through it refreshes), work
// that waits until the window belongs to a repository document, and the
// document's actions. The repository window adopts it. Main thread.
class RepositoryWindowLink : public HasRepositoryController {
 public:
  // Runs `task` now when the window belongs to a repository document
  // (inside a preparation refresh context when asked), else once it does.
  virtual void perform(bool inPreparation, std::function<void()> task) = 0;
  // The document's conflict list, when the document can show one; null
  // otherwise.
  virtual ConflictShower* conflictShower() const = 0;
  // Opens each repository-relative path: a repository in a new document,
  // any other file in its default application. Nothing without a document.
  virtual void openRepositoryPaths(const QStringList& paths) = 0;
};

// The link of the window `widget` lies in, or of the first window above
// that one that has a link; null when there is none.
RepositoryWindowLink* repositoryWindowLink(const QWidget* widget);

}  // namespace vantry
