/*
 * Drives a commit diff view in a real window against a scratch git repository and checks what the
 * user would read there. The fixture builds the history first, then opens a document on it, puts
 * the controller's view in a window and lets the events run. A test selects commits or paths on
 * the document; the answers come back asynchronously, so it pumps the main loop until the
 * controller's state matches and then compares. Texts are checked against `git show`, while
 * damaged objects are made by rewriting or deleting loose object files.
 */
#include "GitCore/diff/CommitDiffManager.h"
#include "GitCore/diff/ComparableDelta.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/difftext/DiffTextController.h"
#include "GitKit/difftext/SimpleDiffStatusBlockView.h"
#include "GitKit/diffview/CommitHeaderView.h"
#include "GitKit/diffview/DiffTextView.h"
#include "GitKit/document/CommitDiffTextViewController.h"
#include "GitKit/document/RepositoryWindowManager.h"
#include "platform/ui/text/TextStorage.h"
#include "tests/GitKit/DiffTextFixture.h"
#include "tests/GitKit/RepositoryDocumentFixture.h"
#include "tests/GitKit/SilentTransport.h"
#include "tests/common/LooseObjectDamage.h"

#include <QApplication>
#include <QLabel>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace vantry;
using namespace vantry::test;
using namespace std::chrono_literals;

namespace {

QString lines(int count, const QString& tag) {
  QString text;
  for (int i = 1; i <= count; ++i) text += QStringLiteral("%1 line %2\n").arg(tag).arg(i);
  return text;
}

class CommitDiffTextViewControllerTest : public RepositoryDocumentTest {
 protected:
  void SetUp() override {
    // base.txt has to exist in an earlier commit so that its rewrite below is a modification,
    // giving the diff a removed line, "-base", beside "+BASE".
    repo.commitFile(S("base.txt"), S("base\n"), S("base"));
    // Three files of 100 lines, each more than the 70 lines that fit the window,
    // so the service answers with a cut diff first.
    for (const QString& path : {S("a.txt"), S("b.txt"), S("c.txt")}) repo.writeFile(path, lines(100, path));
    repo.writeFile(S("base.txt"), S("BASE\n"));
    several = repo.commitAll(S("several"));
    // A one-file commit on top gives the tests a diff that shares no path with the larger one.
    repo.writeFile(S("later.txt"), S("later\n"));
    later = repo.commitAll(S("later"));
    document = openDocument(repo);

    controller = std::make_shared<CommitDiffTextViewController>(transport);
    auto* layout = new QVBoxLayout(&window);
    // Without margins the view gets the full 640 by 900 of the window, and the height decides how
    // many lines fit and so where the first answer is cut.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(controller->view());
    window.resize(640, 900);
    // Registered before the window is shown, so the repository controller is already there when
    // the show and layout events run.
    RepositoryWindowManager::shared().setController(&window, document->repositoryController());
    window.show();
    // Delivers the pending show and layout events, so that a test's first selection meets a view
    // that has its final size.
    QApplication::processEvents();
  }

  // Keeps the order of `shas`; an empty list clears the selection. It returns without waiting for
  // a diff, so the caller has to pump the main loop before looking at the controller.
  void select(const std::vector<QString>& shas) {
    std::vector<Changeset> changesets;
    for (const QString& sha : shas) changesets.push_back(Changeset::forCommit(commit(*document, sha)));
    document->setSelectedChangesets(changesets);
  }
  // Whether the text comes to show `sha`'s diff, `deltas` when given.
  bool shows(const QString& sha, const std::optional<std::vector<Delta>>& expected = std::nullopt) {
    // A matching diff alone is not enough, since the text is laid out after it arrives: the update
    // must be over, the storage filled and the loading box gone. Without `expected`, whatever diff
    // is held for the commit will do, so a test that needs the whole answer has to pass it.
    return pumpMainUntil(
        [&] {
          const auto deltas = controller->diff();
          return controller->commit() && controller->commit()->oid().rawValue() == sha && deltas &&
                 (!expected || *deltas == *expected) && controller->diffTextController() &&
                 !controller->diffTextController()->isUpdating() && controller->textStorage()->length() > 0 &&
                 controller->loadingBox()->isHidden();
        },
        30s);
  }
  // The added and removed lines of the text, and of `git show` for `sha`.
  std::vector<QString> shownLines() const {
    // Keeps the text's order, so comparing with gitShowLines() also checks the order of files and
    // hunks.
    std::vector<QString> shown;
    for (const QString& paragraph : paragraphs(controller->textView()->textStorage()->attributedString()))
      if (paragraph.startsWith(QLatin1Char('+')) || paragraph.startsWith(QLatin1Char('-')))
        shown.push_back(paragraph);
    return shown;
  }
  // The empty format leaves out the commit message, whose lines could start with a sign too. The
  // "+++" and "---" file headers are skipped, and with them a changed line whose own text starts
  // with "++" or "--", so test contents must avoid those. For `several` this gives 302 lines: 300
  // added in the new files and two for base.txt.
  std::vector<QString> gitShowLines(const QString& sha) {
    std::vector<QString> lines;
    for (const QString& line : repo.git({S("show"), S("--format="), sha}).split(QLatin1Char('\n')))
      if ((line.startsWith(QLatin1Char('+')) && !line.startsWith(S("+++"))) ||
          (line.startsWith(QLatin1Char('-')) && !line.startsWith(S("---"))))
        lines.push_back(line);
    return lines;
  }

  // Members go in reverse order, so the fixture lets go of the controller before the window, the
  // transport and the document are destroyed.
  GitRepo repo;
  QString several, later;
  std::shared_ptr<RepositoryDocument> document;
  SilentTransport transport;
  QWidget window;
  std::shared_ptr<CommitDiffTextViewController> controller;
};

}  // namespace

// The service's two answers both reach the text: the diff cut to the lines
// that fit the window, then the whole one, which reads as `git show` does.
TEST_F(CommitDiffTextViewControllerTest, ShowsTheSelectedCommitCutFirstThenWhole) {
  ASSERT_NE(controller->diffTextController(), nullptr);
  EXPECT_EQ(document->commitDiffTextViewController(), controller);
  EXPECT_NE(dynamic_cast<CommitHeaderView*>(controller->floatingHeaderView()->headerView()), nullptr);

  // Published on the main thread, where the controller, subscribed first,
  // takes each answer before the test sees it.
  struct Answers {
    std::vector<InternalCommitDiffResult> results;
    decltype(controller->diff()) shownOnTheCutOne;
  };
  // Shared with the callback, which takes its own reference, so the record stays valid for as long
  // as the callback exists. The controller is captured as a plain pointer; the fixture keeps it
  // alive through the test.
  auto answers = std::make_shared<Answers>();
  // Must be in place before the selection below, or the first of the two answers could go by
  // unrecorded.
  const platform::Subscription listening =
      document->repositoryController()->commitDiffManager()->resultPublisher(document).subscribe(
          [answers, sha = several, shown = controller.get()](const InternalCommitDiffResult& result) {
            if (result.commitSHA() != sha) return;
            answers->results.push_back(result);
            // Takes the shown diff at the moment of the first answer; read later, it might already
            // be the whole one.
            if (answers->results.size() == 1) answers->shownOnTheCutOne = shown->diff();
          });
  select({several});
  ASSERT_TRUE(pumpMainUntil([&] { return controller->commit().has_value(); }));
  EXPECT_EQ(controller->diff(), std::nullopt) << "nothing shown while the request runs";
  EXPECT_FALSE(controller->textView()->isHidden());

  ASSERT_TRUE(pumpMainUntil([&] { return answers->results.size() == 2; }, 30s));
  // The controller holds its deltas sorted by directory and file name, so the published ones are
  // sorted the same way before they are compared.
  const std::vector<Delta> cut = sortedByDirectoryAndFilename(answers->results.front().diff());
  const std::vector<Delta> whole = sortedByDirectoryAndFilename(answers->results.back().diff());
  // If both answers were equal, the checks below could not tell which of them is shown.
  ASSERT_NE(cut, whole);
  // The first passes the throttle at once.
  EXPECT_EQ(answers->shownOnTheCutOne, cut) << "the cut answer is shown first";

  ASSERT_TRUE(shows(several, whole));
  EXPECT_EQ(shownLines(), gitShowLines(several));
  EXPECT_EQ(controller->selectedPaths(),
            (std::vector<QString>{S("a.txt"), S("b.txt"), S("base.txt"), S("c.txt")}));
  EXPECT_TRUE(controller->placeholder()->isHidden());
}

// Results still on their way for a commit no longer selected are dropped,
// and a selection of anything but one commit shows nothing.
TEST_F(CommitDiffTextViewControllerTest, ANewerSelectionSupersedesAnOlderRequest) {
  // Waits for the commit but not for its diff, so the request may still be running when the next
  // selection replaces it.
  select({several});
  ASSERT_TRUE(pumpMainUntil([&] { return controller->commit().has_value(); }));
  select({later});
  ASSERT_TRUE(shows(later));
  EXPECT_EQ(controller->commit()->oid().rawValue(), later);
  EXPECT_EQ(controller->selectedPaths(), std::vector<QString>{S("later.txt")});
  EXPECT_EQ(shownLines(), gitShowLines(later));

  struct Case {
    const char* name;
    std::vector<Changeset> selection;
  };
  const std::vector<Case> cases = {
      {"two commits",
       {Changeset::forCommit(commit(*document, several)), Changeset::forCommit(commit(*document, later))}},
      {"none", {}},
      {"the working copy", {Changeset::localCombined(document->repositoryController()->repository())}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a shown diff, so that an empty controller afterwards is the effect of
    // the case's own selection.
    select({later});
    ASSERT_TRUE(shows(later));
    document->setSelectedChangesets(c.selection);
    ASSERT_TRUE(pumpMainUntil([&] { return !controller->commit(); }));
    EXPECT_EQ(controller->diff(), std::nullopt);
    EXPECT_TRUE(controller->selectedPaths().empty());
  }
}

// An empty diff is a result: diff() holds an empty list here, whereas it is nullopt while a
// request runs. Waiting for that list keeps the test from passing on the loading state.
TEST_F(CommitDiffTextViewControllerTest, ACommitWithoutChangesShowsThePlaceholder) {
  repo.git({S("commit"), S("-q"), S("--allow-empty"), S("-m"), S("empty")});
  const QString empty = repo.git({S("rev-parse"), S("HEAD")}).trimmed();
  select({empty});
  ASSERT_TRUE(pumpMainUntil([&] { return controller->diff() && controller->diff()->empty(); }, 30s));
  EXPECT_FALSE(controller->placeholder()->isHidden());
  EXPECT_TRUE(controller->textView()->isHidden());
}

// The paths picked for commits narrow the text; those of another kind of
// diff do not.
TEST_F(CommitDiffTextViewControllerTest, ThePathsPickedForCommitsNarrowTheText) {
  select({several});
  ASSERT_TRUE(shows(several));
  const QStringList all = {S("a.txt"), S("b.txt"), S("base.txt"), S("c.txt")};
  // Asks the text's own controller which files it represents, in display order.
  const auto shownFiles = [&] {
    QStringList paths;
    for (const Delta& delta : controller->diffTextController()->representedDeltas())
      paths << delta.displayPath();
    return paths;
  };
  struct Case {
    const char* name;
    SelectedRelativePaths picked;
    QStringList shown;
  };
  // "c.txt" is picked before "a.txt" but shown after it, as the diff's order holds. An empty
  // choice means no narrowing, while a choice that matches no file leaves nothing to show.
  const std::vector<Case> cases = {
      {"two files", {{DiffContext::commit, {S("c.txt"), S("a.txt")}}}, {S("a.txt"), S("c.txt")}},
      {"one file", {{DiffContext::commit, {S("b.txt")}}}, {S("b.txt")}},
      {"the working copy's files only", {{DiffContext::workspace, {S("a.txt")}}}, all},
      {"an emptied choice", {{DiffContext::commit, {}}}, all},
      {"a file the commit lacks", {{DiffContext::commit, {S("later.txt")}}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    document->setSelectedRelativePaths(c.picked);
    ASSERT_TRUE(pumpMainUntil(
        [&] { return !controller->diffTextController()->isUpdating() && shownFiles() == c.shown; }, 30s))
        << shownFiles().join(S(", ")).toStdString();
  }
}

// A commit whose tree cannot be read shows why where its diff would be, its
// loading indicator ended; the next commit shows its diff again.
TEST_F(CommitDiffTextViewControllerTest, ACommitThatCannotBeReadShowsTheFailureAndEndsTheProgress) {
  struct Case {
    const char* name;
    const char* object;
    QByteArray stored;  // empty: the object is removed
    const char* shown;
  };
  // `HEAD^{tree}` is git's syntax for the root tree of the commit, whose object is replaced by the
  // single byte "x".
  const std::vector<Case> cases{
      {"a cut tree", "HEAD^{tree}", QByteArray("x"), "is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture quiet;
    // Goes back to a sound commit, so that the damaged one has a readable parent whichever case
    // ran before.
    repo.git({S("checkout"), S("-q"), later});
    const QString damaged = repo.commitFile(S("damaged.txt"), S(c.name) + S("\n"), S("damaged"));
    // The id is looked up while the object is still intact, then serves both to find its file and
    // to check the message.
    const QString object = repo.git({S("rev-parse"), S(c.object)});
    if (c.stored.isEmpty()) {
      ASSERT_TRUE(QFile::remove(looseObjectPath(repo, object)));
    } else {
      replaceLooseObject(repo, object, c.stored);
    }
    select({damaged});
    // No diff will come for this commit, so shows() would run into its timeout; the failure text
    // is the sign that the request ended.
    ASSERT_TRUE(pumpMainUntil([&] { return controller->failureText().has_value(); }, 30s));
    const QString shown = *controller->failureText();
    EXPECT_TRUE(shown.contains(object)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromUtf8(c.shown))) << shown.toStdString();
    EXPECT_FALSE(controller->placeholder()->isHidden());
    EXPECT_EQ(controller->placeholder()->text(), shown);
    EXPECT_TRUE(controller->textView()->isHidden());
    EXPECT_TRUE(controller->loadingBox()->isHidden());
    EXPECT_EQ(controller->diff(), std::nullopt);

    // A failure must not outlive its commit: the text view comes back and the placeholder goes.
    select({several});
    ASSERT_TRUE(shows(several));
    EXPECT_FALSE(controller->failureText());
    EXPECT_TRUE(controller->placeholder()->isHidden());
    EXPECT_FALSE(controller->textView()->isHidden());
  }
}

// A commit whose one blob cannot be read shows its diff, the other files'
// patches as ever and, in the damaged file's place, its header and a row
// saying why instead of hunks.
TEST_F(CommitDiffTextViewControllerTest, AFileWhoseBlobCannotBeReadShowsWhyInItsPlace) {
  struct Case {
    const char* name;
    QByteArray stored;  // empty: the object is removed
    const char* shown;
  };
  // The length is given because the bytes contain a NUL, at which the constructor would otherwise
  // stop: 5 for "blob ", 13 digits, the NUL and "abc" make 22. The header thus claims far more
  // than the three bytes that follow it. The empty array of the second case selects removal.
  const std::vector<Case> cases{
      {"a blob whose header claims 4 TB", deflated(QByteArray("blob 4294967296000\0abc", 22)),
       "its header claims 4294967296000 bytes, more than the file holds"},
      {"a missing blob", QByteArray(), "is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture quiet;
    repo.git({S("checkout"), S("-q"), later});
    // The case's name goes into the content, so each case damages a blob with an id of its own.
    repo.writeFile(S("damaged.txt"), S(c.name) + S("\n"));
    repo.writeFile(S("sound.txt"), S("sound\n"));
    const QString damaged = repo.commitAll(S("damaged"));
    const QString object = repo.git({S("rev-parse"), S("HEAD:damaged.txt")});
    if (c.stored.isEmpty()) {
      ASSERT_TRUE(QFile::remove(looseObjectPath(repo, object)));
    } else {
      replaceLooseObject(repo, object, c.stored);
    }
    select({damaged});
    // Unlike an unreadable tree, an unreadable blob fails its own delta alone, so the diff arrives
    // and failureText() stays empty.
    ASSERT_TRUE(shows(damaged));
    EXPECT_FALSE(controller->failureText());
    const std::vector<Delta> deltas = *controller->diff();
    ASSERT_EQ(deltas.size(), 2u);
    EXPECT_EQ(deltas[0].displayPath(), S("damaged.txt"));
    ASSERT_TRUE(deltas[0].failure);
    EXPECT_EQ(deltas[0].failure->object(), object);
    EXPECT_FALSE(deltas[1].failure);
    // Spelled out because `git show` would have to read the same damaged blob.
    EXPECT_EQ(shownLines(), std::vector<QString>{S("+sound")});
    // The row in the damaged file's place, as the user reads it.
    QStringList rows, tips;
    ASSERT_TRUE(pumpMainUntil(
        [&] {
          // Cleared on each poll so that rows of an earlier try are not counted twice. Both lists
          // grow together, which makes tips[0] the tooltip of rows[0].
          rows.clear();
          tips.clear();
          for (const SimpleDiffStatusBlockView* view :
               controller->textView()->findChildren<SimpleDiffStatusBlockView*>()) {
            // The label's text is HTML; going through a document gives the plain text that is
            // compared and lets a label of bare markup count as empty.
            QTextDocument label;
            label.setHtml(view->label()->text());
            if (view->isVisible() && !label.toPlainText().isEmpty()) {
              rows.append(label.toPlainText());
              tips.append(view->label()->toolTip());
            }
          }
          return !rows.isEmpty();
        },
        30s));
    ASSERT_EQ(rows.size(), 1) << rows.join(S(" | ")).toStdString();
    EXPECT_TRUE(rows[0].startsWith(S("unreadable"))) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].contains(object)) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].contains(QString::fromUtf8(c.shown))) << rows[0].toStdString();
    // The whole of why, which a narrow view cuts, is the row's tooltip.
    EXPECT_TRUE(rows[0].endsWith(tips[0])) << tips[0].toStdString();
    EXPECT_TRUE(tips[0].contains(object)) << tips[0].toStdString();
  }
}
