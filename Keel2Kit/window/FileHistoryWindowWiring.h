#pragma once

#include "Keel2Kit/documents/FileHistoryWindowParts.h"

#include <QPointer>

#include <memory>

namespace vantry {

class FileHistoryMainTabViewControllerDelegate;
class Keel2BaseRepoWindow;

// The file-history document's way into a repository window of the kit.
// It holds the window weakly. Main thread.
class FileHistoryWindowWiring final : public FileHistoryWindowParts {
 public:
  explicit FileHistoryWindowWiring(Keel2BaseRepoWindow& window);
  ~FileHistoryWindowWiring() override;

  // The window's title becomes its document's name, a dash and the
  // subtitle.
  void setSubtitle(const QString& subtitle) override;
  CommitListViewController* commitListViewController() const override;
  void installMainTabDelegate() override;
  void selectContentTab() override;
  bool showInfoTab(bool placeholder) override;

  // Makes the kit's repository windows the file history's.
  static void registerFinder();

 private:
  QPointer<Keel2BaseRepoWindow> m_window;
  // The main tabs hold it weakly.
  const std::shared_ptr<FileHistoryMainTabViewControllerDelegate> m_mainTabDelegate;
};

}  // namespace vantry
