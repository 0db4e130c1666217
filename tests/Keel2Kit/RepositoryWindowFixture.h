#pragma once

#include "GitCore/git/Repository.h"
#include "GitCore/repository/RepositoryController.h"
#include "Keel2Kit/documents/Keel2BaseRepoDocument.h"
#include "Keel2Kit/window/Keel2BaseRepoWindow.h"
#include "Keel2Kit/window/Keel2BaseRepoWindowController.h"
#include "Keel2Kit/window/MainTabViewController.h"
#include "Keel2Kit/window/MainTabViewControllerDelegate.h"
#include "platform/Subscription.h"
#include "tests/GitKit/MainQueueMarker.h"
#include "tests/Keel2Kit/DocumentClosing.h"
#include "tests/Keel2Kit/GitRepositoryFixture.h"
#include "tests/common/TestSupport.h"

#include <memory>
#include <optional>
#include <vector>

namespace vantry::test {

// The smallest repository document with a window: like the application's,
// it shows the main tab for every new selection and hands its tabs its
// delegate, when it has one.
class ShellDocument final : public Keel2BaseRepoDocument {
 public:
  QString identifier() const override { return QStringLiteral("shell"); }
  bool showsWorkingCopyChanges() const override { return workingCopy; }
  void makeWindowControllers() override {
    Keel2BaseRepoDocument::makeWindowControllers();
    if (MainTabViewController* tabs = mainTabs()) tabs->setDelegate(tabDelegate);
    m_selection = selectedChangesetsPublisher().subscribe([this](const std::vector<Changeset>&) {
      if (MainTabViewController* tabs = mainTabs()) tabs->selectContentTab();
    });
  }
  void toolbarDidToggleVisibility() override { ++toolbarToggles; }

  Keel2BaseRepoWindow* window() const { return qobject_cast<Keel2BaseRepoWindow*>(repositoryWindow()); }
  Keel2BaseRepoWindowController* windowController() const {
    return windowControllers().empty()
               ? nullptr
               : qobject_cast<Keel2BaseRepoWindowController*>(windowControllers().front());
  }
  MainTabViewController* mainTabs() const { return window() ? window()->mainTabViewController() : nullptr; }

  std::shared_ptr<MainTabViewControllerDelegate> tabDelegate;
  int toolbarToggles = 0;
  // Set before the document is read: its window can show the working copy.
  bool workingCopy = false;

 private:
  std::optional<platform::Subscription> m_selection;
};

// A repository made by the test and its shell document, opened; the
// window is made by each test that needs it.
class RepositoryWindowFixture : public GitRepositoryFixture {
 protected:
  void TearDown() override {
    if (document) {
      EXPECT_TRUE(closeDocuments(std::vector{document}));
    }
    document.reset();
    GitRepositoryFixture::TearDown();
  }

  void openDocument(bool workingCopy = false) {
    document = std::make_shared<ShellDocument>();
    document->workingCopy = workingCopy;
    const QUrl url = QUrl::fromLocalFile(root);
    document->setFileUrl(url);
    document->read(url, QStringLiteral("com.quendar.vantry.repo"));
    ASSERT_TRUE(pumpMainUntil([&] { return document->repositoryController()->repository() != nullptr; }));
  }
  void showWindow() {
    document->makeWindowControllers();
    ASSERT_NE(document->windowController(), nullptr);
    document->showWindows();
    ASSERT_TRUE(pumpMainPastQueuedWork());
  }
  std::shared_ptr<Repository> repository() const { return document->repositoryController()->repository(); }
  Changeset commitChangeset(const QString& sha) const {
    return Changeset::forCommit(*repository()->commit(*OID::fromRawValue(sha)));
  }
  Changeset stashChangeset(const QString& sha) const {
    return Changeset::stash(*repository()->commit(*OID::fromRawValue(sha)));
  }

  std::shared_ptr<ShellDocument> document;
};

}  // namespace vantry::test
