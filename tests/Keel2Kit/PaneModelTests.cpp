/*
 * Tests the counting and geometry behind the panes without showing one: line numbers by segment,
 * the gutter's largest line number, wrap estimates, and the places of marks and bands. Most texts
 * are built from a list of runs, each becoming one segment. Beside tables of worked cases, several
 * tests hold a result reached in steps, after edits or from a text in two pieces against one pass
 * over the whole text. The random ones use fixed seeds, so a failing round comes back on the next
 * run.
 */
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Kit/panes/GutterLineCount.h"
#include "Keel2Kit/panes/MergeToolLineNumberCache.h"
#include "Keel2Kit/panes/PaneGeometry.h"
#include "platform/ui/text/ParagraphIndex.h"
#include "platform/ui/text/TextStorage.h"

#include <gtest/gtest.h>

#include <random>

using namespace vantry;
using platform::AttributedString;
using platform::TextRange;

namespace {

// The cases fill this by position, and the last two fields are both bool, so swapping them would
// still compile and change what the cases mean.
struct PaneRun {
  QString text;  // a placeholder when `placeholder`
  SegmentType type = SegmentType::context;
  bool placeholder = false;
  bool outOfPlace = false;
};

// Each run gets its place in the list as segment index, so neighbours of the same type stay
// separate segments. For a placeholder the run's text is ignored.
AttributedString build(const std::vector<PaneRun>& runs) {
  AttributedString text;
  std::int64_t index = 0;
  for (const PaneRun& run : runs) {
    AttributedString part = run.placeholder ? makePlaceholderLine(index, run.type, QStringLiteral("test"))
                                            : makeSegmentRun(run.text, index, run.type);
    if (run.outOfPlace) {
      part.addAttribute(keel2OutOfPlaceSegmentKey(), platform::AttributeValue::make(true),
                        TextRange{0, part.length()});
    }
    text.append(part);
    ++index;
  }
  return text;
}

// The gutter's count of a whole text, read where it lies.
qsizetype largestLineNumber(const AttributedString& text) {
  // textPieces() hands out the text in up to two pieces, as edits left it, so the count is made
  // without joining them first.
  GutterLineCount count;
  count.count(text.textPieces(TextRange{0, text.length()}));
  return count.largestLineNumber();
}

// The extents without wrapping, counted from the text's paragraphs.
std::vector<paneGeometry::LineExtent> extentsByParagraph(const AttributedString& text) {
  // The index has to be reset from a storage holding the same text that is passed on below, or
  // paragraphs and segments would not match.
  platform::ui::TextStorage storage;
  storage.setAttributedString(text);
  platform::ui::ParagraphIndex paragraphs;
  paragraphs.reset(storage);
  return paneGeometry::segmentLineExtents(text, paragraphs);
}

using Line = MergeToolLineNumberCache::LineData;

std::vector<Line> linesOf(const MergeToolLineNumberCache& cache) {
  std::vector<Line> lines;
  for (size_t k = 0; k < cache.lineCount(); ++k) lines.push_back(cache.line(k));
  return lines;
}

}  // namespace

TEST(PaneLineNumberCache, NumbersLinesAndSkipsPlaceholders) {
  struct Case {
    const char* name;
    std::vector<PaneRun> runs;
    std::vector<Line> lines;
  };
  // Each expected line is its number and its {start, length} range. In the first case "a\nb\n"
  // fills characters 0 to 3, the placeholder takes character 4 without a number, and "c\n" at 5
  // goes on with 3.
  const std::vector<Case> cases = {
      {"placeholder lines have no number and the count goes on",
       {{QStringLiteral("a\nb\n")}, {{}, SegmentType::insertion, true}, {QStringLiteral("c\n")}},
       {{1, {0, 2}}, {2, {2, 2}}, {std::nullopt, {4, 1}}, {3, {5, 2}}}},
      {"out-of-place lines have no number",
       {{QStringLiteral("a\n")},
        {QStringLiteral("x\ny\n"), SegmentType::conflict, false, true},
        {QStringLiteral("b\n")}},
       {{1, {0, 2}}, {std::nullopt, {2, 2}}, {std::nullopt, {4, 2}}, {2, {6, 2}}}},
      {"a last line without a break is numbered",
       {{QStringLiteral("a\n")}, {QStringLiteral("end"), SegmentType::removal}},
       {{1, {0, 2}}, {2, {2, 3}}}},
      {"lines break at LF only, a CR LF pair is one break",
       {{QString::fromUtf8("a\r\nb\u2028c\n")}},
       {{1, {0, 3}}, {2, {3, 4}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AttributedString text = build(c.runs);
    MergeToolLineNumberCache cache;
    // extendLines() takes the index of a character to cover, not a length, hence the - 1.
    cache.extendLines(text.length() - 1, text);
    EXPECT_EQ(linesOf(cache), c.lines);
  }
}

TEST(PaneLineNumberCache, GrowsLazilyAndTruncates) {
  const AttributedString text = build({{QStringLiteral("a\nb\n")},
                                       {QStringLiteral("c\nd\n"), SegmentType::insertion},
                                       {QStringLiteral("e\n")}});
  MergeToolLineNumberCache cache;
  cache.extendLines(0, text);
  EXPECT_EQ(cache.lineCount(), 2u);  // the first run only
  // The runs cover characters 0 to 3, 4 to 7 and 8 to 9. Character 5 lies in the second run, whose
  // two lines are both added.
  cache.extendLines(5, text);
  EXPECT_EQ(cache.lineCount(), 4u);
  cache.extendLines(5, text);
  EXPECT_EQ(cache.lineCount(), 4u);  // covered: nothing appended

  EXPECT_EQ(cache.lineIndex(0), 0u);
  EXPECT_EQ(cache.lineIndex(3), 1u);
  EXPECT_EQ(cache.lineIndex(7), 3u);
  EXPECT_EQ(cache.lineIndex(8), std::nullopt);  // beyond the cache

  // Character 4 starts the second run, so the two lines of the first stay. Extending again must go
  // on from their numbers, which makes the last line number 5.
  cache.truncate(4);
  ASSERT_EQ(cache.lineCount(), 2u);
  EXPECT_EQ(cache.end(), 4);
  cache.extendLines(text.length() - 1, text);
  ASSERT_EQ(cache.lineCount(), 5u);
  EXPECT_EQ(cache.line(4).lineNumber, 5);
}

TEST(PaneLineNumberCache, ALongSegmentIsCutIntoLinesOnlyAsFarAsAsked) {
  // One segment of many lines, a line in it longer than a piece of the run
  // read at a time, then a segment after it.
  QString many;
  for (int line = 0; line < 30000; ++line) many += QStringLiteral("line %1\n").arg(line);
  const QString longLine = QString(40000, QLatin1Char('x')) + QLatin1Char('\n');
  const AttributedString text =
      build({{many + longLine + many}, {QStringLiteral("after\n"), SegmentType::insertion}});
  MergeToolLineNumberCache whole;
  whole.extendLines(text.length() - 1, text);
  // Twice 30000 short lines, the long one and "after".
  ASSERT_EQ(whole.lineCount(), 60002u);

  MergeToolLineNumberCache stepped;
  stepped.extendLines(10, text);
  // A short run is taken whole, as in the test above, but a run of this size must not be cut to
  // its end for character 10.
  EXPECT_LT(stepped.lineCount(), 30000u) << "the segment's far lines wait";
  // The stops lie in the first short lines, inside the long line, among the short lines after it,
  // and on the last character.
  for (const qsizetype at : {qsizetype(5000), many.size() + 10, 2 * many.size(), text.length() - 1}) {
    stepped.extendLines(at, text);
    ASSERT_TRUE(stepped.lineIndex(at));
  }
  EXPECT_EQ(linesOf(stepped), linesOf(whole));
  EXPECT_EQ(whole.line(30000).range, (TextRange{many.size(), longLine.size()}));
}

// Growing in steps and cutting back after edits must give the lines that one
// pass over the whole text gives, whatever the order: generated panes of
// numbered runs, placeholders and out-of-place runs, some ending mid-line.
TEST(PaneLineNumberCache, StepsAndCutsGiveTheLinesOfOnePass) {
  std::mt19937 random(20261228);
  const auto below = [&random](int n) { return int(random() % unsigned(n)); };
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::vector<PaneRun> runs;
    const int runCount = 1 + below(12);
    for (int r = 0; r < runCount; ++r) {
      // Kind 0 is a placeholder, 1 a removal and 2 an out-of-place run; the other three are plain
      // context, so ordinary lines are the most frequent.
      const int kind = below(6);
      if (kind == 0) {
        runs.push_back({{}, SegmentType::insertion, true});
        continue;
      }
      QString characters;
      const int lineCount = below(4);
      for (int l = 0; l < lineCount; ++l) characters += QString(below(3), u'x') + QStringLiteral("\n");
      // A run never stays empty, so the text has at least one character and the
      // below(text.length()) further down never divides by zero.
      if (below(3) == 0 || characters.isEmpty()) characters += QStringLiteral("tail");
      runs.push_back({characters, kind == 1 ? SegmentType::removal : SegmentType::context, false, kind == 2});
    }
    const AttributedString text = build(runs);
    MergeToolLineNumberCache whole;
    whole.extendLines(text.length() - 1, text);
    const std::vector<Line> expected = linesOf(whole);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(whole.end(), text.length());

    MergeToolLineNumberCache stepped;
    for (int step = 0; step < 8; ++step) {
      const qsizetype at = below(int(text.length()));
      if (below(2) == 0) {
        stepped.extendLines(at, text);
        ASSERT_TRUE(stepped.lineIndex(at));
      } else {
        stepped.truncate(at);
        // The cut may fall inside a line, which is then dropped whole, so the end can lie before
        // `at`.
        EXPECT_LE(stepped.end(), at);
      }
      const std::vector<Line> lines = linesOf(stepped);
      // Has to be fatal: std::equal below reads as many lines from `expected` as the stepped cache
      // holds.
      ASSERT_LE(lines.size(), expected.size());
      EXPECT_TRUE(std::equal(lines.begin(), lines.end(), expected.begin()));
      for (qsizetype i = 0; i < text.length(); ++i) {
        const auto k = stepped.lineIndex(i);
        // Up to its end the cache finds the same line as the full pass, and from there on none.
        EXPECT_EQ(k, i < stepped.end() ? whole.lineIndex(i) : std::nullopt) << i;
      }
    }
  }
}

TEST(PaneGeometry, LineExtents) {
  using Extent = paneGeometry::LineExtent;
  struct Case {
    const char* name;
    std::vector<PaneRun> runs;
    std::optional<qsizetype> perLine;
    std::vector<Extent> extents;
  };
  const QString ten = QStringLiteral("0123456789\n");  // 11 characters with its LF
  const std::vector<Case> cases = {
      {"neighbouring segments of one type form one stretch",
       {{QStringLiteral("a\n")},
        {QStringLiteral("b\n"), SegmentType::insertion},
        {QStringLiteral("c\n"), SegmentType::insertion},
        {QStringLiteral("d\n")}},
       std::nullopt,
       {{0.25, 0.75, SegmentType::insertion}}},
      {"an insertion followed by a removal gives two touching marks",
       {{QStringLiteral("b\n"), SegmentType::insertion},
        {QStringLiteral("c\n"), SegmentType::removal},
        {QStringLiteral("a\n")},
        {QStringLiteral("a\n")}},
       std::nullopt,
       {{0, 0.25, SegmentType::insertion}, {0.25, 0.5, SegmentType::removal}}},
      {"a last line without LF does not count",
       {{QStringLiteral("a\n")}, {QStringLiteral("tail"), SegmentType::insertion}},
       std::nullopt,
       {}},
      {"a long line is several visual lines when wrapping",
       {{ten}, {QStringLiteral("x\n"), SegmentType::removal}},
       qsizetype(5),  // 11 / 5 + 1 = 3 visual lines for the long line
       {{0.75, 1.0, SegmentType::removal}}},
      {"emoji and combining marks keep the line's segment type",
       {{QString::fromUtf8("\xF0\x9F\x98\x80"
                           "e\u0301\n")},
        {QString::fromUtf8("\xF0\x9F\x98\x80\n"), SegmentType::modification}},
       std::nullopt,
       {{0.5, 1.0, SegmentType::modification}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(paneGeometry::segmentLineExtents(build(c.runs), c.perLine), c.extents);
    // The way by paragraphs knows no wrapping, so only the cases without a line width can be
    // compared with it.
    if (!c.perLine) {
      EXPECT_EQ(extentsByParagraph(build(c.runs)), c.extents);
    }
  }
}

TEST(PaneGeometry, LineExtentsByParagraphAreThoseOfTheCharacters) {
  // Segments of a few lines, some of them ending inside a line, some
  // placeholders, some without a line break at all.
  const SegmentType types[] = {SegmentType::context, SegmentType::insertion, SegmentType::removal,
                               SegmentType::modification, SegmentType::conflict};
  std::mt19937 random(62);
  for (int round = 0; round < 200; ++round) {
    std::vector<PaneRun> runs;
    const int count = int(random() % 12);
    // May be 0, so the empty text is tried as well.
    for (int run = 0; run < count; ++run) {
      PaneRun added;
      added.type = types[random() % std::size(types)];
      added.placeholder = random() % 6 == 0;
      const int lines = int(random() % 4);
      for (int line = 0; line < lines; ++line) added.text += QStringLiteral("line\n");
      if (random() % 3 == 0) added.text += QStringLiteral("part");
      // Keeps a run that drew neither lines nor a part from being an empty segment.
      if (added.text.isEmpty() && !added.placeholder) added.text = QStringLiteral("x");
      runs.push_back(added);
    }
    const AttributedString text = build(runs);
    SCOPED_TRACE(text.string().toStdString());
    EXPECT_EQ(extentsByParagraph(text), paneGeometry::segmentLineExtents(text, std::nullopt));
  }
}

TEST(PaneGeometry, WrapEstimate) {
  // A gutter of 46; (200 - 46 - 10) / 8 = 18.
  EXPECT_EQ(paneGeometry::charactersPerLine(true, 200, 46, 5, 8), 18);
  EXPECT_EQ(paneGeometry::charactersPerLine(false, 200, 46, 5, 8), std::nullopt);
  // Narrower than the gutter: one character per line, never zero.
  EXPECT_EQ(paneGeometry::charactersPerLine(true, 30, 46, 5, 8), 1);
  // With 4 characters per line, "0123456789\n" gives 11 / 4 + 1 = 3 lines and "ab\n" gives 3 / 4 +
  // 1 = 1. "tail" has no LF and is not counted.
  const AttributedString text = build({{QStringLiteral("0123456789\nab\n")}, {QStringLiteral("tail")}});
  EXPECT_EQ(paneGeometry::visualLineCount(text, std::nullopt), 2);
  EXPECT_EQ(paneGeometry::visualLineCount(text, 4), 3 + 1);
  EXPECT_EQ(paneGeometry::visualLineCount(AttributedString(), 4), 0);
}

TEST(PaneGeometry, EmptySegmentMarks) {
  using paneGeometry::EmptyMark;
  struct Case {
    const char* name;
    EmptyMark mark;
    bool endsText;
    QRectF expected;
  };
  const QRectF line(0, 100, 300, 20);
  const QRectF extra(0, 140, 300, 20);
  const QSizeF image(6, 10);
  const double dA = 8;
  const std::vector<Case> cases = {
      {"chevron centred on the run's last line, right of the numbers", EmptyMark::chevron, false,
       QRectF(5.75 * 8 - 6 - 1, 105, 6, 10)},
      {"triangle one digit cell in", EmptyMark::triangle, false, QRectF(8, 105, 6, 10)},
      {"a run that ends the text marks the last text line, not the empty one "
       "after it",
       EmptyMark::chevron, true, QRectF(5.75 * 8 - 6 - 1, 140 - 15, 6, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(paneGeometry::emptyMarkRect(c.mark, image, 0, dA, c.endsText, line, extra), c.expected);
  }
  const QRectF bounds(0, 0, 300, 1000);
  // The band takes its width from the bounds, one unit beyond them on both sides, and only its
  // height from the segment's rectangle, half a unit more above and below. With true the same
  // rectangle gives a strip 2 high.
  EXPECT_EQ(paneGeometry::bandRect(bounds, QRectF(40, 20, 100, 40), false), QRectF(-1, 19.5, 302, 41));
  EXPECT_EQ(paneGeometry::bandRect(bounds, QRectF(40, 20, 100, 40), true), QRectF(-1, 38.5, 302, 2));
  EXPECT_EQ(paneGeometry::pillRect(QRectF(0, 0, 300, 40)), QRectF(8, 4, 5, 32));
}

TEST(GutterLineCount, CountsEachLineOnce) {
  // More characters end a line here than in the line number cache, which breaks at LF only: U+2028
  // counts in this table. CR LF is one break only in that order, so "\r\r\n" and "\n\r" are two
  // each. A break at the very end opens no further line.
  const std::vector<std::pair<QString, qsizetype>> cases = {
      {QString(), 0},
      {QStringLiteral("a"), 1},
      {QStringLiteral("a\n"), 1},
      {QStringLiteral("a\nb"), 2},
      {QStringLiteral("a\r\nb\r\n"), 2},
      {QStringLiteral("a\rb\r"), 2},
      {QStringLiteral("\n\n\n"), 3},
      {QStringLiteral("a\r\n\r\nb"), 3},
      {QStringLiteral("a\u2028b"), 2},
      {QStringLiteral("a\u2029b\u0085c\vd\fe"), 5},
      {QStringLiteral("\r\r\n"), 2},
      {QStringLiteral("\n\r"), 2},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(largestLineNumber(AttributedString(text)), expected);
  }
}

TEST(GutterLineCount, LongTextsCountTheirLines) {
  // Texts long enough to be counted in several stretches, dense in breaks
  // and CR LF pairs, also where one stretch ends and the next begins; the
  // lines are counted one by one beside them.
  const QString pieces[] = {QStringLiteral("a"),      QStringLiteral("\n"), QStringLiteral("\r"),
                            QStringLiteral("\r\n"),   QStringLiteral("\v"), QStringLiteral("\u2028"),
                            QStringLiteral("\u0085"), QStringLiteral("bc")};
  const auto isBreak = [](QChar c) { return QStringLiteral("\n\v\f\r\u0085\u2028\u2029").contains(c); };
  std::mt19937 random(61);
  for (int round = 0; round < 12; ++round) {
    QString text;
    while (text.size() < 40000 + round * 997) text += pieces[random() % std::size(pieces)];
    // Every second text ends without a break, so that an unfinished last line is counted too.
    if (round % 2) text += QLatin1Char('z');
    qsizetype lines = 0;
    // Each pass takes one line with its break, and a last line without one is counted by the same
    // ++lines.
    for (qsizetype i = 0; i < text.size(); ++lines) {
      while (i < text.size() && !isBreak(text[i])) ++i;
      if (i < text.size()) i += text.mid(i, 2) == QStringLiteral("\r\n") ? 2 : 1;
    }
    SCOPED_TRACE(round);
    EXPECT_EQ(largestLineNumber(AttributedString(text)), lines);
    // An edit in the middle leaves the text in two pieces, read where they
    // lie: split anywhere, inside a CR LF too, the count is the same.
    const qsizetype crlf = text.indexOf(QStringLiteral("\r\n"), text.size() / 3);
    // crlf + 1 falls between a CR and its LF, which must still count as one break when they lie in
    // different pieces.
    for (const qsizetype split : {qsizetype(1), text.size() / 2, crlf + 1, text.size() - 1}) {
      SCOPED_TRACE(split);
      // Inserting a character and deleting it again leaves the text unchanged but parted at the
      // split.
      AttributedString edited(text.left(split) + QLatin1Char('x') + text.mid(split));
      edited.deleteCharacters(TextRange{split, 1});
      ASSERT_EQ(edited.string(), text);
      EXPECT_EQ(largestLineNumber(edited), lines);
    }
  }
}

// Kept by edits as a pane keeps it, with the line feeds of the paragraphs
// that follow the same edits: after every one of many generated edits
// (insertions, deletions, replacements of breaks of every kind, a CR LF
// split and joined, the text emptied and refilled, at both ends and in
// the middle, where the text is left in two pieces), the kept count is a
// whole recount's.
TEST(GutterLineCount, KeptByEditsIsARecount) {
  const QString pieces[] = {QStringLiteral("a"),
                            QStringLiteral("\n"),
                            QStringLiteral("\r"),
                            QStringLiteral("\r\n"),
                            QStringLiteral("\v\f"),
                            QStringLiteral("\u2028"),
                            QStringLiteral("\u0085\u2029"),
                            QStringLiteral("word "),
                            QStringLiteral("\n\n")};
  std::mt19937 random(63);
  const auto generated = [&](int count) {
    QString text;
    for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    return text;
  };
  for (int round = 0; round < 20; ++round) {
    platform::ui::TextStorage storage;
    storage.setAttributedString(AttributedString(generated(int(random() % 400))));
    platform::ui::ParagraphIndex paragraphs;
    paragraphs.reset(storage);
    GutterLineCount kept;
    kept.count(storage.attributedString().textPieces(TextRange{0, storage.length()}));
    QObject::connect(&storage, &platform::ui::TextStorage::edited,
                     [&](platform::ui::TextStorage::EditMask, TextRange range, qsizetype delta) {
                       // The paragraphs have to be updated first: the count takes its line feeds
                       // from them, one fewer than there are paragraphs.
                       paragraphs.update(storage, range, delta);
                       kept.update(storage.attributedString(), range, delta, paragraphs.count() - 1);
                     });
    for (int edit = 0; edit < 150; ++edit) {
      const qsizetype length = storage.length();
      // One edit in four is made at an end of the text; length + 1 lets the others append as well.
      const qsizetype at =
          random() % 4 == 0 ? (random() % 2 ? 0 : length) : qsizetype(random() % (length + 1));
      // Now and then everything from `at` on is removed, which empties the text when `at` is 0;
      // otherwise at most 3 characters go.
      const qsizetype removed =
          random() % 40 == 0 ? length - at : std::min<qsizetype>(length - at, qsizetype(random() % 4));
      const QString inserted = random() % 3 == 0 ? QString() : generated(int(random() % 4) + 1);
      // The two replacements lie apart, at `at` and at 0, so a single update has to account for
      // both places.
      if (random() % 5 == 0) {
        // Several edits announced as one.
        storage.beginEditing();
        storage.replaceCharacters(TextRange{at, removed}, inserted);
        storage.replaceCharacters(TextRange{0, 0}, generated(1));
        storage.endEditing();
      } else {
        storage.replaceCharacters(TextRange{at, removed}, inserted);
      }
      SCOPED_TRACE(storage.attributedString().string().toStdString());
      // Checked after each edit and fatal, since a count that went wrong once would carry its
      // error into the edits that follow.
      ASSERT_EQ(kept.largestLineNumber(), largestLineNumber(storage.attributedString()))
          << "round " << round << ", edit " << edit;
    }
  }
}

// The wrap estimate reads a text an edit left in two pieces where it lies,
// a line the gap cuts too, and counts it as the same text in one piece.
TEST(PaneGeometry, WrapEstimateOfATextInTwoPieces) {
  const AttributedString whole = build({{QStringLiteral("0123456789\nab\n")},
                                        {QStringLiteral("h\u00e9llo w\u00f6rld\n\n"), SegmentType::insertion},
                                        {QStringLiteral("tail line\nend")}});
  // Splits at 0 or at the end would leave all the text on one side, so they are left out.
  for (qsizetype split = 1; split < whole.length(); ++split) {
    SCOPED_TRACE(split);
    AttributedString edited = whole;
    edited.insert(AttributedString(QStringLiteral("x")), split);
    edited.deleteCharacters(TextRange{split, 1});
    // Makes sure that the text really lies in two pieces; otherwise the comparisons below would
    // prove nothing about the gap.
    ASSERT_FALSE(edited.textPieces(TextRange{0, edited.length()}).second.isEmpty());
    // Width 1 wraps at every character, 4 wraps the longer lines, and 100 is wider than every line
    // here.
    for (const qsizetype perLine : {1, 4, 100}) {
      EXPECT_EQ(paneGeometry::visualLineCount(edited, perLine),
                paneGeometry::visualLineCount(whole, perLine));
      EXPECT_EQ(paneGeometry::segmentLineExtents(edited, perLine),
                paneGeometry::segmentLineExtents(whole, perLine));
    }
  }
}
