/*
 * Opens a folder through the file panel by two routes, the welcome window's button and the File
 * menu's item, and expects a repository document each time. The fixture commits a file to a
 * repository and waits for the welcome window. Each case then triggers its route, finds the panel
 * among the top-level widgets, types the path, presses the button and pumps the main loop until
 * the document appears. Closing the documents at the end of a case keeps the next one from passing
 * on an old result.
 */
#include "app/repository/VantryRepoDocument.h"
#include "app/shell/ApplicationCommands.h"
#include "app/shell/MainMenu.h"
#include "platform/ui/commands/CommandRouter.h"
#include "tests/App/AppRepositoryFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>

namespace vantry::app::test {
namespace {

using vantry::test::pumpMainUntil;

// The process's own open panel, reached from the welcome window as the
// user reaches it, over a repository the test makes.
class OpenPanel : public AppRepositoryFixture {
 protected:
  void SetUp() override {
    AppRepositoryFixture::SetUp();
    write(QStringLiteral("a.txt"), "one\n");
    commitAll();
    ASSERT_TRUE(
        pumpMainUntil([&] { return delegate->welcomeWindow() && delegate->welcomeWindow()->isVisible(); }));
  }
  // The guarded pointer is null if the panel has already been destroyed, so only a panel that
  // still exists is deleted, and before the base class tears down.
  void TearDown() override {
    if (m_dialog) delete m_dialog.data();
    AppRepositoryFixture::TearDown();
  }

  // The panel while it is up; deleted with the test when it stays up.
  QFileDialog* shownDialog() {
    // Hidden file dialogs are passed over, so null means that no panel is up, even if an old one
    // has not been destroyed yet.
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(window);
      if (!dialog || !dialog->isVisible()) continue;
      m_dialog = dialog;
      return dialog;
    }
    return nullptr;
  }
  // Types the folder's path into the panel and presses its button.
  void choose(const QString& path) {
    QFileDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
    // value(0) gives null for an empty list, which the next check reports. The enabled check
    // matters because click() does nothing on a disabled button, and the failure would otherwise
    // surface later as a timeout.
    QAbstractButton* open = dialog->findChild<QDialogButtonBox*>()->buttons().value(0);
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(open->isEnabled());
    open->click();
  }
  // Both conditions count: the document must be of the repository type and its URL must be the
  // folder itself. One opened for a.txt inside the folder would not match.
  bool repositoryOpened() const {
    for (const auto& document : fixture.controller->documents())
      if (qobject_cast<VantryRepoDocument*>(document.get()) &&
          document->fileUrl() == QUrl::fromLocalFile(root))
        return true;
    return false;
  }

 private:
  QPointer<QFileDialog> m_dialog;
};

TEST_F(OpenPanel, AFolderChosenFromTheWelcomeWindowOpensAsARepository) {
  struct Case {
    const char* name;
    std::function<void(QWidget* welcome)> ask;
  };
  const std::vector<Case> cases = {
      {"Open a Repository\u2026",
       [](QWidget* welcome) {
         for (auto* button : welcome->findChildren<QAbstractButton*>())
           if (button->text() == QStringLiteral("Open a Repository\u2026")) button->click();
       }},
      {"File > Open\u2026",
       [](QWidget* welcome) {
         // A menu bar action without a submenu yields an empty list, so the inner loop skips it.
         // The item is found by its command, not by its label.
         for (QAction* menu : MainMenu::menuBar(welcome)->actions())
           for (QAction* item : menu->menu() ? menu->menu()->actions() : QList<QAction*>{})
             if (platform::ui::CommandRouter::commandOf(item) == applicationCommands::kOpenDocument)
               item->trigger();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    delegate->showWelcome();
    c.ask(delegate->welcomeWindow());
    ASSERT_NO_FATAL_FAILURE(choose(root));
    EXPECT_TRUE(pumpMainUntil([&] { return repositoryOpened(); })) << "the folder, not a file in it";
    EXPECT_FALSE(shownDialog()) << "the panel closed";
    // A copy of the list, so that closing a document can change the controller's own list without
    // disturbing this loop.
    const auto open = fixture.controller->documents();
    for (const auto& document : open) document->close();
  }
}

}  // namespace
}  // namespace vantry::app::test
