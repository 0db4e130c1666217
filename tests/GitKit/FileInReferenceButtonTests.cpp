/*
 * Checks a button that stands for one side of a conflict or comparison, from its look to the
 * popover it opens. The model holds the side, the repository controller and the changeset; the
 * button and the popover's view follow what the model publishes. For a comparison side the order
 * counts: the controller is set first, and a later change to the model makes the button clickable.
 * The hosting view creates its button late, once it is given a model or its window belongs to a
 * document.
 */
#include "GitKit/historyview/summary/CommitFullView.h"
#include "GitKit/historyview/summary/FileInReferenceButton.h"
#include "GitKit/historyview/summary/FileInReferenceButtonHostingView.h"
#include "GitKit/historyview/summary/FileInReferenceButtonModel.h"
#include "GitKit/historyview/summary/WorkspaceOrCommitView.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/controls/FocusRing.h"
#include "platform/ui/controls/Popover.h"
#include "tests/GitKit/CommitInspectorFixture.h"

#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <vector>

using namespace vantry;
using namespace vantry::test;

using ButtonType = FileInReferenceButtonModel::ButtonType;

namespace {

// Delivers the events directly, so the button has handled them when this returns and its state can
// be checked on the next line, without a real pointer or a visible window.
void hover(FileInReferenceButton& button, bool inside) {
  if (inside) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(&button, &enter);
  } else {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
  }
}

}  // namespace

TEST(FileInReferenceButtonTest, TheConflictSidesAreBoldWordsThatLightUpUnderThePointer) {
  const QColor secondary = platform::ui::SystemColors::color(platform::ui::SystemColor::secondaryLabel);
  for (const auto& [type, word] :
       {std::pair{ButtonType::ours, "Ours"}, std::pair{ButtonType::theirs, "Theirs"}}) {
    SCOPED_TRACE(word);
    FileInReferenceButtonModel model(type);
    FileInReferenceButton button(&model);
    EXPECT_EQ(button.text(), S(word));
    EXPECT_TRUE(button.textFont().bold());
    EXPECT_DOUBLE_EQ(button.textFont().pointSizeF(), 13);
    const QFontMetrics metrics(button.textFont());
    EXPECT_EQ(button.sizeHint(), QSize(metrics.horizontalAdvance(S(word)) + 12, metrics.height() + 1));
    EXPECT_TRUE(button.isClickable()) << "no repository controller needed";
    EXPECT_EQ(button.textColour(), secondary);
    EXPECT_EQ(button.backgroundColour().alpha(), 0);
    hover(button, true);
    EXPECT_TRUE(button.isActive());
    EXPECT_EQ(button.textColour(), QColor(Qt::white));
    EXPECT_GT(button.backgroundColour().alpha(), 0);
    hover(button, false);
    EXPECT_EQ(button.textColour(), secondary);
    EXPECT_EQ(button.backgroundColour().alpha(), 0);
  }
}

TEST_F(CommitInspectorTest, AComparisonSideIsAPlainPictureUntilItHasARepository) {
  // Unlike the conflict sides, this type has no word and a fixed size, and it ignores the pointer
  // and showPopover until it is clickable.
  FileInReferenceButtonModel model(ButtonType::a);
  FileInReferenceButton button(&model);
  EXPECT_EQ(button.sizeHint(), QSize(16, 16));
  EXPECT_TRUE(button.text().isEmpty());
  EXPECT_FALSE(button.isClickable());
  hover(button, true);
  EXPECT_FALSE(button.isActive());
  button.showPopover();
  EXPECT_FALSE(button.isShowingPopover());

  // The controller has to come before the changeset here: setting it does not make the button look
  // again, and the changeset published next does.
  model.setRepositoryController(document->repositoryController());
  EXPECT_FALSE(button.isClickable()) << "the controller alone publishes nothing";
  model.setChangeset(changeset(merge));
  EXPECT_TRUE(button.isClickable());

  button.show();
  button.showPopover();
  ASSERT_TRUE(button.isShowingPopover());
  // The pointer leaving would normally end the active state, as in the conflict test; the open
  // popover has to outweigh it.
  hover(button, false);
  EXPECT_TRUE(button.isActive()) << "an open popover keeps the button active";
  auto* content = dynamic_cast<WorkspaceOrCommitView*>(button.popover()->content());
  ASSERT_NE(content, nullptr);
  ASSERT_NE(content->commitView(), nullptr);
  EXPECT_EQ(content->commitView()->subjectLabel()->text(), S("Merge branch 'topic'"));
  button.popover()->close();
  // The button may learn of the closing later than the call, so the main loop runs until it has.
  EXPECT_TRUE(pumpMainUntil([&] { return !button.isShowingPopover(); }));
  EXPECT_FALSE(button.isActive());
}

// Whichever property is published after the controller was assigned, the
// button looks again, as loading a pane writes the controller before the
// side.
TEST_F(CommitInspectorTest, AnyPublishedChangeAfterTheControllerMakesTheSideClickable) {
  using RefType = CommitInspectorSummaryViewModel::RefType;
  // Each entry writes a single property, to show that its publication alone is enough. The
  // changeset is not special: the side, reference type and change type work without one.
  const std::vector<std::pair<const char*, std::function<void(FileInReferenceButtonModel&)>>> writes{
      {"changeset", [&](FileInReferenceButtonModel& model) { model.setChangeset(changeset(merge)); }},
      {"side", [](FileInReferenceButtonModel& model) { model.setButtonType(ButtonType::b); }},
      {"reference type", [](FileInReferenceButtonModel& model) { model.setRefType(RefType::normal); }},
      {"change type", [](FileInReferenceButtonModel& model) { model.setDeltaType(DeltaType::modified); }},
  };
  for (const auto& [name, write] : writes) {
    SCOPED_TRACE(name);
    // A fresh pair for each entry, since a button made clickable by one write would hide a later
    // write that does nothing.
    FileInReferenceButtonModel model(ButtonType::a);
    FileInReferenceButton button(&model);
    model.setRepositoryController(document->repositoryController());
    EXPECT_FALSE(button.isClickable());
    write(model);
    EXPECT_TRUE(button.isClickable());
  }
}

TEST_F(CommitInspectorTest, ThePopoverNamesTheWorkingCopyStateForAnythingButACommit) {
  FileInReferenceButtonModel model(ButtonType::theirs);
  WorkspaceOrCommitView view(&model);
  const std::shared_ptr<Repository> repository = document->repositoryController()->repository();
  struct Case {
    const char* name;
    std::optional<Changeset> changeset;
    QString title;
  };
  // A stash is built from a commit and still gets a title instead of the commit view. With no
  // changeset the label exists but is empty.
  const std::vector<Case> cases = {
      {"nothing", std::nullopt, QString()},
      {"a stash", Changeset::stash(commit(*document, many)), S("Stash")},
      {"the working copy", Changeset::localCombined(repository), S("Workspace")},
      {"the index", Changeset::staged(repository), S("Staged Changes")},
      {"unstaged changes", Changeset::unstaged(repository), S("Unstaged Changes")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same view serves every case, so this also checks that a change of the model replaces the
    // title shown before.
    model.setChangeset(c.changeset);
    EXPECT_EQ(view.commitView(), nullptr);
    ASSERT_NE(view.titleLabel(), nullptr);
    EXPECT_EQ(view.titleLabel()->text(), c.title);
  }
  // A commit swaps the title label for the commit view; the two are not present together, so code
  // using either has to check for null.
  model.setChangeset(changeset(root));
  ASSERT_NE(view.commitView(), nullptr);
  EXPECT_EQ(view.titleLabel(), nullptr);
  EXPECT_EQ(view.commitView()->subjectLabel()->text(), S("Root"));
}

TEST_F(CommitInspectorTest, TheHostingViewShowsTheButtonOnceGivenItsModelOrARepositoryWindow) {
  auto model = std::make_shared<FileInReferenceButtonModel>(ButtonType::ours);
  {
    FileInReferenceButtonHostingView alone(model);
    alone.show();
    EXPECT_EQ(alone.button(), nullptr) << "outside a repository window, only a new model shows it";
    // Handing over the very model it already has is enough to create the button.
    alone.setModel(model);
    ASSERT_NE(alone.button(), nullptr);
    EXPECT_EQ(alone.button()->model(), model.get());
  }

  // A window whose document is attached after the view moved into it.
  auto made = std::make_unique<RepositoryWindowController>(std::make_unique<RepositoryWindow>());
  // Fetched while the controller is still owned here; the pointer to it is moved into the document
  // further down.
  auto* window = qobject_cast<RepositoryWindow*>(made->window());
  auto* layout = new QVBoxLayout(window);
  auto* hosting = new FileInReferenceButtonHostingView(model, window);
  layout->addWidget(hosting);
  window->show();
  EXPECT_EQ(hosting->button(), nullptr);
  // Showing the view without a document leaves one task waiting on the window. Attaching the
  // controller lets it run, and the button appears from the main loop, not within the call.
  EXPECT_EQ(window->deferredTaskCount(), 1u);
  document->addRepositoryWindowController(std::move(made));
  EXPECT_TRUE(pumpMainUntil([&] { return hosting->button() != nullptr; }));
}

// Tab reaches a button that a click can open; with the focus it shows a
// ring in the accent colour and a key opens its popover.
TEST(FileInReferenceButtonTest, TheKeyboardReachesAndOpensAClickableButton) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  // Where the window puts the focus when it opens.
  layout->addWidget(new QLineEdit(&window));
  FileInReferenceButtonModel ours(ButtonType::ours);
  FileInReferenceButtonModel side(ButtonType::a);
  auto* clickable = new FileInReferenceButton(&ours, &window);
  auto* picture = new FileInReferenceButton(&side, &window);
  layout->addWidget(clickable);
  layout->addWidget(picture);
  EXPECT_EQ(clickable->focusPolicy(), Qt::TabFocus);
  EXPECT_EQ(picture->focusPolicy(), Qt::NoFocus) << "a side without a repository opens nothing";
  window.show();
  window.activateWindow();
  // A widget has the keyboard focus only in an active window, so setFocus and hasFocus below
  // depend on this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  const QColor ring = platform::ui::FocusRing::color(clickable->palette());
  // The middle of the top edge, clear of the corners. The same pixel is compared before and after
  // the focus arrives, so the ring and not the button's normal drawing makes the difference.
  const QPoint edge(clickable->width() / 2, 0);
  EXPECT_NE(clickable->grab().toImage().pixelColor(edge), ring);
  clickable->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(clickable->hasFocus());
  EXPECT_EQ(clickable->grab().toImage().pixelColor(edge), ring);
  EXPECT_EQ(clickable->findChild<platform::ui::Popover*>(), nullptr);
  QTest::keyClick(clickable, Qt::Key_Space);
  // Searches the whole window, as findChild descends through children, so it finds the popover
  // whether the button or the window is its parent.
  EXPECT_NE(window.findChild<platform::ui::Popover*>(), nullptr);
}
