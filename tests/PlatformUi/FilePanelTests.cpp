/*
 * Opens the real file panel on a temporary folder and works it through its widgets, to check which
 * choices its options let through. The fixture prepares a folder "repo" and a file "notes.txt",
 * finds the dialog once it is shown, and fills in the name field or presses the button. Whether a
 * choice was accepted shows in `chosen`, which the panel's callback sets; as long as it is empty
 * the panel should still be up. Directory listing and deletion of the dialog happen later in the
 * event loop, so the tests pump events until they are seen.
 */
#include "platform/ui/dialogs/FilePanel.h"
#include "tests/common/TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using platform::ui::FilePanel;
using platform::ui::FilePanelOptions;

namespace {

// A folder holding a folder and a file, and the file dialog the process
// shows for an open panel there, answered as a user would: typing a name
// and pressing the panel's button.
class OpenPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_folder.isValid());
    // The canonical path, because the temporary folder may be reached through a link. The chosen
    // paths are made canonical too, so the two compare as text.
    root = QFileInfo(m_folder.path()).canonicalFilePath();
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("repo")));
    QFile file(root + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("notes\n");
  }
  void TearDown() override {
    // Null when the dialog has already deleted itself. A test that stopped halfway leaves it up,
    // and it has to go now, since its callback holds a pointer to this fixture.
    if (dialog) delete dialog.data();
  }

  // Shows the panel the process uses; `chosen` is set once it ends.
  void show(FilePanelOptions options) {
    options.directory = QUrl::fromLocalFile(root);
    // Returns while the panel is still up; the callback comes when the panel ends.
    FilePanel::current().chooseForOpening(options, nullptr, [this](const QList<QUrl>& urls) {
      QStringList paths;
      for (const QUrl& url : urls) paths.append(QFileInfo(url.toLocalFile()).canonicalFilePath());
      chosen = paths;
    });
    // The call above hands back no dialog, so it is looked for among the top-level windows. A
    // visible dialog left from an earlier case could be mistaken for the new one.
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* shown = qobject_cast<QFileDialog*>(window); shown && shown->isVisible()) dialog = shown;
    ASSERT_TRUE(dialog);
  }
  QPushButton* openButton() const {
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    // value(0) gives null for an empty list, and the cast passes null on, so callers have to check
    // the result.
    return buttons ? qobject_cast<QPushButton*>(buttons->buttons().value(0)) : nullptr;
  }
  // Types `name` into the name field (nothing when empty) and presses the
  // button, enabled or not, as a click would.
  void choose(const QString& name) {
    // "fileNameEdit" is the name Qt's own widget dialog gives this field; a native dialog would
    // not have it.
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    field->setText(name);
    QPushButton* button = openButton();
    ASSERT_NE(button, nullptr);
    // With a disabled button nothing happens, and the panel stays up as the cases without a choice
    // expect.
    if (button->isEnabled()) button->click();
  }
  bool lists(const QString& name) const {
    const auto* model = dialog->findChild<QFileSystemModel*>();
    // QFileSystemModel reads folders in a separate thread and adds the rows later, so the search
    // is repeated while events are handled. The folder's index is looked up anew in each round.
    return vantry::test::pumpMainUntil([&] {
      const QModelIndex folder = model->index(root);
      for (int row = 0; row < model->rowCount(folder); ++row)
        if (model->index(row, 0, folder).data().toString() == name) return true;
      return false;
    });
  }

  QString root;
  QPointer<QFileDialog> dialog;
  std::optional<QStringList> chosen;  // none while the panel is up

 private:
  QTemporaryDir m_folder;
};

FilePanelOptions options(bool files, bool folders, bool multiple = false) {
  FilePanelOptions made;
  made.canChooseFiles = files;
  made.canChooseDirectories = folders;
  made.allowsMultipleSelection = multiple;
  return made;
}

TEST_F(OpenPanel, ChoosesWhatItsOptionsAllow) {
  struct Case {
    const char* name;
    FilePanelOptions options;
    QString typed;                  // empty: nothing typed or selected
    // An empty string and no value differ: the empty one expects the folder shown itself, `root`,
    // while std::nullopt expects that nothing is chosen.
    std::optional<QString> chosen;  // relative to the folder; none: the panel stays up
  };
  // The same name ends differently by option: "repo" is chosen where folders are allowed, but with
  // files only the panel goes into it and stays open.
  const std::vector<Case> cases = {
      {"files and folders: a folder", options(true, true), QStringLiteral("repo"), QStringLiteral("repo")},
      {"files and folders: a file", options(true, true), QStringLiteral("notes.txt"),
       QStringLiteral("notes.txt")},
      {"files and folders: the folder shown", options(true, true), QString(), QString()},
      {"files and folders: a name that is not there", options(true, true), QStringLiteral("gone"),
       std::nullopt},
      {"folders: a folder", options(false, true), QStringLiteral("repo"), QStringLiteral("repo")},
      {"folders: never a file", options(false, true), QStringLiteral("notes.txt"), std::nullopt},
      {"files: a file", options(true, false), QStringLiteral("notes.txt"), QStringLiteral("notes.txt")},
      {"files: a folder is gone into", options(true, false), QStringLiteral("repo"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chosen.reset();
    // An ASSERT inside show() or choose() leaves only that function; this wrapper ends the test
    // too, before a null dialog is used.
    ASSERT_NO_FATAL_FAILURE(show(c.options));
    ASSERT_NO_FATAL_FAILURE(choose(c.typed));
    if (c.chosen) {
      // For "repo" this is root + "/repo", for the empty string just root.
      const QString expected = c.chosen->isEmpty() ? root : root + QLatin1Char('/') + *c.chosen;
      // value_or() lets a missing choice show up as "(none)" in the failure message, where reading
      // the empty optional would be undefined. The std::string form prints readably.
      EXPECT_EQ(chosen.value_or(QStringList{QStringLiteral("(none)")}).join(QLatin1Char(',')).toStdString(),
                expected.toStdString());
      EXPECT_TRUE(vantry::test::pumpMainUntil([&] { return !dialog; })) << "closed and deleted";
    } else {
      // The text after << is evaluated only when the check fails, which is when `chosen` has a
      // value, so the dereference is valid.
      EXPECT_FALSE(chosen) << chosen->join(QLatin1Char(',')).toStdString();
      EXPECT_TRUE(dialog && dialog->isVisible());
    }
    // What stays up (the panel, its message about a missing name) goes
    // before the next case.
    for (QWidget* window : QApplication::topLevelWidgets())
      if (window->isVisible() && dialog && window->parentWidget() == dialog) window->close();
    // Deleted at once and not with deleteLater(), so that the next show() finds only its own
    // dialog.
    if (dialog) delete dialog.data();
  }
}

TEST_F(OpenPanel, AFilesAndFoldersPanelListsFilesAndOffersToOpen) {
  ASSERT_NO_FATAL_FAILURE(show(options(true, true, true)));
  // Beyond checking the names, these two calls wait until the model has loaded them; the selection
  // further down needs both rows.
  EXPECT_TRUE(lists(QStringLiteral("notes.txt")));
  EXPECT_TRUE(lists(QStringLiteral("repo")));
  EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog)) << "its rule for choosing is its own";
  ASSERT_NE(openButton(), nullptr);
  EXPECT_EQ(openButton()->text(), QStringLiteral("&Open"));
  EXPECT_TRUE(openButton()->isEnabled()) << "the folder shown can be opened";
  // The dialog has two views of the same folder, and the user can switch between them, so both
  // have to allow several items.
  for (const char* view : {"listView", "treeView"}) {
    SCOPED_TRACE(view);
    auto* shown = dialog->findChild<QAbstractItemView*>(QLatin1String(view));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->selectionMode(), QAbstractItemView::ExtendedSelection) << "several items at once";
  }

  // A file and a folder picked in the list, as clicks would select them.
  auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
  const auto* model = dialog->findChild<QFileSystemModel*>();
  // Select adds to what is selected already, so the file stays selected when the folder follows.
  // Rows extends the selection over all columns.
  for (const char* name : {"notes.txt", "repo"})
    list->selectionModel()->select(model->index(root + QLatin1Char('/') + QLatin1String(name)),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
  ASSERT_TRUE(openButton()->isEnabled());
  openButton()->click();
  ASSERT_TRUE(chosen);
  // The order of the chosen items is not part of the check. Sorted, "notes.txt" comes before
  // "repo".
  QStringList sorted = *chosen;
  sorted.sort();
  EXPECT_EQ(sorted.join(QLatin1Char(',')).toStdString(),
            (root + QStringLiteral("/notes.txt,") + root + QStringLiteral("/repo")).toStdString());
}

}  // namespace
