/*
 * Checks how the highlighter follows a text storage: hunks entering the text are sent out as
 * requests, and the tokens that come back colour the hunk wherever it stands by then. Most tests
 * use a fake transport that keeps the requests until the test answers them, which lets text move,
 * leave or be replaced in between. Answers arrive on another thread and are applied through the
 * main queue, so a test has to pump that queue before it looks at the colours. The last test sends
 * a hunk to the real highlighting service.
 */
#include "GitKit/difftext/DiffTextAttributes.h"
#include "GitKit/difftext/DiffTextEdits.h"
#include "GitKit/difftext/HunkWithMiniRanges.h"
#include "GitKit/diffview/DiffTextHighlighter.h"
#include "platform/UserDefaults.h"
#include "platform/ui/text/TextStorage.h"
#include "tests/GitKit/DiffTextFixture.h"
#include "tests/common/TestSupport.h"
#include "themes/ThemeManager.h"
#include "themes/TokenStyling.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace vantry;
using namespace vantry::test;
using platform::TextRange;

namespace {

// Records each request and answers it when the test says, from a thread of
// its own as the client does.
class FakeTransport : public HighlightTransport {
 public:
  // One request as the highlighter made it. It keeps the handler even after the request is
  // dropped, so a test can deliver an answer that comes too late.
  struct Sent {
    QString text;
    QString filename;
    HighlightClient::Handler handler;
    std::shared_ptr<bool> live;  // false once the highlighter dropped it

    // The thread is joined at once, so the handler has run when this returns. The tokens are
    // applied later, on the main queue, which is why callers go on to wait.
    void answer(std::vector<TokenAndRange> tokens) const {
      std::thread([handler = handler, tokens = std::move(tokens)] {
        handler(HighlightReply({QStringLiteral("request"), {QStringLiteral("Fake"), tokens}}));
      }).join();
    }
  };

  // The returned handle belongs to the highlighter. Destroying it is how a request is cancelled,
  // and the shared flag lets the test see that afterwards.
  std::unique_ptr<Request> requestTokens(const QString& text, const QString& filename,
                                         HighlightClient::Handler handler) override {
    auto live = std::make_shared<bool>(true);
    // Requests are kept in the order they come, so the tests can use an index as the order of
    // asking.
    sent.push_back({text, filename, std::move(handler), live});
    return std::make_unique<Handle>(live);
  }

  std::vector<Sent> sent;

 private:
  struct Handle : Request {
    explicit Handle(std::shared_ptr<bool> flag) : live(std::move(flag)) {}
    // The flag is shared with the `Sent` entry and so outlives this handle.
    ~Handle() override { *live = false; }
    std::shared_ptr<bool> live;
  };
};

// Finds every delta's text by walking the runs, as the controller's cache
// does when its hints are stale.
class SearchingRanges : public DeltaRangeCaching {
 public:
  // Searches from the front for a run whose delta equals the given one and returns nothing when
  // there is none. It remembers nothing between calls, so edits can't leave it with an outdated
  // range.
  std::optional<TextRange> deltaRange(const Delta& delta, const platform::AttributedString& text) override {
    for (qsizetype position = 0; position < text.length();) {
      TextRange run;
      const auto value =
          text.attribute(deltaAndHeaderAttribute(), position, &run, {position, text.length() - position})
              .as<Delta>();
      if (value && *value == delta) return run;
      position = run.end();
    }
    return std::nullopt;
  }
  // Nothing to store, as each lookup searches the text itself.
  void setDeltaRange(const Delta&, std::optional<TextRange>) override {}
};

QByteArray numbered(const char* prefix, int count) {
  QByteArray text;
  for (int i = 0; i < count; ++i) text += QByteArray(prefix) + QByteArray::number(i) + '\n';
  return text;
}

// A file whose changes make `hunks` hunks, each replacing one line.
Delta fileWithHunks(const QString& path, int hunks) {
  // Ten unchanged lines stand before each change and only one line of context is asked for, so
  // neighbouring changes never share a hunk. The number in the changed line keeps the hunks of one
  // file apart, but files made here have like-numbered hunks that look much the same.
  QByteArray oldText, newText;
  for (int h = 0; h < hunks; ++h) {
    const QByteArray context = numbered("context ", 10);
    oldText += context + "old " + QByteArray::number(h) + "\n";
    newText += context + "new " + QByteArray::number(h) + "\n";
  }
  return bufferDelta(oldText, newText, path, 1);
}

// The hunks of the text in order, each its run.
std::vector<TextRange> hunkRanges(const platform::AttributedString& text) {
  // Runs without a hunk value, such as file headers, are left out.
  std::vector<TextRange> ranges;
  text.enumerateAttribute(diffHunkAttribute(), TextRange{0, text.length()},
                          [&](const platform::AttributeValue& value, TextRange run, bool&) {
                            if (value.as<HunkWithMiniRanges>()) ranges.push_back(run);
                          });
  return ranges;
}

bool hasToken(const platform::AttributedString& text, qsizetype index) {
  return bool(text.attribute(tokenAttribute(), index).as<Token>());
}

// The start counts from the beginning of the hunk's text, not of the storage: a start of 2 colours
// from the third character of the hunk.
std::vector<TokenAndRange> keywordAt(qint64 start, qint64 length) {
  return {TokenAndRange{Token(Token::Keyword::reserved), start, length}};
}

// A storage with a highlighter attached to it and edits made through the same update actions the
// diff text uses. Each range the highlighter reports as coloured is collected, so the tests can
// count answers that took effect.
class DiffTextHighlighterTest : public ::testing::Test {
 protected:
  void insert(const Delta& delta, std::optional<Delta> after = std::nullopt) {
    applyUpdateAction(storage, {DiffTextUpdateAction::Insert{{delta, built(delta)}, std::move(after)}},
                      ranges);
  }
  void remove(const Delta& delta) {
    applyUpdateAction(storage, {DiffTextUpdateAction::Delete{delta}}, ranges);
  }
  const platform::AttributedString& text() const { return storage.attributedString(); }
  void SetUp() override {
    QObject::connect(&highlighter, &DiffTextHighlighter::tokensApplied,
                     [this](TextRange range) { applied.push_back(range); });
  }
  // Runs the main queue until the highlighter has applied `count` answers.
  bool waitForApplied(size_t count) {
    return pumpMainUntil([&] { return applied.size() >= count; });
  }

  QTemporaryDir folder;
  platform::UserDefaults defaults{folder.filePath(QStringLiteral("defaults"))};
  ThemeManager themes{defaults};
  platform::ui::TextStorage storage;
  SearchingRanges ranges;
  FakeTransport transport;
  // Declared after the storage, transport and themes it is given, so it is destroyed before them.
  DiffTextHighlighter highlighter{storage, transport, themes};
  std::vector<TextRange> applied;
};

}  // namespace

TEST_F(DiffTextHighlighterTest, EachHunkEnteringTheTextIsSentOnceWithItsFileName) {
  insert(fileWithHunks(QStringLiteral("src/main.c"), 3));
  const std::vector<TextRange> hunks = hunkRanges(text());
  ASSERT_EQ(hunks.size(), 3u);
  ASSERT_EQ(transport.sent.size(), 3u);
  for (size_t i = 0; i < hunks.size(); ++i) {
    SCOPED_TRACE(i);
    // The directory is left off; only the last part of the path is sent.
    EXPECT_EQ(transport.sent[i].filename, QStringLiteral("main.c"));
    EXPECT_EQ(transport.sent[i].text, text().substring(hunks[i]));
  }

  // Styling the text, as applying tokens does, asks for nothing.
  transport.sent[0].answer(keywordAt(0, 4));
  ASSERT_TRUE(waitForApplied(1));
  // An edit of attributes alone, over characters of the second hunk, must not count as a hunk
  // entering the text.
  storage.addAttribute(miniDiffHighlightAttribute(), platform::AttributeValue::make(LineOrigin::addition),
                       TextRange{hunks[1].location, 2});
  EXPECT_EQ(transport.sent.size(), 3u);
  // Three were sent and one has been answered.
  EXPECT_EQ(highlighter.outstandingRequestCount(), 2u);
}

TEST_F(DiffTextHighlighterTest, EqualHunksOfTwoFilesEachTakeTheirOwnAnswer) {
  // The same change in two files: hunks with equal lines.
  const QByteArray before = numbered("line ", 6);
  // One line out of six changes, and both files get the same buffers, so only path and place tell
  // the two hunks apart.
  QByteArray after = before;
  after.replace("line 3", "LINE 3");
  const Delta first = bufferDelta(before, after, QStringLiteral("a/one.py"));
  const Delta second = bufferDelta(before, after, QStringLiteral("b/two.py"));
  insert(first);
  insert(second, first);
  const std::vector<TextRange> hunks = hunkRanges(text());
  ASSERT_EQ(hunks.size(), 2u);
  ASSERT_EQ(text().substring(hunks[0]), text().substring(hunks[1]));
  ASSERT_EQ(transport.sent.size(), 2u);
  // Sending a second request with the same text must not replace or cancel the first.
  EXPECT_TRUE(*transport.sent[0].live);
  EXPECT_EQ(transport.sent[1].filename, QStringLiteral("two.py"));

  // The second file's answer colours the second file only.
  transport.sent[1].answer(keywordAt(1, 3));
  ASSERT_TRUE(waitForApplied(1));
  EXPECT_TRUE(hasToken(text(), hunks[1].location + 1));
  EXPECT_FALSE(hasToken(text(), hunks[0].location + 1));
  transport.sent[0].answer(keywordAt(1, 3));
  ASSERT_TRUE(waitForApplied(2));
  EXPECT_TRUE(hasToken(text(), hunks[0].location + 1));
  EXPECT_EQ(highlighter.outstandingRequestCount(), 0u);
}

TEST_F(DiffTextHighlighterTest, AnAnswerForAMovedHunkGoesToItsNewPlace) {
  const Delta later = fileWithHunks(QStringLiteral("later.py"), 1);
  insert(later);
  const TextRange before = hunkRanges(text()).front();
  ASSERT_EQ(transport.sent.size(), 1u);

  // Another file goes in front while the answer is out.
  const Delta front = fileWithHunks(QStringLiteral("front.py"), 2);
  // Without a delta to go after, the file lands at the front and moves the waiting hunk down by
  // its own length and a footer.
  insert(front);
  const std::vector<TextRange> hunks = hunkRanges(text());
  ASSERT_EQ(hunks.size(), 3u);
  const TextRange moved = hunks.back();
  ASSERT_GT(moved.location, before.location);
  ASSERT_EQ(text().substring(moved), transport.sent[0].text);

  transport.sent[0].answer(keywordAt(2, 5));
  ASSERT_TRUE(waitForApplied(1));
  // The range reported is the whole hunk at its new place, not just the token.
  EXPECT_EQ(applied.front(), moved);
  // Five characters from the third on must be coloured, and nothing else in the storage. This also
  // catches tokens put at the hunk's old location.
  for (qsizetype i = 0; i < text().length(); ++i) {
    const bool inToken = i >= moved.location + 2 && i < moved.location + 7;
    ASSERT_EQ(hasToken(text(), i), inToken) << i;
  }
}

TEST_F(DiffTextHighlighterTest, AnAnswerForAHunkThatLeftIsDropped) {
  const Delta gone = fileWithHunks(QStringLiteral("gone.py"), 2);
  const Delta kept = fileWithHunks(QStringLiteral("kept.py"), 1);
  insert(gone);
  insert(kept, gone);
  ASSERT_EQ(transport.sent.size(), 3u);
  // Two of the three requests belong to this file, the third to the one that stays.
  remove(gone);
  // Leaving the text cancels the file's requests, the other's stays out.
  EXPECT_FALSE(*transport.sent[0].live);
  EXPECT_FALSE(*transport.sent[1].live);
  EXPECT_TRUE(*transport.sent[2].live);

  // Late answers change nothing; the kept file's still lands, and only there.
  transport.sent[0].answer(keywordAt(0, 3));
  transport.sent[1].answer(keywordAt(0, 3));
  transport.sent[2].answer(keywordAt(0, 3));
  ASSERT_TRUE(waitForApplied(1));
  // Waiting for the one valid answer isn't enough: the queue is drained too, so that a wrongly
  // applied late answer would show in the count.
  ASSERT_TRUE(pumpMainUntilPoolIdle());
  EXPECT_EQ(applied.size(), 1u);
  const TextRange keptHunk = hunkRanges(text()).front();
  for (qsizetype i = 0; i < text().length(); ++i)
    ASSERT_EQ(hasToken(text(), i), i >= keptHunk.location && i < keptHunk.location + 3) << i;
}

TEST_F(DiffTextHighlighterTest, ReplacingAFileAsksAgainAndDropsTheOldAnswers) {
  const Delta old = fileWithHunks(QStringLiteral("f.py"), 2);
  insert(old);
  ASSERT_EQ(transport.sent.size(), 2u);
  // The first hunk has the same lines as in the old file, so the text alone can't tell an old
  // answer from a new one.
  const Delta replacement = fileWithHunks(QStringLiteral("f.py"), 3);
  applyUpdateAction(storage, {DiffTextUpdateAction::Replace{old, {replacement, built(replacement)}}}, ranges);
  // Two requests for the old text and three for the new.
  ASSERT_EQ(transport.sent.size(), 5u);
  EXPECT_FALSE(*transport.sent[0].live);
  EXPECT_FALSE(*transport.sent[1].live);
  EXPECT_EQ(highlighter.outstandingRequestCount(), 3u);

  // The old first hunk's answer does not colour the new first hunk.
  transport.sent[0].answer(keywordAt(0, 3));
  transport.sent[2].answer(keywordAt(4, 1));
  ASSERT_TRUE(waitForApplied(1));
  ASSERT_TRUE(pumpMainUntilPoolIdle());
  EXPECT_EQ(applied.size(), 1u);
  const TextRange first = hunkRanges(text()).front();
  EXPECT_FALSE(hasToken(text(), first.location));
  EXPECT_TRUE(hasToken(text(), first.location + 4));
}

TEST_F(DiffTextHighlighterTest, WhileDeferringOnlyHunksInSightAreSentAndTheRestFollowTheirTextUntilItEnds) {
  const Delta first = fileWithHunks(QStringLiteral("first.py"), 2);
  const Delta gone = fileWithHunks(QStringLiteral("gone.py"), 1);
  const Delta second = fileWithHunks(QStringLiteral("second.py"), 2);
  const Delta front = fileWithHunks(QStringLiteral("front.py"), 1);
  // In sight: the top of the text, as far as a file's first hunk.
  const TextRange topHunk = hunkRanges(built(first).attributedStringStore().attributedString()).front();
  // The range in sight is fixed here, while the texts below move through it.
  highlighter.deferRequests([&] { return TextRange{0, topHunk.end()}; });
  ASSERT_TRUE(highlighter.isDeferring());
  insert(first);
  insert(gone, first);
  insert(second, gone);
  // Its hunk was still waiting, so it must never be sent.
  remove(gone);
  // A file in front moves every deferred hunk; its own hunk is in sight.
  insert(front);
  std::vector<TextRange> hunks = hunkRanges(text());
  ASSERT_EQ(hunks.size(), 5u);  // front, first's two, second's two
  ASSERT_EQ(transport.sent.size(), 2u);
  // The first file's top hunk was asked for before the other file came in front, so the order of
  // sending differs from the order in the text.
  EXPECT_EQ(transport.sent[0].text, text().substring(hunks[1]));
  EXPECT_EQ(transport.sent[1].text, text().substring(hunks[0]));

  highlighter.endDeferring();
  EXPECT_FALSE(highlighter.isDeferring());
  ASSERT_EQ(transport.sent.size(), 5u);
  // The three hunks that waited go out in text order. Two were sent before, so request `i` and
  // hunk `i` match from 2 on.
  for (size_t i = 2; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(transport.sent[i].text, text().substring(hunks[i]));
  }
  // The end of deferring must leave a request that is already out alone.
  EXPECT_TRUE(*transport.sent[0].live);
  // This hunk waited while text was removed and added before it, so its answer shows that it was
  // tracked to its final place.
  transport.sent[4].answer(keywordAt(0, 3));
  ASSERT_TRUE(waitForApplied(1));
  EXPECT_EQ(applied.front(), hunks[4]);
  EXPECT_TRUE(hasToken(text(), hunks[4].location));

  // Not deferring, every hunk goes out as it comes in.
  const Delta last = fileWithHunks(QStringLiteral("last.py"), 2);
  insert(last, second);
  EXPECT_EQ(transport.sent.size(), 7u);
}

TEST_F(DiffTextHighlighterTest, DeferredHunksGoOutASliceATurnOnceDeferringEnds) {
  // An empty range in sight holds back all hunks.
  highlighter.deferRequests([] { return TextRange{}; });
  // More deferred text than one turn asks for.
  const int count = 6000;
  insert(fileWithHunks(QStringLiteral("long.py"), count));
  // Makes sure the premise holds: with less text than this limit, one turn could send everything
  // and the test would show nothing.
  ASSERT_GT(text().length(), DiffTextHighlighter::kDeferredLengthPerTurn);
  EXPECT_TRUE(transport.sent.empty());
  highlighter.endDeferring();
  // Some requests go out within the call itself and the others in later turns of the main queue.
  EXPECT_GT(transport.sent.size(), 0u);
  EXPECT_LT(transport.sent.size(), size_t(count));
  ASSERT_TRUE(pumpMainUntil([&] { return transport.sent.size() >= size_t(count); }));
  // Lets the queue run dry after the last expected request, so that a hunk sent twice would raise
  // the count compared below.
  ASSERT_TRUE(pumpMainUntilPoolIdle());
  // Each hunk once, in text order.
  const std::vector<TextRange> hunks = hunkRanges(text());
  ASSERT_EQ(transport.sent.size(), hunks.size());
  for (size_t i = 0; i < hunks.size(); ++i)
    ASSERT_EQ(transport.sent[i].text, text().substring(hunks[i])) << i;
}

// Files come and go anywhere in the text while every hunk waits: once
// deferring ends, each hunk of the text as it is then is asked for once, in
// text order, whatever the edits did to the stretches that waited.
TEST_F(DiffTextHighlighterTest, DeferredHunksFollowFilesComingAndGoingAnywhere) {
  highlighter.deferRequests([] { return TextRange{}; });
  std::mt19937 random(20261231);
  std::vector<Delta> shown;
  for (int step = 0; step < 80; ++step) {
    // About a third of the steps remove a file as long as one is shown; the others insert one.
    if (!shown.empty() && random() % 3 == 0) {
      const std::size_t at = random() % shown.size();
      remove(shown[at]);
      shown.erase(shown.begin() + std::ptrdiff_t(at));
      continue;
    }
    // The step number makes each path unique, so the search for a delta can't stop at another
    // file's text.
    const Delta file = fileWithHunks(QStringLiteral("file%1.py").arg(step), 1 + int(random() % 3));
    const std::size_t at = random() % (shown.size() + 1);  // the new file's place
    // The delta to go after is the one before the chosen place; place 0 has none and means the
    // front.
    insert(file, at == 0 ? std::nullopt : std::optional(shown[at - 1]));
    shown.insert(shown.begin() + std::ptrdiff_t(at), file);
  }
  EXPECT_TRUE(transport.sent.empty());
  highlighter.endDeferring();
  // Taken from the text as all the edits left it, so hunks of removed files are not expected.
  const std::vector<TextRange> hunks = hunkRanges(text());
  ASSERT_TRUE(pumpMainUntil([&] { return transport.sent.size() >= hunks.size(); }));
  ASSERT_TRUE(pumpMainUntilPoolIdle());
  ASSERT_EQ(transport.sent.size(), hunks.size());
  for (size_t i = 0; i < hunks.size(); ++i)
    ASSERT_EQ(transport.sent[i].text, text().substring(hunks[i])) << i;
}

TEST_F(DiffTextHighlighterTest, HunksOfAHundredThousandCharactersOrMoreAreNeverSent) {
  // One added line of a chosen length: the hunk's run is the line and the
  // context around it.
  const auto hunkLength = [](qsizetype content) {
    // A single added line makes one hunk, whose length grows by one with each character of
    // content.
    const Delta delta = bufferDelta("a\n", "a\n" + QByteArray(content, 'x') + "\n");
    return hunkRanges(textOf(built(delta))).front().length;
  };
  // What the hunk holds besides the content. Subtracting it from a wanted length gives the number
  // of characters to add, and the assertion on the hunk's length below confirms the sum.
  const qsizetype overhead = hunkLength(10) - 10;
  struct Case {
    const char* name;
    qsizetype length;
    bool sent;
  };
  // The two lengths on either side of the limit: 99,999 is still sent, 100,000 is not.
  const std::vector<Case> cases = {{"99,999", 99999, true}, {"100,000", 100000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Delta delta = bufferDelta("a\n", "a\n" + QByteArray(c.length - overhead, 'x') + "\n",
                                    QString::fromLatin1(c.name) + QStringLiteral(".txt"));
    // Emptied for each case, so that the first hunk in the text is the one just inserted.
    storage.setAttributedString(platform::AttributedString());
    transport.sent.clear();
    insert(delta);
    ASSERT_EQ(hunkRanges(text()).front().length, c.length);
    EXPECT_EQ(transport.sent.size(), c.sent ? 1u : 0u);
  }
}

TEST_F(DiffTextHighlighterTest, AnAnswerAfterTheHighlighterWentIsIgnored) {
  // A storage of its own, so the fixture's highlighter, which is attached to another one, sends
  // nothing for this text and the count below is exactly one.
  platform::ui::TextStorage own;
  auto shortLived = std::make_unique<DiffTextHighlighter>(own, transport, themes);
  const Delta delta = fileWithHunks(QStringLiteral("x.py"), 1);
  applyUpdateAction(own, {DiffTextUpdateAction::Insert{{delta, built(delta)}, std::nullopt}}, ranges);
  ASSERT_EQ(transport.sent.size(), 1u);
  // The storage and the transport stay alive. Only the highlighter goes, and its open request must
  // go with it.
  shortLived.reset();
  EXPECT_FALSE(*transport.sent[0].live);
  // The handler kept by the fake is called although its highlighter no longer exists; this must
  // neither crash nor colour the text.
  transport.sent[0].answer(keywordAt(0, 3));
  ASSERT_TRUE(pumpMainUntilPoolIdle());
  EXPECT_FALSE(hasToken(own.attributedString(), hunkRanges(own.attributedString()).front().location));
}

// Edits of generated spans in the hunk areas of three files: every hunk an
// edit reaches is asked for whole, as a walk over all the runs finds it.
TEST_F(DiffTextHighlighterTest, AnEditAsksForEachHunkItReachesWhole) {
  const Delta first = fileWithHunks(QStringLiteral("one.c"), 4);
  const Delta second = fileWithHunks(QStringLiteral("two.c"), 1);
  const Delta third = fileWithHunks(QStringLiteral("three.c"), 3);
  insert(first);
  insert(second, first);
  insert(third, second);
  std::mt19937 random(20261231);
  const auto pick = [&](qsizetype count) {
    return std::uniform_int_distribution<qsizetype>(0, count - 1)(random);
  };
  for (int round = 0; round < 80; ++round) {
    SCOPED_TRACE(round);
    // The edits wear the hunks down: another file comes in front now and then.
    if (hunkRanges(text()).size() < 4) insert(fileWithHunks(QStringLiteral("more%1.c").arg(round), 3));
    const std::vector<TextRange> hunks = hunkRanges(text());
    const TextRange hunk = hunks[size_t(pick(qsizetype(hunks.size())))];
    // The edit starts inside a hunk, so at least that one is touched.
    const qsizetype location = hunk.location + pick(hunk.length);
    // Within the file's hunk area, so that no two files' texts meet.
    TextRange area;
    text().attribute(deltaAttribute(), location, &area, TextRange{0, text().length()});
    // Up to 19 characters longer than the hunk, so an edit can run over the following lines into
    // the next hunk, but it stops at the end of the file's hunk area.
    const qsizetype length = std::min(pick(hunk.length + 20), area.end() - location);
    // One to three characters, never none, so the edited range isn't empty and can be intersected
    // with the hunks.
    const QString inserted = QStringLiteral("xyz").left(1 + pick(3));
    // Requests from earlier rounds are still in the list; only those from this index on belong to
    // the edit.
    const size_t sent = transport.sent.size();
    storage.replaceCharacters(TextRange{location, length}, inserted);
    const TextRange edited{location, inserted.size()};
    std::vector<QString> expected;
    // Worked out from the text after the edit: each hunk that shares a character with the inserted
    // text is expected whole and in text order.
    for (const TextRange each : hunkRanges(text()))
      if (each.intersection(edited)) expected.push_back(*text().substring(each));
    std::vector<QString> asked;
    for (size_t i = sent; i < transport.sent.size(); ++i) asked.push_back(transport.sent[i].text);
    ASSERT_EQ(asked, expected) << location << "+" << length;
  }
}

TEST(DiffTextHighlighterServiceTest, TheServiceColoursAHunk) {
  // Connects by name, so this test needs the service to be available, unlike the ones above.
  HighlightClient client(QStringLiteral("com.quendar.vantry.Chromawell"));
  const std::unique_ptr<HighlightTransport> transport = HighlightTransport::over(client);
  QTemporaryDir folder;
  platform::UserDefaults defaults{folder.filePath(QStringLiteral("defaults"))};
  ThemeManager themes{defaults};
  platform::ui::TextStorage storage;
  SearchingRanges ranges;
  DiffTextHighlighter highlighter(storage, *transport, themes);
  bool applied = false;
  QObject::connect(&highlighter, &DiffTextHighlighter::tokensApplied, [&] { applied = true; });
  // Only the second line changes. The `def` line is context, so the check below also shows that
  // unchanged lines of a hunk are coloured.
  const Delta delta =
      bufferDelta("def f():\n    return 1\n", "def f():\n    return 2\n", QStringLiteral("pkg/mod.py"));
  applyUpdateAction(storage, {DiffTextUpdateAction::Insert{{delta, built(delta)}, std::nullopt}}, ranges);
  // Given a long limit because the answer comes from outside the test.
  ASSERT_TRUE(pumpMainUntil([&] { return applied; }, std::chrono::seconds(30)));
  const TextRange hunk = hunkRanges(storage.attributedString()).front();
  // The search starts at the hunk, so the same letters in a header before it wouldn't count. A
  // result of -1 fails the assertion that follows.
  const qsizetype def = storage.attributedString().string().indexOf(QStringLiteral("def"), hunk.location);
  ASSERT_GE(def, hunk.location);
  // `def` is a Python keyword, so some token is expected there; which kind it is doesn't matter
  // here.
  EXPECT_TRUE(hasToken(storage.attributedString(), def));
}
