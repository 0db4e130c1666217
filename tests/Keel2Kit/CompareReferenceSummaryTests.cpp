/*
 * Runs a compare view in the window of a document opened on a real repository, and checks what it
 * says about each side: the changeset, how the file changed there, and the summary popover a
 * button opens. SetUp builds the repository with git commands and waits until its conflicts are
 * known, since later steps read that state. A test then selects changesets in the document, calls
 * load, which returns once the reference models have refreshed, and after that reads a model or
 * asks for a popover. Popovers are looked up as children of the button that asked for them.
 */
#include "GitCore/git/OID.h"
#include "GitCore/git/Repository.h"
#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/document/RepositoryWindowController.h"
#include "GitKit/historyview/card/CommitInspectorSummaryViewModel.h"
#include "GitKit/historyview/summary/CommitFullView.h"
#include "GitKit/historyview/summary/ConflictSummaryView.h"
#include "GitKit/historyview/summary/ConflictSummaryViewController.h"
#include "GitKit/historyview/summary/FileInReferenceButton.h"
#include "GitKit/historyview/summary/FileInReferenceButtonHostingView.h"
#include "GitKit/historyview/summary/FileInReferenceButtonModel.h"
#include "Keel2Core/compare/TwoWayComparison.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/compare/Keel2ViewControllerDelegate.h"
#include "platform/ui/controls/Popover.h"
#include "tests/Keel2Kit/GitRepositoryFixture.h"
#include "tests/Keel2Kit/MergeFixture.h"
#include "tests/common/TestSupport.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vantry;
using test::pumpMainUntil;
using test::S;

namespace {

// Its answer to isMerge is what sets a merge apart from a comparison here: load() hands it to the
// view for a merge and hands over no delegate otherwise.
class MergeHost : public Keel2ViewControllerDelegate {
 public:
  bool isMerge() const override { return true; }
  void didOpenMergeTool() override {}
};

// A repository whose branch "topic" and the commit `ours` on main both
// changed files of `base`, merged with conflicts: m.txt changed on both
// sides, r.txt changed here and removed there, n.txt added on both; c.txt
// merged cleanly and holds a working-copy change. `ours` also added a.txt
// and removed g.txt; e.txt is as `base` made it. A compare view sits in a
// window of the repository's document.
class ReferenceSummaries : public test::GitRepositoryFixture {
 protected:
  void SetUp() override {
    GitRepositoryFixture::SetUp();
    for (const char* name : {"m", "r", "c", "g", "e"}) write(S(name) + S(".txt"), QByteArray(name) + "\n");
    base = commitAll(S("Base"));
    // The branch leaves main before main gets its second commit, so `base` is the common ancestor
    // and both sides differ from it.
    git({S("checkout"), S("-q"), S("-b"), S("topic")});
    write(S("m.txt"), "m theirs\n");
    git({S("rm"), S("-q"), S("r.txt")});
    write(S("n.txt"), "n theirs\n");
    commitAll(S("Theirs"));
    git({S("checkout"), S("-q"), S("main")});
    write(S("m.txt"), "m ours\n");
    write(S("r.txt"), "r ours\n");
    write(S("n.txt"), "n ours\n");
    write(S("c.txt"), "c ours\n");
    write(S("a.txt"), "added\n");
    git({S("rm"), S("-q"), S("g.txt")});
    ours = commitAll(S("Ours"));
    int exitCode = 0;
    git({S("merge"), S("-q"), S("topic")}, &exitCode);
    // m.txt, r.txt and n.txt stop the merge, which are the three conflicts awaited below. An exit
    // code of 0 would mean that git had merged everything and left no conflict to look at.
    ASSERT_NE(exitCode, 0) << "the merge stops at its conflicts";
    // Written once the merge has stopped, so it is a plain working-copy change on top of `ours`,
    // outside the conflicts.
    write(S("c.txt"), "c local\n");

    document = std::make_shared<RepositoryDocument>();
    const QUrl url = QUrl::fromLocalFile(root);
    document->setFileUrl(url);
    document->setFileType(QStringLiteral("com.quendar.vantry.repo"));
    document->read(url, QStringLiteral("com.quendar.vantry.repo"));
    controller = document->repositoryController();
    // Repository and conflict status may arrive after read() has returned, so the main loop is
    // pumped until both are there. commit() dereferences the repository and relies on this wait.
    ASSERT_TRUE(pumpMainUntil([&] {
      const std::shared_ptr<ConflictStatus> conflicts = controller->conflictStatus();
      return controller->repository() && conflicts && conflicts->state().conflictCount == 3;
    }));
    auto made = std::make_unique<RepositoryWindowController>(std::make_unique<RepositoryWindow>());
    // Taken before the move: `made` is null once the document has the controller.
    window = made->window();
    document->addRepositoryWindowController(std::move(made));
    // Created without a parent; adding it to the layout makes the window its parent, which then
    // deletes it.
    view = new Keel2ViewController;
    view->setWindowController(document->windowControllers().front());
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(view);
    window->resize(900, 500);
    window->show();
  }

  void TearDown() override {
    // Null if set-up stopped before it made a window, or if the window is already gone.
    if (window) window->hide();
    document.reset();
    GitRepositoryFixture::TearDown();
  }

  Changeset commit(const QString& sha) {
    // `sha` must name a commit of this repository, as `base` and `ours` do, because both lookups
    // are dereferenced directly.
    return Changeset::forCommit(*controller->repository()->commit(*OID::fromRawValue(sha)));
  }
  Changeset workspace() { return Changeset::localCombined(controller->repository()); }

  // Loads a comparison of the file, or a merge, and waits for the
  // reference models.
  void load(const std::optional<QString>& path, bool merge = false) {
    // Connected ahead of the load, so a refresh that comes while the load runs is counted as well.
    // Connected later, the spy could miss it and the wait below would fail.
    QSignalSpy refreshed(view, &Keel2ViewController::referenceModelsDidRefresh);
    // Set on every load, so the host of an earlier merge does not turn the next comparison into a
    // merge.
    view->setDelegate(merge ? &mergeHost : nullptr);
    if (merge) {
      view->load(test::mergeTexts({{SegmentType::conflict, S("a\n"), S("b\n"), S("c\n")}}), path);
    } else {
      // The texts are the same for every path: what the tests expect of the models depends on
      // `path` and the selected changesets, not on what the panes show.
      view->load(*compareTexts(S("one\n"), S("two\n"), false, true, true), path);
    }
    ASSERT_TRUE(pumpMainUntil([&] { return refreshed.count() > 0; }));
  }

  platform::ui::Popover* popoverOf(QPushButton& button) { return button.findChild<platform::ui::Popover*>(); }

  // The view is given this object's address. TearDown releases the document while the fixture's
  // members still exist.
  MergeHost mergeHost;
  QString base, ours;
  std::shared_ptr<RepositoryDocument> document;
  std::shared_ptr<RepositoryController> controller;
  // A QPointer, because the window belongs to its controller and can be destroyed before the
  // fixture is.
  QPointer<QWidget> window;
  Keel2ViewController* view = nullptr;
};

}  // namespace

TEST_F(ReferenceSummaries, EachSideNamesItsChangesetAndHowTheFileChangedThere) {
  struct Case {
    const char* name;
    std::vector<Changeset> selection;
    std::optional<QString> path;
    std::optional<Changeset> left, right;
    DeltaType leftType, rightType;
  };
  // The first changeset selected is the left side, the second the right. For a.txt that means
  // added by `ours` and unmodified in the working copy. m.txt counts as unmodified there too,
  // although it is in conflict. Without a file both sides report deleted; without a selection both
  // report unmodified and have no changeset.
  const std::vector<Case> cases{
      {"changed in the commit",
       {commit(ours), workspace()},
       S("m.txt"),
       commit(ours),
       workspace(),
       DeltaType::modified,
       DeltaType::unmodified},
      {"added in the commit",
       {commit(ours), workspace()},
       S("a.txt"),
       commit(ours),
       workspace(),
       DeltaType::added,
       DeltaType::unmodified},
      {"removed in the commit",
       {commit(ours), workspace()},
       S("g.txt"),
       commit(ours),
       workspace(),
       DeltaType::deleted,
       DeltaType::unmodified},
      {"untouched by the commit",
       {commit(ours), workspace()},
       S("e.txt"),
       commit(ours),
       workspace(),
       DeltaType::unmodified,
       DeltaType::unmodified},
      {"the root commit adds it",
       {commit(ours), commit(base)},
       S("m.txt"),
       commit(ours),
       commit(base),
       DeltaType::modified,
       DeltaType::added},
      {"no file",
       {commit(ours), workspace()},
       std::nullopt,
       commit(ours),
       workspace(),
       DeltaType::deleted,
       DeltaType::deleted},
      {"no selection",
       {},
       S("m.txt"),
       std::nullopt,
       std::nullopt,
       DeltaType::unmodified,
       DeltaType::unmodified},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    // The selection is made ahead of the load, so the refresh that load() waits for already sees
    // the new pair.
    document->setSelectedChangesets(each.selection);
    load(each.path);
    for (const auto& [side, changeset, type] : {std::tuple{Side::left, each.left, each.leftType},
                                                std::tuple{Side::right, each.right, each.rightType}}) {
      SCOPED_TRACE(side == Side::left ? "left" : "right");
      const FileInReferenceButtonModel& model = view->referenceModel(side);
      EXPECT_EQ(model.changeset(), changeset);
      EXPECT_EQ(model.deltaType(), type);
      EXPECT_EQ(model.repositoryController(), controller);
      EXPECT_EQ(model.refType(), CommitInspectorSummaryViewModel::RefType::normal);
    }
  }
  // Inside a repository the A and B squares open their popovers, and the
  // left one sits beside the divider.
  EXPECT_EQ(view->referenceModel(Side::left).buttonType(), FileInReferenceButtonModel::ButtonType::a);
  for (const Side side : kSides) {
    ASSERT_NE(view->referenceButton(side)->button(), nullptr);
    EXPECT_TRUE(view->referenceButton(side)->button()->isClickable());
  }
}

TEST_F(ReferenceSummaries, TheLeftSummaryIsOurSideInAMergeAndTheFirstCommitOtherwise) {
  QPushButton button;
  // The first changeset is a commit, yet the merge below names its left side by reference, as
  // `mine`, and gives the box no commit. The comparison further down uses that same commit.
  document->setSelectedChangesets({commit(ours), workspace()});
  load(S("m.txt"), true);
  view->showLeftCommitSummary(&button);
  platform::ui::Popover* popover = popoverOf(button);
  ASSERT_NE(popover, nullptr);
  // The cast gives null for any other kind of content, so the next assertion also checks which
  // view the popover holds.
  auto* box = dynamic_cast<ConflictSummaryViewController*>(popover->content());
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->referenceAndRelativePath());
  EXPECT_EQ(box->referenceAndRelativePath()->reference, ConflictSummaryReference::mine);
  EXPECT_EQ(box->referenceAndRelativePath()->relativePath, S("m.txt"));
  EXPECT_FALSE(box->commitAndRelativePath());
  EXPECT_EQ(box->backgroundView()->fillColor().alpha(), 0) << "the popover is the frame";
  popover->close();
  // The popover can remain a child of the button for a while after close(). Waiting until it is
  // gone keeps popoverOf from finding it again after the next request.
  ASSERT_TRUE(pumpMainUntil([&] { return popoverOf(button) == nullptr; }));

  load(S("a.txt"));
  view->showLeftCommitSummary(&button);
  popover = popoverOf(button);
  ASSERT_NE(popover, nullptr);
  box = dynamic_cast<ConflictSummaryViewController*>(popover->content());
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->commitAndRelativePath());
  EXPECT_EQ(box->commitAndRelativePath()->commit.oid().rawValue(), ours);
  EXPECT_EQ(box->commitAndRelativePath()->relativePath, S("a.txt"));
  popover->close();
  ASSERT_TRUE(pumpMainUntil([&] { return popoverOf(button) == nullptr; }));

  // Each refusal breaks one condition: the left side is a commit, there is a file, and the sender
  // is a button.
  struct Refusal {
    const char* name;
    std::vector<Changeset> selection;
    std::optional<QString> path;
    bool fromAButton;
  };
  for (const Refusal& each : std::vector<Refusal>{
           {"the working copy on the left", {workspace(), commit(ours)}, S("m.txt"), true},
           {"no file", {commit(ours), workspace()}, std::nullopt, true},
           {"sent by no button", {commit(ours), workspace()}, S("m.txt"), false},
       }) {
    SCOPED_TRACE(each.name);
    document->setSelectedChangesets(each.selection);
    load(each.path);
    QWidget menuItem;
    view->showLeftCommitSummary(each.fromAButton ? static_cast<QObject*>(&button) : &menuItem);
    // The left box was there directly after the call above, so no wait is needed to see that none
    // came. Both widgets are searched, whichever of them sent the request.
    EXPECT_EQ(popoverOf(button), nullptr);
    EXPECT_EQ(menuItem.findChild<platform::ui::Popover*>(), nullptr);
  }
}

// In a merge the right card tells how their side changed the file.
TEST_F(ReferenceSummaries, TheRightSummaryIsTheSecondChangesetsCard) {
  struct Case {
    const char* name;
    bool merge;
    std::vector<Changeset> selection;
    QString path;
    std::optional<Changeset> changeset;
    DeltaType type;
  };
  // `ours` modified r.txt and `topic` removed it, so the expected `deleted` describes their side
  // and not the selected commit. c.txt was changed by `ours` but is not in conflict, which a merge
  // reports as unmodified.
  const std::vector<Case> cases{
      {"both changed it", true, {workspace(), commit(ours)}, S("m.txt"), commit(ours), DeltaType::modified},
      {"they removed it", true, {workspace(), commit(ours)}, S("r.txt"), commit(ours), DeltaType::deleted},
      {"both added it", true, {workspace(), commit(ours)}, S("n.txt"), commit(ours), DeltaType::added},
      {"not in conflict", true, {workspace(), commit(ours)}, S("c.txt"), commit(ours), DeltaType::unmodified},
      {"a commit on the right",
       false,
       {workspace(), commit(ours)},
       S("a.txt"),
       commit(ours),
       DeltaType::added},
      {"the working copy on the right",
       false,
       {commit(ours), workspace()},
       S("a.txt"),
       workspace(),
       DeltaType::unmodified},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    document->setSelectedChangesets(each.selection);
    load(each.path, each.merge);
    // A new button for each case, so a popover of an earlier case can't satisfy the wait.
    QPushButton button;
    view->showRightCommitSummary(&button);
    // Unlike the left box, the right card may open after the call has returned.
    ASSERT_TRUE(pumpMainUntil([&] { return popoverOf(button) != nullptr; }));
    auto* card = dynamic_cast<CommitFullView*>(popoverOf(button)->content());
    ASSERT_NE(card, nullptr);
    const auto* model = card->findChild<CommitInspectorSummaryViewModel*>();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->changeset(), each.changeset);
    EXPECT_EQ(model->deltaType(), each.type);
    EXPECT_EQ(model->refType(), CommitInspectorSummaryViewModel::RefType::normal);
    EXPECT_EQ(model->repositoryController(), controller);
  }

  load(std::nullopt);
  QPushButton button;
  view->showRightCommitSummary(&button);
  QWidget menuItem;
  // Gives the view a file again, so that the sender alone is the reason for the second refusal.
  load(S("m.txt"));
  view->showRightCommitSummary(&menuItem);
  // Both return before anything is started.
  EXPECT_EQ(popoverOf(button), nullptr) << "no file";
  EXPECT_EQ(menuItem.findChild<platform::ui::Popover*>(), nullptr) << "sent by no button";
}
