#include "GitKit/difftext/DiffTextController.h"
#include "GitKit/diffview/DiffTextContainerView.h"
#include "GitKit/diffview/DiffTextContainerViewController.h"
#include "GitKit/diffview/FileSelectionBannerBox.h"
#include "GitKit/document/CommitDiffTextViewController.h"
#include "GitKit/historyview/inspector/CommitInspectorOutlineModel.h"
#include "GitKit/historyview/inspector/CommitInspectorOutlineView.h"
#include "GitKit/historyview/inspector/CommitInspectorViewController.h"
#include "Keel2Kit/window/InfoTabViewController.h"
#include "platform/ui/appearance/Appearance.h"
#include "tests/Keel2Kit/RepositoryWindowFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace vantry;
using namespace std::chrono_literals;
using test::pumpMainUntil;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// A commit a little larger than the diff text shows at once.
constexpr int kFiles = 520;
constexpr int kShown = DiffTextContainerViewController::kMaximumShownFiles;

QString fileName(int index) { return S("f%1.txt").arg(index, 3, 10, QLatin1Char('0')); }

QStringList fileNames(int from, int to) {
  QStringList names;
  for (int i = from; i < to; ++i) names << fileName(i);
  return names;
}

class CommitFileSelection : public test::RepositoryWindowFixture {
 protected:
  void SetUp() override {
    RepositoryWindowFixture::SetUp();
    write(S("README"), "readme\n");
    commitAll(S("base"));
    for (int i = 0; i < kFiles; ++i) write(fileName(i), "line of " + fileName(i).toUtf8() + "\n");
    large = commitAll(S("many files"));
    open();
  }
  void open() {
    openDocument();
    // As the application's document does while a commit row is selected.
    document->setDiffContext(DiffContext::commit);
    showWindow();
    document->window()->resize(1400, 800);
    document->windowController()->showInfo();
    document->setSelectedChangesets({commitChangeset(large)});
  }

  DiffTextContainerViewController* container() const {
    return document->mainTabs()->diffTextContainerViewController();
  }
  CommitDiffTextViewController* commitDiff() const {
    return qobject_cast<CommitDiffTextViewController*>(document->mainTabs()->diffTextViewController());
  }
  CommitInspectorOutlineView* outline() const {
    return document->window()->infoTabViewController()->commitInspectorViewController()->outlineView();
  }
  // The files whose text the diff shows, in order.
  QStringList shownFiles() const {
    QStringList paths;
    const std::shared_ptr<DiffTextController>& text = commitDiff()->diffTextController();
    if (!text) return paths;
    for (const Delta& delta : text->representedDeltas())
      paths << (delta.newFile ? delta.newFile->path : delta.oldFile->path);
    return paths;
  }
  // Whether the diff settles on showing `files`, with `banner` above it.
  bool settlesOn(const QStringList& files, const std::optional<QString>& banner) const {
    return pumpMainUntil(
        [&] {
          const std::shared_ptr<DiffTextController>& text = commitDiff()->diffTextController();
          return text && !text->isUpdating() && shownFiles() == files && container()->labelText() == banner;
        },
        60s);
  }
  // The outline's rows of the files named, as the user clicks them.
  QList<int> rowsOf(const QStringList& names) const {
    QList<int> rows;
    for (int row = 0; row < outline()->numberOfRows(); ++row)
      if (const LiteDelta* file = outline()->itemAtRow(row).file();
          file && names.contains(file->displayPath()))
        rows << row;
    return rows;
  }
  bool listsAllFiles() const {
    return pumpMainUntil([&] { return rowsOf(fileNames(0, kFiles)).size() == kFiles; }, 60s);
  }

  QString large;
};

// A commit of a few files in folders, whose list has a folder row above
// each folder's files.
class FileListKeyboard : public CommitFileSelection {
 protected:
  void SetUp() override {
    RepositoryWindowFixture::SetUp();
    write(S("README"), "readme\n");
    commitAll(S("base"));
    for (const QString& path : kPaths) write(path, "text of " + path.toUtf8() + "\n");
    large = commitAll(S("files in folders"));
    open();
  }
  // The path of the file on the outline's current row; the folder's name
  // ("/" and the name) or the kind of the row when it shows no file.
  QString currentRow() const {
    const QModelIndex current = outline()->currentIndex();
    if (!current.isValid()) return S("(none)");
    const CommitInspectorOutlineItem item = outline()->outlineModel()->item(current);
    if (const LiteDelta* file = item.file()) return file->displayPath();
    return item.fileListRow() ? S("(folder)") : S("(inspector)");
  }

  static inline const QStringList kPaths{S("README"), S("docs/guide.md"), S("src/a.c"), S("src/b.c"),
                                         S("src/lib/c.c")};
};

const QString kTruncated = S("Showing first 500 of 520 files. Select other files to view them.");

}  // namespace

TEST_F(CommitFileSelection, ALargeCommitShowsTheBannerAndTheFilesChosenInTheList) {
  ASSERT_TRUE(settlesOn(fileNames(0, kShown), kTruncated)) << shownFiles().size();
  FileSelectionBannerBox* box = container()->view()->box();
  EXPECT_TRUE(container()->isShowingBanner());
  EXPECT_EQ(box->infoLabel()->text(), kTruncated);
  EXPECT_FALSE(box->button()->isEnabled());
  EXPECT_FALSE(box->actionLabel()->isVisible());

  ASSERT_TRUE(listsAllFiles());
  const QStringList chosen = fileNames(510, 516);
  outline()->selectRows(rowsOf(chosen), false);
  ASSERT_TRUE(settlesOn(chosen, S("Showing 6 of 520 files"))) << shownFiles().join(S(", ")).toStdString();
  EXPECT_TRUE(box->button()->isEnabled());
  EXPECT_EQ(document->selectedRelativePaths().value(DiffContext::commit), chosen);

  // Clearing the list's selection shows the first files again, as at first.
  outline()->selectRows({}, false);
  ASSERT_TRUE(settlesOn(fileNames(0, kShown), kTruncated)) << shownFiles().join(S(", ")).toStdString();

  // So does the banner's button, after another choice.
  outline()->selectRows(rowsOf({fileName(519)}), false);
  ASSERT_TRUE(settlesOn({fileName(519)}, S("Showing 1 of 520 files")));
  QTest::mouseClick(box->button(), Qt::LeftButton);
  ASSERT_TRUE(settlesOn(fileNames(0, kShown), kTruncated)) << shownFiles().join(S(", ")).toStdString();
  EXPECT_TRUE(pumpMainUntil([&] { return outline()->selectedRows().isEmpty(); }));
}

// The banner over the chosen files in either appearance; VANTRY_GRAB_DIR
// keeps the pictures.
TEST_F(CommitFileSelection, TheBannerShowsInLightAndDark) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    platform::ui::Appearance::shared().setMode(dark ? platform::ui::Appearance::Mode::dark
                                                    : platform::ui::Appearance::Mode::light);
    document->close();
    open();
    ASSERT_TRUE(listsAllFiles());
    const QStringList chosen = fileNames(510, 513);
    outline()->selectRows(rowsOf(chosen), false);
    ASSERT_TRUE(settlesOn(chosen, S("Showing 3 of 520 files")));
    QLabel* label = container()->view()->box()->infoLabel();
    EXPECT_TRUE(label->isVisible());
    EXPECT_GE(label->width(), label->sizeHint().width()) << "the whole text shows";
    if (const char* folder = std::getenv("VANTRY_GRAB_DIR"))
      document->window()->grab().save(
          S("%1/commit-file-selection-%2.png")
              .arg(QString::fromLocal8Bit(folder), dark ? S("dark") : S("light")));
  }
  platform::ui::Appearance::shared().setMode(platform::ui::Appearance::Mode::light);
}

// The keyboard reaches every file of the list, over the folder rows and the
// inspector's rows that cannot be chosen, and the diff shows the file it
// chooses.
TEST_F(FileListKeyboard, TheArrowsChooseEveryFileAndTheDiffFollows) {
  ASSERT_TRUE(pumpMainUntil([&] { return rowsOf(kPaths).size() == kPaths.size(); }, 60s));
  ASSERT_TRUE(settlesOn(kPaths, std::nullopt)) << shownFiles().join(S(", ")).toStdString();
  outline()->setFocus(Qt::OtherFocusReason);
  struct Step {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QStringList chosen;  // the files then selected, the last one current
  };
  const std::vector<Step> steps = {
      {"Down from nothing chosen", Qt::Key_Down, {}, {S("README")}},
      {"Down over a folder row", Qt::Key_Down, {}, {S("docs/guide.md")}},
      {"Down over the next folder row", Qt::Key_Down, {}, {S("src/a.c")}},
      {"Down within a folder", Qt::Key_Down, {}, {S("src/b.c")}},
      {"Down to the last file", Qt::Key_Down, {}, {S("src/lib/c.c")}},
      {"Down past the last file", Qt::Key_Down, {}, {S("src/lib/c.c")}},
      {"Up over a folder row", Qt::Key_Up, {}, {S("src/b.c")}},
      {"Home", Qt::Key_Home, {}, {S("README")}},
      {"Up past the first file", Qt::Key_Up, {}, {S("README")}},
      {"End", Qt::Key_End, {}, {S("src/lib/c.c")}},
      {"Left on a file", Qt::Key_Left, {}, {S("src/lib/c.c")}},
      {"Page Up", Qt::Key_PageUp, {}, {S("README")}},
      {"Shift+Down over a folder row", Qt::Key_Down, Qt::ShiftModifier, {S("README"), S("docs/guide.md")}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    QTest::keyClick(outline(), step.key, step.modifiers);
    EXPECT_EQ(currentRow(), step.chosen.back());
    EXPECT_EQ(outline()->selectedRows(), rowsOf(step.chosen));
    EXPECT_EQ(document->selectedRelativePaths().value(DiffContext::commit), step.chosen);
    EXPECT_TRUE(
        settlesOn(step.chosen, S("Showing %1 of %2 files").arg(step.chosen.size()).arg(kPaths.size())))
        << shownFiles().join(S(", ")).toStdString();
  }
}
