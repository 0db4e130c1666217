/*
 * Checks the records that make up a diff, from single lines read out of libgit2 to whole deltas,
 * along with their equality, their encoded form and their order in a list. Reading is compared
 * with a plainer way to the same result, such as the whole-text decoder, each line read alone, or
 * libgit2's own patch text, over input generated from fixed seeds. roundTrip() passes a value
 * through XPCEncoder and XPCDecoder. Files, hunks and deltas compare equal even when some fields
 * differ, so the tests look at those fields one by one where they matter.
 */
#include "GitCore/diff/ComparableDelta.h"
#include "GitCore/diff/Delta.h"
#include "GitCore/diff/DeltaKey.h"
#include "GitCore/diff/FileRepresentation.h"
#include "GitCore/diff/Line.h"
#include "GitCore/diff/Patch.h"
#include "GitCore/git/LibGitHandle.h"
#include "GitCore/git/LibGitScope.h"
#include "Utilities/TextEncoding.h"
#include "Utilities/XPCDecoder.h"
#include "Utilities/XPCEncoder.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <cstring>
#include <random>

using namespace vantry;

namespace {

using vantry::test::S;

// The record points at content without copying it, so the text must outlive the record; the
// callers pass literals. strlen stops at the first NUL, which is why the tests with NULs in their
// text fill in the length themselves.
git_diff_line gitLine(char origin, const char* content, int oldLine, int newLine, int lines) {
  git_diff_line line{};
  line.origin = origin;
  line.content = content;
  line.content_len = content ? std::strlen(content) : 0;
  line.old_lineno = oldLine;
  line.new_lineno = newLine;
  line.num_lines = lines;
  return line;
}

Line line(const char* content, LineOrigin origin = LineOrigin::context) {
  return Line{S(content), 1, 1, origin, 1};
}

// The mode is a parameter because it is part of File equality.
File file(const char* path, std::int64_t mode = GIT_FILEMODE_BLOB) {
  File result = File::withPath(S(path));
  result.mode = mode;
  return result;
}

DeltaLite lite(std::optional<File> oldFile, std::optional<File> newFile,
               DeltaType type = DeltaType::modified) {
  return DeltaLite(std::move(oldFile), std::move(newFile), type);
}

// The bytes of space-separated hexadecimal pieces, "-" for an empty one.
QList<QByteArray> hexPieces(const char* hex) {
  QList<QByteArray> pieces = QByteArray(hex).split(' ');
  // For example, "61 - 0d0a" gives "a", an empty piece and a CRLF.
  for (QByteArray& piece : pieces) piece = piece == "-" ? QByteArray() : QByteArray::fromHex(piece);
  return pieces;
}

template <class T>
T roundTrip(const T& value) {
  // The value stays in memory as an object: this covers the coders, not the framing of bytes.
  return XPCDecoder::decode<T>(XPCEncoder::encode(value));
}

}  // namespace

TEST(DiffRecords, LineFromLibGit) {
  // Not S("\uFEFF..."): QString::fromUtf8 drops a leading U+FEFF.
  const QString kFEFF(QChar(0xFEFF));
  const Encoding latin1 = Encoding::detected(S("ISO-8859-1"));
  struct Case {
    const char* name;
    git_diff_line line;
    Encoding encoding;
    Line expected;
  };
  // One line ending goes from the end, "\r\n" as a whole, and -1 for a missing line number is
  // passed on as it is. The byte E9 alone is not UTF-8 and becomes "é" through the Latin 1
  // charset. In the end-of-file marker, C3 A9 is "é" as UTF-8 but would be two characters if read
  // through that charset.
  const std::vector<Case> cases = {
      {"addition",
       gitLine('+', "new\n", -1, 3, 1),
       Encoding::utf8(),
       {S("new"), -1, 3, LineOrigin::addition, 1}},
      {"deletion",
       gitLine('-', "old\n", 2, -1, 1),
       Encoding::utf8(),
       {S("old"), 2, -1, LineOrigin::deletion, 1}},
      {"crlf trimmed",
       gitLine(' ', "ctx\r\n", 1, 1, 1),
       Encoding::utf8(),
       {S("ctx"), 1, 1, LineOrigin::context, 1}},
      {"only a newline",
       gitLine(' ', "\n", 1, 1, 1),
       Encoding::utf8(),
       {QString(), 1, 1, LineOrigin::context, 1}},
      {"null content",
       gitLine('+', nullptr, -1, 1, 0),
       Encoding::utf8(),
       {QString(), -1, 1, LineOrigin::addition, 0}},
      {"file header reads as context",
       gitLine('F', "diff --git\n", -1, -1, 1),
       Encoding::utf8(),
       {S("diff --git"), -1, -1, LineOrigin::context, 1}},
      {"hunk header reads as context",
       gitLine('H', "@@ -1 +1 @@\n", -1, -1, 1),
       Encoding::utf8(),
       {S("@@ -1 +1 @@"), -1, -1, LineOrigin::context, 1}},
      {"detected charset converted",
       gitLine('+', "caf\xE9\n", -1, 1, 1),
       latin1,
       {S("caf\u00E9"), -1, 1, LineOrigin::addition, 1}},
      // A line is decoded on its own: a U+FEFF at its start is its own
      // character, in whichever encoding it is written.
      {"leading U+FEFF",
       gitLine('+',
               "\xEF\xBB\xBF"
               "b\n",
               -1, 2, 1),
       Encoding::utf8(),
       {kFEFF + S("b"), -1, 2, LineOrigin::addition, 1}},
      {"leading U+FEFF of a named UTF-8",
       gitLine('+',
               "\xEF\xBB\xBF"
               "b\n",
               -1, 2, 1),
       Encoding::attribute(S("UTF-8")),
       {kFEFF + S("b"), -1, 2, LineOrigin::addition, 1}},
      {"leading U+FEFF of a detected UTF-8",
       gitLine('-',
               "\xEF\xBB\xBF"
               "\xEF\xBB\xBF"
               "b\n",
               2, -1, 1),
       Encoding::detected(S("UTF-8")),
       {kFEFF + kFEFF + S("b"), 2, -1, LineOrigin::deletion, 1}},
      // An end-of-file marker is decoded UTF-8 first, never through the
      // charset, so these UTF-8 bytes stay one character.
      {"eof marker utf-8 first",
       gitLine('>', "\xC3\xA9\n", -1, -1, 1),
       latin1,
       {S("\u00E9"), -1, -1, LineOrigin::addEOFNewLine, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Line::fromLibGit(c.line, c.encoding), c.expected);
  }
}

// Lines read as the text decoder reads whole texts (UTF-8 first, else ISO
// Latin 1), except that a leading U+FEFF stays.
TEST(DiffRecords, LineContentIsTheBytesDecodedWithALeadingFEFFKept) {
  // Overlong forms (C0, E0 80), surrogates (ED A0), code points past
  // U+10FFFF (F4 90, F5) and cut sequences among them.
  const std::vector<unsigned char> palette = {'a',  'z',  ' ',  '\n', '\r', 0xEF, 0xBB, 0xBF, 0xC3,
                                              0xA9, 0x80, 0xFF, 0xED, 0xA0, 0xF0, 0x9F, 0x98, 0x0B,
                                              0xE2, 0xC0, 0xE0, 0xF4, 0x90, 0xF5, 0x8F};
  // The length is given so that the array holds exactly the three bytes of U+FEFF in UTF-8.
  const QByteArray mark("\xEF\xBB\xBF", 3);
  std::mt19937 random(20261227);
  for (int round = 0; round < 50000; ++round) {
    QByteArray bytes;
    // Drawn on purpose in a third of the rounds, since the three bytes would seldom come up in
    // this order by chance.
    if (random() % 3 == 0) bytes = mark;
    const int length = int(random() % 10);
    for (int i = 0; i < length; ++i) bytes.append(char(palette[random() % palette.size()]));
    // Newlines around the rest, a mark behind them included.
    if (random() % 4 == 0) bytes.prepend(random() % 2 ? "\n" : "\r\n");
    if (random() % 4 == 0) bytes.append(random() % 2 ? "\n" : "\r\n");
    SCOPED_TRACE(bytes.toHex().toStdString());

    // What the whole-text decoder reads drops the mark; put it back.
    QString expected = *string(bytes);
    // Finds out which decoding was used. With a mark, UTF-8 gives fewer characters than bytes: EF
    // BB BF 61 reads as "a", one for four. Latin 1 gives one for each byte. Without a mark, plain
    // ASCII reads the same both ways and yields false, which does no harm because the answer is
    // used only together with the mark.
    const bool isUtf8 =
        bytes.startsWith(mark) ? expected.size() != bytes.size() : expected != QString::fromLatin1(bytes);
    // Must come before the trimming below: U+FEFF is not a newline, so a newline right behind it
    // is no longer at the start and stays. In Latin 1 nothing was dropped, so nothing is put back.
    if (isUtf8 && bytes.startsWith(mark)) expected.prepend(QChar(0xFEFF));
    qsizetype end = expected.size();
    const QString newlines = S("\n\v\f\r\u0085\u2028\u2029");
    while (end > 0 && newlines.contains(expected.at(end - 1))) --end;
    // Bounded by end, so a text of nothing but newlines becomes empty and does not run past its
    // end.
    qsizetype start = 0;
    while (start < end && newlines.contains(expected.at(start))) ++start;
    expected = expected.mid(start, end - start);

    git_diff_line line{};
    line.origin = '+';
    line.content = bytes.constData();
    line.content_len = std::size_t(bytes.size());
    ASSERT_EQ(Line::fromLibGit(line, Encoding::utf8()).content, expected);
  }
}

// Lines read together share one block of text; each reads as it does alone,
// a missing text stays null, and each text ends in a NUL of its own.
TEST(DiffRecords, LinesReadTogetherReadAsEachAlone) {
  // Besides the first test's bytes: NULs and the newline characters beyond
  // ASCII (U+0085 in UTF-8 and ISO Latin 1, U+2028, U+2029).
  const QList<QByteArray> palette = hexPieces(
      "61 7a 20 0a 0d 0b 0c 00 efbbbf c3a9 80 ff eda0 f09f9880 c285 85 e280a8 e280a9 c0 e080 f490 f5 f09f");
  // Besides the six origins a Line can have, these include the header characters and "B", so that
  // batches mix them as well.
  const std::vector<char> originCharacters = {' ', '+', '-', '=', '>', '<', 'F', 'H', 'B'};
  std::mt19937 random(20261231);
  for (int round = 0; round < 3000; ++round) {
    // Sized once and not resized later, because the records keep pointers into these texts. A
    // batch may also be empty.
    std::vector<QByteArray> texts(random() % 40);
    std::vector<git_diff_line> records(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const int pieces = int(random() % 8);
      for (int piece = 0; piece < pieces; ++piece) texts[i] += palette[random() % palette.size()];
      if (random() % 3 == 0) texts[i] += random() % 2 ? "\n" : "\r\n";
      git_diff_line& record = records[i];
      record.origin = originCharacters[random() % originCharacters.size()];
      // Comes after the text is complete, since appending may move its bytes. constData() of an
      // empty QByteArray is not null, so an empty text and a missing one are two different inputs.
      record.content = random() % 12 == 0 ? nullptr : texts[i].constData();
      record.content_len = record.content ? std::size_t(texts[i].size()) : 0;
      // Ranges from -1, no line on that side, to 98.
      record.old_lineno = int(random() % 100) - 1;
      record.new_lineno = int(random() % 100) - 1;
      record.num_lines = int(random() % 3);
    }
    std::vector<const git_diff_line*> pointers;
    // Taken only when the records are all filled in; growing that vector later would leave these
    // pointers dangling.
    for (const git_diff_line& record : records) pointers.push_back(&record);
    std::vector<Line> together;
    Line::appendFromLibGit(pointers, together);
    ASSERT_EQ(together.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      SCOPED_TRACE(testing::Message() << round << ": " << texts[i].toHex().toStdString());
      const Line alone = Line::fromLibGit(records[i], Encoding::utf8());
      ASSERT_EQ(together[i], alone);
      // QString's == treats a null string and an empty one as equal, so nullness needs a check of
      // its own.
      ASSERT_EQ(together[i].content.isNull(), alone.content.isNull());
      if (!together[i].content.isEmpty()) {
        // The texts lie in one block, so without a terminator for each, constData() of one line
        // would run on into the next.
        ASSERT_EQ(together[i].content.constData()[together[i].content.size()], QChar(0));
      }
    }
    // A change to one text is its own: the others keep theirs.
    if (together.size() >= 2) {
      const QString second = together[1].content;
      // Appending first makes sure there is a character at index 0, even when the text was empty
      // or null.
      together[0].content.append(QLatin1Char('x'));
      together[0].content.data()[0] = QLatin1Char('y');
      ASSERT_EQ(together[1].content, second);
      // second is an implicitly shared copy and may look at the same memory as together[1], so a
      // stray write could change both alike. A fresh reading of the record does not depend on that
      // memory.
      ASSERT_EQ(together[1], Line::fromLibGit(records[1], Encoding::utf8()));
    }
  }
}

// A patch libgit2 makes reads as its lines read one at a time, and its
// digest is the SHA-1 of libgit2's patch text; over generated files of
// UTF-8 and other bytes, CRLF and LF, NULs, empty lines and runs of them,
// with and without a final newline, one-line and empty files among them.
TEST(DiffRecords, PatchFromLibGitReadsAsItsLinesOneAtATime) {
  // Code, blanks, UTF-8, ISO Latin 1, a leading mark, a NUL, four bytes,
  // U+0085, bytes that are no text, a tab, U+2028.
  const QList<QByteArray> lineKinds = hexPieces(
      "696e7420783b - 202020 636166c3a9 636166e9 efbbbf6669727374 610062 f09f9880 c285 80ff 7461620968 "
      "e280a8736570");
  // Declared before the patches, so it is destroyed after the last of them.
  const LibGitScope libgit;
  std::mt19937 random(20261230);
  // Hides the helper file() within this test: here it makes the bytes of a file, and file(0) is an
  // empty one.
  const auto file = [&](int lines) {
    QByteArray text;
    for (int i = 0; i < lines; ++i) {
      // A run adds one to four newlines but uses up one turn, so the text can have more lines than
      // asked for.
      if (random() % 6 == 0) {
        // A run of blank lines.
        text += QByteArray(int(random() % 4) + 1, '\n');
        continue;
      }
      text += lineKinds[random() % lineKinds.size()];
      if (random() % 5 == 0) text += QByteArray::number(int(random() % 10));
      text += random() % 4 == 0 ? "\r\n" : "\n";
    }
    // Each turn ends in a newline, so there is one to take off. A CRLF is removed whole, as a lone
    // "\r" would otherwise become part of the last line.
    if (!text.isEmpty() && random() % 3 == 0) text.chop(text.endsWith("\r\n") ? 2 : 1);
    return text;
  };
  for (int round = 0; round < 1500; ++round) {
    // Now and then a file long enough for hunks of hundreds of lines.
    const unsigned shape = random() % 40;
    // One file in 40 has at least 300 turns, seven in 40 have none or one, and the rest have up to
    // 39.
    const int size = shape == 0  ? 300 + int(random() % 400)
                     : shape < 8 ? int(random() % 2)
                                 : int(random() % 40);
    const QByteArray oldText = file(size);
    QByteArray newText;
    // Of 20 rounds, about one keeps the file as it is, three replace it with up to two new turns,
    // and the others edit it piece by piece.
    const unsigned change = random() % 20;
    if (change == 0) {
      // No change: libgit2 prints no text.
      newText = oldText;
    } else if (change < 4) {
      newText = file(int(random() % 3));
    } else {
      // The old file with some lines changed, added or left out.
      for (const QByteArray& piece : oldText.split('\n')) {
        const unsigned choice = random() % 8;
        if (choice == 0) continue;
        if (choice == 1) newText += file(1);
        // Splitting "a\n" gives "a" and an empty piece, so putting a newline after each piece
        // makes "a\n\n", one more than before. The chop after the loop takes it off in half the
        // rounds, which varies the end of the file.
        newText += piece + '\n';
      }
      if (random() % 2 == 0) newText.chop(1);
    }
    SCOPED_TRACE(testing::Message() << round << ": " << oldText.toHex().toStdString() << " / "
                                    << newText.toHex().toStdString());
    git_diff_options options = GIT_DIFF_OPTIONS_INIT;
    // With 0 to 3 lines of context, nearby changes fall into one hunk in some rounds and into
    // several in others.
    options.context_lines = std::uint32_t(random() % 4);
    // Without forcing text, a NUL makes the file binary and the patch has
    // no hunks.
    if (random() % 4 != 0) options.flags |= GIT_DIFF_FORCE_TEXT;
    LibGitHandle<git_patch> patch;
    // The patch refers to the two buffers instead of copying them, so oldText and newText have to
    // live as long as it does.
    ASSERT_EQ(git_patch_from_buffers(out(patch), oldText.constData(), std::size_t(oldText.size()), "f",
                                     newText.constData(), std::size_t(newText.size()), "f", &options),
              0);
    if (!patch) continue;
    const Patch read = Patch::fromLibGit(patch.get());

    // Asserted, not expected, because the loop below uses the same index on both sides.
    ASSERT_EQ(read.hunks.size(), git_patch_num_hunks(patch.get()));
    for (std::size_t h = 0; h < read.hunks.size(); ++h) {
      const git_diff_hunk* header = nullptr;
      std::size_t lineCount = 0;
      ASSERT_EQ(git_patch_get_hunk(&header, &lineCount, patch.get(), h), 0);
      const Hunk& hunk = read.hunks[h];
      // Hunk equality ignores these numbers, so they are compared here by themselves.
      EXPECT_EQ(std::tuple(hunk.oldStart, hunk.oldLines, hunk.newStart, hunk.newLines),
                std::tuple(std::int64_t(header->old_start), std::int64_t(header->old_lines),
                           std::int64_t(header->new_start), std::int64_t(header->new_lines)));
      ASSERT_EQ(hunk.lines.size(), lineCount);
      for (std::size_t i = 0; i < lineCount; ++i) {
        const git_diff_line* line = nullptr;
        ASSERT_EQ(git_patch_get_line_in_hunk(&line, patch.get(), h, i), 0);
        // Line::fromLibGit is the reference: reading a patch's lines together must not differ from
        // it, nullness included.
        const Line alone = Line::fromLibGit(*line, Encoding::utf8());
        ASSERT_EQ(hunk.lines[i], alone);
        ASSERT_EQ(hunk.lines[i].content.isNull(), alone.content.isNull());
      }
    }

    LibGitBuffer text;
    ASSERT_EQ(git_patch_to_buf(text.get(), patch.get()), 0);
    const QByteArray digest = QCryptographicHash::hash(QByteArrayView(text.data(), qsizetype(text.size())),
                                                       QCryptographicHash::Sha1)
                                  .toHex();
    // A patch without text has an empty digest, not the SHA-1 of zero bytes, so "nothing changed"
    // can be told from the string alone.
    EXPECT_EQ(read.hashString, text.isEmpty() ? QString() : QString::fromLatin1(digest));
  }
}

// The raw value is what gets encoded, so changing one would break the exchange with a process that
// still uses the old one.
TEST(DiffRecords, LineOriginRawValues) {
  const std::vector<std::pair<LineOrigin, const char*>> cases = {
      {LineOrigin::context, " "},       {LineOrigin::addition, "+"},
      {LineOrigin::deletion, "-"},      {LineOrigin::noEOFNewlineContext, "="},
      {LineOrigin::addEOFNewLine, ">"}, {LineOrigin::deleteEOFNewLine, "<"}};
  for (const auto& [origin, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(rawValue(origin), S(text));
    EXPECT_EQ(lineOriginFromRawValue(S(text)), origin);
    EXPECT_EQ(roundTrip(line("x", origin)).lineOrigin, origin);
  }
  // Header lines read from libgit2 become context, but "F" itself is no raw value. A longer string
  // is refused even though it starts with a valid character.
  EXPECT_FALSE(lineOriginFromRawValue(S("F")));
  EXPECT_FALSE(lineOriginFromRawValue(S("++")));
  // The markers for the end of the file count as changes, additions or deletions according to
  // their side; the one for context does not.
  EXPECT_TRUE(isChange(LineOrigin::addEOFNewLine));
  EXPECT_FALSE(isChange(LineOrigin::noEOFNewlineContext));
  EXPECT_TRUE(isAddition(LineOrigin::addEOFNewLine));
  EXPECT_TRUE(isDeletion(LineOrigin::deleteEOFNewLine));
}

// Both an unknown origin and a missing one throw. Falling back to context would show a change as
// an unchanged line.
TEST(DiffRecords, SerialisedLineWithUnknownOriginCannotBeRead) {
  xpc::Object object = XPCEncoder::encode(line("x"));
  object.dictionarySetValue(QByteArrayLiteral("lineOrigin"), xpc::Object::createString(S("F")));
  EXPECT_THROW(XPCDecoder::decode<Line>(object), DecodingError);
  object.dictionaryRemove(QByteArrayLiteral("lineOrigin"));
  EXPECT_THROW(XPCDecoder::decode<Line>(object), DecodingError);
}

TEST(DiffRecords, HunkEqualityAndHashIgnoreTheNumbers) {
  Hunk a{1, 2, 3, 4, {line("x"), line("y", LineOrigin::addition)}};
  Hunk b{10, 20, 30, 40, a.lines};
  EXPECT_EQ(a, b);
  EXPECT_EQ(Hunk::hashValue({a}), Hunk::hashValue({b}));
  // b has its own copy of the lines, so a keeps "y" and only b changes.
  b.lines.back().content = S("z");
  EXPECT_NE(a, b);
  EXPECT_NE(Hunk::hashValue({a}), Hunk::hashValue({b}));
  // The digest of assembled patches is fixed across processes: pinned here.
  EXPECT_EQ(Hunk::hashText({}), QString::number(Hunk::hashValue({})));
  EXPECT_EQ(Hunk::hashValue({}), Hunk::hashValue({}));
  // A list with one empty hunk must not hash like a list with none.
  EXPECT_NE(Hunk::hashValue({}), Hunk::hashValue({Hunk{}}));
}

// The hunks are the same in both patches, so the digest alone makes them differ.
TEST(DiffRecords, PatchEqualityNeedsHunksAndDigest) {
  const Patch a{{Hunk{1, 1, 1, 1, {line("x")}}}, S("abc")};
  Patch b = a;
  EXPECT_EQ(a, b);
  b.hashString = S("abd");
  EXPECT_NE(a, b);
  const Patch back = roundTrip(a);
  EXPECT_EQ(back, a);
  // Checked separately, as patches whose hunks differ only in their numbers would still be equal.
  EXPECT_EQ(back.hunks[0].oldStart, 1);
}

TEST(DiffRecords, FileEqualityIsPathAndMode) {
  File a = file("a.txt");
  File b = a;
  // Size, object id and flags all differ now and the files stay equal; only the change of mode
  // below tells them apart.
  b.size = 99;
  b.oid = *OID::parseHex(S("0123456789012345678901234567890123456789"));
  b.flags = FileFlag::binary();
  EXPECT_EQ(a, b);
  b.mode = GIT_FILEMODE_BLOB_EXECUTABLE;
  EXPECT_NE(a, b);
  // The fields are compared one at a time, because == would not notice a lost size or flag.
  const File back = roundTrip(File{S("dir/x"), 12, FileFlag(24), GIT_FILEMODE_LINK, OID::zero()});
  EXPECT_EQ(back.path, S("dir/x"));
  EXPECT_EQ(back.size, 12);
  EXPECT_EQ(back.flags.rawValue(), 24);  // unnamed bits stay
  EXPECT_EQ(back.mode, GIT_FILEMODE_LINK);
}

TEST(DiffRecords, DeltaTypeRawValues) {
  EXPECT_EQ(deltaTypeFromRawValue(10), DeltaType::conflicted);
  EXPECT_EQ(deltaTypeFromRawValue(0), DeltaType::unmodified);
  // The valid values end at conflicted, 10. Read as a raw value, 11 gives nullopt, while the same
  // number coming from libgit2 is taken as unmodified.
  EXPECT_FALSE(deltaTypeFromRawValue(11));
  EXPECT_FALSE(deltaTypeFromRawValue(-1));
  EXPECT_EQ(deltaTypeFromLibGit(git_delta_t(11)), DeltaType::unmodified);
  EXPECT_EQ(deltaType(IndexEntryStatus::removed), DeltaType::deleted);
  EXPECT_EQ(deltaType(IndexEntryStatus::updated), DeltaType::modified);
  EXPECT_EQ(deltaType(IndexEntryStatus::upToDate), DeltaType::unmodified);
}

TEST(DiffRecords, DeltaSerialisationOfAbsentSides) {
  Delta delta(lite(std::nullopt, file("new.txt"), DeltaType::added), {Hunk{0, 0, 1, 1, {line("x")}}}, S("d"),
              false);
  delta.setLineCount(7);
  const xpc::Object full = XPCEncoder::encode(delta);
  // A full delta writes null for a missing side, so the key is there. A DeltaLite, tested below,
  // leaves the key out. Both read back as an absent file.
  ASSERT_TRUE(full.dictionaryValue(QByteArrayLiteral("oldFile")));
  EXPECT_TRUE(full.dictionaryValue(QByteArrayLiteral("oldFile"))->isNull());
  const Delta back = XPCDecoder::decode<Delta>(full);
  EXPECT_FALSE(back.oldFile);
  EXPECT_EQ(back, delta);
  // Neither the line count nor the hunks take part in Delta equality, so the == above would miss
  // their loss.
  EXPECT_EQ(back.lineCount(), 7);
  EXPECT_EQ(back.patch.hunks.size(), 1u);

  const DeltaLite withoutOld = lite(std::nullopt, file("new.txt"), DeltaType::added);
  const xpc::Object liteObject = XPCEncoder::encode(withoutOld);
  EXPECT_FALSE(liteObject.dictionaryValue(QByteArrayLiteral("oldFile")));
  EXPECT_EQ(XPCDecoder::decode<DeltaLite>(liteObject), withoutOld);

  // Edits go to a copy so that full stays whole. A second copy is taken below to get the removed
  // flag back, so that the bad type is the only thing wrong there.
  xpc::Object broken = full.copy();
  broken.dictionaryRemove(QByteArrayLiteral("isTruncated"));
  EXPECT_THROW(XPCDecoder::decode<Delta>(broken), DecodingError);
  broken = full.copy();
  broken.dictionarySetValue(QByteArrayLiteral("type"), xpc::Object::createInt64(11));
  EXPECT_THROW(XPCDecoder::decode<Delta>(broken), DecodingError);
}

// Deltas with the same files, type, digest and truncation are equal and have the same key and
// hash, even though hunks, similarity and line count differ. The digest therefore has to stand for
// the content of the hunks.
TEST(DiffRecords, DeltaEqualityAndKeys) {
  const DeltaLite base = lite(file("a"), file("a"));
  Delta full(base, {Hunk{1, 1, 1, 1, {line("x")}}}, S("h"), false);
  Delta sameDigest(base, {}, S("h"), false);
  sameDigest.similarity = 50;
  sameDigest.setLineCount(3);
  EXPECT_EQ(full, sameDigest);
  EXPECT_EQ(full.deltaKey(), sameDigest.deltaKey());
  EXPECT_EQ(full.hashValue(), sameDigest.hashValue());

  // Same files and digest, but truncated. The flag is part of equality and of the key, so a
  // truncated delta is not taken for the full one.
  Delta placeholder(base, {}, S("h"), true);
  EXPECT_NE(full, placeholder);
  EXPECT_NE(full.deltaKey(), placeholder.deltaKey());

  // Copies share nothing that a setter changes.
  Delta copy = full;
  // Changes the copy alone; a delta held elsewhere must not change with it.
  copy.setTruncated(true);
  EXPECT_FALSE(full.isTruncated());
  EXPECT_TRUE(copy.isTruncated());

  // Both renames start from "old", so a key made from the old path alone could not tell them
  // apart.
  const Delta renameB(lite(file("old"), file("b"), DeltaType::renamed), {}, S("h"), false);
  const Delta renameC(lite(file("old"), file("c"), DeltaType::renamed), {}, S("h"), false);
  EXPECT_EQ(renameB.liteDeltaKey().oldPath, S("old"));
  EXPECT_EQ(renameB.liteDeltaKey().newPath, S("b"));
  EXPECT_FALSE(renameB.liteDeltaKey() == renameC.liteDeltaKey());

  std::vector<AnyLiteDelta> asFull = {full};
  std::vector<AnyLiteDelta> asLite = {full.lite()};
  // The two entries describe the same file, but a full delta and a lite one do not count as equal.
  EXPECT_FALSE(liteDeltaListsEqual(asFull, asLite));
  EXPECT_TRUE(liteDeltaListsEqual(asFull, std::vector<AnyLiteDelta>{sameDigest}));
}

// The new path is preferred, then the old one, and a delta without files gets a fixed text, so the
// result is not empty.
TEST(DiffRecords, DisplayPath) {
  EXPECT_EQ(lite(file("gone"), std::nullopt, DeltaType::deleted).displayPath(), S("gone"));
  EXPECT_EQ(lite(file("old"), file("new"), DeltaType::renamed).displayPath(), S("new"));
  EXPECT_EQ(lite(std::nullopt, std::nullopt).displayPath(), S("<unknown>"));
}

// The answer is yes or no: whether the lines of all the deltas together stay within the limit. The
// limit itself is allowed, so one line passes with 1 and fails with 0, and two deltas of one line
// each fail with 1.
TEST(DiffRecords, TotalLineCount) {
  const Delta one(lite(file("a"), file("a")), {Hunk{1, 1, 1, 1, {line("x")}}}, S("h"), false);
  const Delta none(lite(file("b"), file("b")), {}, S("h"), false);
  EXPECT_FALSE(totalLineCount({one}, 0));
  EXPECT_TRUE(totalLineCount({one}, 1));
  EXPECT_TRUE(totalLineCount({none, none}, 0));
  EXPECT_TRUE(totalLineCount({}, 0));
  EXPECT_FALSE(totalLineCount({one, one}, 1));
}

TEST(DiffRecords, DisplayOrder) {
  struct Case {
    const char* name;
    std::vector<DeltaLite> input;
    std::vector<const char*> expected;
  };
  // Files at the top level come before those in folders. Case is ignored and digit runs count as
  // numbers, so file9 precedes file010, and file010 and FILE10 tie and keep their input order. In
  // the last case the character after the first "a" decides between the folders: none, ".", "/"
  // and then "b".
  const std::vector<Case> cases = {
      {"empty", {}, {}},
      {"top level first, folder before subfolder",
       {lite(file("docs/guide/b.txt"), file("docs/guide/b.txt")),
        lite(file("docs/a.txt"), file("docs/a.txt")), lite(file("README"), file("README"))},
       {"README", "docs/a.txt", "docs/guide/b.txt"}},
      {"digit runs by value",
       {lite(file("src/file10.c"), file("src/file10.c")), lite(file("src/file2.c"), file("src/file2.c"))},
       {"src/file2.c", "src/file10.c"}},
      {"case-insensitive",
       {lite(file("B.txt"), file("B.txt")), lite(file("a.txt"), file("a.txt"))},
       {"a.txt", "B.txt"}},
      {"moved by new path, deleted by old path",
       {lite(file("z/old"), file("a/new"), DeltaType::renamed),
        lite(file("m"), std::nullopt, DeltaType::deleted)},
       {"m", "a/new"}},
      {"no files left out", {lite(std::nullopt, std::nullopt), lite(file("x"), file("x"))}, {"x"}},
      {"leading zeros ignored, equal names keep their order",
       {lite(file("v/file010"), file("v/file010")), lite(file("v/file9"), file("v/file9")),
        lite(file("v/FILE10"), file("v/FILE10"))},
       {"v/file9", "v/file010", "v/FILE10"}},
      {"a prefix first, then by the first differing run",
       {lite(file("ab"), file("ab")), lite(file("a1"), file("a1")), lite(file("a"), file("a"))},
       {"a", "a1", "ab"}},
      {"folders folded and numbered too",
       {lite(file("Dir10/x"), file("Dir10/x")), lite(file("dir9/y"), file("dir9/y")),
        lite(file("dir9/X"), file("dir9/X"))},
       {"dir9/X", "dir9/y", "Dir10/x"}},
      {"folders that share a beginning",
       {lite(file("ab/x"), file("ab/x")), lite(file("a/b/w"), file("a/b/w")),
        lite(file("a.b/z"), file("a.b/z")), lite(file("A/y"), file("A/y"))},
       {"A/y", "a.b/z", "a/b/w", "ab/x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto sorted = sortedByDirectoryAndFilename(c.input);
    std::vector<QString> paths;
    for (const auto& delta : sorted) paths.push_back(delta.displayPath());
    std::vector<QString> expected;
    for (const char* path : c.expected) expected.push_back(S(path));
    EXPECT_EQ(paths, expected);
    // Ties the two functions together: what the sort returns must count as sorted.
    EXPECT_TRUE(isInDisplayOrder(sorted));
  }

  // Two deltas with the same path tie, so the one that came first, of type modified, has to stay
  // first.
  DeltaLite first = lite(file("same"), file("same"));
  DeltaLite second = lite(file("same"), file("same"), DeltaType::added);
  const auto stable = sortedByDirectoryAndFilename(std::vector<DeltaLite>{first, second});
  EXPECT_EQ(stable[0].type, DeltaType::modified);

  // Each result pairs the delta's place in the input with the delta. The one without files is
  // dropped but the places are not renumbered: a was at 1, b at 0 and c at 3.
  const auto indexed = sortedWithIndices({lite(file("b"), file("b")), lite(file("a"), file("a")),
                                          lite(std::nullopt, std::nullopt), lite(file("c"), file("c"))});
  ASSERT_EQ(indexed.size(), 3u);
  EXPECT_EQ(indexed[0].first, 1u);
  EXPECT_EQ(indexed[1].first, 0u);
  EXPECT_EQ(indexed[2].first, 3u);

  // A slash at the end is ignored, so the last folder counts as the name. A path without a folder
  // gives an empty first part.
  EXPECT_EQ(ComparableDelta::splitPath(S("tools/build/")), std::make_pair(S("tools"), S("build")));
  EXPECT_EQ(ComparableDelta::splitPath(S("README")), std::make_pair(QString(), S("README")));
}

// A list is in display order exactly when sorting it gives back every
// delta in its place: generated lists of paths that differ in case, digits
// and folders, some with equal keys and some without files.
TEST(DiffRecords, InDisplayOrderExactlyWhenSortingKeepsTheList) {
  // Contains names whose keys tie, such as "a" with "A" and "a1" with "a01", so the stable order
  // of equal keys is tested too.
  const std::vector<const char*> paths = {"a",      "A",       "a1",  "a01",   "a10",   "a2",
                                          "b/x",    "B/x",     "b/X", "a/b/c", "a.b",   "ab/c",
                                          "dir9/y", "Dir10/y", "z",   "z/0",   "README"};
  std::mt19937 random(20261231);
  for (int round = 0; round < 2000; ++round) {
    std::vector<DeltaLite> deltas;
    const int count = int(random() % 6);
    for (int i = 0; i < count; ++i) {
      if (random() % 12 == 0) {
        deltas.push_back(lite(std::nullopt, std::nullopt));
        continue;
      }
      const char* path = paths[random() % paths.size()];
      deltas.push_back(lite(file(path), file(path)));
    }
    // Half the lists sorted first, so that both answers come often.
    if (round % 2 == 0) deltas = sortedByDirectoryAndFilename(deltas);
    const auto placed = sortedWithIndices(deltas);
    // A delta without files is dropped by the sort, so a list containing one comes back shorter
    // and does not count as being in display order.
    bool kept = placed.size() == deltas.size();
    // Stops at the first delta that has moved, since one is enough for the answer.
    for (size_t i = 0; kept && i < placed.size(); ++i) kept = placed[i].first == i;
    SCOPED_TRACE(round);
    EXPECT_EQ(isInDisplayOrder(deltas), kept);
  }
}

// The two differ in type but share a path, and both equality and hash go by the path. The pointers
// are dereferenced because comparing them directly would compare addresses.
TEST(DiffRecords, FileRepresentations) {
  auto added = std::make_shared<CommitFileRepresentation>(DeltaType::added, S("x"));
  auto deleted = std::make_shared<CommitFileRepresentation>(DeltaType::deleted, S("x"));
  EXPECT_TRUE(*added == *deleted);
  EXPECT_EQ(added->hashValue(), deleted->hashValue());
  const auto sorted = FileRepresentation::sortedByDirectoryAndFilename<CommitFileRepresentation>(
      {std::make_shared<CommitFileRepresentation>(DeltaType::added, S("b/file10")),
       std::make_shared<CommitFileRepresentation>(DeltaType::added, S("b/file9")),
       std::make_shared<CommitFileRepresentation>(DeltaType::added, S("top"))});
  EXPECT_EQ(sorted[0]->path(), S("top"));
  // By characters "file10" would come before "file9"; here too the digits are compared as a
  // number.
  EXPECT_EQ(sorted[1]->path(), S("b/file9"));
}
