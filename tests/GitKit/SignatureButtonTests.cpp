/*
 * Follows a commit's signature from the check to what the history shows. A button is given a
 * commit, gets its answer through the repository window it sits in, and turns it into a glyph with
 * a tint, or stays hidden. Its popover holds a controller that lays out signer, key and status
 * label. Checks run in the background, so the tests wait up to 30 seconds for a first answer,
 * while a cached one is expected at once. The tests at the end feed hand-made statuses to the
 * controller and the avatar details and need no repository.
 */
#include "GitCore/git/CommitSignatureResolver.h"
#include "GitKit/historyview/avatars/AvatarImageView.h"
#include "GitKit/historyview/signatures/CodeSignatureAvatarInfo.h"
#include "GitKit/historyview/signatures/CodeSignatureStatusViewController.h"
#include "GitKit/historyview/signatures/SignatureButton.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/controls/Popover.h"
#include "tests/GitKit/FakeAvatarScope.h"
#include "tests/GitKit/SignedCommitsFixture.h"

#include <QLabel>
#include <QLayout>
#include <QStandardItemModel>
#include <QTableView>

using namespace vantry;
using namespace vantry::test;
using platform::ui::SystemColor;
using platform::ui::SystemColors;
using Kind = CodeSignatureStatus::Kind;

namespace {

class SignatureButtonTest : public SignedCommitsTest {
 protected:
  // A button for `sha` in a repository window, once it has its answer.
  SignatureButton* answeredButton(QWidget* window, const QString& sha) {
    auto* button = new SignatureButton(window, &keys);
    button->setOid(oid(sha));
    // A timeout is recorded as a failure but the button is still returned: an ASSERT needs a
    // function that returns void.
    EXPECT_TRUE(
        pumpMainUntil([&] { return button->signatureStatus().has_value(); }, std::chrono::seconds(30)));
    return button;
  }

  FakeAvatarScope avatars;
};

// Null both when there is no popover and when its content is of another type, so the result is
// checked before use.
CodeSignatureStatusViewController* popoverContent(const SignatureButton& button) {
  return button.popover() ? dynamic_cast<CodeSignatureStatusViewController*>(button.popover()->content())
                          : nullptr;
}

}  // namespace

TEST_F(SignatureButtonTest, EachStateHasItsGlyphColourAndDetails) {
  RepositoryWindow* window = attachWindow();
  struct Case {
    const char* name;
    QString sha;
    bool withoutGpg;
    Kind kind;
    QString glyph;  // empty: hidden
    SystemColor colour;
    bool showsPerson;
    QString keyText;
    SystemColor keyColour;
    QString label;
  };
  const QString userKey = user().keyID();
  // The signer is shown only where the key is known, for a good and for a bad signature. An
  // unknown key still shows its id, while an unsigned commit and a missing gpg show a dash in the
  // paler colour.
  const std::vector<Case> cases = {
      {"unsigned", plain, false, Kind::unsigned_, QString(), SystemColor::tertiaryLabel, false, S("\u2014"),
       SystemColor::tertiaryLabel, S("Not Signed")},
      {"good key", good, false, Kind::good, S("\u2713"), SystemColor::tertiaryLabel, true, userKey,
       SystemColor::label, S("Good Signature")},
      {"unknown key", strangers, false, Kind::unverified, S("\u25CF"), SystemColor::systemOrange, false,
       s_stranger->keyID(), SystemColor::label, S("Unable to Verify")},
      {"bad signature", bad, false, Kind::bad, S("\u2716\uFE0E"), SystemColor::systemRed, true, userKey,
       SystemColor::label, S("Bad Signature: BADSIG %1 Temporary Signer <signer@example.com>").arg(userKey)},
      {"gpg missing", alsoGood, true, Kind::unverified, S("\u25CF"), SystemColor::systemOrange, false,
       S("\u2014"), SystemColor::tertiaryLabel, S("Unable to Verify")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The scope must exist before the button is made, since that is when the signature is checked,
    // and it ends with this pass of the loop. Its case uses a commit of its own, because the
    // answer for the good one is already cached by then and would need no gpg.
    std::optional<NoGpgScope> noGpg;
    if (c.withoutGpg) {
      noGpg.emplace();
      ASSERT_TRUE(noGpg->isValid());
    }
    SignatureButton* button = answeredButton(window, c.sha);
    ASSERT_TRUE(button->signatureStatus().has_value());
    EXPECT_EQ(button->signatureStatus()->kind(), c.kind) << button->signatureStatus()->label().toStdString();
    // Only an unsigned commit hides the button. A signature that cannot be verified still shows a
    // dot, so it is not mistaken for a missing one.
    EXPECT_EQ(button->isHidden(), c.glyph.isEmpty());
    if (!c.glyph.isEmpty()) {
      EXPECT_EQ(button->text(), c.glyph);
      // Outside a selected row the colour in use is the button's own tint; the two differ only
      // where a selection turns the glyph white.
      EXPECT_EQ(button->tintColour(), SystemColors::color(c.colour));
      EXPECT_EQ(button->contentTintColour(), SystemColors::color(c.colour));
    }

    // Works for a hidden button too: the unsigned case also gets its popover with the text "Not
    // Signed".
    button->showStatus();
    CodeSignatureStatusViewController* content = popoverContent(*button);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->nameRow().hidden, !c.showsPerson);
    EXPECT_EQ(content->emailRow().hidden, !c.showsPerson);
    // A hidden row also gives up its height, so no gap is left where name and email would be.
    EXPECT_EQ(content->nameRow().height, c.showsPerson ? 17 : 0);
    EXPECT_EQ(content->nameLabel()->text(), c.showsPerson ? S("Temporary Signer") : QString());
    EXPECT_EQ(content->emailLabel()->text(), c.showsPerson ? S("signer@example.com") : QString());
    EXPECT_EQ(content->keyLabel()->text(), c.keyText);
    EXPECT_EQ(content->keyLabel()->palette().color(QPalette::WindowText), SystemColors::color(c.keyColour));
    EXPECT_EQ(content->statusLabel()->text(), c.label);
    EXPECT_EQ(content->avatarView()->info() != nullptr, c.showsPerson);
    // All cases share one window, so popover and button are removed before the next case puts its
    // own there.
    button->popover()->close();
    delete button;
  }
}

TEST_F(SignatureButtonTest, KeyListChangesAskAgainOnlyForShownSignatures) {
  RepositoryWindow* window = attachWindow();
  auto* table = new QTableView(window);
  QStandardItemModel model(2, 1);
  table->setModel(&model);
  // Made without a parent, the buttons have no repository window to ask through. They get one only
  // when setIndexWidget() below puts them into the table.
  auto* signedButton = new SignatureButton(nullptr, &keys);
  auto* unsignedButton = new SignatureButton(nullptr, &keys);
  signedButton->setOid(oid(bad));
  unsignedButton->setOid(oid(plain));
  table->setIndexWidget(model.index(0, 0), signedButton);
  table->setIndexWidget(model.index(1, 0), unsignedButton);
  ASSERT_TRUE(
      pumpMainUntil([&] { return signedButton->signatureStatus() && unsignedButton->signatureStatus(); },
                    std::chrono::seconds(30)));
  EXPECT_EQ(signedButton->text(), S("\u2716\uFE0E"));
  EXPECT_TRUE(unsignedButton->isHidden());

  // The bad answer is cached; dropping the cache makes the next one come
  // from a new check, after the button was hidden.
  resolver()->removeAllCachedSignatures();
  Q_EMIT keys.publicKeyListDidUpdate();
  // Read straight after the signal, without pumping: the old answer is dropped while the signal is
  // handled, and the button stays hidden until the new one arrives.
  EXPECT_FALSE(signedButton->signatureStatus().has_value());
  EXPECT_TRUE(signedButton->isHidden());
  EXPECT_EQ(unsignedButton->signatureStatus()->kind(), Kind::unsigned_)
      << "an unsigned commit is not asked again";
  ASSERT_TRUE(
      pumpMainUntil([&] { return signedButton->signatureStatus().has_value(); }, std::chrono::seconds(30)));
  // The same answer comes back, so what is tested is the asking and not a change of the result.
  EXPECT_EQ(signedButton->signatureStatus()->kind(), Kind::bad);
  EXPECT_FALSE(signedButton->isHidden());
}

TEST_F(SignatureButtonTest, TheSelectedRowOfTheFocusedTableIsWhite) {
  RepositoryWindow* window = attachWindow();
  auto* table = new QTableView(window);
  QStandardItemModel model(2, 1);
  table->setModel(&model);
  auto* button = new SignatureButton(nullptr, &keys);
  button->setOid(oid(bad));
  table->setIndexWidget(model.index(0, 0), button);
  auto* other = new QLabel(window);
  window->resize(300, 200);
  window->show();
  ASSERT_TRUE(pumpMainUntil([&] { return button->signatureStatus().has_value(); }, std::chrono::seconds(30)));
  const QColor red = SystemColors::color(SystemColor::systemRed);
  EXPECT_EQ(button->contentTintColour(), red);

  // A label does not accept the focus by default. It needs a policy before it can hold the focus
  // in place of the table.
  other->setFocusPolicy(Qt::StrongFocus);
  other->setFocus();
  table->selectRow(0);
  EXPECT_EQ(button->contentTintColour(), red) << "selected in a table without the focus";
  table->setFocus();
  // The row was already selected, and selecting it again would change nothing. Clearing it first
  // makes a real selection change happen while the table has the focus.
  table->clearSelection();
  table->selectRow(0);
  EXPECT_EQ(button->contentTintColour(), QColor(Qt::white));
  // Selecting row 1 takes the selection away from the button's row, which must bring its own
  // colour back although the table keeps the focus.
  table->selectRow(1);
  EXPECT_EQ(button->contentTintColour(), red);
  window->hide();
}

TEST_F(SignatureButtonTest, MovingToAnotherWindowForgetsTheStateAndAsksAgain) {
  RepositoryWindow* window = attachWindow();
  RepositoryWindow* second = attachWindow();
  SignatureButton* button = answeredButton(window, good);
  EXPECT_EQ(button->signatureStatus()->kind(), Kind::good);
  // Cached now: the answer comes at once, so the forgotten state shows only
  // through a resolver that cannot answer (no repository window).
  auto* loose = new QWidget();
  button->setParent(loose);
  EXPECT_FALSE(button->signatureStatus().has_value());
  EXPECT_TRUE(button->isHidden());
  button->setParent(second);
  // Read without waiting: the second window answers from the cache during setParent().
  EXPECT_EQ(button->signatureStatus()->kind(), Kind::good);
  EXPECT_FALSE(button->isHidden());
  // Has no parent that would delete it. The button has moved to the second window by now and is
  // not deleted along with it.
  delete loose;
}

TEST(SignatureButton, WithoutCommitOrResolverStaysHiddenAndAsksNothing) {
  QWidget window;
  auto* button = new SignatureButton(&window);
  // Asked before any commit is set, so there is nothing to look up and the button must simply stay
  // hidden.
  button->requestStatus();
  EXPECT_TRUE(button->isHidden());
  // The id is well formed, so the only thing missing now is a repository window to answer for it.
  button->setOid(*OID::fromRawValue(S("0123456789abcdef0123456789abcdef01234567")));
  EXPECT_FALSE(button->signatureStatus().has_value()) << "no repository behind the window";
  EXPECT_TRUE(button->isHidden());
}

TEST(CodeSignatureStatusViewController, SizesAndMarginsFollowTheStatus) {
  FakeAvatarScope avatars;
  CodeSignatureStatusViewController controller;
  EXPECT_EQ(controller.statusLabel()->text(), QString()) << "no status";
  EXPECT_EQ(controller.keyLabel()->text(), S("\u2014"));
  EXPECT_TRUE(controller.nameRow().hidden);
  // No status has been set, so the values are at most a dash wide and the lower limit of 48
  // decides the width.
  EXPECT_EQ(controller.valueColumnWidth(), 48) << "narrow values keep the minimum width";

  CodeSigningKeyInfo key;
  key.name = S("Ada Lovelace");
  key.email = S("ada@example.com");
  key.keyID = S("0123456789ABCDEF");
  controller.setStatus(CodeSignatureStatus::good(key));
  EXPECT_GT(controller.valueColumnWidth(), 48);
  // The column has to be at least as wide as the email, or the address would be cut off.
  EXPECT_GE(controller.valueColumnWidth(), controller.emailLabel()->sizeHint().width());

  const QPoint before = controller.grid()->pos();
  controller.setMargin(5);
  // The grid moves from a margin of 20 to one of 5, so by 15 to the left and 15 up. The position
  // is read without pumping the loop, which means that the new layout is applied inside
  // setMargin().
  EXPECT_EQ(controller.grid()->pos(), before - QPoint(15, 15)) << "every edge moved at once";
  EXPECT_EQ(controller.layout()->contentsMargins(), QMargins(5, 5, 5, 5));

  // A key with nothing but an id is what an unknown signer leaves: the name and email rows go
  // away, and the id stays readable.
  CodeSigningKeyInfo keyOnly;
  keyOnly.keyID = S("FEDCBA9876543210");
  const auto shownBefore = controller.avatarView()->info();
  controller.setStatus(CodeSignatureStatus::unverified(keyOnly));
  EXPECT_TRUE(controller.nameRow().hidden);
  EXPECT_EQ(controller.emailRow().height, 0);
  // The pointers are compared, so even a new object with equal contents would fail here.
  EXPECT_EQ(controller.avatarView()->info(), shownBefore) << "the avatar is left as it was";
  EXPECT_EQ(controller.keyLabel()->text(), S("FEDCBA9876543210"));
  EXPECT_EQ(controller.statusLabel()->text(), S("Unable to Verify"));
}

TEST(CodeSignatureAvatarInfo, AnswersFromTheKeyDetails) {
  CodeSigningKeyInfo key;
  key.name = S("Ada King Lovelace");
  key.email = S("ada@example.com");
  const CodeSignatureAvatarInfo signer(CodeSignatureStatus::bad(key));
  EXPECT_EQ(signer.email(), S("ada@example.com"));
  // Initials come from the first and the last word, so the middle name is skipped: "Ada King
  // Lovelace" gives AL and not AKL.
  EXPECT_EQ(signer.initials(), S("AL"));
  EXPECT_EQ(signer.avatarURL(), QUrl(S("avatar://ada@example.com")));
  EXPECT_FALSE(signer.hasTooltip());

  // An unsigned commit and a missing status are treated alike. The details are absent and not
  // empty strings, so a caller can tell "nobody" from a signer with a blank field.
  for (const std::optional<CodeSignatureStatus>& status :
       {std::optional<CodeSignatureStatus>(CodeSignatureStatus::unsignedStatus()),
        std::optional<CodeSignatureStatus>()}) {
    const CodeSignatureAvatarInfo nobody(status);
    EXPECT_EQ(nobody.email(), std::nullopt);
    EXPECT_EQ(nobody.avatarURL(), std::nullopt);
    EXPECT_EQ(nobody.initials(), std::nullopt);
  }
}
