/*
 * Builds a small git repository, opens it as a document and checks what the commit card displays
 * for a root commit, a merge, a long message, a blank message and no commit at all. The fixture
 * runs its git commands before it opens the document, then waits for the tag to be loaded, so that
 * the tests can count on reference chips. A test attaches a window to the document first, makes a
 * card under that window and feeds it through setCommit, at times twice in a row to see what is
 * replaced and what stays.
 */
#include "GitCore/repository/ReferenceManager.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/document/RepositoryWindowController.h"
#include "GitKit/historyview/avatars/AvatarView.h"
#include "GitKit/historyview/avatars/CommitAvatarInfo.h"
#include "GitKit/historyview/references/CommitReferenceStackView.h"
#include "GitKit/historyview/references/ReferenceChip.h"
#include "GitKit/historyview/summary/CommitSummaryViewController.h"
#include "GitKit/historyview/summary/PlaceholderLabel.h"
#include "tests/GitKit/FakeAvatarScope.h"
#include "tests/GitKit/RepositoryDocumentFixture.h"

#include <QLabel>

using namespace vantry;
using namespace vantry::test;

namespace {

class CommitSummaryViewTest : public RepositoryDocumentTest {
 protected:
  void SetUp() override {
    root = repo.commitFile(S("a.txt"), S("one\n"), S("Root"));
    repo.git({S("checkout"), S("-q"), S("-b"), S("topic")});
    topic = repo.commitFile(S("b.txt"), S("topic\n"), S("Topic work"));
    repo.git({S("checkout"), S("-q"), S("main")});
    // The branches diverge in different files, a.txt here and b.txt on topic, so the merge below
    // goes through without a conflict.
    repo.commitFile(S("a.txt"), S("two\n"), S("Main work"));
    repo.git({S("merge"), S("-q"), S("--no-ff"), S("-m"), S("Merge branch 'topic'"), S("topic")});
    merge = repo.head();
    // The author wrote it long before it was committed.
    repo.writeFile(S("c.txt"), S("c\n"));
    repo.git({S("add"), S("c.txt")});
    // --date sets the author date alone. The committer date stays a different moment, which lets a
    // test tell which of the two the card displays.
    repo.git({S("commit"), S("-q"), S("--date=@1600000000 +0000"), S("-m"), longMessage()});
    longCommit = repo.head();
    // Git by default strips this message down to nothing, which --allow-empty-message lets
    // through. --allow-empty is needed as well, since nothing is staged.
    repo.git({S("commit"), S("-q"), S("--allow-empty"), S("--allow-empty-message"), S("-m"), S(" \n\t\n")});
    blank = repo.head();
    repo.git({S("tag"), S("v1")});
    document = openDocument(repo);
    // The reference manager can still be null, or not know the tag yet, just after opening.
    // Without this wait the chip checks would depend on timing.
    ASSERT_TRUE(pumpMainUntil([&] {
      const auto references = document->repositoryController()->referenceManager();
      return references && references->tags(oid(blank)).size() == 1;
    }));
  }

  // Blank lines surround the text and also separate its paragraphs: the outer ones must not reach
  // the card, the inner ones must.
  static QString longMessage() {
    QString message = S("\n\nA subject that goes on and on about what changed\n\nFirst paragraph.\n\n");
    for (int i = 1; i <= 40; ++i) message += S("Line %1 of a long explanation.\n").arg(i);
    return message + S("\n\n");
  }

  RepositoryWindow* attachWindow() {
    auto made = std::make_unique<RepositoryWindowController>(std::make_unique<RepositoryWindow>());
    // The raw pointer is taken before the move, because made is null afterwards.
    auto* window = qobject_cast<RepositoryWindow*>(made->window());
    document->addRepositoryWindowController(std::move(made));
    return window;
  }

  // The parsed id is dereferenced without a check, so sha has to be a full, valid id such as the
  // repository helpers return.
  static OID oid(const QString& sha) { return *OID::fromRawValue(sha); }

  // Members are destroyed in reverse order: the document goes first, then the repository it was
  // opened from, and the avatar scope last.
  FakeAvatarScope avatars;
  GitRepo repo;
  QString root, topic, merge, longCommit, blank;
  std::shared_ptr<RepositoryDocument> document;
};

// Uses the card's own formatter, so a comparison is about which moment is shown and does not
// depend on locale or time zone.
QString expectedDate(qint64 seconds) {
  return CommitSummaryViewController::formattedDate(QDateTime::fromSecsSinceEpoch(seconds));
}

}  // namespace

TEST_F(CommitSummaryViewTest, ShowsTheFieldsOfEachCommit) {
  struct Case {
    const char* name;
    QString sha;
    QString message;
    QString placeholder;
    // Among the cases only the last commit has references: main points to it and it bears v1.
    bool chips;
  };
  QString longText = longMessage().trimmed();
  const std::vector<Case> cases = {
      {"root", root, S("Root"), S("--"), false},
      {"merge", merge, S("Merge branch 'topic'"), S("--"), false},
      {"long message, blank lines around it", longCommit, longText, S("--"), false},
      {"a message of white space only", blank, QString(), S("--"), true},
  };
  RepositoryWindow* window = attachWindow();
  // One card serves all cases, so a field left over from the previous commit would fail the next
  // case.
  auto* card = new CommitSummaryViewController(window);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Commit commit = this->commit(*document, c.sha);
    card->setCommit(commit);
    EXPECT_EQ(card->shaLabel()->text(), c.sha.left(7));
    EXPECT_EQ(card->shaLabel()->toolTip(), c.sha);
    EXPECT_EQ(card->messageLabel()->text(), c.message);
    EXPECT_EQ(card->messageLabel()->placeholderText(), c.placeholder);
    EXPECT_EQ(card->dateLabel()->text(),
              CommitSummaryViewController::formattedDate(*commit.author()->date()));
    const auto* avatar = dynamic_cast<const CommitAvatarInfo*>(card->imageView()->info().get());
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->type(), AvatarType::combined);
    EXPECT_EQ(avatar->commit(), commit);
    EXPECT_EQ(card->referenceStack()->oid(), commit.oid());
    EXPECT_EQ(card->referenceStack()->chips().isEmpty(), !c.chips);
  }
  // These two check the expected text itself, not the card: trimming must have left the inner
  // blank lines and started at the subject.
  EXPECT_TRUE(longText.contains(S("First paragraph.\n\nLine 1"))) << "blank lines inside stay";
  EXPECT_TRUE(longText.startsWith(S("A subject")));

  card->setCommit(commit(*document, longCommit));
  EXPECT_EQ(card->dateLabel()->text(), expectedDate(1600000000)) << "the author's date, not the committer's";
}

TEST_F(CommitSummaryViewTest, WithoutACommitSaysAStashOrPatchWasApplied) {
  RepositoryWindow* window = attachWindow();
  auto* card = new CommitSummaryViewController(window);
  // A commit with chips goes in first, since on a fresh card the checks for empty fields would
  // pass without anything being cleared.
  card->setCommit(commit(*document, blank));
  ASSERT_FALSE(card->referenceStack()->chips().isEmpty());
  card->setCommit(std::nullopt);
  EXPECT_EQ(card->messageLabel()->text(), QString());
  EXPECT_EQ(card->messageLabel()->placeholderText(), S("Applied Stash or Patch"));
  EXPECT_EQ(card->dateLabel()->text(), QString());
  EXPECT_EQ(card->shaLabel()->text(), QString());
  EXPECT_EQ(card->shaLabel()->toolTip(), QString());
  EXPECT_TRUE(card->referenceStack()->chips().isEmpty());
  const auto* avatar = dynamic_cast<const CommitAvatarInfo*>(card->imageView()->info().get());
  ASSERT_NE(avatar, nullptr);
  EXPECT_EQ(avatar->type(), AvatarType::combined);
  EXPECT_EQ(avatar->commit(), std::nullopt);
  EXPECT_FALSE(card->referenceStack()->includeConflictReferences());
  EXPECT_EQ(card->referenceStack()->gravity(), ReferenceStackView::Gravity::trailing);
}

TEST_F(CommitSummaryViewTest, TheSameCommitAgainKeepsItsChips) {
  RepositoryWindow* window = attachWindow();
  auto* card = new CommitSummaryViewController(window);
  card->setCommit(commit(*document, blank));
  ASSERT_FALSE(card->referenceStack()->chips().isEmpty());
  const ReferenceChip* chip = card->referenceStack()->chips().first();
  card->titleLabel()->setText(S("Ours"));
  card->setCommit(commit(*document, blank));
  // Compares addresses, not contents: the chip has to be the same widget, not an equal one built
  // anew.
  EXPECT_EQ(card->referenceStack()->chips().first(), chip);
  EXPECT_EQ(card->titleLabel()->text(), S("Ours")) << "the owner's title stays";
}
