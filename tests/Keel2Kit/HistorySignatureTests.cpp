#include "GitCore/git/CodeSignatureStatus.h"
#include "GitCore/git/CommitSignatureResolver.h"
#include "GitCore/git/GPGBinaryManager.h"
#include "GitKit/document/GPGStateTracker.h"
#include "GitKit/historyview/list/CommitListModel.h"
#include "GitKit/historyview/list/CommitListTableView.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "GitKit/historyview/rows/CommitCellView.h"
#include "GitKit/historyview/rows/CommitView.h"
#include "GitKit/historyview/signatures/CodeSignatureButton.h"
#include "GitKit/historyview/signatures/CodeSignatureView.h"
#include "platform/UserDefaults.h"
#include "platform/ui/controls/Popover.h"
#include "platform/ui/document/DocumentController.h"
#include "tests/GitKit/FakeAvatarScope.h"
#include "tests/GitKit/SignedCommitsFixture.h"
#include "tests/Keel2Kit/RepositoryWindowFixture.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QStandardPaths>
#include <QTest>

using namespace vantry;
using namespace std::chrono_literals;
using test::pumpMainUntil;
using Kind = CodeSignatureStatus::Kind;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// The history of a repository window with a commit in every signature
// state, newest first: one whose message was changed after it was signed
// (bad), one signed with the user's key (good), one signed with a key the
// user does not have (unverified) and an unsigned one. Each test makes its
// own keys in its own GnuPG homes; the user's is that of the gpg in use while
// it runs.
class HistorySignatures : public test::RepositoryWindowFixture {
 protected:
  void SetUp() override {
    RepositoryWindowFixture::SetUp();
    if (QStandardPaths::findExecutable(S("gpg")).isEmpty()) GTEST_SKIP() << "gpg is not installed";
    platform::UserDefaults::standard().setValue(S("featureToggle.gpg"), true);
    user.emplace(S("Temporary Signer <signer@example.com>"));
    stranger.emplace(S("Somebody Else <stranger@example.com>"));
    ASSERT_TRUE(user->isValid() && stranger->isValid());

    write(S("a.txt"), "a\n");
    plain = commitAll(S("plain"));
    strangers = signedCommit(*stranger, S("stranger@example.com"), S("signed by a stranger"));
    userScope.emplace(*user);
    good = signedCommit(*user, S("signer@example.com"), S("signed well"));
    bad = tampered(signedCommit(*user, S("signer@example.com"), S("signed well again")));
    git({S("update-ref"), S("refs/heads/main"), bad});
    // The gpg executable is looked for only while the feature is on.
    GPGBinaryManager::shared().refresh();
    ASSERT_EQ(GPGBinaryManager::shared().firstBinaryPath(), user->program());

    openDocument();
    // Open, as the application's documents are: the key tracker reaches
    // their signature caches through the document controller.
    platform::ui::DocumentController::shared().addDocument(document);
    showWindow();
    list = document->window()->commitListViewController();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(pumpMainUntil([&] { return list->model() && list->model()->rowCount() == 4; }, 30s));
  }

  void TearDown() override {
    if (document) platform::ui::DocumentController::shared().removeDocument(document.get());
    RepositoryWindowFixture::TearDown();
    // The closed window goes now, not whenever a later test happens to
    // serve deferred deletions: some count the windows left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    userScope.reset();
    platform::UserDefaults::standard().setValue(S("featureToggle.gpg"), false);
  }

  QString signedCommit(const test::GpgHome& home, const QString& signer, const QString& message) {
    git({S("-c"), S("gpg.program=") + home.program(), S("-c"), S("user.signingkey=") + signer, S("commit"),
         S("-q"), S("--allow-empty"), S("-S"), S("-m"), message});
    return git({S("rev-parse"), S("HEAD")});
  }

  // `sha` written again with its message changed and its signature kept.
  QString tampered(const QString& sha) {
    QString object = git({S("cat-file"), S("commit"), sha});
    object.replace(S("signed well"), S("signed badly"));
    write(S(".git/tampered"), (object + QLatin1Char('\n')).toUtf8());
    return git({S("hash-object"), S("-t"), S("commit"), S("-w"), path(S(".git/tampered"))});
  }

  int rowOf(const QString& sha) const {
    for (int row = 0; row < 4; ++row) {
      const std::optional<Changeset> changeset = list->changeset(row);
      if (changeset && changeset->commit() && changeset->commit()->oid().rawValue() == sha) return row;
    }
    return -1;
  }
  CommitView* commitView(const QString& sha) const {
    auto* row = dynamic_cast<CommitCellView*>(list->tableView()->rowView(rowOf(sha), false));
    return row ? row->commitView() : nullptr;
  }
  // The glyph of the row showing `sha`, as the row has it now.
  CodeSignatureButton* glyph(const QString& sha) const {
    CommitView* view = commitView(sha);
    return view ? view->signatureView() : nullptr;
  }
  Kind kindShown(const QString& sha) const {
    CodeSignatureButton* button = glyph(sha);
    return button ? button->status().kind() : Kind::unsigned_;
  }
  // Every row shows what its commit's check gives, and the key tracker has
  // read the user's keys; the unsigned row has been answered, with no glyph.
  bool settles() const {
    return pumpMainUntil(
        [&] {
          return !GPGStateTracker::shared().isRefreshing() && kindShown(bad) == Kind::bad &&
                 kindShown(good) == Kind::good && kindShown(strangers) == Kind::unverified && !glyph(plain) &&
                 document->repositoryController()
                     ->commitSignatureResolver()
                     ->cachedStatus(*OID::fromRawValue(plain))
                     .has_value();
        },
        30s);
  }

  test::FakeAvatarScope avatars;
  std::optional<test::GpgHome> user, stranger;
  std::optional<test::GpgProgramScope> userScope;
  QString plain, strangers, good, bad;
  CommitListViewController* list = nullptr;
};

}  // namespace

TEST_F(HistorySignatures, EachRowShowsItsCommitsSignatureAndOpensItsDetails) {
  ASSERT_TRUE(settles());
  struct Case {
    const char* name;
    QString sha;
    QString symbol;  // empty: nothing drawn
    QString owner;
    QString keyID;
    QString label;
  };
  const std::vector<Case> cases = {
      {"bad after tampering", bad, S("xmark"), S("Temporary Signer"), user->keyID(),
       S("Bad Signature: BADSIG %1 Temporary Signer <signer@example.com>").arg(user->keyID())},
      {"good", good, S("checkmark"), S("Temporary Signer"), user->keyID(), S("Good Signature")},
      {"unknown key", strangers, S("questionmark.circle.fill"), QString(), stranger->keyID(),
       S("Unable to Verify")},
      {"unsigned", plain, QString(), QString(), QString(), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.symbol.isEmpty()) {
      ASSERT_NE(commitView(c.sha), nullptr);
      EXPECT_EQ(glyph(c.sha), nullptr) << "nothing drawn, nothing to click";
      continue;
    }
    // A late refresh of the list may have given the row a new glyph, not
    // yet laid out.
    ASSERT_TRUE(pumpMainUntil([&] {
      const CodeSignatureButton* shown = glyph(c.sha);
      return shown && shown->symbolName() == c.symbol && shown->isVisible() && !shown->rect().isEmpty();
    }));
    CodeSignatureButton* button = glyph(c.sha);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->oid(), OID::fromRawValue(c.sha));
    EXPECT_EQ(button->symbolName(), c.symbol);
    CommitView* row = commitView(c.sha);
    // It sits on the second line, past the subject.
    EXPECT_GE(button->geometry().left(), row->subjectRect().right());
    EXPECT_GT(button->geometry().center().y(), row->height() / 2);
    ASSERT_TRUE(button->isVisible());
    ASSERT_FALSE(button->rect().isEmpty());
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    ASSERT_TRUE(button->isShowingPopover());
    const QPointer<platform::ui::Popover> popover = button->popover();
    ASSERT_TRUE(popover && popover->isVisible());
    const auto* details = popover->content()->findChild<CodeSignatureView*>();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->nameLabel()->text(), c.owner);
    EXPECT_EQ(details->keyLabel()->text(), c.keyID);
    EXPECT_EQ(details->statusLabel()->text(), c.label);
    // A late refresh of the list may give the row a new glyph meanwhile.
    const QPointer<CodeSignatureButton> clicked = button;
    QTest::keyClick(popover.data(), Qt::Key_Escape);
    EXPECT_TRUE(pumpMainUntil([&] { return !popover; }));
    EXPECT_TRUE(!clicked || !clicked->isShowingPopover());
  }
}

// The selected row of the focused history turns its glyph white; the
// others keep their colours.
TEST_F(HistorySignatures, TheSelectedRowsGlyphTakesTheHighlight) {
  ASSERT_TRUE(settles());
  Keel2BaseRepoWindow* window = document->window();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  list->tableView()->setFocus();
  ASSERT_TRUE(pumpMainUntil([&] { return window->isActiveWindow() && list->tableView()->hasFocus(); }));
  list->selectRows({rowOf(bad)});
  ASSERT_TRUE(pumpMainUntil([&] { return glyph(bad) && glyph(bad)->isHighlighted(); }));
  EXPECT_EQ(glyph(bad)->glyphColour(), QColor(Qt::white));
  EXPECT_FALSE(glyph(good)->isHighlighted());
  EXPECT_NE(glyph(good)->glyphColour(), QColor(Qt::white));

  list->selectRows({rowOf(good)});
  ASSERT_TRUE(pumpMainUntil([&] { return glyph(good)->isHighlighted() && !glyph(bad)->isHighlighted(); }));
  EXPECT_EQ(glyph(good)->glyphColour(), QColor(Qt::white));
  EXPECT_NE(glyph(bad)->glyphColour(), QColor(Qt::white));
}

// Once the user trusts the stranger's key, the key tracker sees a new
// public key, the repository checks its signatures again and the row that
// could not be verified shows a good signature.
TEST_F(HistorySignatures, ANewTrustedKeyTurnsTheUnverifiedRowGood) {
  ASSERT_TRUE(settles());
  ASSERT_TRUE(user->trustKeyOf(*stranger));
  GPGStateTracker::shared().refresh();
  // The rows may be laid out again meanwhile: each is looked up afresh.
  EXPECT_TRUE(pumpMainUntil(
      [&] {
        return !GPGStateTracker::shared().isRefreshing() && kindShown(strangers) == Kind::good &&
               kindShown(good) == Kind::good && kindShown(bad) == Kind::bad;
      },
      30s));
}
