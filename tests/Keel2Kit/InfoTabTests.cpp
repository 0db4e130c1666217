/*
 * Checks the side pane that describes the selected commits, using a repository window over a small
 * history of two commits. A test makes the pane appear, sets the document's selection and reads
 * back the file rows and commit cards of the inspector. The files arrive later, so the tests pump
 * the main thread until they are there, while a switch between the pane's pages is checked at
 * once. The pane belongs to the window, so its pointer is fetched anew whenever the document is
 * opened.
 */
#include "GitKit/document/PlaceholderView.h"
#include "GitKit/historyview/inspector/CommitInspectorContentView.h"
#include "GitKit/historyview/inspector/CommitInspectorOutlineView.h"
#include "GitKit/historyview/inspector/CommitInspectorViewController.h"
#include "Keel2Kit/window/InfoTabViewController.h"
#include "Keel2Kit/window/MainSplitViewController.h"
#include "platform/ui/appearance/Appearance.h"
#include "tests/Keel2Kit/RepositoryWindowFixture.h"

using namespace vantry;
using namespace std::chrono_literals;
using test::pumpMainUntil;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// Two commits, the second changing a file in a folder and one at the top.
class InfoTabTest : public test::RepositoryWindowFixture {
 protected:
  // The first commit adds README. The second changes it and adds docs/guide.md, so selecting the
  // second must list exactly those two files.
  void SetUp() override {
    RepositoryWindowFixture::SetUp();
    write(S("README"), "readme\n");
    first = commitAll(S("base"));
    write(S("README"), "readme\nmore\n");
    write(S("docs/guide.md"), "guide\n");
    second = commitAll(S("guide"));
    open();
    ASSERT_NE(info, nullptr);
  }
  // Kept apart from SetUp() because the appearance test closes the document and opens it again for
  // each mode. The pointer to the pane is replaced here, as the earlier one belonged to the closed
  // window.
  void open() {
    openDocument();
    // As the application's document does while a commit row is selected.
    document->setDiffContext(DiffContext::commit);
    showWindow();
    info = document->window()->infoTabViewController();
  }

  CommitInspectorViewController* inspector() const { return info->commitInspectorViewController(); }
  // The changed files the inspector lists, from the top.
  QStringList files() const {
    QStringList result;
    CommitInspectorOutlineView* outline = inspector()->outlineView();
    // Rows that stand for something other than a file give a null file() and are passed over, so
    // the number of rows may exceed the number of files.
    for (int row = 0; row < outline->numberOfRows(); ++row)
      if (const LiteDelta* file = outline->itemAtRow(row).file()) result << file->displayPath();
    return result;
  }
  // Counts only the top-level items of the card type; one card is expected for each selected
  // commit.
  int cards() const {
    int result = 0;
    for (const auto& item : inspector()->topLevelItems())
      if (item->type() == CIItem::CIItemType::card) ++result;
    return result;
  }

  InfoTabViewController* info = nullptr;
  QString first, second;
};

}  // namespace

TEST_F(InfoTabTest, ThePaneShowsTheInspectorOfTheSelectedCommitsWhenItAppears) {
  ASSERT_NE(inspector(), nullptr);
  EXPECT_EQ(document->window()->mainSplitViewController()->commitInspectorViewController(), inspector());
  EXPECT_FALSE(inspector()->includeFileList()) << "the pane has not appeared yet";
  EXPECT_FALSE(inspector()->isViewLoaded()) << "the collapsed pane builds no inspector";

  // Showing the pane is what loads the inspector's view and switches its file list on; both were
  // off just before.
  document->windowController()->showInfo();
  EXPECT_EQ(info->currentWidget(), inspector()->view());
  EXPECT_TRUE(inspector()->includeFileList());

  document->setSelectedChangesets({commitChangeset(second)});
  // The commit's files come from the commit-diff service.
  ASSERT_TRUE(pumpMainUntil(
      [&] {
        return files() == QStringList{S("README"), S("docs/guide.md")};
      },
      30s))
      << files().join(S(", ")).toStdString();
  EXPECT_EQ(cards(), 1);

  document->setSelectedChangesets({commitChangeset(first), commitChangeset(second)});
  ASSERT_TRUE(pumpMainUntil([&] { return cards() == 2; }));
  EXPECT_FALSE(inspector()->outlineView()->allowsMultipleSelection()) << "two commits are compared";
}

TEST_F(InfoTabTest, TheDocumentsSwitchBetweenThePlaceholderAndTheInspector) {
  document->windowController()->showInfo();
  ASSERT_EQ(info->currentWidget(), inspector()->view());
  info->showPlaceholder();
  EXPECT_EQ(info->currentIndex(), info->placeholderIndex());
  EXPECT_EQ(info->placeholder()->state().text, S("No Changes"));
  info->showCommitInspector();
  EXPECT_EQ(info->currentWidget(), inspector()->view());

  // Each appearance shows the inspector again.
  info->showPlaceholder();
  // The pane is showing here, so the first toggle hides it and the second makes it appear again.
  // That appearance has to replace the placeholder set above.
  document->windowController()->toggleInfo();
  document->windowController()->toggleInfo();
  EXPECT_EQ(info->currentWidget(), inspector()->view());
}

// The inspector beside the history in either appearance; VANTRY_GRAB_DIR
// keeps the pictures.
TEST_F(InfoTabTest, TheInspectorListsTheFilesInLightAndDark) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // A window takes the appearance it is made in.
    platform::ui::Appearance::shared().setMode(dark ? platform::ui::Appearance::Mode::dark
                                                    : platform::ui::Appearance::Mode::light);
    // SetUp() has already opened a window, so it is closed first, in the light round too, and a
    // new one is made under the mode just set.
    document->close();
    open();
    // A generous size leaves room for both file rows, which are checked below to lie within the
    // visible part of the list.
    document->window()->resize(1400, 800);
    document->windowController()->showInfo();
    document->setSelectedChangesets({commitChangeset(second)});
    ASSERT_TRUE(pumpMainUntil([&] { return files().size() == 2; }, 30s));
    CommitInspectorOutlineView* outline = inspector()->outlineView();
    for (int row = 0; row < outline->numberOfRows(); ++row) {
      if (!outline->itemAtRow(row).file()) continue;
      EXPECT_TRUE(outline->rectOfRow(row).intersects(outline->viewport()->rect()));
      EXPECT_GT(outline->rectOfRow(row).height(), 0);
    }
    if (const char* folder = std::getenv("VANTRY_GRAB_DIR"))
      document->window()->grab().save(
          S("%1/repository-inspector-%2.png")
              .arg(QString::fromLocal8Bit(folder), dark ? S("dark") : S("light")));
  }
  // The appearance is shared by the whole process, so light is put back for the tests that run
  // after this one.
  platform::ui::Appearance::shared().setMode(platform::ui::Appearance::Mode::light);
}
