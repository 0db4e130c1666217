#pragma once

#include "GitKit/difftext/RepositoryWindowLink.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <vector>

namespace platform::ui {
class Document;
}

namespace vantry {

// The window of every document that shows a repository. Work that needs
// the repository before the window belongs to a repository document waits
// here and runs, in order and each inside a preparation refresh context,
// shortly after such a document is attached.
//
// It is the link the diff text's overlay views find their repository,
// conflict list and file opening through.
class RepositoryWindow : public QWidget, public RepositoryWindowLink {
  Q_OBJECT

 public:
  // How long after the window gets a repository document, and after any
  // other change of its document or of its parent window, queued work runs.
  static constexpr std::chrono::milliseconds kRepositoryDocumentDelay{200};
  static constexpr std::chrono::milliseconds kOtherChangeDelay{2000};

  explicit RepositoryWindow(QWidget* parent = nullptr);
  ~RepositoryWindow() override;

  // The document of the window's controller, else that of the window it is
  // a sheet of.
  virtual platform::ui::Document* document() const;
  // A window-modal child window that is showing, or null.
  QWidget* attachedSheet() const;
  // The height of the area the content is laid out in.
  double contentHeight() const { return height(); }

  // Runs `task` now when the window belongs to a repository document (in a
  // preparation context when asked), else queues it.
  void perform(bool inPreparation, std::function<void()> task) override;

  // The controller of the window's repository document; null without one.
  std::shared_ptr<RepositoryController> repositoryController() const override;
  // The document, when it shows conflicts.
  ConflictShower* conflictShower() const override;
  void openRepositoryPaths(const QStringList& paths) override;
  // Runs and clears the queue once the window belongs to a repository
  // document; leaves it otherwise.
  virtual void runDeferredTasks();
  // Told by the window controller when its document changed.
  void documentDidChange();

  std::size_t deferredTaskCount() const { return m_deferredTasks.size(); }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void scheduleDeferredTasks(std::chrono::milliseconds delay);

  std::vector<std::function<void()>> m_deferredTasks;
};

}  // namespace vantry
