/*
 * Tests how the input of a three-way merge is put together, from the marker scan and the line diff
 * up to a finished MergeToolData. The first tests pass texts in directly and compare the stored
 * texts, the deltas and the flags. The fixture tests at the end have git record conflicting stages
 * in a repository and then load them by path, so decoding, attributes and git's own merge take
 * part as well.
 */
#include "MergeTestSupport.h"

#include "GitCore/git/Repository.h"
#include "Keel2Core/merge/ConflictMarkerScan.h"
#include "Keel2Core/merge/MergeLineDelta.h"
#include "Keel2Core/merge/MergeToolData.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

using namespace vantry;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// Joins the lines of all hunks in order, so a test can count or scan them without depending on how
// the diff grouped them.
std::vector<Line> deltaLines(const Delta& delta) {
  std::vector<Line> lines;
  for (const Hunk& hunk : delta.patch.hunks) lines.insert(lines.end(), hunk.lines.begin(), hunk.lines.end());
  return lines;
}

}  // namespace

TEST(MergeConflictMarkerScan, FindsMarkerLinesOfEitherSide) {
  struct Case {
    const char* name;
    const char* left;
    const char* right;
    bool found;
  };
  // A start marker may be longer than the set length, but the divider has to be exactly seven
  // characters with a line feed right behind it. The end marker is found after a line feed but not
  // at offset 0 of a text. A combining mark behind the last "<" forms one character with it, which
  // leaves six plain ones, too few for a marker.
  const std::vector<Case> cases = {
      {"plain texts", "a\nb\n", "a\nc\n", false},
      {"left starts with start", "<<<<<<< x\na\n", "", true},
      {"right starts with start", "", "<<<<<<<\n", true},
      {"start after a line feed", "a\n<<<<<<<\n", "", true},
      {"longer start run counts", "a\n<<<<<<<<<<\n", "", true},
      {"short start run", "a\n<<<<<<\n", "", false},
      {"original marker", "a\n|||||||\n", "", true},
      {"divider on its own line", "", "a\n=======\nb\n", true},
      {"divider with text after it", "a\n======= x\n", "", false},
      {"divider too long", "a\n========\n", "", false},
      {"divider without line end", "a\n=======", "", false},
      {"end marker", "a\n>>>>>>> theirs\n", "", true},
      {"end marker at the very start", ">>>>>>>\n", "", false},
      {"marker inside a line", "a <<<<<<<\n", "", false},
      {"start fused with a combining mark", "a\n<<<<<<<\u0338\n", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scanForConflictMarkers(s(c.left), s(c.right), ConflictMarkers::defaultMarkers()), c.found);
  }
}

TEST(MergeConflictMarkerScan, UsesTheMarkersLength) {
  // With a length of three, "===" is a divider, while the usual seven "=" are too long and count
  // as plain text.
  const ConflictMarkers three(3);
  EXPECT_TRUE(scanForConflictMarkers(s("a\n===\n"), QString(), three));
  EXPECT_FALSE(scanForConflictMarkers(s("a\n=======\n"), QString(), three));
  EXPECT_TRUE(scanForConflictMarkers(s("a\n<<<\n"), QString(), three));
}

TEST(MergeLineDelta, IdenticalContentsGiveContextOnly) {
  const QString path = s("f.txt");
  const std::optional<Delta> same = mergeLineDelta("a\nb\nc", "a\nb\nc", path);
  ASSERT_TRUE(same);
  const std::vector<Line> lines = deltaLines(*same);
  ASSERT_EQ(lines.size(), 4u);  // three lines and the missing-newline marker
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i].lineOrigin, LineOrigin::context);
    EXPECT_EQ(lines[i].oldLineNumber, std::int64_t(i + 1));
    EXPECT_EQ(lines[i].newLineNumber, std::int64_t(i + 1));
  }
  EXPECT_EQ(lines[3].lineOrigin, LineOrigin::noEOFNewlineContext);

  // The first argument is the old text and the second the new one, so an empty first text turns
  // both lines into additions.
  const std::optional<Delta> empty = mergeLineDelta(QByteArray(), "x\ny\n", path);
  ASSERT_TRUE(empty);
  for (const Line& line : deltaLines(*empty)) EXPECT_EQ(line.lineOrigin, LineOrigin::addition);
  // The loop above also passes when there are no lines at all; this count proves that the two
  // additions exist.
  EXPECT_EQ(deltaLines(*empty).size(), 2u);

  EXPECT_TRUE(mergeLineDelta("a\r\nb\r\n", "a\nb\n", path));
  // The length is passed because a plain C string would end at the zero byte: "a", zero, "b" and
  // line feed make four bytes. Hunks are expected all the same, so a zero byte must not make the
  // diff treat the text as binary.
  const std::optional<Delta> binary = mergeLineDelta(QByteArray("a\0b\n", 4), "a\n", path);
  ASSERT_TRUE(binary);
  EXPECT_FALSE(binary->patch.hunks.empty());
  EXPECT_TRUE(mergeLineDelta(QByteArray(), QByteArray(), path));
}

TEST(MergeInputTexts, NormalisesTextsAndKeepsRawDeltas) {
  struct Case {
    const char* name;
    const char* left;
    const char* middle;
    const char* right;
    const char* storedLeft;
    const char* storedMiddle;
  };
  // In the last row the literals are split after the byte-order mark because a hex escape takes in
  // all hex digits that follow: in one piece, the "a" or "b" would become part of the escape.
  const std::vector<Case> cases = {
      {"middle without line end", "a\n", "b", "c\n", "a\n", "b\n"},
      {"empty middle", "a\n", "", "c\n", "a\n", "\n"},
      {"middle with line end", "a\n", "b\n", "c\n", "a\n", "b\n"},
      {"CR LF texts", "a\r\nb\r\n", "a\r\nc\r\n", "d\r\n", "a\nb\n", "a\nc\n"},
      {"final CR LF ends the middle", "a\n", "b\r\n", "c\n", "a\n", "b\n"},
      {"lone CR stays", "a\rb\n", "x\n", "c\n", "a\rb\n", "x\n"},
      {"byte-order mark dropped",
       "\xEF\xBB\xBF"
       "a\n",
       "\xEF\xBB\xBF"
       "b\n",
       "c\n", "a\n", "b\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No path is given, so the deltas have to name their file with the placeholder path checked
    // below.
    const std::optional<MergeToolData> data =
        buildMergeToolData(s(c.left), s(c.middle), s(c.right), ConflictMarkers::defaultMarkers(),
                           std::nullopt, Encoding::utf8());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->leftContents, s(c.storedLeft));
    EXPECT_EQ(data->middleContents, s(c.storedMiddle));
    ASSERT_TRUE(data->middleFromLeft);
    ASSERT_TRUE(data->middleFromRight);
    ASSERT_TRUE(data->middleFromLeft->newFile);
    EXPECT_EQ(data->middleFromLeft->newFile->path, QString::fromLatin1(kPlaceholderMergePath));
    EXPECT_FALSE(data->hasPrexistingConflictMarkers);
  }
  // The deltas see the bytes as given: CR LF against LF is a change even
  // though the stored texts are equal.
  const std::optional<MergeToolData> crlf = buildMergeToolData(
      s("a\r\n"), s("a\n"), s("a\n"), ConflictMarkers::defaultMarkers(), s("x.txt"), Encoding::utf8());
  ASSERT_TRUE(crlf);
  EXPECT_EQ(crlf->leftContents, crlf->middleContents);
  const std::vector<Line> lines = deltaLines(*crlf->middleFromLeft);
  EXPECT_TRUE(
      std::any_of(lines.begin(), lines.end(), [](const Line& line) { return isChange(line.lineOrigin); }));
  EXPECT_EQ(crlf->middleFromLeft->newFile->path, s("x.txt"));
}

TEST(MergeInputTexts, SidesEqualToTheMiddleStillGiveARecord) {
  // With a null repository and no path there are no attributes to look up, so the last two checks
  // expect markers of length seven and UTF-8 output.
  const std::optional<MergeToolData> data =
      buildMergeToolData(s("a\nb\n"), s("a\nb\n"), s("a\nb\n"), std::shared_ptr<Repository>(), std::nullopt);
  ASSERT_TRUE(data);
  ASSERT_TRUE(data->middleFromLeft);
  ASSERT_TRUE(data->middleFromRight);
  for (const Line& line : deltaLines(*data->middleFromLeft)) EXPECT_EQ(line.lineOrigin, LineOrigin::context);
  EXPECT_EQ(data->conflictMarkers.length, 7);
  EXPECT_TRUE(data->outputEncoding.isUtf8());
}

TEST(MergeInputTexts, FlagsPreexistingMarkersAndRejectsUnencodableText) {
  // The end marker stands after a line feed, where the scan finds it. Markers already in a side
  // set a flag and do not make the call fail.
  const std::optional<MergeToolData> marked =
      buildMergeToolData(s("a\n>>>>>>> old\n"), s("m\n"), s("r\n"), ConflictMarkers::defaultMarkers(),
                         std::nullopt, Encoding::utf8());
  ASSERT_TRUE(marked);
  EXPECT_TRUE(marked->hasPrexistingConflictMarkers);

  // U+D800 is half of a surrogate pair and has no UTF-8 form, so this side can't be turned into
  // bytes for the diff. It is appended as a QChar because s() decodes UTF-8, which can't express
  // it.
  QString loneSurrogate = s("a");
  loneSurrogate.append(QChar(0xD800));
  EXPECT_FALSE(buildMergeToolData(loneSurrogate, s("m\n"), s("r\n"), ConflictMarkers::defaultMarkers(),
                                  std::nullopt, Encoding::utf8()));

  // This overload delivers through a future, so the test waits before looking. Marker length and
  // encoding come from the caller and have to arrive unchanged.
  QFuture<std::optional<MergeToolData>> future = makeMergeToolData(
      s("l\n"), s("m\n"), s("r\n"), ConflictMarkers(3), s("p.txt"), Encoding::detected(s("ISO-8859-1")));
  future.waitForFinished();
  ASSERT_TRUE(future.result());
  EXPECT_EQ(future.result()->conflictMarkers.start, s("<<<"));
  EXPECT_EQ(future.result()->outputEncoding, Encoding::detected(s("ISO-8859-1")));
}

// The sides reach the line diff as their exact UTF-8 bytes: characters of
// every UTF-8 length come back as the delta's lines, and a lone surrogate
// anywhere gives no input.
TEST(MergeInputTexts, SidesReachTheDiffAsTheirUTF8) {
  const QChar high(0xD83D);
  const QChar low(0xDE00);
  // The texts sit at the edges of the UTF-8 lengths: U+07FF is the last two-byte character, U+0800
  // the first with three bytes, U+10FFFF the last of all. U+FEFF is put behind an "x" since at the
  // start of a text it would be dropped as a byte-order mark.
  const struct {
    const char* name;
    QString left;
    bool merges;
  } cases[] = {
      {"ASCII", s("ab\ncd\n"), true},
      {"two-byte characters", s("\u00e9t\u00e9\n\u07ff\n"), true},
      {"three-byte characters", s("\u0800\uFFFD\nx\uFEFF\n"), true},
      {"a surrogate pair", s("a\U0001F600b\n\U0010FFFF\n"), true},
      {"a lone high surrogate at the end", s("ab\n") + high, false},
      {"a lone low surrogate at the start", low + s("ab\n"), false},
      {"a reversed pair", s("a") + low + high + s("\n"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<MergeToolData> data = buildMergeToolData(
        c.left, s("x\n"), s("y\n"), ConflictMarkers::defaultMarkers(), std::nullopt, Encoding::utf8());
    ASSERT_EQ(data.has_value(), c.merges);
    if (!data) continue;
    QStringList removed;
    for (const Line& line : deltaLines(*data->middleFromLeft)) {
      if (isDeletion(line.lineOrigin)) removed.append(line.content);
    }
    // The middle "x\n" shares no line with any left text, so the whole left shows up as deletions.
    // A line's content comes without its line feed: "ab" and "cd" are joined with one and closed
    // with another to give back "ab\ncd\n".
    EXPECT_EQ(removed.join(QLatin1Char('\n')) + QLatin1Char('\n'), c.left);
  }
}

// A repository whose index holds conflict stages written with the git command.
class MergeInputRepository : public test::ConflictRepository {};

TEST_F(MergeInputRepository, ConflictedPathGivesSidesAndGitsMergedText) {
  const QByteArray base = "one\ntwo\nthree\n";
  const QByteArray ours = "one\nTWO\nthree\n";
  const QByteArray theirs = "one\n2\nthree\n";
  conflict(s("f.txt"), base, ours, theirs);
  const std::optional<MergeToolData> data = makeMergeToolData(s("f.txt"), m_repository);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->leftContents, QString::fromUtf8(ours));
  EXPECT_EQ(data->rightContents, QString::fromUtf8(theirs));
  // The two label their markers differently.
  const QRegularExpression labels(s("^(<{7}|>{7}) .*$"), QRegularExpression::MultilineOption);
  QString expected = QString::fromUtf8(mergeFile(base, ours, theirs));
  expected.replace(labels, s("\\1"));
  QString middle = data->middleContents;
  middle.replace(labels, s("\\1"));
  EXPECT_EQ(middle, expected);
  EXPECT_TRUE(data->middleFromLeft);
  EXPECT_TRUE(data->middleFromRight);
  // The middle does contain markers here, written by git's merge. The flag is about markers that
  // the sides brought along, so it stays false.
  EXPECT_FALSE(data->hasPrexistingConflictMarkers);
  EXPECT_TRUE(data->outputEncoding.isUtf8());
}

TEST_F(MergeInputRepository, MissingStagesAndUnconflictedPaths) {
  EXPECT_FALSE(makeMergeToolData(s("nothing.txt"), m_repository));
  write(s("plain.txt"), "x\n");
  git({s("add"), s("plain.txt")});
  EXPECT_FALSE(makeMergeToolData(s("plain.txt"), m_repository));

  // Without a stage for ours, as when our side deleted the file, the left is taken as an empty
  // text and its delta is still built.
  conflict(s("gone.txt"), QByteArray("a\n"), std::nullopt, QByteArray("a\nb\n"));
  const std::optional<MergeToolData> deleted = makeMergeToolData(s("gone.txt"), m_repository);
  ASSERT_TRUE(deleted);
  EXPECT_TRUE(deleted->leftContents.isEmpty());
  EXPECT_EQ(deleted->rightContents, s("a\nb\n"));
  ASSERT_TRUE(deleted->middleFromLeft);
}

// Each stage is read in its own encoding and keeps the bytes git's checkout
// of it writes, line-end filter included.
TEST_F(MergeInputRepository, EachStageKeepsItsEncodingAndItsCheckedOutBytes) {
  // In this single-byte text 0xE9 is followed by a space or a letter, which is not valid UTF-8.
  // Ours holds the same sentence in UTF-8, so the two sides of one file differ in encoding.
  const QByteArray base = "\xA9 caf\xE9 d\xE9j\xE0 vu, na\xEFve r\xE9sum\xE9 \xE0 la carte\nbase\n";
  const QByteArray ours =
      "\xC2\xA9 caf\xC3\xA9 d\xC3\xA9j\xC3\xA0 vu, na\xC3\xAFve r\xC3\xA9sum\xC3\xA9 \xC3\xA0 la "
      "carte\nours\n";
  const QByteArray theirs = "\xA9 caf\xE9 d\xE9j\xE0 vu, na\xEFve r\xE9sum\xE9 \xE0 la carte\ntheirs\n";
  conflict(s("g.sh"), base, ours, theirs);
  const std::optional<MergeToolData> data = makeMergeToolData(s("g.sh"), m_repository);
  ASSERT_TRUE(data);
  const MergeSideFiles& files = data->sideFiles;
  ASSERT_TRUE(files.sides[Side::left] && files.sides[Side::right]);
  EXPECT_FALSE(files.isLink());
  EXPECT_FALSE(files.base) << "only a link's merge writes or compares its base";
  EXPECT_TRUE(files.sides[Side::left]->encoding.isUtf8());
  EXPECT_FALSE(files.sides[Side::right]->encoding.isUtf8());
  const QString line = s("\u00A9 caf\u00E9 d\u00E9j\u00E0 vu, na\u00EFve r\u00E9sum\u00E9 \u00E0 la carte\n");
  EXPECT_TRUE(files.sides[Side::left]->holdsText(line + s("ours\n")));
  EXPECT_TRUE(files.sides[Side::right]->holdsText(line + s("theirs\n")));
  EXPECT_FALSE(files.sides[Side::left]->holdsText(line + s("ours")));
  EXPECT_TRUE(files.sides[Side::left]->holdsText(data->leftContents));
  EXPECT_TRUE(files.sides[Side::right]->holdsText(data->rightContents));
  // Bytes are compared here, not decoded text, so theirs must come back in its single-byte form.
  EXPECT_EQ(files.sides[Side::left]->checkedOut(), std::optional(ours));
  EXPECT_EQ(files.sides[Side::right]->checkedOut(), std::optional(theirs));

  // The attribute asks for CR LF on checkout: ours is "b\n" in the index, and checkedOut() must
  // give "b\r\n".
  write(s(".gitattributes"), "*.crlf eol=crlf\n");
  conflict(s("h.crlf"), QByteArray("a\n"), QByteArray("b\n"), std::nullopt);
  const std::optional<MergeToolData> crlf = makeMergeToolData(s("h.crlf"), m_repository);
  ASSERT_TRUE(crlf);
  ASSERT_TRUE(crlf->sideFiles.sides[Side::left]);
  EXPECT_EQ(crlf->sideFiles.sides[Side::left]->checkedOut(), std::optional(QByteArray("b\r\n")));
  EXPECT_FALSE(crlf->sideFiles.sides[Side::right]) << "theirs deleted it";
}

TEST_F(MergeInputRepository, MarkerSizeAttributeSizesGitsMerge) {
  write(s(".gitattributes"), "*.txt conflict-marker-size=10\n");
  conflict(s("f.txt"), QByteArray("a\n"), QByteArray("b\n"), QByteArray("c\n"));
  const std::optional<MergeToolData> data = makeMergeToolData(s("f.txt"), m_repository);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->conflictMarkers.start, s("<<<<<<<<<<"));
  // All three marker lines take the size of ten. The size in conflictMarkers has to agree with
  // this text, or the block could not be recognised by its markers.
  EXPECT_EQ(data->middleContents, s("<<<<<<<<<< f.txt\nb\n==========\nc\n>>>>>>>>>> f.txt\n"));
}

TEST_F(MergeInputRepository, CRLFAndShiftJISSidesAreMergedAsUTF8) {
  conflict(s("w.txt"), QByteArray("a\r\nb\r\n"), QByteArray("a\r\nB\r\n"), QByteArray("a\r\nc\r\n"));
  const std::optional<MergeToolData> crlf = makeMergeToolData(s("w.txt"), m_repository);
  ASSERT_TRUE(crlf);
  EXPECT_EQ(crlf->leftContents, s("a\nB\n"));
  EXPECT_FALSE(crlf->middleContents.contains(QLatin1Char('\r')));
  EXPECT_TRUE(crlf->middleContents.startsWith(s("a\n<<<<<<< w.txt\nB\n=======\nc\n>>>>>>> w.txt\n")));

  // "日本語のテキスト" lines in Shift_JIS.
  const QByteArray line = QByteArray::fromHex("93fa967b8cea82cc8365834c8358836700");
  // The hex string ends in a zero byte, which is cut off so that it doesn't land inside the texts
  // built below.
  const QByteArray text = line.left(line.size() - 1);
  const QByteArray base = text + "\n" + text + "\n" + text + "\n";
  // Ours changes the second line and theirs adds one at the end, with an unchanged line between
  // them, so the merge has no conflict and the middle holds both edits without markers.
  const QByteArray ours = text + "\nours " + text + "\n" + text + "\n";
  const QByteArray theirs = text + "\n" + text + "\n" + text + "\ntheirs\n";
  conflict(s("j.txt"), base, ours, theirs);
  const std::optional<MergeToolData> sjis = makeMergeToolData(s("j.txt"), m_repository);
  ASSERT_TRUE(sjis);
  const QString japanese = s("日本語のテキスト");
  EXPECT_EQ(sjis->leftContents, japanese + s("\nours ") + japanese + s("\n") + japanese + s("\n"));
  EXPECT_EQ(sjis->middleContents, japanese + s("\nours ") + japanese + s("\n") + japanese + s("\ntheirs\n"));
  // The texts were merged as UTF-8, yet the output encoding must be a different one, as neither
  // side was in UTF-8.
  EXPECT_FALSE(sjis->outputEncoding.isUtf8());
}
