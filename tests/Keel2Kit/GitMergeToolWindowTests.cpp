/*
 * Drives real git merge conflicts through the merge window, from the session opened on disk to the
 * text written back into the file and the result in the status file. The shared fixture builds the
 * repository, merges, and opens the session; its subclasses replace the three file versions and
 * keep that sequence. The tests then act through the window, its panes or the document, and pump
 * the main loop where texts, reference labels or the status arrive later. The symbol style is
 * checked on its own, without a window.
 */
#include "GitKit/historyview/references/RefNameLabel.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Kit/compare/Keel2HeaderViewController.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/compare/TrackingSegmentedControl.h"  // the toolbar controller holds one
#include "Keel2Kit/documents/Keel2DocumentController.h"
#include "Keel2Kit/documents/Keel2MergeDocument.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "Keel2Kit/window/GitMergeToolWindowController.h"
#include "Keel2Kit/window/MergeToolToolbarController.h"
#include "handoff/MergeToolMetaData.h"
#include "handoff/SessionFolderHold.h"
#include "handoff/UniversalLink.h"
#include "platform/UserDefaults.h"
#include "tests/Keel2Kit/GitRepositoryFixture.h"
#include "tests/PlatformUi/ScriptedDialogs.h"
#include "tests/common/TestSupport.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace vantry;
using test::pumpMainUntil;
using Result = MergeToolMetaData::Result;
using RefsKind = GitMergeToolWindowController::RefsKind;

namespace {

// Content conflicts in f.txt (two unless a test's versions say otherwise) from merging "other" (tagged v1)
// into main, opened as git's mergetool session with its window.
class GitMergeToolWindow : public test::GitRepositoryFixture {
 protected:
  // The field order matters to the brace initialisers below. In the window, ours (main) is the
  // left side and theirs (other) the right, so choosing all from the right must yield theirs.
  struct Versions {
    QByteArray base;
    QByteArray theirs;
    QByteArray ours;
  };
  // SetUp() calls this, not a constructor, so a subclass's override takes effect. The unchanged
  // lines m1 to m4 keep the two edits apart, which is why they count as two conflicts and not one.
  virtual Versions versions() const {
    return {"top\nbase 1\nm1\nm2\nm3\nm4\nbase 2\nend\n", "top\ntheirs 1\nm1\nm2\nm3\nm4\ntheirs 2\nend\n",
            "top\nours 1\nm1\nm2\nm3\nm4\nours 2\nend\n"};
  }

  // Both branches must start from the commit of base: theirs is committed on "other" before main
  // gets ours, so neither side contains the other and the merge has to stop in conflict.
  void SetUp() override {
    GitRepositoryFixture::SetUp();
    const Versions file = versions();
    write(QStringLiteral("f.txt"), file.base);
    commitAll();
    git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("other")});
    write(QStringLiteral("f.txt"), file.theirs);
    commitAll();
    git({QStringLiteral("tag"), QStringLiteral("v1")});
    git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
    write(QStringLiteral("f.txt"), file.ours);
    commitAll();
    mergeWithConflicts(QStringLiteral("other"));
    session.emplace(MergeToolMetaData::create(root, path(QStringLiteral("f.txt"))));
    tool = std::make_unique<SessionFolderHold>(session->path());  // as the waiting tool holds it
    // The callback fills in document, and the check right after it doesn't pump, so the tests rely
    // on openDocument() calling back before it returns. A document of another type casts to null
    // and fails there too.
    controller.openDocument(QUrl::fromLocalFile(session->path()), true,
                            [&](platform::ui::Document* opened, bool, auto) {
                              document = qobject_cast<Keel2MergeDocument*>(opened);
                            });
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->windowControllers().size(), 1u);
    window = dynamic_cast<GitMergeToolWindowController*>(document->windowControllers().front());
    ASSERT_NE(window, nullptr);
    // textsLoaded() is empty while loading and then holds true or false. This waits only for the
    // end of the load, so a test that depends on its success asserts the value itself.
    ASSERT_TRUE(pumpMainUntil([&] { return document->textsLoaded().has_value(); }));
  }
  // A status file that is missing, unreadable or empty gives an empty array, so the tests can wait
  // for a result by polling until this is not empty.
  QByteArray status() const {
    QFile file(session->statusPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // Members are destroyed in reverse order, so the declaration order matters: the installation
  // goes before the controller it refers to, the controller before its defaults, and the defaults
  // before the folder that holds their file.
  test::ScriptedAlerts alerts;
  QTemporaryDir m_defaultsFolder;
  platform::UserDefaults defaults{m_defaultsFolder.filePath(QStringLiteral("defaults"))};
  Keel2DocumentController controller{defaults};
  const platform::ui::DocumentController::Installation installed{controller};
  // Empty until SetUp() has made the conflict, since the session is created from the repository
  // and the conflicted file.
  std::optional<MergeToolMetaData> session;
  std::unique_ptr<SessionFolderHold> tool;
  // Plain pointers that own nothing here; SetUp() fills both.
  Keel2MergeDocument* document = nullptr;
  GitMergeToolWindowController* window = nullptr;
};

}  // namespace

TEST_F(GitMergeToolWindow, ShowsBothSidesReferencesAndFollowsTheUntouchedConflicts) {
  ASSERT_EQ(document->textsLoaded(), std::optional(true));
  EXPECT_EQ(window->mergedFileRelativePath(), QStringLiteral("f.txt"));
  EXPECT_FALSE(window->isCRLF());
  // Each side names its commit's references, HEAD first where it is.
  struct Case {
    Side side;
    RefsKind kind;
    const char* text;
  };
  // The character between HEAD and main is an en space, so an ordinary space there would not
  // match.
  for (const Case& c : std::vector<Case>{{Side::left, RefsKind::localBranch, "HEAD\u2002main"},
                                         {Side::right, RefsKind::localBranch, "other"},
                                         {Side::right, RefsKind::tag, "v1"},
                                         {Side::left, RefsKind::tag, ""}}) {
    EXPECT_TRUE(pumpMainUntil([&] {
      return window->refsLabel(c.side, c.kind)->text() == QString::fromUtf8(c.text);
    })) << window->refsLabel(c.side, c.kind)->text().toStdString();
  }
  EXPECT_TRUE(window->refsLabel(Side::left, RefsKind::tag)->isHidden());

  EXPECT_EQ(window->conflictCount(), 2);
  EXPECT_EQ(window->untouchedCount(), 2);
  EXPECT_EQ(window->untouchedCountLabel()->text(), QStringLiteral("2"));
  EXPECT_FALSE(window->untouchedCountLabel()->isHidden());
  EXPECT_EQ(window->conflictSymbolName(), QStringLiteral("triangle.fill"));
  EXPECT_EQ(window->keel2ViewController()->headerViewController()->middleStack()->toolTip(),
            QStringLiteral("You have updated 0 of 2 conflicts"));
  EXPECT_EQ(document->untouchedCount(), 2);
  EXPECT_TRUE(document->isEdited()) << "untouched conflicts are unsaved work";

  // This touches both conflicts, so the untouched count falls from 2 to 0 while the total stays 2.
  // The tooltip's first number is the difference: 2 - 0 = 2.
  window->keel2ViewController()->chooseAllFromRight();
  EXPECT_EQ(window->untouchedCount(), 0);
  EXPECT_TRUE(window->untouchedCountLabel()->isHidden());
  EXPECT_EQ(window->conflictSymbolName(), QStringLiteral("checkmark"));
  EXPECT_EQ(window->keel2ViewController()->headerViewController()->middleStack()->toolTip(),
            QStringLiteral("You have updated 2 of 2 conflicts"));
  EXPECT_EQ(document->untouchedCount(), 0);

  // The close button: nothing untouched, unsaved, Save resolves.
  alerts.answers = {0};
  // The answer has to be scripted before this call, which raises the question. The status is then
  // polled, as it may be written after the call returns.
  window->performClose();
  ASSERT_TRUE(pumpMainUntil([&] { return !status().isEmpty(); }));
  EXPECT_EQ(status(), QByteArray::number(int(Result::ok)));
  EXPECT_EQ(contents(QStringLiteral("f.txt")), "top\ntheirs 1\nm1\nm2\nm3\nm4\ntheirs 2\nend\n");
}

// The choose control follows the merged result's selection: enabled in a
// conflict, whether the step there changed the selected entry or not, and
// disabled outside every change.
TEST_F(GitMergeToolWindow, TheChooseControlIsEnabledWhileTheSelectionIsInAConflict) {
  ASSERT_EQ(document->textsLoaded(), std::optional(true));
  QWidget* choose = window->toolbarController()->item(MergeToolToolbarController::kChoose);
  ASSERT_NE(choose, nullptr);
  MergeToolTextView* middle = window->keel2ViewController()->pane(MergePane::middle)->textView();
  // The second pass repeats the same moves from the state the first one left, so the control has
  // to go back to disabled and be enabled again.
  for (int step = 0; step < 2; ++step) {
    SCOPED_TRACE(step);
    middle->setSelectedRange({0, 0});
    EXPECT_FALSE(choose->isEnabled()) << "on the first line, no change";
    window->keel2ViewController()->nextConflict();
    EXPECT_TRUE(choose->isEnabled());
  }
}

namespace {

class GitMergeToolWindowWithAConflictFirst : public GitMergeToolWindow {
 protected:
  // Without the "top" line of the default versions, the conflict starts at offset 0, where no
  // unchanged text comes before it.
  Versions versions() const override { return {"base\nend\n", "theirs\nend\n", "ours\nend\n"}; }
};

}  // namespace

// A merge opens in its first conflict: with that conflict first in the file
// the selection is in it from the load on, and the control is enabled.
TEST_F(GitMergeToolWindowWithAConflictFirst, OpensWithTheChooseControlEnabled) {
  ASSERT_EQ(document->textsLoaded(), std::optional(true));
  QWidget* choose = window->toolbarController()->item(MergeToolToolbarController::kChoose);
  ASSERT_NE(choose, nullptr);
  // Asserted first to separate two failures: here the selection isn't in a conflict, below it is
  // but the control doesn't show it.
  ASSERT_TRUE(window->keel2ViewController()->validateChooseAction(Keel2ViewController::ChooseAction::left));
  EXPECT_TRUE(choose->isEnabled());
}

// The link points to f.txt, whose merge is already open. If the path were resolved to its target,
// the controller could hand back that document; the test expects a new one that keeps the link's
// name.
TEST_F(GitMergeToolWindow, ALinkIsMergedAsItsOwnPath) {
  // A link beside the conflicted file holds no conflict of its own.
  ASSERT_TRUE(QFile::link(QStringLiteral("f.txt"), path(QStringLiteral("l.txt"))));
  const MergeToolMetaData linkSession = MergeToolMetaData::create(root, path(QStringLiteral("l.txt")));
  // Drops earlier alerts, so that the count below covers only this opening.
  alerts.shown.clear();
  bool openedAnother = false;
  QString relativePath;
  controller.openDocument(QUrl::fromLocalFile(linkSession.path()), true,
                          [&](platform::ui::Document* merge, bool, auto) {
                            auto* opened = qobject_cast<Keel2MergeDocument*>(merge);
                            openedAnother = opened && opened != document;
                            if (opened) relativePath = opened->relativePath();
                          });
  EXPECT_TRUE(openedAnother) << "not the merge of the file the link points to";
  EXPECT_EQ(relativePath, QStringLiteral("l.txt"));
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown.front().messageText, QStringLiteral("l.txt does not need merging."));
  EXPECT_EQ(document->windowControllers().size(), 1u) << "the merge of f.txt goes on";
}

TEST_F(GitMergeToolWindow, ALinkPutInTheMergedFilesPlaceIsReplacedNeverWrittenThrough) {
  const QString outside = m_folder.filePath(QStringLiteral("outside.txt"));
  QFile file(outside);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("outside\n");
  file.close();
  window->keel2ViewController()->chooseAllFromRight();
  // QFile::link() doesn't replace an existing file, so f.txt has to go first.
  ASSERT_TRUE(QFile::remove(path(QStringLiteral("f.txt"))));
  ASSERT_TRUE(QFile::link(outside, path(QStringLiteral("f.txt"))));
  alerts.shown.clear();
  alerts.answers = {0};  // Save Anyway
  bool saved = false;
  // The result is asserted without pumping, so the test relies on the callback running before
  // saveMerge() returns.
  document->saveMerge([&](bool done) { saved = done; });
  ASSERT_TRUE(saved);
  EXPECT_EQ(alerts.shown.size(), 1u) << "another program put the link there";
  // Reading the contents follows links, so a save written through the link would pass the next
  // check as well. Only this one, together with the unchanged outside file, shows that the link
  // itself was replaced.
  EXPECT_FALSE(QFileInfo(path(QStringLiteral("f.txt"))).isSymLink());
  EXPECT_EQ(contents(QStringLiteral("f.txt")), "top\ntheirs 1\nm1\nm2\nm3\nm4\ntheirs 2\nend\n");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "outside\n") << "where the link led is untouched";
}

TEST_F(GitMergeToolWindow, AnEditAfterTheSaveIsUnsavedAgain) {
  // Untouched conflicts alone make the document edited, so all of them are chosen first; otherwise
  // isEdited() could not show the effect of the save.
  window->keel2ViewController()->chooseAllFromLeft();
  bool saved = false;
  document->saveMerge([&](bool done) { saved = done; });
  ASSERT_TRUE(saved);
  EXPECT_FALSE(document->isEdited());
  window->keel2ViewController()->chooseAllFromRight();
  EXPECT_TRUE(document->isEdited()) << "closing must not resolve the file with the older choice";
}

TEST_F(GitMergeToolWindow, AMergeWhoseTextsCannotBeBuiltShowsTheErrorAndIsNeverResolved) {
  // The conflict left the index behind the window's back: a reload builds
  // no merge.
  git({QStringLiteral("add"), QStringLiteral("f.txt")});
  // git add replaced the conflict's index entries with a single resolved one, so the reload has no
  // separate sides to merge.
  alerts.shown.clear();
  bool reloaded = false;
  // The wait needs a flag of its own: textsLoaded() already holds the value of the first load, so
  // it can't tell when the reload is done.
  window->loadTexts([&] { reloaded = true; });
  ASSERT_TRUE(pumpMainUntil([&] { return reloaded; }));
  EXPECT_EQ(document->textsLoaded(), std::optional(false));
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown.front().messageText, QStringLiteral("f.txt could not be merged."));
  EXPECT_EQ(window->conflictCount(), 0);
  EXPECT_FALSE(document->markResolved());

  // With no merge built, closing reports failedToOpen instead of ok, so whoever reads the status
  // doesn't take the file for resolved.
  window->performClose();
  ASSERT_TRUE(pumpMainUntil([&] { return !status().isEmpty(); }));
  EXPECT_EQ(status(), QByteArray::number(int(Result::failedToOpen)));
}

namespace {

// One conflict, hundreds of lines below the first screen.
class GitMergeToolWindowWithAFarConflict : public GitMergeToolWindow {
 protected:
  // The 400 common lines are the same in each version and form segment 0, which makes the conflict
  // after them segment 1, the index the test looks up.
  Versions versions() const override {
    QByteArray common;
    for (int line = 0; line < 400; ++line) common += "common " + QByteArray::number(line) + "\n";
    return {common + "base\nend\n", common + "theirs\nend\n", common + "ours\nend\n"};
  }
};

}  // namespace

TEST_F(GitMergeToolWindowWithAFarConflict, OpensAtTheFirstConflictInViewInEveryPane) {
  ASSERT_EQ(document->textsLoaded(), std::optional(true));
  // The window has to be on screen and its pending events handled first, as the viewport heights
  // and scroll positions compared below depend on the layout.
  QWidget* shown = window->window();
  shown->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
  QApplication::processEvents();
  Keel2ViewController* view = window->keel2ViewController();
  MergeToolTextView* middle = view->pane(MergePane::middle)->textView();
  const platform::AttributedString& merged = middle->textStorage()->attributedString();
  const std::optional<platform::TextRange> conflict = rangeOfSegmentIndex(merged, 1);
  ASSERT_TRUE(conflict);
  ASSERT_TRUE(segmentAt(merged, conflict->location)->isConflict());
  EXPECT_EQ(middle->selectedEntryIndex(), 1);
  // Each pane holds its own text, so the conflict's range is looked up again in each instead of
  // reusing the middle one's offsets.
  for (const MergePane pane : kMergePanes) {
    SCOPED_TRACE(int(pane));
    MergeToolTextView* text = view->pane(pane)->textView();
    const std::optional<platform::TextRange> run =
        rangeOfSegmentIndex(text->textStorage()->attributedString(), 1);
    ASSERT_TRUE(run);
    const QRectF bounds = text->boundingRect(*run);
    // Without this precondition a pane that never scrolled could pass. The bounds are in the
    // text's coordinates: with a viewport 600 high and a conflict from 6000 to 6015, scrollY()
    // must lie between 5415 and 6000.
    ASSERT_GT(bounds.top(), text->viewport()->height()) << "the conflict starts below the first screen";
    EXPECT_GE(bounds.top(), text->scrollY());
    EXPECT_LE(bounds.bottom(), text->scrollY() + text->viewport()->height());
  }
}

namespace {

// A CR LF file grown from an empty one on both sides: git writes its
// markers around the sides with bare LFs.
class GitMergeToolWindowOfACRLFFileFromNothing : public GitMergeToolWindow {
 protected:
  // The last line has no line end on either side, so the exact comparison after the save also
  // catches one being added.
  Versions versions() const override { return {"", "x\r\nY-theirs\r\nz", "x\r\nY-ours\r\nz"}; }
};

}  // namespace

TEST_F(GitMergeToolWindowOfACRLFFileFromNothing, SavesTheChosenSideWithItsCRLFs) {
  ASSERT_EQ(document->textsLoaded(), std::optional(true));
  // Establishes that the file mixes both line ends. The LFs of the markers must not stop the
  // window from treating it as CR LF.
  ASSERT_TRUE(contents(QStringLiteral("f.txt")).contains("<<<<<<< HEAD\n")) << "git's markers end in LF";
  EXPECT_TRUE(window->isCRLF());
  window->keel2ViewController()->chooseAllFromRight();
  alerts.answers = {0};
  window->performClose();
  ASSERT_TRUE(pumpMainUntil([&] { return !status().isEmpty(); }));
  EXPECT_EQ(status(), QByteArray::number(int(Result::ok)));
  EXPECT_EQ(contents(QStringLiteral("f.txt")), "x\r\nY-theirs\r\nz");
}

// Covers the three ranges of the count: the conflict colour belongs to a positive count and bold
// to exactly zero, while a negative count keeps the checkmark without either.
TEST(ConflictSymbolStyle, FollowsTheUntouchedCount) {
  struct Case {
    const char* name;
    int untouched;
    const char* symbol;
    bool bold;
    bool conflictColour;
  };
  const std::vector<Case> cases = {
      {"untouched conflicts", 3, "triangle.fill", false, true},
      {"all touched", 0, "checkmark", true, false},
      {"more touched than counted", -1, "checkmark", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConflictSymbolStyle style = conflictSymbolStyle(c.untouched);
    EXPECT_EQ(style.symbol, QLatin1String(c.symbol));
    EXPECT_EQ(style.bold, c.bold);
    EXPECT_EQ(style.conflictColour, c.conflictColour);
  }
}

// The toolbar's file-history item reaches the window, which opens the
// merged file's history link.
TEST_F(GitMergeToolWindow, TheFileHistoryItemNamesTheMergedFilesHistory) {
  EXPECT_TRUE(window->handles(MergeToolToolbarController::kOpenFileHistory));
  // The link is only compared, not opened. It has to name both the merged file and the
  // repository's root, the latter as a file URL.
  EXPECT_EQ(window->fileHistoryLink(), historyLink(path(QStringLiteral("f.txt")), QUrl::fromLocalFile(root)));
}
