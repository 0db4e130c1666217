/*
 * Compares two texts and checks the pair of attributed texts that comes out: the same segments on
 * both sides, a placeholder where a side lacks a line, and line ends shown as marks. Fixed and
 * random cases call compareTexts directly. makeDiffToolAttributedStrings instead returns a future,
 * and its result is also reported to a telemetry proxy on the main thread, so those tests have to
 * keep the main queue running. The proxy sits in a shared object, so a test that sets one clears
 * it at its end.
 */
#include "CompareTestSupport.h"

#include "Keel2Core/compare/ConflictRecord.h"
#include "Keel2Core/compare/Keel2CoreTelemetry.h"
#include "Keel2Core/compare/TwoWayComparison.h"
#include "Utilities/XPCDecoder.h"
#include "Utilities/XPCEncoder.h"
#include "platform/DispatchQueue.h"
#include "tests/common/TestSupport.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <set>

namespace vantry {
namespace {

using platform::AttributedString;
using test::describeSegments;
using test::restoredText;

TEST(TwoWayComparison, InsertedLineFacesAPlaceholder) {
  // The flags are, in order: ignore whitespace, show line ends as tokens, and resplit the
  // segments.
  const auto result = compareTexts(QStringLiteral("a\n"), QStringLiteral("a\nb\n"), false, false, true);
  ASSERT_TRUE(result);
  EXPECT_EQ(describeSegments(*result->left), QStringLiteral("0 context a\\n\n1 insertion [empty] \\n\n"));
  EXPECT_EQ(describeSegments(*result->right), QStringLiteral("0 context a\\n\n1 insertion b\\n\n"));
}

TEST(TwoWayComparison, CanonicallyEqualLastLinesAddNoLine) {
  // The line diff makes the sides one modification; realigning it pairs the
  // precomposed and the decomposed spelling of the last line as context.
  const QString left = QString::fromUtf8("x\ncaf\u00e9\n");
  const QString right = QString::fromUtf8("cafe\u0301\n");
  const auto result = compareTexts(left, right, false, false, true);
  ASSERT_TRUE(result);
  // The pairing treats the two spellings as equal, yet each side keeps its own characters: four on
  // the left, five on the right.
  EXPECT_EQ(describeSegments(*result->left), QString::fromUtf8("0 removal x\\n\n1 context caf\u00e9\\n\n"));
  EXPECT_EQ(describeSegments(*result->right),
            QString::fromUtf8("0 removal [empty] \\n\n1 context cafe\u0301\\n\n"));
}

TEST(TwoWayComparison, LineEndingsAsMarks) {
  const auto result = compareTexts(QStringLiteral("a\r\n"), QStringLiteral("a\n"), false, true, true);
  ASSERT_TRUE(result);
  // With tokens on, CR LF appears as a newline followed by its mark. The texts differ only in
  // their line ends, and that is enough for a modification.
  EXPECT_EQ(describeSegments(*result->left), QStringLiteral("0 modification a\\n{crlf}\n"));
  EXPECT_EQ(describeSegments(*result->right), QStringLiteral("0 modification a\\n{lf}\n"));
  // Without tokens and with whitespace ignored the sides do not differ.
  EXPECT_FALSE(compareTexts(QStringLiteral("a\r\n"), QStringLiteral("a\n"), true, false, true));
  // Equal texts give no result rather than a single context segment, so callers must test the
  // optional before reading it.
  EXPECT_FALSE(compareTexts(QStringLiteral("a\nb\n"), QStringLiteral("a\nb\n"), false, false, true));
}

TEST(TwoWayComparison, LoneCarriageReturnsAndSeparatorsDoNotShiftSegments) {
  // Each line break kind the platform knows stays inside its LF-cut line.
  const QString left = QString::fromUtf8("one\u2028two\x0b\nsame\nold\u0085x\nend\n");
  const QString right = QString::fromUtf8("one\u2028two\x0b\nsame\nnew\u0085x\nend\n");
  const auto result = compareTexts(left, right, false, false, true);
  ASSERT_TRUE(result);
  // Only LF cuts a line, so each text has four lines and just the third differs. The first two
  // join into one context segment even though the first contains a line separator and a vertical
  // tab.
  EXPECT_EQ(describeSegments(*result->left),
            QString::fromUtf8(
                "0 context one\u2028two\x0b\\nsame\\n\n1 modification old\u0085x\\n\n2 context end\\n\n"));
}

TEST(TwoWayComparison, ProviderFacts) {
  const auto result = compareTexts(QStringLiteral("a\n"), QStringLiteral("b\n"), false, false, false);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->middleAttributedString()->isEmpty());
  // Each call returns a new empty text, so the pointer cannot serve as an identity. Both are alive
  // during the comparison and cannot share an address.
  EXPECT_NE(result->middleAttributedString(), result->middleAttributedString());
  EXPECT_EQ(result->conflictCount(), 0);
  EXPECT_TRUE(result->outputEncoding().isUtf8());
  const BinaryAttributedStringsProvider binary;
  EXPECT_TRUE(binary.leftAttributedString()->isEmpty() && binary.middleAttributedString()->isEmpty() &&
              binary.rightAttributedString()->isEmpty());
  EXPECT_FALSE(binary.hasMiddleContent() || binary.hasPreexistingConflictMarkers());
}

TEST(TwoWayComparison, ConflictRecordRoundTrip) {
  const ConflictRecord record{QStringLiteral("l"), QStringLiteral("m"), QStringLiteral("r")};
  const xpc::Object written = XPCEncoder::encode(record);
  EXPECT_EQ(written.dictionaryCount(), 3u);
  EXPECT_EQ(XPCDecoder::decode<ConflictRecord>(written), record);
  // Two of the three entries are present. Decoding must throw instead of filling the third with an
  // empty string.
  xpc::Object missing = xpc::Object::createDictionary();
  missing.dictionarySetValue(QByteArray("leftString"), xpc::Object::createString(QStringLiteral("l")));
  missing.dictionarySetValue(QByteArray("middleString"), xpc::Object::createString(QStringLiteral("m")));
  EXPECT_THROW(XPCDecoder::decode<ConflictRecord>(missing), DecodingError);
}

class RecordingProxy : public Keel2CoreTelemetryProxy {
 public:
  void attributedStringsProviderDidLoad(const Keel2AttributedStringsProvider& provider,
                                        std::chrono::system_clock::time_point) override {
    onMain = platform::DispatchQueue::isMainThread();
    leftLength = provider.leftAttributedString()->length();
    // Raised last, after the plain fields are written. A test that sees a count above 0 can then
    // read those fields, because the atomic increment orders the earlier writes before it.
    ++calls;
  }
  std::atomic<int> calls = 0;
  bool onMain = false;
  qsizetype leftLength = 0;
};

TEST(TwoWayComparison, ReportsEachResultOnTheMainThread) {
  const auto proxy = std::make_shared<RecordingProxy>();
  // Set before the comparison starts, so that its report cannot come too early for the proxy.
  Keel2CoreTelemetry::shared().setProxy(proxy);
  auto future =
      makeDiffToolAttributedStrings(QStringLiteral("a\n"), QStringLiteral("b\nc\n"), false, false, true);
  // Both conditions are needed: the future may finish before the main queue has run the report.
  ASSERT_TRUE(test::pumpMainUntil([&] { return future.isFinished() && proxy->calls > 0; }));
  ASSERT_TRUE(future.result());
  EXPECT_TRUE(proxy->onMain);
  EXPECT_EQ(proxy->leftLength, future.result()->left->length());
  // No result, no report: what the comparison posted has run once the
  // marker posted after it has.
  auto same = makeDiffToolAttributedStrings(QStringLiteral("a\n"), QStringLiteral("a\n"), false, false, true);
  ASSERT_TRUE(test::pumpMainUntil([&] { return same.isFinished(); }));
  EXPECT_FALSE(same.result());
  bool markerRan = false;
  platform::DispatchQueue::main().async([&] { markerRan = true; });
  ASSERT_TRUE(test::pumpMainUntil([&] { return markerRan; }));
  // Still the one report from the first comparison.
  EXPECT_EQ(proxy->calls, 1);
  Keel2CoreTelemetry::shared().setProxy(nullptr);
}

TEST(Keel2CoreTelemetry, AReportFromAWorkerWaitsForNoMainThread) {
  const auto proxy = std::make_shared<RecordingProxy>();
  Keel2CoreTelemetry::shared().setProxy(proxy);
  // Stays in scope until the report has run on the main thread, since it is passed by reference
  // and the delivery comes later.
  StoredAttributedStrings provider;
  provider.left = std::make_shared<const platform::AttributedString>(QStringLiteral("abc"));
  // The main loop is not running during this call, so a report that waited for the main thread
  // would not return. The count of 0 afterwards shows that the delivery was only queued.
  EXPECT_TRUE(test::returnsWithoutMainLoop(
      [&] { Keel2CoreTelemetry::shared().report(provider, std::chrono::system_clock::now()); }));
  EXPECT_EQ(proxy->calls, 0);
  ASSERT_TRUE(test::pumpMainUntil([&] { return proxy->calls > 0; }));
  EXPECT_EQ(proxy->calls, 1);
  EXPECT_TRUE(proxy->onMain);
  EXPECT_EQ(proxy->leftLength, 3);
  Keel2CoreTelemetry::shared().setProxy(nullptr);
}

// Generated pairs of texts: lines from a small vocabulary (with combining
// marks, emoji, UUID-like text, blank lines, CR LF and lone CR endings),
// edited at random.
QString randomText(QRandomGenerator& random, const QStringList& pool, int lines) {
  // LF is listed twice, so it is picked about half of the time.
  static const QStringList endings{QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r"),
                                   QStringLiteral("\n")};
  QString text;
  for (int line = 0; line < lines; ++line) {
    text += pool[int(random.bounded(pool.size()))] + endings[int(random.bounded(endings.size()))];
  }
  // About one text in three loses its last line end. A line is always added with an ending, so
  // this removes two characters for CR LF or one otherwise, and no content.
  if (random.bounded(3) == 0 && !text.isEmpty()) text.chop(text.endsWith(QStringLiteral("\r\n")) ? 2 : 1);
  return text;
}

QString edited(QRandomGenerator& random, const QString& text, const QStringList& pool) {
  // Splitting at LF alone keeps a CR with its line, and the join puts back the same breaks. Text
  // appended to such a line turns its CR into a lone one: "x\r" plus "}" gives "x\r}".
  QStringList lines = text.split(u'\n');
  const int edits = int(random.bounded(4));
  // Zero to three edits; with zero the text comes back unchanged. Removals can use up the list,
  // and the loop must stop before it picks from an empty one.
  for (int edit = 0; edit < edits && !lines.isEmpty(); ++edit) {
    const int at = int(random.bounded(lines.size()));
    switch (random.bounded(3)) {
      case 0:
        lines.removeAt(at);
        break;
      case 1:
        lines.insert(at, pool[int(random.bounded(pool.size()))]);
        break;
      default:
        lines[at] = lines[at] + pool[int(random.bounded(pool.size()))];
    }
  }
  return lines.join(u'\n');
}

TEST(TwoWayComparison, EverySideRestoresItsInputAndHasEverySegment) {
  const QStringList pool{QStringLiteral("int value = 1;"),
                         QStringLiteral("return value;"),
                         QString(),
                         QStringLiteral("   "),
                         QString::fromUtf8("cafe\u0301 cre\u0300me"),
                         QString::fromUtf8("\U0001F600 \U0001F469\u200D\U0001F4BB done"),
                         QStringLiteral("6f1c1e0a-3b7d-4a51-9a8e-2f4c5d6e7f80"),
                         QStringLiteral("}"),
                         QStringLiteral("a b c d e f g h i j k")};
  // A fixed seed gives the same pairs on each run, so a failure can be repeated.
  QRandomGenerator random(20261221);
  for (int round = 0; round < 150; ++round) {
    const QString left = randomText(random, pool, int(random.bounded(12)));
    // About one pair in five is unrelated; the others differ by a few edits, which leaves lines to
    // match.
    const QString right = random.bounded(5) == 0 ? randomText(random, pool, int(random.bounded(12)))
                                                 : edited(random, left, pool);
    // Percent-encoding makes CR, blanks and combining marks visible in a failure message.
    SCOPED_TRACE(
        ("left: " + left.toUtf8().toPercentEncoding() + " right: " + right.toUtf8().toPercentEncoding())
            .toStdString());
    for (const bool resplitting : {false, true}) {
      // Line-end tokens are on so that the kind of each line end can be read back from the text
      // when it is restored.
      const auto result = compareTexts(left, right, false, true, resplitting);
      if (!result) {
        // Having no result is accepted only for identical texts.
        EXPECT_EQ(left, right);
        continue;
      }
      EXPECT_EQ(restoredText(*result->left), left);
      EXPECT_EQ(restoredText(*result->right), right);
      const auto leftSegments = segmentsAndRanges(*result->left);
      const auto rightSegments = segmentsAndRanges(*result->right);
      ASSERT_TRUE(leftSegments && rightSegments);
      // Stops the test here on unequal counts, because the loop below uses one index for both
      // lists.
      ASSERT_EQ(leftSegments->size(), rightSegments->size());
      for (size_t index = 0; index < leftSegments->size(); ++index) {
        // Index equals position on both sides, so segment n on the left faces segment n on the
        // right.
        EXPECT_EQ((*leftSegments)[index].first->index(), std::int64_t(index));
        EXPECT_EQ((*rightSegments)[index].first->index(), std::int64_t(index));
        // Even a segment whose lines the left side lacks has a run of some length, its
        // placeholder.
        EXPECT_FALSE((*leftSegments)[index].second.isEmpty());
      }
    }
  }
}

}  // namespace
}  // namespace vantry
