/*
 * Carries a file-history document's requests to a repository window: its title, tabs, commit list
 * and info tab. The methods check the window and the part they need, so a call after the window is
 * gone does nothing or returns null or false. registerFinder installs the factory that makes one
 * of these objects for a Keel2BaseRepoWindow and yields null for other windows. Whoever receives
 * the object must keep it while the delegate is in use.
 */
#include "Keel2Kit/window/FileHistoryWindowWiring.h"

#include "GitKit/historyview/inspector/CommitInspectorViewController.h"
#include "Keel2Kit/window/FileHistoryMainTabViewControllerDelegate.h"
#include "Keel2Kit/window/InfoTabViewController.h"
#include "Keel2Kit/window/Keel2BaseRepoWindow.h"
#include "Keel2Kit/window/MainTabViewController.h"
#include "platform/ui/document/Document.h"

namespace vantry {

FileHistoryWindowWiring::FileHistoryWindowWiring(Keel2BaseRepoWindow& window)
    : m_window(&window), m_mainTabDelegate(std::make_shared<FileHistoryMainTabViewControllerDelegate>()) {}

FileHistoryWindowWiring::~FileHistoryWindowWiring() = default;

void FileHistoryWindowWiring::setSubtitle(const QString& subtitle) {
  if (!m_window) return;
  const platform::ui::Document* document = m_window->document();
  const QString name = document ? document->displayName() : QString();
  // With the name "a.txt" and the subtitle "History" the title reads "a.txt — History"; without a
  // document or a name it is the subtitle alone.
  m_window->setWindowTitle(name.isEmpty() ? subtitle : name + QStringLiteral(" \u2014 ") + subtitle);
}

CommitListViewController* FileHistoryWindowWiring::commitListViewController() const {
  return m_window ? m_window->commitListViewController() : nullptr;
}

void FileHistoryWindowWiring::installMainTabDelegate() {
  if (MainTabViewController* tabs = m_window ? m_window->mainTabViewController() : nullptr)
    tabs->setDelegate(m_mainTabDelegate);
}

void FileHistoryWindowWiring::selectContentTab() {
  if (MainTabViewController* tabs = m_window ? m_window->mainTabViewController() : nullptr)
    tabs->selectContentTab();
}

bool FileHistoryWindowWiring::showInfoTab(bool placeholder) {
  InfoTabViewController* info = m_window ? m_window->infoTabViewController() : nullptr;
  if (!info) return false;
  // Set for the placeholder as well, so the file list is already on when the inspector is shown
  // later.
  if (CommitInspectorViewController* inspector = info->commitInspectorViewController())
    inspector->setIncludeFileList(true);
  if (placeholder)
    info->showPlaceholder();
  else
    info->showCommitInspector();
  return true;
}

void FileHistoryWindowWiring::registerFinder() {
  FileHistoryWindowParts::finder() = [](RepositoryWindow& window) -> std::unique_ptr<FileHistoryWindowParts> {
    auto* repositoryWindow = qobject_cast<Keel2BaseRepoWindow*>(&window);
    if (!repositoryWindow) return nullptr;
    return std::make_unique<FileHistoryWindowWiring>(*repositoryWindow);
  };
}

}  // namespace vantry
