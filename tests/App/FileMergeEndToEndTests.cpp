/*
 * Runs merges from end to end: two files are compared, the comparison's toolbar button opens a
 * merge, a side is chosen, and the saved bytes are read back from disk. The fixture keeps one
 * comparison open at a time and answers alerts from a script. A comparison has to finish before a
 * merge is started from it, and the new merge is then looked up among the shared controller's open
 * documents. For that reason the merge type is registered there, and merges left open are closed
 * at the end of each test.
 */
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/compare/TrackingSegmentedControl.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "Keel2Kit/window/MergeToolToolbarController.h"
#include "app/comparison/ComparisonDocument.h"
#include "app/comparison/ComparisonToolbar.h"
#include "app/comparison/ComparisonWindowController.h"
#include "app/documents/DocumentController.h"
#include "app/documents/RecentComparisons.h"
#include "app/merge/FileMergeDocument.h"
#include "app/merge/FileMergeWindowController.h"
#include "app/shelf/Shelf.h"
#include "platform/ui/commands/CommandRouter.h"
#include "platform/ui/dialogs/FilePanel.h"
#include "platform/ui/document/DocumentController.h"
#include "tests/App/AppTestSupport.h"
#include "tests/PlatformUi/ScriptedDialogs.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace vantry;
using namespace vantry::app;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// A comparison window of two files beside the test, from which merges start.
class FileMergeFromComparison : public ::testing::Test {
 protected:
  FileMergeFromComparison()
      : folder(vantry::app::test::nonTemporaryFolder() + QStringLiteral("/file-merge-XXXXXX")) {
    platform::ui::DocumentController& documents = platform::ui::DocumentController::shared();
    // The shared controller outlives the fixture, so the type is registered only when an earlier
    // test has not done it already.
    if (!documents.documentClassForType(DocumentController::kMergeTextTypeName)) {
      documents.registerType(DocumentController::kMergeTextTypeName,
                             [] { return std::make_shared<FileMergeDocument>(); });
    }
    newComparison();
  }
  void newComparison() {
    // The constructor calls this with no comparison yet; a later call closes the old one before
    // its pointer is replaced.
    if (comparison) comparison->close();
    comparison = std::make_shared<ComparisonDocument>();
    comparison->makeWindowControllers();
    comparison->comparisonWindowController()->showWindow();
  }
  ~FileMergeFromComparison() override {
    // Loops over a copy of the list, so that a document leaving the controller's list as it closes
    // cannot disturb the iteration.
    for (const std::shared_ptr<platform::ui::Document>& document :
         std::vector(platform::ui::DocumentController::shared().documents()))
      if (dynamic_cast<FileMergeDocument*>(document.get())) document->close();
    comparison->close();
    QDir(RecentComparisons::folder()).removeRecursively();
  }

  // The file is flushed and closed when the local QFile is destroyed on return, so the caller's
  // URL names a complete file.
  QUrl file(const QString& name, const QByteArray& bytes) const {
    const QString path = QDir(folder.path()).filePath(name);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return QUrl::fromLocalFile(path);
  }
  // Gives an empty array when the file cannot be opened, so a missing file and an empty one look
  // alike to the caller.
  QByteArray bytes(const QString& name) const {
    QFile in(QDir(folder.path()).filePath(name));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
  }
  void compare(const QUrl& a, const QUrl& b) {
    // Made before the change is announced, so that a comparison ending inside shelfDidChange() is
    // recorded. Waiting for a second signal in that case would only run into the 20 second limit.
    QSignalSpy finished(comparison->comparisonWindowController(),
                        &ComparisonWindowController::comparisonDidFinish);
    comparison->addFileEntries({a, b});
    comparison->shelfDidChange();
    if (finished.isEmpty()) {
      ASSERT_TRUE(finished.wait(20000));
    }
  }
  // The merge that the toolbar's button opens, loaded.
  FileMergeDocument* startMerge() {
    QAction* button = comparison->comparisonWindowController()->toolbar()->mergeAction();
    EXPECT_TRUE(button->isEnabled());
    button->trigger();
    FileMergeDocument* merge = nullptr;
    // The loop does not stop at the first match: with several merges open, the last one in the
    // list is returned.
    for (const std::shared_ptr<platform::ui::Document>& document :
         platform::ui::DocumentController::shared().documents())
      if (auto* found = dynamic_cast<FileMergeDocument*>(document.get())) merge = found;
    if (!merge) return nullptr;
    FileMergeWindowController* controller = merge->mergeWindowController();
    // The load began before a spy could be set, so isLoading() decides whether a signal is still
    // to come.
    if (controller->isLoading()) {
      QSignalSpy finished(controller, &FileMergeWindowController::loadDidFinish);
      EXPECT_TRUE(finished.wait(20000));
    }
    QApplication::processEvents();
    return merge;
  }

  QTemporaryDir folder;
  std::shared_ptr<ComparisonDocument> comparison;
  vantry::test::ScriptedAlerts alerts;
};

}  // namespace

TEST_F(FileMergeFromComparison, AChosenEditedAndUndoneMergeIsSavedAsSideBIsWritten) {
  struct Case {
    const char* name;
    QByteArray a;
    QByteArray b;
    QByteArray saved;  // side A's second line chosen
  };
  // The text comes from the chosen side but the format from B. In the second row A has no mark,
  // yet the result starts with B's; in the third A is UTF-8, yet its line is saved in B's
  // encoding.
  const std::vector<Case> cases = {
      {"UTF-8 without a final line end", "one\ntwo\nthree", "one\n2\nthree", "one\ntwo\nthree"},
      {"UTF-8 with a mark", "one\ntwo\nthree\n", "\xEF\xBB\xBFone\n2\nthree\n",
       "\xEF\xBB\xBFone\ntwo\nthree\n"},
      {"Shift_JIS with CR LF",
       s("いろはにほへと ちりぬるを\r\n我が世誰ぞ 常ならむ\r\nうゐのおくやま けふこえて\r\n").toUtf8(),
       "\x82\xA2\x82\xEB\x82\xCD\x82\xC9\x82\xD9\x82\xD6\x82\xC6\x20\x82\xBF\x82\xE8\x82\xCA\x82\xE9\x82\xF0"
       "\x0D"
       "\x0A\x82\xED\x82\xA9\x82\xE6\x82\xBD\x82\xEA\x82\xBB\x20\x82\xC2\x82\xCB\x82\xC8\x82\xE7\x82\xDE\x0D"
       "\x0A"
       "\x82\xA4\x82\xEE\x82\xCC\x82\xA8\x82\xAD\x82\xE2\x82\xDC\x20\x82\xAF\x82\xD3\x82\xB1\x82\xA6\x82\xC4"
       "\x0D"
       "\x0A",
       "\x82\xA2\x82\xEB\x82\xCD\x82\xC9\x82\xD9\x82\xD6\x82\xC6\x20\x82\xBF\x82\xE8\x82\xCA\x82\xE9\x82\xF0"
       "\x0D"
       "\x0A\x89\xE4\x82\xAA\x90\xA2\x92\x4E\x82\xBC\x20\x8F\xED\x82\xC8\x82\xE7\x82\xDE\x0D\x0A\x82\xA4\x82"
       "\xEE"
       "\x82\xCC\x82\xA8\x82\xAD\x82\xE2\x82\xDC\x20\x82\xAF\x82\xD3\x82\xB1\x82\xA6\x82\xC4\x0D\x0A"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new comparison starts with no sides, so this row's two files become A and B.
    newComparison();
    // Numbers the files by row, so the title, the proposed name and the saved file all show which
    // row they belong to.
    const QString suffix = QString::number(++round);
    compare(file(s("a") + suffix + s(".txt"), c.a), file(s("b") + suffix + s(".txt"), c.b));
    FileMergeDocument* merge = startMerge();
    ASSERT_NE(merge, nullptr);
    FileMergeWindowController* controller = merge->mergeWindowController();
    EXPECT_TRUE(controller->window()->isVisible());
    // Cascaded down from the comparison; across, the window is as wide as
    // the test screen and is kept on it.
    EXPECT_EQ(controller->window()->y(), comparison->comparisonWindowController()->window()->y() +
                                             FileMergeWindowController::kCascadeOffset)
        << "cascaded from the comparison";
    // windowTitle() returns Qt's "[*]" placeholder for the modified mark unreplaced. In the first
    // row the whole title is "Merged a1.txt ↔ b1.txt[*]", with a variation selector after the
    // arrow that asks for its text form.
    EXPECT_EQ(controller->window()->windowTitle(),
              s("Merged a") + suffix + s(".txt \u2194\uFE0E b") + suffix + s(".txt[*]"));
    Keel2ViewController* keel2 = controller->keel2ViewController();
    MergeToolTextView* middle = keel2->pane(MergePane::middle)->textView();
    const QString unmerged = middle->textStorage()->attributedString().string();

    // Side A's line, then a word typed and undone.
    keel2->nextChange();
    // Acts on the change that nextChange() has just selected; side 0 is A, as the saved bytes
    // confirm.
    controller->toolbarController()->chooseSide(0, false);
    const QString chosen = middle->textStorage()->attributedString().string();
    EXPECT_NE(chosen, unmerged);
    middle->setSelectedRange({0, 0});
    middle->insertText(s("zero "));
    EXPECT_TRUE(middle->textStorage()->attributedString().string().startsWith(s("zero ")));
    // One undo takes back the typing alone: the text returns to the chosen state and not to the
    // unmerged one, so the choice is an undo step of its own.
    middle->undoStack()->undo();
    EXPECT_EQ(middle->textStorage()->attributedString().string(), chosen);

    vantry::test::ScriptedFilePanel panel;
    panel.saveChoice = QUrl::fromLocalFile(QDir(folder.path()).filePath(s("merged") + suffix + s(".txt")));
    platform::ui::CommandRouter::shared().send({FileMergeDocument::kSaveDocumentCommand, {}, {}},
                                               controller->window());
    // Ends the test when no panel was shown, because front() of an empty list is undefined.
    ASSERT_EQ(panel.savesShown.size(), 1u);
    EXPECT_EQ(panel.savesShown.front().nameFieldValue, s("b") + suffix + s(".txt"));
    EXPECT_EQ(bytes(s("merged") + suffix + s(".txt")), c.saved);
    EXPECT_FALSE(merge->isEdited());
    // The message is evaluated only when the expectation fails, which is when an alert exists, so
    // front() has an element to give.
    EXPECT_TRUE(alerts.shown.empty()) << alerts.shown.front().informativeText.toStdString();

    // A later save writes the same file again, with the undone choice.
    middle->undoStack()->undo();
    // Saving leaves the undo history in place. This undo takes back the choice, moves away from
    // the saved state and so marks the document edited again.
    EXPECT_TRUE(merge->isEdited());
    platform::ui::CommandRouter::shared().send({FileMergeDocument::kSaveDocumentCommand, {}, {}},
                                               controller->window());
    EXPECT_EQ(bytes(s("merged") + suffix + s(".txt")), c.b) << "B as it was";
    // Closed here so that the next row's startMerge() finds its own merge alone.
    merge->close();
  }
}

TEST_F(FileMergeFromComparison, ASideThatCannotBeReadOpensNoMerge) {
  const QUrl gone = file(s("gone.txt"), "gone\n");
  compare(file(s("kept.txt"), "kept\n"), gone);
  // Removed only after the comparison has finished, so a merge can still be started although one
  // side can no longer be read.
  QFile::remove(gone.toLocalFile());
  auto* merge = dynamic_cast<FileMergeDocument*>(comparison->newMerge());
  ASSERT_NE(merge, nullptr) << "its sides are read off the main thread";
  EXPECT_FALSE(merge->mergeWindowController()->window()->isVisible()) << "nothing is shown before they are";
  // The failure is reported once the event loop runs inside wait(), so a spy made at this point is
  // in time.
  QSignalSpy closed(merge, &platform::ui::Document::closed);
  ASSERT_TRUE(closed.wait(20000));
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_TRUE(alerts.shown[0].informativeText.contains(s("gone.txt")));
  // The document may be gone once it has closed, so the open documents are searched by type and
  // the merge pointer is not used again.
  for (const std::shared_ptr<platform::ui::Document>& document :
       platform::ui::DocumentController::shared().documents())
    EXPECT_EQ(dynamic_cast<FileMergeDocument*>(document.get()), nullptr);
}

TEST_F(FileMergeFromComparison, TheMergeButtonNeedsTwoDifferentSides) {
  QAction* button = comparison->comparisonWindowController()->toolbar()->mergeAction();
  EXPECT_FALSE(button->isEnabled()) << "no sides";
  // Refuses by returning null, so the rule holds for direct calls too and not just through the
  // button.
  EXPECT_EQ(comparison->newMerge(), nullptr);
  const QUrl a = file(s("a.txt"), "a\n");
  compare(a, file(s("b.txt"), "b\n"));
  EXPECT_TRUE(button->isEnabled());
  comparison->shelf().setBEntry(ShelfEntry::file(a));
  comparison->shelfDidChange();
  EXPECT_FALSE(button->isEnabled()) << "one entry on both sides";
}

TEST_F(FileMergeFromComparison, SavingAtCloseAsksWhereAnUntitledMergeGoes) {
  compare(file(s("a.txt"), "one\ntwo\n"), file(s("b.txt"), "one\n2\n"));
  FileMergeDocument* merge = startMerge();
  ASSERT_NE(merge, nullptr);
  merge->mergeWindowController()->keel2ViewController()->nextChange();
  merge->mergeWindowController()->toolbarController()->chooseSide(0, false);
  // Without an unsaved change the close would ask nothing, and the scripted answer would go
  // unused.
  ASSERT_TRUE(merge->isEdited());
  vantry::test::ScriptedFilePanel panel;
  panel.saveChoice = QUrl::fromLocalFile(QDir(folder.path()).filePath(s("closed.txt")));
  alerts.answers = {0};  // Save
  // Stays empty until the callback runs, so comparing it with true also shows that the answer came
  // before canClose() returned.
  std::optional<bool> mayClose;
  merge->canClose([&](bool closes) { mayClose = closes; });
  EXPECT_EQ(mayClose, true);
  EXPECT_EQ(bytes(s("closed.txt")), QByteArray("one\ntwo\n"));
  EXPECT_FALSE(merge->isEdited());
}
