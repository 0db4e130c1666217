/*
 * Checks a history row from its text up to the whole cell: the subject, dates and colours of the
 * commit view, its reference chips and signature glyph, and the strip and avatar that the cell
 * draws beside it. A test sets a commit or a highlight on the model, or hands the cell a row item,
 * and reads back what the view shows. Chips, glyphs and avatars arrive later than the commit
 * itself, so those checks pump the main loop first. Several tests compare objects or load counts
 * rather than text, to show that filling a row again for the same content does no extra work.
 */
#include "GitCore/git/CommitSignatureResolver.h"
#include "GitCore/history/CommitListFacade.h"
#include "GitCore/history/CommitRowItem.h"
#include "GitKit/historyview/avatars/AvatarImage.h"
#include "GitKit/historyview/avatars/CommitAvatarInfo.h"
#include "GitKit/historyview/graph/CommitTracksStrip.h"
#include "GitKit/historyview/references/ReferencesView.h"
#include "GitKit/historyview/rows/CommitCellView.h"
#include "GitKit/historyview/rows/CommitView.h"
#include "GitKit/historyview/rows/CommitViewModel.h"
#include "GitKit/historyview/signatures/CodeSignatureButton.h"
#include "tests/GitKit/HistoryListFixture.h"
#include "tests/GitKit/SignedCommitsFixture.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QImage>
#include <QLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QToolTip>

#include <algorithm>

using namespace vantry;
using namespace vantry::test;
using Kind = CodeSignatureStatus::Kind;

TEST(CommitView, ARowNotLoadedShowsNeutralBarsAndOnlyItsArrow) {
  CommitViewModel model;
  CommitView view(&model, {}, true);
  EXPECT_TRUE(view.showsPlaceholders());
  EXPECT_EQ(view.nameText(), QStringLiteral("author"));
  EXPECT_EQ(view.dateText(), QStringLiteral("date"));
  EXPECT_EQ(view.subjectText(), QStringLiteral("message"));
  EXPECT_EQ(view.referencesView(), nullptr);
  EXPECT_EQ(view.signatureView(), nullptr);
  struct Case {
    CommitAheadBehindStatus status;
    QString symbol;
  };
  // Neither comes last on purpose: it clears the arrow left by behind, and it leaves the model in
  // the state that the silent calls below repeat.
  for (const Case& c : {Case{CommitAheadBehindStatus::ahead, QStringLiteral("arrow.up")},
                        Case{CommitAheadBehindStatus::behind, QStringLiteral("arrow.down")},
                        Case{CommitAheadBehindStatus::neither, QString()}}) {
    SCOPED_TRACE(c.symbol.toStdString());
    model.setAheadBehindStatus(c.status);
    EXPECT_EQ(view.arrowSymbol(), c.symbol);
  }
  // The spy is made after the loop, so it counts only the two calls that follow. Both set a value
  // the model already has, and such a call must not emit changed.
  QSignalSpy changed(&model, &CommitViewModel::changed);
  model.setAheadBehindStatus(CommitAheadBehindStatus::neither);
  model.setHighlighted(false);
  EXPECT_EQ(changed.count(), 0);
}

TEST(CommitView, TheSubjectIsTheFirstLineTrimmed) {
  struct Case {
    const char* name;
    QString message;
    QString subject;
  };
  // The message is cut at the first break and trimmed afterwards. "  Fix it \nbody" first becomes
  // "  Fix it " and then "Fix it". A message that starts with a break therefore has an empty
  // subject; trimming first would have given "second".
  const std::vector<Case> cases = {
      {"several lines", QStringLiteral("  Fix it \nbody"), QStringLiteral("Fix it")},
      {"a leading line break", QStringLiteral("\nsecond"), QString()},
      {"a paragraph separator", QStringLiteral("one\u2029two"), QStringLiteral("one")},
      {"a carriage return", QStringLiteral("one\r\ntwo"), QStringLiteral("one")},
      {"no break", QStringLiteral("only"), QStringLiteral("only")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Qt compares a null QString as equal to an empty one, so the case with QString() accepts
    // either.
    EXPECT_EQ(CommitView::subject(c.message), c.subject);
  }
}

TEST(CommitView, DatesAreRelativeForTodayAndYesterday) {
  // The current time is passed in, so the results do not depend on the day the test runs.
  const QDateTime now(QDate(2024, 5, 10), QTime(15, 0));
  struct Case {
    const char* name;
    QDateTime date;
    QString shortText;
    QString fullStart;
  };
  // Calendar days decide, not elapsed hours: 23:59:59 on the 9th is only 15 hours and one second
  // before now, yet it reads as Yesterday. Older dates fall back to the locale's format, so their
  // expected text is built with QLocale instead of being written out.
  const std::vector<Case> cases = {
      {"today", QDateTime(QDate(2024, 5, 10), QTime(9, 30, 5)), QStringLiteral("Today"),
       QStringLiteral("Today 09:30:05")},
      {"yesterday", QDateTime(QDate(2024, 5, 9), QTime(23, 59, 59)), QStringLiteral("Yesterday"),
       QStringLiteral("Yesterday 23:59:59")},
      {"earlier", QDateTime(QDate(2024, 5, 8), QTime(8, 0)),
       QLocale().toString(QDate(2024, 5, 8), QLocale::ShortFormat),
       QLocale().toString(QDate(2024, 5, 8), QLocale::LongFormat)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CommitView::shortDate(c.date, now), c.shortText);
    // Only the start is compared, which leaves open what follows the long date in the last case.
    EXPECT_TRUE(CommitView::fullDate(c.date, now).startsWith(c.fullStart))
        << CommitView::fullDate(c.date, now).toStdString();
  }
}

TEST_F(RepositoryDocumentTest, CommitRowsShowNameSubjectChipsAndKeepTheirColoursWhenHighlighted) {
  GitRepo repo;
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
  struct Case {
    const char* name;
    QString message;
    QString subject;
    QString tooltip;
  };
  // The subject is the first line only, while the tooltip keeps the whole message, blank line
  // included, with the space around it trimmed.
  const std::vector<Case> cases = {
      {"several lines", QStringLiteral("Subject line\n\nThe body.\n"), QStringLiteral("Subject line"),
       QStringLiteral("Subject line\n\nThe body.")},
      {"one line with spaces", QStringLiteral("  Spaced  \n"), QStringLiteral("Spaced"),
       QStringLiteral("Spaced")},
  };
  QStringList shas;
  for (const Case& c : cases) {
    // The commits change no file, hence --allow-empty. Verbatim cleanup keeps the trailing spaces
    // and line breaks that git would otherwise strip, so the trimming under test is the view's
    // own.
    repo.git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
              QStringLiteral("--cleanup=verbatim"), QStringLiteral("-m"), c.message});
    shas.append(repo.head());
  }
  std::shared_ptr<RepositoryDocument> document = openDocument(repo);
  const std::shared_ptr<RepositoryController> controller = document->repositoryController();
  // The commit list alone is not enough for the chips: the row takes its references from these
  // trackers, so both must exist before a view is built.
  ASSERT_TRUE(pumpMainUntil([&] { return controller->referenceManager() && controller->conflictStatus(); }));

  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // The model is declared before the view and so outlives it; the view holds a plain pointer to
    // it.
    CommitViewModel model;
    CommitView view(&model, controller, true);
    model.setCommit(commit(*document, shas[qsizetype(i)]));
    EXPECT_FALSE(view.showsPlaceholders());
    EXPECT_EQ(view.nameText(), model.commit()->author()->name());
    EXPECT_EQ(view.subjectText(), cases[i].subject);
    EXPECT_EQ(view.subjectToolTip(), cases[i].tooltip);
    EXPECT_TRUE(view.dateToolTip().endsWith(
        model.commit()->date().toLocalTime().toString(QStringLiteral("HH:mm:ss"))))
        << view.dateToolTip().toStdString();
    // Only the newest commit has references (HEAD and its branch).
    const bool chips = i + 1 == cases.size();
    // The chips come once the references are read.
    ASSERT_TRUE(pumpMainUntil([&] { return (view.referencesView() != nullptr) == chips; }));
    // Of the two cases only the last one, i = 1, is the tip of the branch: 1 + 1 == 2. For i = 0
    // there must be no chips view at all, not an empty one.
    if (chips) {
      EXPECT_EQ(view.referencesView()->oid(), model.commit()->oid());
    }

    // Both colours are kept from before the highlight and compared with those after it at the end
    // of the loop.
    const QColor subject = view.subjectColour();
    const QColor date = view.dateColour();
    EXPECT_NE(subject, date) << "the date is secondary";
    // As drawn: the date lighter than the subject on a light background.
    view.resize(400, CommitView::kMaximumHeight);
    // The view is never shown, so its layout is run by hand before the places of its texts are
    // read.
    view.layout()->activate();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; the white fill gives the grey values below a known
    // background.
    image.fill(Qt::white);
    view.render(&image);
    // Returns the lowest grey value in the place, from 0 for black to 255 for white. QRect's right
    // and bottom are the last pixels inside, so both loops include them. A place with nothing
    // drawn in it gives 255.
    const auto darkest = [&](const QRect& place) {
      int value = 255;
      for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x) value = std::min(value, qGray(image.pixel(x, y)));
      return value;
    };
    // An empty place would give 255 without looking at a pixel, and the comparison below would
    // then pass with no date drawn.
    ASSERT_FALSE(view.dateRect().isEmpty());
    // The gap of 60 grey levels keeps small differences in text smoothing from counting as
    // lighter. With a subject at 20, the date's darkest pixel must be above 80.
    EXPECT_LT(darkest(view.subjectRect()) + 60, darkest(view.dateRect()));
    // The pointer resting on the date or the subject shows its tooltip.
    for (const auto& [place, tip] : {std::pair{view.dateRect(), view.dateToolTip()},
                                     std::pair{view.subjectRect(), view.subjectToolTip()}}) {
      // The event is sent directly to the view, so no real pointer and no hover delay are
      // involved, and the tip can be read as soon as sendEvent returns.
      QHelpEvent help(QEvent::ToolTip, place.center(), view.mapToGlobal(place.center()));
      QApplication::sendEvent(&view, &help);
      EXPECT_EQ(QToolTip::text(), tip);
      QToolTip::hideText();
    }
    // Only the model is told; the view has to pass the highlight on to its chips.
    model.setHighlighted(true);
    if (chips) {
      EXPECT_TRUE(view.referencesView()->isHighlighted());
    }
    EXPECT_EQ(view.subjectColour(), subject);
    EXPECT_EQ(view.dateColour(), date);
  }
}

// A row makes its chips' view only for a commit with references, and
// makes or drops it as soon as the repository's references change: a tag on
// a commit that had none, a branch moved away from the row's commit.
TEST_F(RepositoryDocumentTest, ARowShowsAChipAsSoonAsAReferencePointsAtItsCommit) {
  GitRepo repo;
  const QString first =
      repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("b\n"), QStringLiteral("second"));
  // Topic is put on the older commit, so the row under test starts with one chip, while HEAD and
  // the checked-out branch stay on the newer one.
  repo.git({QStringLiteral("branch"), QStringLiteral("topic"), first});
  std::shared_ptr<RepositoryDocument> document = openDocument(repo);
  const std::shared_ptr<RepositoryController> controller = document->repositoryController();
  // Gives an empty list both when there is no chips view and when the view draws no label; the
  // last check in the loop tells these two apart.
  const auto titles = [](const CommitView& view) {
    QStringList shown;
    if (view.referencesView())
      for (const ReferenceLabel* label : view.referencesView()->drawnLabels())
        shown.append(label->data().title);
    return shown;
  };
  CommitViewModel model;
  CommitView view(&model, controller, true);
  view.resize(600, CommitView::kMaximumHeight);
  model.setCommit(commit(*document, first));
  ASSERT_TRUE(pumpMainUntil([&] { return titles(view) == QStringList{QStringLiteral("topic")}; }));

  struct Case {
    const char* name;
    QStringList git;
    QStringList chips;
  };
  // Each step builds on the one before. Forcing topic without a commit moves it to HEAD, the
  // second commit, which empties the row. The tag then brings v1 alone, and moving topic back to
  // first gives v1 before topic, as tags come before local branches.
  const std::vector<Case> cases = {
      {"the branch moves away",
       {QStringLiteral("branch"), QStringLiteral("-f"), QStringLiteral("topic")},
       {}},
      {"a tag comes", {QStringLiteral("tag"), QStringLiteral("v1"), first}, {QStringLiteral("v1")}},
      {"the branch comes back",
       {QStringLiteral("branch"), QStringLiteral("-f"), QStringLiteral("topic"), first},
       {QStringLiteral("v1"), QStringLiteral("topic")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    repo.git(c.git);
    // The git command works on the repository outside the document, so the document is asked to
    // read it again. The model's commit is not set again: the row has to follow the references by
    // itself.
    document->refresh(RefreshTrigger::manual);
    ASSERT_TRUE(pumpMainUntil([&] { return titles(view) == c.chips; }));
    EXPECT_EQ(view.referencesView() != nullptr, !c.chips.isEmpty()) << "a view only while there are chips";
  }
}

namespace {

using RowSignatureTest = SignedCommitsTest;

}  // namespace

// A row makes a glyph only once the resolver tells that its commit is
// signed: a row that shows another commit gets a glyph of that commit, or
// none for an unsigned one, and a highlight reaches the glyph without
// remaking it.
TEST_F(RowSignatureTest, ARowsSignatureGlyphFollowsItsCommit) {
  const std::shared_ptr<RepositoryController> controller = document->repositoryController();
  ASSERT_NE(resolver(), nullptr);
  // False while there is no glyph and also while the glyph still belongs to another commit, so it
  // can serve as the condition of a wait.
  const auto glyphOf = [](const CommitView& view, const QString& sha) {
    return view.signatureView() && view.signatureView()->oid() == OID::fromRawValue(sha);
  };

  CommitViewModel model;
  CommitView view(&model, controller, true);
  EXPECT_EQ(view.signatureView(), nullptr) << "no commit, nothing to ask about";
  model.setCommit(commit(*document, plain));
  // No pumping comes between setCommit and this check, so the answer for an unsigned commit has to
  // be in the cache already. That makes the missing glyph below a result and not just an answer
  // still on its way.
  ASSERT_TRUE(resolver()->cachedStatus(oid(plain)).has_value()) << "an unsigned commit is answered at once";
  EXPECT_EQ(view.signatureView(), nullptr) << "an unsigned commit draws nothing";

  model.setCommit(commit(*document, good));
  // The answer for a signed commit arrives through the main loop, and the wait allows up to 30
  // seconds for it.
  ASSERT_TRUE(pumpMainUntil([&] { return glyphOf(view, good); }, std::chrono::seconds(30)));
  // A QPointer turns null when its object is destroyed, which lets the checks below tell a glyph
  // that is only taken out of the layout from one that is deleted.
  const QPointer<CodeSignatureButton> glyph = view.signatureView();
  EXPECT_EQ(glyph->status().kind(), Kind::good) << "made with its answer";
  EXPECT_EQ(glyph->resolver(), resolver());
  EXPECT_EQ(view.layout()->itemAt(1)->layout()->indexOf(glyph), 1) << "after the subject, on the second line";
  // The glyph must be the same object after the highlight; a remade one would have to wait for its
  // answer again.
  model.setHighlighted(true);
  EXPECT_EQ(view.signatureView(), glyph);
  EXPECT_TRUE(glyph->isHighlighted());

  model.setCommit(commit(*document, alsoGood));
  // Deleted later, as the change may come from its own click.
  ASSERT_FALSE(glyph.isNull());
  // The old glyph leaves the layout at once, although the object still exists, so it takes no room
  // beside the new commit's texts.
  EXPECT_EQ(view.layout()->itemAt(1)->layout()->indexOf(glyph), -1);
  // Deferred deletes are delivered here explicitly, so the deletion can be checked before the wait
  // for the next glyph begins.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(glyph.isNull());
  ASSERT_TRUE(pumpMainUntil([&] { return glyphOf(view, alsoGood); }, std::chrono::seconds(30)));
  // The highlight was set before this glyph existed, so a new glyph has to take over the model's
  // current state when it is made.
  EXPECT_TRUE(view.signatureView()->isHighlighted());

  model.setCommit(commit(*document, plain));
  EXPECT_EQ(view.signatureView(), nullptr);
  // No pumping follows, so the glyph for good may or may not have been made when the controller is
  // taken away. Either way none may remain.
  model.setCommit(commit(*document, good));
  view.setRepositoryController({});
  EXPECT_EQ(view.signatureView(), nullptr) << "without a resolver it would draw nothing";
}

// While the checks are off every commit reads as unsigned; once they are on
// and the keys are read again, a row without a glyph asks again and shows
// its signature.
TEST_F(RowSignatureTest, ARowWithoutAGlyphAsksAgainWhenTheKeysChange) {
  // Must be set before the commit: the row asks about a signature as soon as it is given one.
  platform::UserDefaults::standard().setValue(S("featureToggle.gpg"), false);
  CommitViewModel model;
  CommitView view(&model, document->repositoryController(), true);
  model.setCommit(commit(*document, good));
  EXPECT_EQ(view.signatureView(), nullptr);

  platform::UserDefaults::standard().setValue(S("featureToggle.gpg"), true);
  // The signal stands for the keys being read again. The commit is not set a second time, so a
  // glyph that appears now comes from the row asking again on its own.
  Q_EMIT GPGStateTracker::shared().publicKeyListDidUpdate();
  ASSERT_TRUE(pumpMainUntil([&] { return view.signatureView() != nullptr; }, std::chrono::seconds(30)));
  EXPECT_EQ(view.signatureView()->oid(), oid(good));
  EXPECT_EQ(view.signatureView()->status().kind(), Kind::good);
}

TEST_F(RepositoryDocumentTest, ACellKeepsWhatItShowedWithoutControllerOrCommit) {
  GitRepo repo;
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
  std::shared_ptr<RepositoryDocument> document = openDocument(repo);
  ASSERT_TRUE(listsRows(*document, 1));
  const std::shared_ptr<CommitRowItem> item = document->commitList()->item(0);

  CommitCellView cell;
  // Without a controller the cell ignores the item completely: it gives the model no commit and
  // makes no commit view.
  cell.setCommitRowItem(item);
  EXPECT_FALSE(cell.model()->commit().has_value());
  EXPECT_EQ(cell.commitView(), nullptr);

  cell.setRepositoryController(document->repositoryController());
  // The item is handed over again because the first call kept nothing that setting the controller
  // could pick up.
  cell.setCommitRowItem(item);
  ASSERT_TRUE(cell.model()->commit().has_value());
  EXPECT_EQ(cell.model()->commit()->oid(), item->oid());
  EXPECT_EQ(cell.tracksStrip()->commitRowItem(), item);
  EXPECT_NE(cell.commitView(), nullptr);
  // With nullopt the cell takes the commit of the row it shows.
  cell.updateImageView(std::nullopt);
  EXPECT_NE(cell.avatar()->info(), nullptr);

  // A placeholder row has no commit: the cell stays as it was.
  cell.setCommitRowItem(
      std::make_shared<CommitRowItem>(std::nullopt, nullptr, CommitAheadBehindStatus::ahead));
  EXPECT_EQ(cell.model()->commit()->oid(), item->oid());
  // The placeholder's own mark is not taken over either, so commit and mark always belong to the
  // same row.
  EXPECT_EQ(cell.model()->aheadBehindStatus(), item->aheadBehindStatus());
  EXPECT_TRUE(avatarWorkEnds());
}

// The strip and the avatar are drawn by the cell in the places its line
// gives them, and the avatar's tooltip answers where it is drawn.
TEST_F(RepositoryDocumentTest, ACellDrawsItsStripAndAvatarInTheirPlacesAndAnswersTheAvatarsTooltip) {
  GitRepo repo;
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("b\n"), QStringLiteral("second"));
  std::shared_ptr<RepositoryDocument> document = openDocument(repo);
  ASSERT_TRUE(listsRows(*document, 2));
  CommitCellView cell;
  cell.setRepositoryController(document->repositoryController());
  cell.setCommitRowItem(document->commitList()->item(0));
  cell.updateImageView(std::nullopt);
  // The picture is settled before the cell is drawn, so the ink check below has initials to find.
  ASSERT_TRUE(pumpMainUntil([&] { return cell.avatar()->showsTemplate(); })) << "the initials";
  cell.resize(400, 40);
  // The cell is not shown, so the layout has to run before any geometry is read.
  cell.layout()->activate();

  const QRect strip = cell.tracksStrip()->geometry();
  const QRect avatar = cell.avatarRect();
  ASSERT_NE(cell.commitView(), nullptr);
  EXPECT_GT(strip.width(), 0);
  EXPECT_EQ(avatar.size(), QSize(CommitCellView::kAvatarSide, CommitCellView::kAvatarSide));
  // Right is the last pixel inside a QRect, so a strict comparison means that the strip, the
  // avatar and the lines follow each other without overlapping.
  EXPECT_GT(avatar.left(), strip.right());
  EXPECT_LT(avatar.right(), cell.commitView()->geometry().left());
  // Integer division rounds an odd rest down. In this 40 pixel high cell a side of 24 would give a
  // top of 8.
  EXPECT_EQ(avatar.top(), (cell.height() - avatar.height()) / 2) << "centred in the row";

  QImage image(cell.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  // DrawChildren alone leaves out the window background, so the white fill stays and any other
  // colour is something that was drawn.
  cell.render(&image, {}, {}, QWidget::DrawChildren);
  // One pixel that differs from opaque white is enough.
  const auto inked = [&](const QRect& place) {
    for (int y = place.top(); y <= place.bottom(); ++y)
      for (int x = place.left(); x <= place.right(); ++x)
        if (image.pixel(x, y) != qRgb(255, 255, 255)) return true;
    return false;
  };
  EXPECT_TRUE(inked(strip)) << "the lane and the ring";
  EXPECT_TRUE(inked(avatar)) << "the initials";
  // The gap starts one pixel after the avatar and ends just before the lines. With the avatar's
  // right at 60 and the lines at x = 67 it covers 61 to 66, a width of 67 - 60 - 1 = 6.
  EXPECT_FALSE(
      inked(QRect(avatar.right() + 1, 0, cell.commitView()->x() - avatar.right() - 1, cell.height())))
      << "nothing between the avatar and the lines";

  const QString tip = cell.avatar()->toolTipText();
  // An empty tip would make the later comparison with the shown text meaningless.
  ASSERT_FALSE(tip.isEmpty());
  struct Case {
    const char* name;
    QPoint position;
    bool showsTip;
  };
  // The top left corner is the first pixel of the avatar and still answers; two pixels left of it
  // is already outside.
  for (const Case& c :
       {Case{"on the avatar", avatar.center(), true}, Case{"on the avatar's edge", avatar.topLeft(), true},
        Case{"beside it", QPoint(avatar.left() - 2, avatar.center().y()), false},
        Case{"on the strip", strip.center(), false}}) {
    SCOPED_TRACE(c.name);
    // A new event counts as accepted, so finding it not accepted after sending means that it was
    // ignored on the way.
    QHelpEvent help(QEvent::ToolTip, c.position, cell.mapToGlobal(c.position));
    QApplication::sendEvent(&cell, &help);
    // Elsewhere the cell leaves the event to the list around it.
    EXPECT_EQ(help.isAccepted(), c.showsTip);
    if (c.showsTip) {
      EXPECT_EQ(QToolTip::text(), tip);
    }
    QToolTip::hideText();
  }
  QToolTip::hideText();
  EXPECT_TRUE(avatarWorkEnds());
}

// The history fills its rows again at its appearance and at every change of
// the work tree's status: a row that still shows its commit keeps the
// avatar it asked for, and one filled for another commit asks anew.
TEST_F(RepositoryDocumentTest, ACellAsksForItsAvatarOnceWhileItShowsTheSameCommit) {
  GitRepo repo;
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("b\n"), QStringLiteral("second"));
  std::shared_ptr<RepositoryDocument> document = openDocument(repo);
  ASSERT_TRUE(listsRows(*document, 2));
  const std::shared_ptr<CommitRowItem> newer = document->commitList()->item(0);
  const std::shared_ptr<CommitRowItem> older = document->commitList()->item(1);

  CommitCellView cell;
  cell.setRepositoryController(document->repositoryController());
  cell.setCommitRowItem(newer);
  cell.updateImageView(std::nullopt);
  // Holding the shared pointer keeps this object alive, so its address cannot be used again for a
  // new one and the comparison below really proves that nothing was asked anew.
  const std::shared_ptr<const AvatarInfo> asked = cell.avatar()->info();
  ASSERT_NE(asked, nullptr);

  cell.setCommitRowItem(newer);
  cell.updateImageView(std::nullopt);
  // Naming the row's own commit counts as the same request as nullopt.
  cell.updateImageView(newer->commit());
  EXPECT_EQ(cell.avatar()->info(), asked) << "the same commit's picture was asked for already";

  cell.setCommitRowItem(older);
  cell.updateImageView(std::nullopt);
  // The cast gives null for any other kind of avatar information, hence the check before the
  // commit is read.
  const auto* another = dynamic_cast<const CommitAvatarInfo*>(cell.avatar()->info().get());
  ASSERT_NE(another, nullptr);
  EXPECT_EQ(another->commit()->oid(), older->oid());

  // Asked for by name, another commit than the row's is shown too.
  cell.updateImageView(newer->commit());
  // The row still shows older here; only the avatar changes to the commit that was named.
  const auto* named = dynamic_cast<const CommitAvatarInfo*>(cell.avatar()->info().get());
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->commit()->oid(), newer->oid());
  EXPECT_TRUE(avatarWorkEnds());
}

// The list hands a reused cell its controller, then its row: a cell filled
// for another commit, or another mark, loads its lines once; one filled
// again for what it shows loads nothing; another controller loads them.
TEST_F(RepositoryDocumentTest, AReusedCellLoadsItsLinesOnceForAnotherRow) {
  GitRepo repo;
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("a\n"), QStringLiteral("first"));
  repo.commitFile(QStringLiteral("a.txt"), QStringLiteral("b\n"), QStringLiteral("second"));
  std::shared_ptr<RepositoryDocument> document = openDocument(repo);
  ASSERT_TRUE(listsRows(*document, 2));
  const std::shared_ptr<RepositoryController> controller = document->repositoryController();
  const std::shared_ptr<CommitRowItem> newer = document->commitList()->item(0);
  const std::shared_ptr<CommitRowItem> older = document->commitList()->item(1);
  // Has the same commit as older but its own mark, so a reload on this item can only come from the
  // mark.
  const auto ahead =
      std::make_shared<CommitRowItem>(older->commit(), nullptr, CommitAheadBehindStatus::ahead);

  CommitCellView cell;
  cell.setRepositoryController(controller);
  cell.setCommitRowItem(newer);
  ASSERT_NE(cell.commitView(), nullptr);
  struct Step {
    const char* name;
    std::shared_ptr<CommitRowItem> item;
    int loads;
  };
  // The steps run in order on one cell, each compared with what the step before left. Older
  // replaces newer and loads once, older again loads nothing, ahead differs by its mark alone, and
  // the last step changes commit and mark together yet still counts one load, not two.
  for (const Step& step : {Step{"another commit", older, 1}, Step{"the same commit", older, 0},
                           Step{"another mark", ahead, 1}, Step{"another commit and mark", newer, 1}}) {
    SCOPED_TRACE(step.name);
    // The count is never reset, and the first fill is already in it, so only the difference across
    // a step is compared.
    const int before = cell.commitView()->loads();
    // Repeats the list's order of calls. Handing over the same controller must add no load, or the
    // expected numbers would be one too high.
    cell.setRepositoryController(controller);
    cell.setCommitRowItem(step.item);
    EXPECT_EQ(cell.commitView()->loads() - before, step.loads);
    // Holds because these commits have messages of a single line, where the whole trimmed message
    // is the subject.
    EXPECT_EQ(cell.commitView()->subjectText(), step.item->commit()->message().trimmed());
    EXPECT_EQ(cell.model()->aheadBehindStatus(), step.item->aheadBehindStatus());
  }
  const int before = cell.commitView()->loads();
  // Taking the controller away counts as a change of controller too, so the lines load once more
  // although the row stays the same.
  cell.setRepositoryController({});
  EXPECT_EQ(cell.commitView()->loads() - before, 1) << "another controller";
  EXPECT_TRUE(avatarWorkEnds());
}
