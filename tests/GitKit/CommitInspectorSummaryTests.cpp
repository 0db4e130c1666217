/*
 * These tests cover the commit card from its model up to the widgets that draw it. A test writes a
 * changeset, ref type or change type to the view model, whose announcements make the card or the
 * full view redraw, and then reads labels and rows back without waiting. The repository controller
 * is the exception: the model holds it weakly and writing it announces nothing, so a later write
 * has to trigger the redraw. Waiting on the main loop is needed just for references, which load in
 * the background, and for the Copied label, which goes away after a moment.
 */
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/historyview/card/AuthorView.h"
#include "GitKit/historyview/card/CommitInspectorSummaryView.h"
#include "GitKit/historyview/card/CommitInspectorSummaryViewModel.h"
#include "GitKit/historyview/card/RefsView.h"
#include "GitKit/historyview/card/SHAView.h"
#include "GitKit/historyview/references/ReferencesView.h"
#include "GitKit/historyview/summary/CommitFullView.h"
#include "tests/GitKit/CommitInspectorFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>

using namespace vantry;
using namespace vantry::test;

using RefType = CommitInspectorSummaryViewModel::RefType;

namespace {

// Row titles from top to bottom, so a comparison checks the order as well as the text.
QStringList titles(const CommitInspectorSummaryView& card) {
  QStringList result;
  for (const SHAView* view : card.shaViews()) result << view->titleLabel()->text();
  return result;
}

QStringList values(const CommitInspectorSummaryView& card) {
  QStringList result;
  for (const SHAView* view : card.shaViews()) result << view->value();
  return result;
}

}  // namespace

TEST(CommitInspectorSummaryViewModelTest, EveryWriteAnnouncesItselfButTheControllerIsOnlyHeldWeakly) {
  CommitInspectorSummaryViewModel model;
  EXPECT_EQ(model.changeset(), std::nullopt);
  EXPECT_EQ(model.refType(), RefType::normal);
  EXPECT_EQ(model.repositoryController(), nullptr);
  EXPECT_EQ(model.deltaType(), std::nullopt);

  QStringList order;
  // The handler reads the model while the signal is being sent, which shows whether the old or the
  // new value is stored at that point.
  QObject::connect(&model, &CommitInspectorSummaryViewModel::objectWillChange,
                   [&] { order << S("will change, refType %1").arg(int(model.refType())); });
  QObject::connect(&model, &CommitInspectorSummaryViewModel::refTypeChanged,
                   [&](RefType type) { order << S("changed to %1").arg(int(type)); });
  model.setRefType(RefType::a);
  model.setRefType(RefType::a);
  // The model starts at normal, which is 2. The first write is therefore announced with 2 still
  // stored and then reports 0; the second write finds 0 already stored and sends both signals
  // again.
  EXPECT_EQ(order, (QStringList{S("will change, refType 2"), S("changed to 0"), S("will change, refType 0"),
                                S("changed to 0")}))
      << "announced before the store, and also for the same value";

  // The spy is attached after the ref type writes, so its count starts at zero. Writing nullopt
  // over nullopt still counts, which makes two.
  QSignalSpy willChange(&model, &CommitInspectorSummaryViewModel::objectWillChange);
  model.setDeltaType(DeltaType::added);
  model.setChangeset(std::nullopt);
  EXPECT_EQ(willChange.count(), 2);
  {
    // This local is the one strong reference the test keeps. When the block ends the controller
    // dies, and the model must then answer null instead of keeping it alive.
    auto controller = RepositoryController::make(nullptr);
    model.setRepositoryController(controller);
    EXPECT_EQ(willChange.count(), 2) << "the controller is not published";
    EXPECT_EQ(model.repositoryController(), controller);
  }
  EXPECT_EQ(model.repositoryController(), nullptr);
}

TEST_F(CommitInspectorTest, TheCardShowsTheCommittersApartOnlyWhenTheyDiffer) {
  RepositoryWindow* window = attachWindow();
  CommitInspectorSummaryViewModel model;
  auto* card = new CommitInspectorSummaryView(&model, window);
  model.setRepositoryController(document->repositoryController());
  const std::shared_ptr<Repository> repository = document->repositoryController()->repository();
  struct Case {
    const char* name;
    std::optional<Changeset> changeset;
    // True when author and committer differ in person or in time, in which case the card gives the
    // committer a block of its own.
    bool apart;
    QString authorName;
    QStringList ids;
  };
  const Commit mergeCommit = commit(*document, merge);
  const QList<OID> parents = mergeCommit.parentOIDs();
  // The table below indexes both parents, so the test has to stop here if the merge does not have
  // exactly two.
  ASSERT_EQ(parents.size(), 2);
  // Builds the ids the card should list: the commit itself, its parents in their stored order, and
  // the tree last.
  const auto ids = [&](const QString& sha) {
    const Commit c = commit(*document, sha);
    QStringList result{sha};
    for (const OID& parent : c.parentOIDs()) result << parent.rawValue();
    return result << c.treeID().rawValue();
  };
  const std::vector<Case> cases = {
      {"root commit: no parent row", changeset(root), false, S("Test Author"), ids(root)},
      {"merge: one parent row per parent, in order",
       changeset(merge),
       false,
       S("Test Author"),
       {merge, parents[0].rawValue(), parents[1].rawValue(), mergeCommit.treeID().rawValue()}},
      {"written long before it was committed", changeset(longCommit), true, S("Test Author"),
       ids(longCommit)},
      {"written by someone else", changeset(otherAuthor), true, S("Ada Other"), ids(otherAuthor)},
      {"a stash reads as a commit", Changeset::stash(commit(*document, many)), false, S("Test Author"),
       ids(many)},
      {"the working copy", Changeset::localCombined(repository), false, QString(), {}},
      {"the index", Changeset::staged(repository), false, QString(), {}},
      {"nothing", std::nullopt, false, QString(), {}},
  };
  // One card goes through the whole table. Since the last cases have no commit, they also prove
  // that names and rows from earlier commits are cleared.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model.setChangeset(c.changeset);
    // The window is not shown in this test, so visibility is asked relative to the card; plain
    // isVisible() would be false for both blocks.
    EXPECT_EQ(card->authorTitleBlock()->isVisibleTo(card), c.apart);
    EXPECT_EQ(card->committerBlock()->isVisibleTo(card), c.apart);
    EXPECT_EQ(card->authorView()->nameLabel()->text(), c.authorName);
    EXPECT_EQ(card->authorView()->info()->type(), AvatarType::author);
    if (c.apart) {
      EXPECT_EQ(card->committerView()->info()->type(), AvatarType::committer);
      EXPECT_FALSE(card->committerView()->nameLabel()->text().isEmpty());
    }
    EXPECT_EQ(values(*card), c.ids);
    if (!c.ids.isEmpty()) {
      QStringList expected{S("commit")};
      // The first id is the commit and the last the tree, so the ids between them are parents: a
      // root commit has two ids and adds no parent row, the merge has four and adds two.
      for (int i = 2; i < c.ids.size(); ++i) expected << S("parent");
      EXPECT_EQ(titles(*card), expected << S("tree"));
    }
    // Email and date must be filled exactly when there is an author name, and blank for the
    // working copy, the index and nothing.
    EXPECT_EQ(card->authorView()->emailLabel()->text().isEmpty(), c.authorName.isEmpty());
    EXPECT_EQ(card->authorView()->dateLabel()->text().isEmpty(), c.authorName.isEmpty());
  }
}

TEST_F(CommitInspectorTest, TheReferencesRowNeedsSomethingPointingAtTheCommitAndALiveController) {
  RepositoryWindow* window = attachWindow();
  // The references are read off the main thread after the open.
  ASSERT_TRUE(pumpMainUntil([&] {
    // Polls the same check the card uses. Without this wait the card could be drawn before the
    // references are known, and the rows expected below would be missing.
    return CommitInspectorSummaryView::hasReferencesToShow(document->repositoryController().get(),
                                                           oid(topic));
  }));
  CommitInspectorSummaryViewModel model;
  auto* card = new CommitInspectorSummaryView(&model, window);
  model.setRepositoryController(document->repositoryController());
  struct Case {
    const char* name;
    QString sha;
    bool references;
  };
  const std::vector<Case> cases = {
      {"HEAD with its branch and tag", many, true},
      {"a branch's commit", topic, true},
      {"nothing points at it", longCommit, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model.setChangeset(changeset(c.sha));
    EXPECT_EQ(card->refsView() != nullptr, c.references);
    // The gap stands in for the row, so exactly one of the two is present in each case.
    EXPECT_EQ(card->referencesGap()->isVisibleTo(card), !c.references);
    // The expectation above does not stop the test, so the pointer is checked again before it is
    // used.
    if (c.references && card->refsView()) {
      EXPECT_EQ(card->refsView()->referencesView()->oid(), oid(c.sha));
    }
    EXPECT_EQ(
        CommitInspectorSummaryView::hasReferencesToShow(document->repositoryController().get(), oid(c.sha)),
        c.references);
  }
  EXPECT_FALSE(CommitInspectorSummaryView::hasReferencesToShow(nullptr, oid(many)));

  // Without its controller the next redraw leaves the gap.
  model.setChangeset(changeset(many));
  ASSERT_NE(card->refsView(), nullptr);
  model.setRepositoryController(nullptr);
  EXPECT_NE(card->refsView(), nullptr) << "writing the controller alone redraws nothing";
  // The value is the same as before, but every model write is announced, and that is enough to
  // redraw the card. The redraw then finds no controller and drops the row.
  model.setChangeset(changeset(many));
  EXPECT_EQ(card->refsView(), nullptr);
  EXPECT_TRUE(card->referencesGap()->isVisibleTo(card));
}

TEST_F(CommitInspectorTest, TheSideBadgeFollowsTheRefTypeAlone) {
  CommitInspectorSummaryViewModel model;
  // The card is declared after the model and so is destroyed first, which keeps the model alive
  // for as long as the card refers to it.
  CommitInspectorSummaryView card(&model);
  model.setChangeset(changeset(merge));
  const QStringList ids = values(card);
  // The row's address is kept to tell an untouched row from a rebuilt one, since a rebuilt row
  // would show the same text.
  const SHAView* first = card.shaViews().first();
  struct Step {
    RefType type;
    bool shown;
    QString side;
  };
  // Normal comes last so that it has a badge to remove; as the first step it would pass on a card
  // that had not yet shown one.
  for (const Step& step : {Step{RefType::a, true, S("a")}, Step{RefType::b, true, S("b")},
                           Step{RefType::normal, false, QString()}}) {
    SCOPED_TRACE(step.side.toStdString());
    model.setRefType(step.type);
    EXPECT_EQ(card.badge()->isVisibleTo(&card), step.shown);
    if (step.shown) {
      EXPECT_EQ(card.badge()->property("side").toString(), step.side);
      EXPECT_FALSE(card.badge()->pixmap().isNull());
    }
    EXPECT_EQ(values(card), ids);
    EXPECT_EQ(card.shaViews().first(), first) << "the rows stay";
  }
}

TEST_F(CommitInspectorTest, ClickingAnIdCopiesItWholeAndShowsCopiedForAMoment) {
  CommitInspectorSummaryViewModel model;
  CommitInspectorSummaryView card(&model);
  model.setChangeset(changeset(merge));
  // The checks below use isVisible(), which is true just for widgets that are really on screen.
  card.show();
  // The merge lists commit, parent, parent, tree, so index 1 is its first parent.
  SHAView* parent = card.shaViews()[1];
  ASSERT_EQ(parent->titleLabel()->text(), S("parent"));
  EXPECT_EQ(parent->valueButton()->text(), parent->value()) << "never abbreviated";
  // Known text is put on the clipboard first, so a click that copies nothing cannot pass because
  // of what was there before.
  QGuiApplication::clipboard()->setText(S("before"));
  parent->valueButton()->click();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  // The exact list of formats is compared: the id goes out as plain text with no rich text beside
  // it.
  EXPECT_EQ(data->formats(), QStringList{S("text/plain")});
  EXPECT_EQ(data->text(), commit(*document, merge).parentOIDs()[0].rawValue());
  EXPECT_TRUE(parent->didCopy());
  EXPECT_TRUE(parent->copiedLabel()->isVisible());
  EXPECT_FALSE(parent->valueButton()->isVisible()) << "nothing to click while Copied shows";
  // The button comes back when the Copied state ends. That happens later on the main loop, so the
  // test waits for the button and then checks that the flag and the label went with it.
  EXPECT_TRUE(pumpMainUntil([&] { return parent->valueButton()->isVisible(); }));
  EXPECT_FALSE(parent->didCopy());
  EXPECT_FALSE(parent->copiedLabel()->isVisible());
}

TEST_F(CommitInspectorTest, TheFullViewShowsTheChangeOfTheFileAndTheMessage) {
  CommitInspectorSummaryViewModel model;
  CommitFullView view(&model);
  struct Case {
    const char* name;
    std::optional<Changeset> changeset;
    // Without a change type the view is expected to read Modified, as the first case shows.
    std::optional<DeltaType> type;
    QString change;
    QString subject;
    QString body;
  };
  QString longBody = longMessage().trimmed();
  // Cuts the subject and the blank lines after it off the trimmed message, leaving the text the
  // body label should show.
  longBody = longBody.mid(longBody.indexOf(S("First paragraph.")));
  const std::vector<Case> cases = {
      {"no commit, no change type", std::nullopt, std::nullopt, S("Modified"), QString(), QString()},
      {"a one-line message", changeset(root), DeltaType::added, S("Added"), S("Root"), QString()},
      {"a body of blank lines only", changeset(otherAuthor), DeltaType::typeChange, S("Type Changed"),
       S("Someone else's work"), QString()},
      {"a long body, trimmed", changeset(longCommit), DeltaType::renamed, S("Renamed"),
       S("A subject that goes on and on about what changed"), longBody},
      {"the working copy", Changeset::unstaged(document->repositoryController()->repository()),
       DeltaType::deleted, S("Deleted"), QString(), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model.setChangeset(c.changeset);
    model.setDeltaType(c.type);
    EXPECT_EQ(view.changeLabel()->text(), c.change);
    EXPECT_EQ(view.subjectLabel()->text(), c.subject);
    EXPECT_EQ(view.bodyLabel()->text(), c.body);
    // An empty body hides its label instead of leaving an empty one. This covers the message whose
    // body is just blank lines, because the text is trimmed before it is judged.
    EXPECT_EQ(view.bodyLabel()->isVisibleTo(&view), !c.body.isEmpty());
    EXPECT_EQ(view.summaryView()->model(), &model);
  }
  EXPECT_EQ(view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  // Checks the expected text itself: it has to reach the numbered lines deep in the message, or
  // the comparison above would prove little about long bodies.
  EXPECT_TRUE(longBody.contains(S("Line 40 of a long explanation.")));
}
