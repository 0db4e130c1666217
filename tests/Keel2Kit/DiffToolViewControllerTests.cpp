/*
 * Drives the diff window from end to end: documents are opened from links or session folders,
 * their windows are shown, and the tests check which file is selected, how it is presented and
 * when it loads again. A selection made in the document reaches the view, which runs a load task
 * for it, and the popup shows the same file. Part of this happens on later turns of the event
 * loop, so a change is followed by a wait for a finished load or by draining the queue.
 * DiffToolWindowFixture supplies opening, waiting and closing, and the fixtures built on it
 * prepare their own repositories. The tests of menu titles need no window.
 */
#include "GitCore/git/Repository.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/BinaryPlaceholder.h"
#include "Keel2Kit/compare/HUDState.h"
#include "Keel2Kit/compare/Keel2HUDView.h"
#include "Keel2Kit/compare/Keel2HeaderViewController.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/compare/OneTwoWayTabViewController.h"
#include "Keel2Kit/compare/TrackingSegmentedControl.h"
#include "Keel2Kit/difftool/DiffToolLoadTask.h"
#include "Keel2Kit/difftool/DiffToolViewController.h"
#include "Keel2Kit/difftool/DiffToolWindow.h"
#include "Keel2Kit/difftool/DiffToolWindowController.h"
#include "Keel2Kit/difftool/FileMenuItem.h"
#include "Keel2Kit/difftool/FilePopupButton.h"
#include "Keel2Kit/difftool/IgnoreWhitespaceToolbarItem.h"
#include "Keel2Kit/documents/ChangesetComparison.h"
#include "Keel2Kit/documents/Keel2DiffDocument.h"
#include "Keel2Kit/documents/Keel2DifftoolDocument.h"
#include "Keel2Kit/documents/Keel2DocumentController.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "handoff/DiffToolMetaData.h"
#include "handoff/SessionFolderHold.h"
#include "handoff/UniversalLink.h"
#include "platform/UserDefaults.h"
#include "tests/GitKit/MainQueueMarker.h"
#include "tests/Keel2Kit/DocumentClosing.h"
#include "tests/Keel2Kit/GitRepositoryFixture.h"
#include "tests/Keel2Kit/NoWindowFactories.h"
#include "tests/common/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace vantry;
using test::pumpMainPastQueuedWork;
using test::pumpMainUntil;

namespace {

using Selection = DiffToolViewController::Selection;
using platform::ui::SystemColor;

// Opens the kit's documents in their difftool windows, offscreen.
class DiffToolWindowFixture : public test::GitRepositoryFixture {
 protected:
  void TearDown() override {
    EXPECT_TRUE(test::closeDocuments(m_opened));
    GitRepositoryFixture::TearDown();
  }

  // Returns the opened document as a T, or null if there is none or it is of another kind. The
  // result is read straight after openDocument, so the callback has to have run by then.
  template <typename T>
  T* open(const QUrl& url) {
    platform::ui::Document* opened = nullptr;
    controller.openDocument(url, false, [&](platform::ui::Document* document, bool, auto error) {
      opened = document;
      if (error) ADD_FAILURE() << error->message().toStdString();
    });
    auto* typed = qobject_cast<T*>(opened);
    if (!typed) return nullptr;
    EXPECT_TRUE(pumpMainUntil([&] { return typed->repositoryController()->repository() != nullptr; }));
    m_opened.push_back(typed);
    return typed;
  }

  // Makes and shows the document's window and waits for its first file.
  DiffToolWindowController* showWindow(Keel2BaseDocument* document) {
    document->makeWindowControllers();
    document->showWindows();
    auto* window = qobject_cast<DiffToolWindowController*>(document->windowControllers().front());
    EXPECT_NE(window, nullptr);
    if (window) {
      // Tests rely on this wait: after showWindow a file is selected and loaded, so they can check
      // it at once.
      EXPECT_TRUE(waitForLoad(*window->diffToolViewController()));
    }
    return window;
  }

  // A selection with a finished load of it.
  static bool waitForLoad(DiffToolViewController& view) {
    // Just after a selection changes, the task may still be the finished one of the previous file,
    // which the comparison of paths rules out. The earlier conditions guard the dereferences in
    // the later ones.
    return pumpMainUntil([&] {
      const auto selection = view.relativePathAndDeltaType();
      return selection && selection->first && view.task() && view.task()->isFinished() &&
             view.task()->relativePath() == *selection->first;
    });
  }
  // Where waitForLoad accepts whatever is selected, this waits for one given file, so it can't
  // return early on the file shown before.
  static bool waitForPath(DiffToolViewController& view, const QString& path) {
    return pumpMainUntil([&] {
      const auto selection = view.relativePathAndDeltaType();
      return selection && selection->first == path && view.task() && view.task()->isFinished() &&
             view.task()->relativePath() == path;
    });
  }
  // An empty string stands both for no selection and for a selection without a path.
  static QString shownPath(const DiffToolViewController& view) {
    const auto selection = view.relativePathAndDeltaType();
    return selection && selection->first ? *selection->first : QString();
  }
  static QString rightText(const DiffToolViewController& view) {
    return view.keel2ViewController()
        ->pane(MergePane::right)
        ->textView()
        ->textStorage()
        ->attributedString()
        .string();
  }

  // Declared in order of dependence: the folder, the defaults kept in it, the controller that uses
  // them and the installation that refers to the controller. They are destroyed the other way
  // round.
  QTemporaryDir m_defaultsFolder;
  platform::UserDefaults defaults{m_defaultsFolder.filePath(QStringLiteral("defaults"))};
  Keel2DocumentController controller{defaults};
  const platform::ui::DocumentController::Installation installed{controller};
  std::vector<platform::ui::Document*> m_opened;
};

// Three files change between two commits: a.txt, b.txt (added) and c.txt.
class RevisionDiffWindow : public DiffToolWindowFixture {
 protected:
  void SetUp() override {
    DiffToolWindowFixture::SetUp();
    write(QStringLiteral("a.txt"), "one\ntwo\nthree\n");
    write(QStringLiteral("c.txt"), "x\ny\nz\n");
    first = commitAll();
    // a.txt gets two separate changes, its second line replaced and a fourth added, with an
    // unchanged line between them. c.txt gets one change, and b.txt has no left side. The test of
    // change navigation counts on this.
    write(QStringLiteral("a.txt"), "one\n2\nthree\nfour\n");
    write(QStringLiteral("b.txt"), "new\n");
    write(QStringLiteral("c.txt"), "x\nY\nz\n");
    second = commitAll();
    document = open<Keel2DiffDocument>(*diffLink(root, first, second, {}));
    // A fatal failure in SetUp keeps the test body from running, so the tests use document, window
    // and view unchecked.
    ASSERT_NE(document, nullptr);
    window = showWindow(document);
    ASSERT_NE(window, nullptr);
    view = window->diffToolViewController();
  }

  // Replaces the selection of the commit context and keeps those of the other contexts. The window
  // takes it up later, so callers that need it shown have to wait.
  void select(const QStringList& paths) {
    SelectedRelativePaths selection = document->selectedRelativePaths();
    selection[DiffContext::commit] = paths;
    document->setSelectedRelativePaths(std::move(selection));
  }

  QString first, second;
  // Borrowed: the controller owns the document, and TearDown closes it through m_opened.
  Keel2DiffDocument* document = nullptr;
  DiffToolWindowController* window = nullptr;
  DiffToolViewController* view = nullptr;
};

}  // namespace

TEST_F(RevisionDiffWindow, OpensAtTheFirstFileWithThePopupListingEveryFile) {
  EXPECT_EQ(shownPath(*view), QStringLiteral("a.txt"));
  EXPECT_EQ(document->selectedRelativePaths().value(DiffContext::commit),
            QStringList{QStringLiteral("a.txt")});
  EXPECT_EQ(rightText(*view), QStringLiteral("one\n2\nthree\nfour\n"));
  EXPECT_FALSE(view->isShowingPlaceholder());
  EXPECT_FALSE(view->keel2ViewController()->hud()->state().isLoading());
  QStringList listed;
  for (const FileMenuItem& item : view->filePopup()->items()) listed << item.relativePath();
  EXPECT_EQ(listed, (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
  ASSERT_NE(view->filePopup()->selectedItem(), nullptr);
  EXPECT_EQ(view->filePopup()->selectedItem()->relativePath(), QStringLiteral("a.txt"));
  EXPECT_FALSE(view->filePopup()->isSingleMode());
  EXPECT_TRUE(view->keel2ViewController()->headerViewController()->isAncestorOf(view->filePopup()))
      << "the popup sits in the left heading";
}

TEST_F(RevisionDiffWindow, PickingAFileInThePopupShowsIt) {
  // Index 2 is c.txt in the list a.txt, b.txt, c.txt. The handler is called by hand in place of a
  // user's choice.
  view->filePopup()->setCurrentIndex(2);
  view->popupDidChangeSelection();
  ASSERT_TRUE(waitForPath(*view, QStringLiteral("c.txt")));
  EXPECT_EQ(rightText(*view), QStringLiteral("x\nY\nz\n"));
  EXPECT_EQ(view->filePopup()->selectedItem()->relativePath(), QStringLiteral("c.txt"));
}

TEST_F(RevisionDiffWindow, FileNavigationMovesThroughTheListAndStopsAtTheEnds) {
  QSignalSpy beeps(view, &DiffToolViewController::beeped);
  // The document's current context is not the one the window selects in.
  document->setDiffContext(DiffContext::workspace);
  struct Step {
    const char* name;
    bool forward;
    QString shown;
    bool beeps;
    bool opensAtLastChange;
  };
  // Each step starts where the one before ended, so the order matters: a.txt with a beep, b.txt,
  // c.txt, c.txt with a beep, then back to b.txt. Only the last step really moves backwards, so
  // only there is the file to open at its last change.
  const std::vector<Step> steps = {
      {"previous at the first file", false, QStringLiteral("a.txt"), true, false},
      {"next", true, QStringLiteral("b.txt"), false, false},
      {"next to the last", true, QStringLiteral("c.txt"), false, false},
      {"next at the last file", true, QStringLiteral("c.txt"), true, false},
      {"previous", false, QStringLiteral("b.txt"), false, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // The spy adds up over the whole run, so each step compares with its own starting count.
    const qsizetype before = beeps.size();
    step.forward ? view->goToNextFile() : view->goToPreviousFile();
    // A beep answers at once, instead of a move: the selection checked
    // below is then the one that stays.
    if (step.beeps) {
      EXPECT_EQ(beeps.size(), before + 1);
    }
    EXPECT_TRUE(waitForPath(*view, step.shown));
    EXPECT_EQ(document->selectedRelativePaths().value(DiffContext::commit), QStringList{step.shown});
    EXPECT_EQ(view->didRequestPreviousDocument(), step.opensAtLastChange && !step.beeps);
  }
}

// Navigation goes by the document's selection, not by the file still on show. An empty selection
// or a path not in the list gives no position, so next goes to the first file and previous to the
// last.
TEST_F(RevisionDiffWindow, WithNothingOrAStalePathSelectedNavigationStartsAtAnEnd) {
  struct Case {
    const char* name;
    QStringList selected;
    bool forward;
    QString shown;
  };
  const std::vector<Case> cases = {
      {"nothing, next", {}, true, QStringLiteral("a.txt")},
      {"nothing, previous", {}, false, QStringLiteral("c.txt")},
      {"a stale path, next", {QStringLiteral("gone.txt")}, true, QStringLiteral("a.txt")},
      {"a stale path, previous", {QStringLiteral("gone.txt")}, false, QStringLiteral("c.txt")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting at b.txt tells the two readings apart: counted from the file on show, next would
    // give c.txt and previous a.txt, the reverse of what is expected.
    select({QStringLiteral("b.txt")});
    ASSERT_TRUE(waitForPath(*view, QStringLiteral("b.txt")));
    // Before the window takes up the new selection.
    select(c.selected);
    c.forward ? view->goToNextFile() : view->goToPreviousFile();
    EXPECT_TRUE(waitForPath(*view, c.shown));
  }
}

// navUpOrDown takes 1 for forward and 0 for backward. Leaving a.txt takes two steps because it has
// two changes; b.txt and c.txt are left after one.
TEST_F(RevisionDiffWindow, ChangeNavigationRunsOnIntoTheNextAndPreviousFile) {
  // a.txt has two changes: the first is selected when it opens.
  // A step past a file's last change moves to the next file a turn later.
  window->navUpOrDown(1);
  // A move to another file would be queued, so the queue is drained first. Checked at once, a.txt
  // would still be selected even with a move on its way.
  ASSERT_TRUE(pumpMainPastQueuedWork());
  EXPECT_EQ(document->selectedRelativePaths().value(DiffContext::commit),
            QStringList{QStringLiteral("a.txt")});
  EXPECT_EQ(shownPath(*view), QStringLiteral("a.txt")) << "the second change of the same file";
  window->navUpOrDown(1);
  ASSERT_TRUE(waitForPath(*view, QStringLiteral("b.txt"))) << "past the last change";
  // b.txt exists on one side only: a step moves to the next file at once.
  window->navUpOrDown(1);
  ASSERT_TRUE(waitForPath(*view, QStringLiteral("c.txt")));
  window->navUpOrDown(0);
  ASSERT_TRUE(waitForPath(*view, QStringLiteral("b.txt")));
  window->navUpOrDown(0);
  ASSERT_TRUE(waitForPath(*view, QStringLiteral("a.txt")));
  // Reached from b.txt, a.txt must open at its second change, the added line, so that further
  // steps back pass through the file in order.
  const MergeToolTextView* right = view->keel2ViewController()->pane(MergePane::right)->textView();
  const platform::AttributedString& text = right->textStorage()->attributedString();
  EXPECT_GT(right->selectedEntryIndex(), 1)
      << "a file reached backwards opens at its last change in " << text.string().toStdString();
  // The selection is at the last change, where a plain step forward would go on to b.txt. With
  // true as the second argument it stays in a.txt, and the drained queue shows that no move was
  // pending.
  window->navUpOrDown(1, true);
  ASSERT_TRUE(pumpMainPastQueuedWork());
  EXPECT_EQ(document->selectedRelativePaths().value(DiffContext::commit),
            QStringList{QStringLiteral("a.txt")});
  EXPECT_EQ(shownPath(*view), QStringLiteral("a.txt")) << "Option keeps the step inside the file";
}

// A held value counts only if it has both a path and a type. Otherwise the document's selection
// decides, with the type taken from the file list: an empty selection gives the first file, and a
// path not in the list gives none.
TEST_F(RevisionDiffWindow, TheSelectedFileResolvesFromTheCommitSelectionAndTheList) {
  struct Case {
    const char* name;
    std::optional<Selection> held;
    QStringList selected;
    Selection expected;
  };
  // A Selection with neither part is a value of its own, distinct from an optional that holds no
  // Selection.
  const Selection none{std::nullopt, std::nullopt};
  const std::vector<Case> cases = {
      {"a complete value stays",
       Selection{QStringLiteral("c.txt"), DeltaType::modified},
       {QStringLiteral("b.txt")},
       {QStringLiteral("c.txt"), DeltaType::modified}},
      {"a path without a type, nothing selected: the first file",
       Selection{QStringLiteral("c.txt"), std::nullopt},
       {},
       {QStringLiteral("a.txt"), DeltaType::modified}},
      {"the selected path with its type",
       std::nullopt,
       {QStringLiteral("b.txt")},
       {QStringLiteral("b.txt"), DeltaType::added}},
      {"a selected path that is not listed", std::nullopt, {QStringLiteral("gone.txt")}, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Quietly: no subscription is to answer these stores.
    view->hide();
    select(c.selected);
    ASSERT_TRUE(pumpMainPastQueuedWork());
    // Set only after the queue is drained, so that no late answer to the new selection replaces
    // the held value.
    view->setRelativePathAndDeltaType(c.held);
    // The answer comes through a callback that may run later. The optional tells an answer of none
    // from no answer yet.
    std::optional<Selection> answer;
    view->resolveRelativePathAndDeltaType([&](Selection resolved) { answer = resolved; });
    ASSERT_TRUE(pumpMainUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, c.expected);
    // The resolved value must also be stored in the view. For none, an unset value is accepted
    // too.
    EXPECT_EQ(view->relativePathAndDeltaType().value_or(none), c.expected);
  }
}

// Setting a value starts a load only if the path or the type differs. An unset value and a
// Selection without parts count as equal, so going from one to the other keeps the task.
TEST_F(RevisionDiffWindow, OnlyAChangedPathOrTypeReloads) {
  struct Case {
    const char* name;
    std::optional<Selection> before, after;
    bool reloads;
  };
  const Selection none{std::nullopt, std::nullopt};
  const Selection a{QStringLiteral("a.txt"), DeltaType::modified};
  const std::vector<Case> cases = {
      {"the same path and type", a, a, false},
      {"another type of the same path", a, Selection{QStringLiteral("a.txt"), DeltaType::added}, true},
      {"another path", a, Selection{QStringLiteral("c.txt"), DeltaType::modified}, true},
      {"nothing over none", std::nullopt, none, false},
      {"none over nothing", none, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->setRelativePathAndDeltaType(c.before);
    ASSERT_TRUE(pumpMainPastQueuedWork());
    // A reload shows as a different task object. The setter has to put it in place before it
    // returns, since the comparison follows without turning the event loop.
    const DiffToolLoadTask* before = view->task();
    view->setRelativePathAndDeltaType(c.after);
    EXPECT_EQ(view->task() != before, c.reloads);
    ASSERT_TRUE(pumpMainPastQueuedWork());
  }
  // The cases end with nothing selected, so c.txt starts a load. The event loop is not turned
  // before none replaces it, so the load is cut short and the loading state has to go with it.
  view->setRelativePathAndDeltaType(Selection{QStringLiteral("c.txt"), DeltaType::modified});
  EXPECT_TRUE(view->keel2ViewController()->hud()->state().isLoading());
  view->setRelativePathAndDeltaType(none);
  EXPECT_FALSE(view->keel2ViewController()->hud()->state().isLoading()) << "a load cancelled for none";
}

TEST_F(RevisionDiffWindow, IgnoringWhitespaceTogglesAndReloadsEachTime) {
  IgnoreWhitespaceToolbarItem* item = window->ignoreWhitespaceItem();
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isShown()) << "two revisions are compared";
  // Two clicks turn the setting on and off again. Each must start a new task although path and
  // type stay the same, which alone would not cause a reload.
  for (const bool expected : {true, false}) {
    SCOPED_TRACE(expected);
    const DiffToolLoadTask* before = view->task();
    item->click(0);
    EXPECT_EQ(view->ignoreWhitespace(), expected);
    EXPECT_NE(view->task(), before);
    EXPECT_EQ(item->isSelected(0), expected);
    EXPECT_EQ(item->segmentToolTip(0),
              expected ? QStringLiteral("Ignoring whitespace") : QStringLiteral("Ignore whitespace"));
    EXPECT_TRUE(waitForLoad(*view));
  }
  // The item belongs to a comparison of two revisions, so it hides once a single changeset is
  // selected.
  document->setSelectedChangesets({*document->firstChangeset()});
  EXPECT_FALSE(item->isShown()) << "one changeset";
}

TEST_F(RevisionDiffWindow, TheWindowNamesTheRepositoryAndTheRevisions) {
  // The title is the repository's name, a dash and the first seven characters of each commit id
  // with an arrow between them.
  EXPECT_EQ(window->window()->windowTitle(), QStringLiteral("my r\u00E9po \u2014 ") + first.left(7) +
                                                 QStringLiteral(" \u27F7 ") + second.left(7));
  EXPECT_TRUE(window->repoItem()->isVisible()) << "the document opens the repository";
  // Two calls must return the same item, not a new one each time.
  EXPECT_EQ(window->navToolbarItem(), window->navToolbarItem());
  EXPECT_EQ(window->navToolbarItem()->segmentRect(0).width(), DiffToolWindowController::kNavSegmentWidth);
}

namespace {

// A git difftool session of four pairs: a file whose sides do not differ,
// a binary file, an added file and a changed one.
class DifftoolSessionWindow : public DiffToolWindowFixture {
 protected:
  void SetUp() override {
    DiffToolWindowFixture::SetUp();
    write(QStringLiteral("same.txt"), "same\n");
    // The length is given because the data starts with a zero byte, which would end a plain C
    // string at once.
    write(QStringLiteral("data.bin"), QByteArray("\x00\x01\x02\x03", 4));
    write(QStringLiteral("added.txt"), "added\n");
    write(QStringLiteral("changed.txt"), "after\n");
    commitAll();
  }

  // Writes the left side of a pair into a folder of its own and returns the path. The QFile closes
  // when the method returns, so the bytes are written out before a caller uses the path.
  QString sideFile(const QString& name, const QByteArray& bytes) const {
    const QString file = m_sides.filePath(name);
    QFile out(file);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return file;
  }
  // Only the left file and the name vary; the pairs of a session share the rest. The right side is
  // the file in the repository.
  DifftoolOptions options(const QString& local, const QString& name) const {
    return DifftoolOptions(root, 4343, QStringLiteral("HEAD"), std::nullopt, local, path(name), path(name),
                           false, false, false, false);
  }

  QTemporaryDir m_sides;
};

}  // namespace

TEST_F(DifftoolSessionWindow, EachKindOfPairLoadsItsPresentation) {
  DiffToolMetaData metadata(options(sideFile(QStringLiteral("same"), "same\n"), QStringLiteral("same.txt")));
  // appending hands back the longer session as its result, so it is assigned each time; a dropped
  // result would lose its pair.
  metadata = metadata.appending(
      options(sideFile(QStringLiteral("data"), QByteArray("\x00\x09", 2)), QStringLiteral("data.bin")));
  // /dev/null stands for a side that does not exist, so the pair counts as an added file.
  metadata = metadata.appending(options(QStringLiteral("/dev/null"), QStringLiteral("added.txt")));
  metadata = metadata.appending(
      options(sideFile(QStringLiteral("changed"), "before\n"), QStringLiteral("changed.txt")));
  // The document is opened by the session folder, so the pairs have to be written there first.
  metadata.writeToSessionFolder();
  auto* document = open<Keel2DifftoolDocument>(QUrl::fromLocalFile(metadata.sessionFolderPath()));
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(SessionFolderHold::isHeld(metadata.sessionFolderPath()))
      << "later tool runs add to the session while it is shown";
  DiffToolWindowController* window = showWindow(document);
  ASSERT_NE(window, nullptr);
  DiffToolViewController* view = window->diffToolViewController();
  EXPECT_EQ(view->filePopup()->count(), 4);

  struct Case {
    const char* name;
    QString path;
    bool placeholder;
    OneTwoWayTabViewController::Tab tab;
    const char* marker;  // the right heading's, empty when hidden
  };
  // same.txt has equal bytes on both sides and gets the placeholder instead of a comparison, so
  // its tab is not checked. The other three lead to three different tabs.
  const std::vector<Case> cases = {
      {"no differences", QStringLiteral("same.txt"), true, OneTwoWayTabViewController::oneWay, ""},
      {"binary", QStringLiteral("data.bin"), false, OneTwoWayTabViewController::binary, ""},
      {"one-sided", QStringLiteral("added.txt"), false, OneTwoWayTabViewController::oneWay, "added"},
      {"changed", QStringLiteral("changed.txt"), false, OneTwoWayTabViewController::multiWay, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectedRelativePaths selection;
    selection[DiffContext::commit] = QStringList{c.path};
    document->setSelectedRelativePaths(selection);
    ASSERT_TRUE(waitForPath(*view, c.path));
    EXPECT_EQ(view->isShowingPlaceholder(), c.placeholder);
    EXPECT_EQ(view->keel2ViewController()->isHidden(), c.placeholder);
    if (c.placeholder) {
      EXPECT_EQ(view->placeholderState().text, QStringLiteral("No Differences"));
    } else {
      OneTwoWayTabViewController* tabs = view->keel2ViewController()->oneTwoWayTabViewController();
      EXPECT_EQ(tabs->selectedTab(), c.tab);
      if (c.tab == OneTwoWayTabViewController::binary) {
        EXPECT_NE(qobject_cast<BinaryPlaceholder*>(tabs->currentWidget()), nullptr);
      }
      const QLabel* marker = view->keel2ViewController()->deltaTypeLabel();
      // isVisibleTo asks whether the label would show if view did, so the answer does not depend
      // on the window being on screen. An empty marker begins with its terminating zero, which
      // means the label must be hidden.
      EXPECT_EQ(marker->isVisibleTo(view), *c.marker != 0);
      EXPECT_EQ(marker->text(), QString::fromUtf8(c.marker));
    }
    EXPECT_FALSE(view->keel2ViewController()->hud()->state().isLoading());
  }
}

// The title splits after the last slash, which stays with the folder: docs/guide/intro.md gives
// docs/guide/ and intro.md. Without a folder there is one run, and an empty path gives none.
TEST(FileMenuItem, TitlesShowTheFolderGreyAndTheFileNameInTheLabelColour) {
  struct Case {
    const char* name;
    QString relativePath;
    std::vector<FileMenuItem::Run> runs;
  };
  const std::vector<Case> cases = {
      {"at the top", QStringLiteral("README"), {{QStringLiteral("README"), SystemColor::label}}},
      {"in folders",
       QStringLiteral("docs/guide/intro.md"),
       {{QStringLiteral("docs/guide/"), SystemColor::secondaryLabel},
        {QStringLiteral("intro.md"), SystemColor::label}}},
      {"empty", QString(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileMenuItem item(QStringLiteral("/w/") + c.relativePath, c.relativePath, DeltaType::modified);
    EXPECT_EQ(item.titleRuns(), c.runs);
    EXPECT_EQ(item.title(), c.relativePath);
    EXPECT_EQ(item.icon().availableSizes().value(0, FileMenuItem::kIconSize), FileMenuItem::kIconSize);
  }
}

namespace {

// 101 files added by one commit.
class ManyFilesWindow : public DiffToolWindowFixture {
 protected:
  void SetUp() override {
    DiffToolWindowFixture::SetUp();
    // README is in both commits, so it is not among the changes; it only provides a commit to
    // compare with.
    write(QStringLiteral("README"), "r\n");
    first = commitAll();
    for (int i = 0; i < 101; ++i) {
      // Padding to three digits turns 7 into f007.txt and 100 into f100.txt, so names sort in the
      // order of their numbers.
      const QString name = QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0'));
      write(name, name.toUtf8() + '\n');
      names << name;
    }
    second = commitAll();
  }

  QString first, second;
  QStringList names;
};

}  // namespace

// The limit lies between 100 and 101 files. Above it the popup lists only the selected file; if
// the selection matches none, it falls back to the whole list and is not left empty.
TEST_F(ManyFilesWindow, ThePopupListsTheSelectedFileAloneWhenThereAreTooManyToList) {
  struct Case {
    const char* name;
    int files;
    QStringList selected;
    int listed;
    bool single;
  };
  const std::vector<Case> cases = {
      {"100 files", 100, {}, 100, false},
      {"101 files, one selected", 101, {QStringLiteral("f050.txt")}, 1, true},
      {"101 files, a selection that matches none", 101, {QStringLiteral("gone.txt")}, 101, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty path list means the whole diff, which has 101 files. For 100 the link names
    // f000.txt to f099.txt.
    const QStringList paths = c.files == 101 ? QStringList() : names.mid(0, c.files);
    auto* document = open<Keel2DiffDocument>(*diffLink(root, first, second, paths));
    ASSERT_NE(document, nullptr);
    DiffToolWindowController* window = showWindow(document);
    ASSERT_NE(window, nullptr);
    DiffToolViewController* view = window->diffToolViewController();
    SelectedRelativePaths selection;
    selection[DiffContext::commit] = c.selected;
    document->setSelectedRelativePaths(selection);
    ASSERT_TRUE(pumpMainPastQueuedWork());
    view->updateFilePopup();
    EXPECT_TRUE(pumpMainUntil([&] { return view->filePopup()->count() == c.listed; }));
    EXPECT_EQ(view->filePopup()->isSingleMode(), c.single);
    if (c.single) {
      EXPECT_EQ(view->filePopup()->selectedItem()->relativePath(), c.selected.front());
    }
    // Each case closes its own document, and the list is emptied so that TearDown does not close
    // it again.
    document->close();
    m_opened.clear();
  }
}

TEST_F(RevisionDiffWindow, TwoChangesetsOpenAsARevisionDiffWithTheChosenFile) {
  const std::shared_ptr<Repository> repository = document->repositoryController()->repository();
  const Changeset a = Changeset::forCommit(*repository->commit(first));
  const Changeset b = Changeset::forCommit(*repository->commit(second));
  const std::optional<QUrl> url = QUrl::fromLocalFile(root);
  struct Case {
    const char* name;
    std::optional<QUrl> repository;
    std::optional<Changeset> left, right;
    std::size_t documents;  // open afterwards
  };
  // The case that opens a second document has to come last, since it would add to the count of any
  // case after it. The first three open nothing, and the fourth finds its comparison already open,
  // so the count stays at 1.
  const std::vector<Case> cases = {
      {"no repository", std::nullopt, a, b, 1},
      {"the working copy with itself", url, std::nullopt, std::nullopt, 1},
      {"a commit with itself", url, a, a, 1},
      {"the open comparison", url, a, b, 1},
      {"a commit with the working copy", url, a, std::nullopt, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The document opens at once; its file is chosen a turn later.
    openChangesetComparison(c.repository, c.left, c.right, QStringLiteral("c.txt"), {});
    ASSERT_TRUE(pumpMainPastQueuedWork());
    ASSERT_EQ(controller.documents().size(), c.documents);
    // The newest document is at the back: the fixture's own while the count is 1, the new one in
    // the last case.
    auto* opened = qobject_cast<Keel2DiffDocument*>(controller.documents().back().get());
    ASSERT_NE(opened, nullptr);
    if (c.documents == 2) {
      // This document did not come through open, so it is recorded here for TearDown to close.
      m_opened.push_back(opened);
      EXPECT_EQ(opened->revspecA(), first);
      EXPECT_EQ(opened->revspecB(), std::nullopt);
    }
    // The chosen file is checked only where there is something to compare. Equal sides, two empty
    // ones included, give no comparison.
    if (c.repository && c.left != c.right) {
      EXPECT_EQ(opened->selectedRelativePaths().value(DiffContext::commit),
                QStringList{QStringLiteral("c.txt")});
    }
  }
}

TEST_F(RevisionDiffWindow, TheWindowPublishesTheOptionKey) {
  DiffToolWindow* own = window->diffToolWindow();
  std::vector<bool> published;
  // A subscriber is told the current state at once, which is why the list begins with false before
  // a key is sent.
  const platform::Subscription sink =
      own->optionKeyPublisher().subscribe([&](bool held) { published.push_back(held); });
  // The keys go to the focused widget if it is in this window, and otherwise to the window itself;
  // a widget of another window would not pass them on to it.
  QWidget* target = QApplication::focusWidget() && QApplication::focusWidget()->window() == own
                        ? QApplication::focusWidget()
                        : own;
  // The press carries no modifier and the release still carries Alt, so the state has to follow
  // from the key and the kind of event. Read from the modifiers, it would come out the wrong way
  // round.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  EXPECT_TRUE(own->isOptionKeyPressed());
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
  QApplication::sendEvent(target, &release);
  EXPECT_EQ(published, (std::vector<bool>{false, true, false}));
}

TEST(FilePopupButton, ATitleTooLongLosesItsHeadAndKeepsTheFileName) {
  const FileMenuItem item(QStringLiteral("/w/docs/guide/intro.md"), QStringLiteral("docs/guide/intro.md"),
                          DeltaType::modified);
  const QFontMetrics metrics(QFont(QStringLiteral("DejaVu Sans"), 10));
  const auto width = [&](const QString& text) { return metrics.horizontalAdvance(text) + 1; };
  const QString ellipsis(QChar(0x2026));
  struct Case {
    const char* name;
    int width;
    std::vector<FileMenuItem::Run> runs;
  };
  // The cut takes the head of the path: docs/ goes first, then guide/. Once no folder is left, the
  // ellipsis joins the file name in a single run of the label colour.
  const std::vector<Case> cases = {
      {"wide enough",
       width(QStringLiteral("docs/guide/intro.md")),
       {{QStringLiteral("docs/guide/"), SystemColor::secondaryLabel},
        {QStringLiteral("intro.md"), SystemColor::label}}},
      {"the folder cut",
       width(ellipsis + QStringLiteral("guide/intro.md")),
       {{ellipsis + QStringLiteral("guide/"), SystemColor::secondaryLabel},
        {QStringLiteral("intro.md"), SystemColor::label}}},
      {"only the file name",
       width(ellipsis + QStringLiteral("intro.md")),
       {{ellipsis + QStringLiteral("intro.md"), SystemColor::label}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FilePopupButton::visibleRuns(item, metrics, c.width), c.runs);
  }
}

TEST_F(DiffToolWindowFixture, WithoutARegisteredWindowARevisionDiffStaysWithoutOne) {
  write(QStringLiteral("a.txt"), "one\n");
  const QString first = commitAll();
  write(QStringLiteral("a.txt"), "two\n");
  const QString second = commitAll();
  Keel2DiffDocument* document = open<Keel2DiffDocument>(*diffLink(root, first, second, {}));
  ASSERT_NE(document, nullptr);
  // Made after the document is open and alive until the test ends, so that both window calls below
  // run while no factory is registered.
  const vantry::test::NoWindowFactories noWindows;
  document->makeWindowControllers();
  document->showWindows();
  EXPECT_TRUE(document->windowControllers().empty());
  EXPECT_TRUE(document->subtitle()) << "the document itself is whole";
}
