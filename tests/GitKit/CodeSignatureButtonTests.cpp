/*
 * Checks the button that shows a commit's signature state, and the details view in its popover,
 * against commits that are really signed, badly signed or unsigned. The answers arrive
 * asynchronously from the resolver, so the tests run the event loop until the button's status or
 * the resolver's cache shows the expected result. Later tests follow the re-check task that a key
 * list change starts: a newer one replaces it, and hiding the button cancels it. The last test
 * builds the details view directly from a status, without a button or a resolver.
 */
#include "GitCore/git/CommitSignatureResolver.h"
#include "GitKit/historyview/avatars/AvatarView.h"
#include "GitKit/historyview/signatures/CodeSignatureButton.h"
#include "GitKit/historyview/signatures/CodeSignatureView.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/controls/Popover.h"
#include "tests/GitKit/FakeAvatarScope.h"
#include "tests/GitKit/SignedCommitsFixture.h"

#include <QLabel>
#include <QTest>

using namespace vantry;
using namespace vantry::test;
using platform::ui::SystemColor;
using platform::ui::SystemColors;
using Kind = CodeSignatureStatus::Kind;

namespace {

class CodeSignatureButtonTest : public SignedCommitsTest {
 protected:
  // A shown button for `sha`, once it shows `kind`. Unsigned is also the
  // state before any answer: then the resolver's cache tells that it asked.
  std::unique_ptr<CodeSignatureButton> shownButton(const QString& sha, Kind kind) {
    // The button has no parent widget here, so the returned pointer is its only owner.
    auto button = std::make_unique<CodeSignatureButton>(oid(sha), resolver(), false, nullptr, &keys);
    button->show();
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value. After a timeout the button is still returned, and the caller has to check its status.
    EXPECT_TRUE(pumpMainUntil(
        [&] {
          return kind == Kind::unsigned_ ? resolver()->cachedStatus(oid(sha)).has_value()
                                         : button->status().kind() == kind;
        },
        std::chrono::seconds(30)));
    return button;
  }

  FakeAvatarScope avatars;
};

// Gives null while no popover is open, or when its content holds no details view. The search goes
// through all descendants, so the view may sit at any depth below the content widget.
CodeSignatureView* popoverView(const CodeSignatureButton& button) {
  return button.popover() ? button.popover()->content()->findChild<CodeSignatureView*>() : nullptr;
}

}  // namespace

TEST_F(CodeSignatureButtonTest, EachStateHasItsSymbolColoursAndDetails) {
  struct Case {
    const char* name;
    QString sha;
    bool withoutGpg;
    Kind kind;
    QString symbol;
    SystemColor colour;
    // Good and bad signatures turn white on a highlighted row; the "unable to verify" glyph keeps
    // its colour.
    bool whiteWhenHighlighted;
    QString owner;  // name and e-mail shown
    QString keyID;
    QString label;
  };
  const QString userKey = user().keyID();
  // The row without gpg uses a commit that no other row shows, so none of them can have left an
  // answer for it in the resolver's cache. In the bad row the user's key ID replaces %1 in the
  // expected label.
  const std::vector<Case> cases = {
      {"unsigned", plain, false, Kind::unsigned_, QString(), SystemColor::clear, false, QString(), QString(),
       S("Not Signed")},
      {"good key", good, false, Kind::good, S("checkmark"), SystemColor::tertiaryLabel, true,
       S("Temporary Signer"), userKey, S("Good Signature")},
      {"unknown key", strangers, false, Kind::unverified, S("questionmark.circle.fill"),
       SystemColor::secondaryLabel, false, QString(), s_stranger->keyID(), S("Unable to Verify")},
      {"bad signature", bad, false, Kind::bad, S("xmark"), SystemColor::systemRed, true,
       S("Temporary Signer"), userKey,
       S("Bad Signature: BADSIG %1 Temporary Signer <signer@example.com>").arg(userKey)},
      {"gpg missing", alsoGood, true, Kind::unverified, S("questionmark.circle.fill"),
       SystemColor::secondaryLabel, false, QString(), QString(), S("Unable to Verify")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made before the button, so gpg is already out of reach when the button asks, and destroyed
    // after it. It lasts for one pass of the loop, so the next row finds gpg again.
    std::optional<NoGpgScope> noGpg;
    if (c.withoutGpg) {
      noGpg.emplace();
      ASSERT_TRUE(noGpg->isValid());
    }
    const std::unique_ptr<CodeSignatureButton> button = shownButton(c.sha, c.kind);
    EXPECT_EQ(button->status().kind(), c.kind) << button->status().label().toStdString();
    EXPECT_EQ(button->symbolName(), c.symbol);
    EXPECT_EQ(button->isHeavy(), c.kind == Kind::unverified);
    // An unsigned commit has neither glyph nor popover. The row ends here because the checks below
    // need both.
    if (c.symbol.isEmpty()) {
      EXPECT_EQ(button->sizeHint(), QSize(0, 0)) << "nothing drawn";
      QTest::mouseClick(button.get(), Qt::LeftButton);
      EXPECT_FALSE(button->isShowingPopover()) << "nothing to click";
      continue;
    }
    EXPECT_EQ(button->glyphColour(), SystemColors::color(c.colour));
    button->setHighlighted(true);
    EXPECT_EQ(button->glyphColour(),
              c.whiteWhenHighlighted ? QColor(Qt::white) : SystemColors::color(c.colour));

    // Gives the button the size of its glyph, so that the centre of its rectangle is a point on
    // the glyph.
    button->adjustSize();
    QTest::mouseClick(button.get(), Qt::LeftButton, {}, button->rect().center());
    ASSERT_TRUE(button->isShowingPopover());
    const CodeSignatureView* details = popoverView(*button);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->nameLabel()->text(), c.owner);
    EXPECT_EQ(details->emailLabel()->text(), c.owner.isEmpty() ? QString() : S("signer@example.com"));
    EXPECT_EQ(details->keyLabel()->text(), c.keyID);
    EXPECT_EQ(details->statusLabel()->text(), c.label);
    // Both positions are global, because the popover is a window of its own.
    EXPECT_GT(button->popover()->geometry().top(), button->mapToGlobal(QPoint(0, 0)).y())
        << "it hangs below the glyph";
    // Closes the popover before the button it belongs to is destroyed at the end of this pass.
    button->setShowingPopover(false);
  }
}

TEST_F(CodeSignatureButtonTest, ClosingThePopoverClearsItsState) {
  QWidget window;
  window.resize(200, 100);
  // The window is the parent and deletes the button, so the test must not delete it.
  auto* button = new CodeSignatureButton(oid(good), resolver(), false, &window, &keys);
  button->move(10, 10);
  window.show();
  ASSERT_TRUE(pumpMainUntil([&] { return button->status().kind() == Kind::good; }, std::chrono::seconds(30)));
  // The size hint is empty until a signature is known, so the resize has to come after the wait.
  // The window has no layout that would do it.
  button->resize(button->sizeHint());
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  ASSERT_TRUE(button->isShowingPopover());
  // A QPointer becomes null when its object is deleted, so the wait below ends only once the
  // popover is really destroyed and not merely hidden.
  QPointer<platform::ui::Popover> popover = button->popover();
  // The open popup takes the press; outside itself it closes.
  // The popup closes itself (Escape here; a click elsewhere in the
  // application goes the same way); the button learns it from the popover.
  QTest::keyClick(popover.data(), Qt::Key_Escape);
  EXPECT_TRUE(pumpMainUntil([&] { return !popover; }));
  EXPECT_FALSE(button->isShowingPopover());
}

TEST_F(CodeSignatureButtonTest, KeyListChangesCheckAgainOnlyThroughTheNewestRecheck) {
  CodeSignatureButton button(oid(good), resolver(), false, nullptr, &keys);
  // Never shown: only the re-checks ask.
  Q_EMIT keys.publicKeyListDidUpdate();
  // Held as shared pointers, so that both tasks can still be examined after the button has let go
  // of them.
  const std::shared_ptr<CodeSignatureButton::Task> first = button.task();
  Q_EMIT keys.publicKeyListDidUpdate();
  const std::shared_ptr<CodeSignatureButton::Task> second = button.task();
  ASSERT_NE(first, second);
  // A task asks only after control returns to the event loop. The second signal comes before that,
  // so the first task is cancelled while it has still asked nothing.
  EXPECT_TRUE(first->isCancelled());
  ASSERT_TRUE(pumpMainUntil([&] { return second->hasAsked(); }));
  EXPECT_FALSE(first->hasAsked()) << "cancelled before it asked";
  ASSERT_TRUE(pumpMainUntil([&] { return button.status().kind() == Kind::good; }, std::chrono::seconds(30)));

  // Cancelled while it waits for the resolver, it still stores the answer.
  CodeSignatureButton waiting(oid(bad), resolver(), false, nullptr, &keys);
  // Empties the cache, so that an earlier answer for the bad commit cannot take the place of the
  // one awaited here.
  resolver()->removeAllCachedSignatures();
  // Called directly and not through the signal, because `button` above listens to the same `keys`
  // and would start a re-check as well.
  waiting.publicKeyListDidUpdate();
  const std::shared_ptr<CodeSignatureButton::Task> asking = waiting.task();
  ASSERT_TRUE(pumpMainUntil([&] { return asking->hasAsked(); }));
  // Cancelling stops a task that has not asked yet. This one already has, so its answer must still
  // reach the button.
  asking->cancel();
  EXPECT_TRUE(pumpMainUntil([&] { return waiting.status().kind() == Kind::bad; }, std::chrono::seconds(30)));
}

TEST_F(CodeSignatureButtonTest, DisappearingCancelsThePendingRecheck) {
  const std::unique_ptr<CodeSignatureButton> button = shownButton(good, Kind::good);
  Q_EMIT keys.publicKeyListDidUpdate();
  const std::shared_ptr<CodeSignatureButton::Task> pending = button->task();
  ASSERT_NE(pending, nullptr);
  button->hide();
  // Hiding does two things: the button drops the task, and the task itself is marked as cancelled.
  EXPECT_EQ(button->task(), nullptr);
  EXPECT_TRUE(pending->isCancelled());
  // Runs the event loop past a zero timer, which gives the pending task its chance to ask. Without
  // this the last check would prove nothing.
  ASSERT_TRUE(pumpMainPastTimer(std::chrono::milliseconds(0)));
  EXPECT_FALSE(pending->hasAsked());
}

TEST(CodeSignatureButton, WithoutCommitOrResolverAsksNothing) {
  GPGStateTracker keys({[]() -> std::optional<QString> { return std::nullopt; }, [] { return false; }});
  ASSERT_TRUE(pumpMainUntil([&] { return !keys.isRefreshing(); }));
  CodeSignatureButton button(std::nullopt, nullptr, false, nullptr, &keys);
  button.show();
  // Both ways to start a check, showing the button and a key list change, have now been tried, and
  // neither may create a task.
  Q_EMIT keys.publicKeyListDidUpdate();
  EXPECT_EQ(button.task(), nullptr);
  EXPECT_TRUE(button.status().isUnsigned());
  EXPECT_EQ(button.sizeHint(), QSize(0, 0));
}

TEST(CodeSignatureView, ABadSignatureWithoutOwnerShowsOnlyItsLabel) {
  FakeAvatarScope avatars;
  // With an empty key there is no name to take initials from, so the avatar falls back to a
  // symbol, and the status label has no colon or detail after it.
  CodeSignatureView view(CodeSignatureStatus::bad({}));
  EXPECT_EQ(view.nameLabel()->text(), QString());
  EXPECT_EQ(view.emailLabel()->text(), QString());
  EXPECT_EQ(view.keyLabel()->text(), QString());
  EXPECT_EQ(view.statusLabel()->text(), S("Bad Signature"));
  EXPECT_EQ(view.avatarView()->content(), AvatarView::Content::symbol);

  CodeSigningKeyInfo key;
  key.name = S("Ada Lovelace");
  key.email = S("ada@example.com");
  key.keyID = S("0123456789ABCDEF");
  CodeSignatureView unsignedView(CodeSignatureStatus::unsignedStatus());
  EXPECT_EQ(unsignedView.statusLabel()->text(), S("Not Signed"));

  CodeSignatureView signer(CodeSignatureStatus::good(key));
  signer.show();
  // The layout sets the final positions when the window is shown, so the edges can be measured
  // only after this wait.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&signer));
  EXPECT_EQ(signer.avatarView()->content(), AvatarView::Content::initials);
  // The avatar and both labels end on one vertical line, 46 points in.
  const auto rightEdge = [&](const QWidget* widget) {
    return widget->mapTo(&signer, QPoint(widget->width(), 0)).x();
  };
  EXPECT_EQ(rightEdge(signer.keyTitle()), CodeSignatureView::kLabelColumnWidth);
  EXPECT_EQ(rightEdge(signer.statusTitle()), CodeSignatureView::kLabelColumnWidth);
  EXPECT_EQ(rightEdge(signer.avatarView()), CodeSignatureView::kLabelColumnWidth);
  EXPECT_EQ(signer.keyTitle()->text(), S("Key"));
}
