/*
 * Checks how bytes are turned into text and back: detecting the encoding, decoding, converting to
 * UTF-8, encoding again, and sending an encoding through XPC. An Encoding is UTF-8, unknown, or a
 * name that was either detected or given as an attribute; one that comes from reading bytes also
 * remembers their byte order mark. Fixtures are produced by the iconv command, independently of
 * the code under test. Conversions give either the whole result or none, and the steps taken are
 * followed through breadcrumbs, which the fixture clears before each test.
 */
#include "Utilities/TextEncoding.h"
#include "tests/common/TestSupport.h"

#include "Utilities/XPCDecoder.h"
#include "Utilities/XPCEncoder.h"

#include "platform/CancellationToken.h"
#include "platform/CrashReporter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vantry;

namespace {

using vantry::test::bytes;
using vantry::test::iconvBytes;

// Also checks the level, category and type of each crumb, so a crumb from elsewhere in the store
// fails the calling test. Messages keep the store's order, oldest first, which lets tests compare
// a whole sequence.
QStringList encodingBreadcrumbs() {
  QStringList messages;
  for (const auto& crumb : platform::CrashReporter::breadcrumbs()) {
    EXPECT_EQ(crumb.level, 2u);
    EXPECT_EQ(crumb.category, std::optional<QString>(QStringLiteral("encoding")));
    EXPECT_EQ(crumb.type, QStringLiteral("default"));
    messages.append(crumb.message);
  }
  return messages;
}

class TextEncodingTest : public ::testing::Test {
 protected:
  // The store belongs to the process, so crumbs of an earlier test would otherwise appear in this
  // one's lists.
  void SetUp() override { platform::CrashReporter::clearBreadcrumbs(); }
};

// The curly quotes, the ellipsis, œ and € exist in Windows-1252 but not in ISO-8859-1, so the text
// tells the two apart.
const QString kFrench = QStringLiteral(
    u"Le cœur a ses raisons que la raison ne connaît point. « Déjà vu » coûte 5 €, naïve façon d’être. "
    u"Où est le café? Voilà “une idée” très française… Ça suffit!\n");
const QString kPolish = QStringLiteral(
    u"Zażółć gęślą jaźń. Łódź, Kraków i Gdańsk są piękne. Świętość, żółw, źródło, ćma, ślimak i łąka.\n");
// Holds only characters of plain Shift_JIS. The tests that need a superset append a circled digit
// to it.
const QString kJapanese = QStringLiteral(
    u"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"
    u"何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。\n");
const QString kChinese = QStringLiteral(
    u"中华人民共和国是工人阶级领导的、以工农联盟为基础的人民民主专政的社会主义国家。"
    u"我们的目标是建设富强民主文明和谐美丽的现代化强国。\n");
const QString kKorean = QStringLiteral(
    u"대한민국은 민주공화국이다. 대한민국의 주권은 국민에게 있고, 모든 권력은 국민으로부터 나온다. "
    u"모든 국민은 인간으로서의 존엄과 가치를 가진다.\n");
const QString kRussian = QStringLiteral(
    u"Все счастливые семьи похожи друг на друга, каждая несчастливая семья несчастлива по-своему. "
    u"Всё смешалось в доме Облонских.\n");
const QString kThai = QStringLiteral(
    u"ประเทศไทยเป็นราชอาณาจักรอันหนึ่งอันเดียว จะแบ่งแยกมิได้ "
    u"ประเทศไทยมีการปกครองระบอบประชาธิปไตยอันมีพระมหากษัตริย์ทรงเป็นประมุข\n");

struct RoundTripCase {
  const char* name;
  QString text;
  const char* fixtureEncoding;  // for the iconv command
  QByteArray mark;              // put in front of the fixture
  Encoding expected;
};

// Takes each file through detection, decoding, conversion to UTF-8 and encoding, and expects the
// original bytes at the end. A change that loses or invents a mark shows up here.
TEST_F(TextEncodingTest, RoundTripsEveryEncodingByteForByte) {
  const QByteArray utf8Mark = bytes({0xEF, 0xBB, 0xBF});
  const std::vector<RoundTripCase> cases = {
      {"UTF-8", kFrench, "UTF-8", {}, Encoding::utf8()},
      {"UTF-8 with mark", kFrench, "UTF-8", utf8Mark, Encoding::utf8()},
      {"UTF-16LE", kJapanese, "UTF-16LE", bytes({0xFF, 0xFE}),
       Encoding::detected(QStringLiteral("UTF-16LE"))},
      {"UTF-16BE", kJapanese, "UTF-16BE", bytes({0xFE, 0xFF}),
       Encoding::detected(QStringLiteral("UTF-16BE"))},
      {"UTF-32LE", kRussian, "UTF-32LE", bytes({0xFF, 0xFE, 0, 0}),
       Encoding::detected(QStringLiteral("UTF-32LE"))},
      {"UTF-32BE", kRussian, "UTF-32BE", bytes({0, 0, 0xFE, 0xFF}),
       Encoding::detected(QStringLiteral("UTF-32BE"))},
      {"Windows-1252", kFrench, "WINDOWS-1252", {}, Encoding::detected(QStringLiteral("WINDOWS-1252"))},
      {"ISO-8859-2", kPolish, "ISO-8859-2", {}, Encoding::detected(QStringLiteral("ISO-8859-2"))},
      {"Shift_JIS", kJapanese, "SHIFT_JIS", {}, Encoding::detected(QStringLiteral("SHIFT_JIS"))},
      {"GB18030", kChinese, "GB18030", {}, Encoding::detected(QStringLiteral("GB18030"))},
      // uchardet names the superset of EUC-KR, which decodes the same bytes.
      {"EUC-KR", kKorean, "EUC-KR", {}, Encoding::detected(QStringLiteral("UHC"))},
      {"KOI8-R", kRussian, "KOI8-R", {}, Encoding::detected(QStringLiteral("KOI8-R"))},
      {"TIS-620", kThai, "TIS-620", {}, Encoding::detected(QStringLiteral("TIS-620"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The encodings that name a byte order get no mark from iconv, so the case supplies it. The
    // UTF-16LE file is thus FF FE followed by the text.
    const QByteArray file = c.mark + iconvBytes(c.text, c.fixtureEncoding);
    const Encoding detected = encoding(file);
    // Equality looks at the kind and name only, which is why the mark is checked separately below.
    // Without a match the remaining checks would mean little, so the case stops here.
    ASSERT_EQ(detected, c.expected) << detected.description().toStdString();

    // Decoding to a string leaves the mark out, unlike the conversion to UTF-8 that follows.
    EXPECT_EQ(string(file, detected), std::optional<QString>(c.text));

    // UTF-8 bytes keep a mark as the character U+FEFF.
    const QByteArray expectedUtf8 = (c.mark.isEmpty() ? QByteArray() : utf8Mark) + c.text.toUtf8();
    // For the UTF-16LE file the FF FE turns into EF BB BF in front of the converted text. A file
    // without a mark gains none.
    EXPECT_EQ(convertedToUTF8(file, detected), std::optional<QByteArray>(expectedUtf8));
    EXPECT_EQ(detectEncodingAndConvertToUTF8(file), std::optional<QByteArray>(expectedUtf8));

    // The encoding read from the bytes writes the text back as they were,
    // mark or none.
    const DecodedText read = decodedText(file).value();
    EXPECT_EQ(read.text, c.text);
    EXPECT_EQ(read.encoding, c.expected);
    EXPECT_EQ(read.encoding.byteOrderMark(), std::optional<QByteArray>(c.mark));
    EXPECT_TRUE(read.encoding.roundTrips());
    EXPECT_EQ(detected.byteOrderMark(), std::optional<QByteArray>(c.mark));
    // Both encodings came from the bytes and carry their mark, so a UTF-8 file that had one gets
    // it back and one that had none stays without.
    EXPECT_EQ(data(read.text, read.encoding), std::optional<QByteArray>(file));
    EXPECT_EQ(data(read.text, detected), std::optional<QByteArray>(file));

    // An encoding known by name only gets the mark its name gives; UTF-8 none.
    const QByteArray written = detected.isUtf8() ? c.text.toUtf8() : file;
    // The expected encoding was built from a name and never saw the file. For UTF-8 with a mark
    // the result is therefore three bytes shorter than the file.
    EXPECT_EQ(data(c.text, c.expected), std::optional<QByteArray>(written));
  }
}

TEST_F(TextEncodingTest, TakesTheSupersetWhenTheNamedCharsetCannotDecode) {
  struct Case {
    const char* name;
    QString text;
    const char* fixtureEncoding;
    QString expected;
  };
  // Shift_JIS has no circled digits, and TIS-620 has neither curly quotes nor the euro sign. The
  // same paragraphs without these extra lines keep the plain names in the round-trip test, so the
  // superset is chosen only when it is needed.
  const std::vector<Case> cases = {
      {"NEC circled digits", kJapanese + QStringLiteral(u"①②③\n"), "CP932", QStringLiteral("CP932")},
      {"Thai with curly quotes", kThai + QStringLiteral(u"“คำพูด” … 5€\n"), "CP874", QStringLiteral("CP874")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray file = iconvBytes(c.text, c.fixtureEncoding);
    const Encoding detected = encoding(file);
    EXPECT_EQ(detected, Encoding::detected(c.expected)) << detected.description().toStdString();
    EXPECT_EQ(string(file, detected), std::optional<QString>(c.text));
    // Writing under the superset's name must give back the extra characters as well.
    EXPECT_EQ(data(c.text, detected), std::optional<QByteArray>(file));
  }
}

// ISO-2022-JP uses only bytes below 0x80, so such a file is valid UTF-8 as well. It has to be
// recognised by its escapes before the bytes are accepted as UTF-8, or the reader would see the
// escapes and letters instead of kanji.
TEST_F(TextEncodingTest, SendsSevenBitIso2022OnToCharsetDetection) {
  const QByteArray file = iconvBytes(kJapanese, "ISO-2022-JP");
  ASSERT_FALSE(file.contains(char(0x80)));
  const Encoding detected = encoding(file);
  EXPECT_EQ(detected, Encoding::detected(QStringLiteral("ISO-2022-JP")));
  EXPECT_EQ(string(file, detected), std::optional<QString>(kJapanese));
  // The closing escape back to ASCII is written too.
  EXPECT_EQ(data(kJapanese, detected), std::optional<QByteArray>(file));

  // Terminal colour sequences are no ISO-2022 escape.
  EXPECT_EQ(encoding(QByteArrayLiteral("\x1b[31mred\x1b[0m plain\n")), Encoding::utf8());
}

TEST_F(TextEncodingTest, DetectsLargeBuffersFromASampleAndConfirmsByDecoding) {
  // Two megabytes of ASCII with the French paragraph far from the start: the
  // sample must find the non-ASCII lines wherever they are.
  QByteArray ascii;
  while (ascii.size() < 2 * 1024 * 1024) ascii += "plain ascii line of source text\n";
  const QByteArray french = iconvBytes(kFrench, "WINDOWS-1252");
  // The paragraph occurs after two megabytes and again at the very end, after four.
  const QByteArray file = ascii + french + ascii + french;
  EXPECT_EQ(encoding(file), Encoding::detected(QStringLiteral("WINDOWS-1252")));
  const auto converted = detectEncodingAndConvertToUTF8(file);
  ASSERT_TRUE(converted);
  // Detection may work from a sample, but the conversion covers the whole buffer: the ASCII
  // stretches are unchanged and both paragraphs converted.
  EXPECT_EQ(*converted, ascii + kFrench.toUtf8() + ascii + kFrench.toUtf8());

  // Shift_JIS far past the first megabyte, with an NEC character only near the
  // end: the superset is found by decoding the whole buffer.
  const QByteArray japanese = iconvBytes(kJapanese, "SHIFT_JIS");
  QByteArray mixed = ascii;
  for (int i = 0; i < 50; ++i) mixed += japanese;
  // The circled digit comes after another two megabytes of ASCII, well apart from the 50
  // paragraphs that plain Shift_JIS can decode.
  mixed += ascii + iconvBytes(QStringLiteral(u"①\n"), "CP932");
  EXPECT_EQ(encoding(mixed), Encoding::detected(QStringLiteral("CP932")));
}

// Input that is empty or holds nothing but a mark decodes to an empty text, which is a success and
// not the missing value that stands for failure.
TEST_F(TextEncodingTest, DetectionEdgeCases) {
  struct Case {
    const char* name;
    QByteArray input;
    Encoding expected;
    std::optional<QString> text;
  };
  // FF FE 00 00 also begins with the UTF-16LE mark, so the four-byte mark has to be tried first;
  // otherwise the text would start with a NUL. Without a mark, 61 00 62 00 is not guessed to be
  // UTF-16: it is valid UTF-8 of four characters, two of them NUL, which is why its length is
  // passed explicitly.
  const std::vector<Case> cases = {
      {"empty", {}, Encoding::utf8(), QString()},
      {"three-byte UTF-8 mark alone", bytes({0xEF, 0xBB, 0xBF}), Encoding::utf8(), QString()},
      {"UTF-8 mark", bytes({0xEF, 0xBB, 0xBF, 'a'}), Encoding::utf8(), QStringLiteral("a")},
      {"UTF-32LE mark before UTF-16LE", bytes({0xFF, 0xFE, 0, 0, 'A', 0, 0, 0}),
       Encoding::detected(QStringLiteral("UTF-32LE")), QStringLiteral("A")},
      {"UTF-16LE", bytes({0xFF, 0xFE, 'A', 0}), Encoding::detected(QStringLiteral("UTF-16LE")),
       QStringLiteral("A")},
      {"UTF-32LE mark alone", bytes({0xFF, 0xFE, 0, 0}), Encoding::detected(QStringLiteral("UTF-32LE")),
       QString()},
      {"UTF-16 ASCII without a mark", bytes({'a', 0, 'b', 0}), Encoding::utf8(),
       QString::fromUtf8("a\0b\0", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Encoding detected = encoding(c.input);
    EXPECT_EQ(detected, c.expected) << detected.description().toStdString();
    EXPECT_EQ(string(c.input, detected), c.text);
  }
}

// Bytes that cannot be decoded to the end give no text at all. A shortened text could be saved
// over the file and lose the rest.
TEST_F(TextEncodingTest, NeverReturnsATextCutShort) {
  const QByteArray japanese = iconvBytes(kJapanese, "SHIFT_JIS");
  const Encoding shiftJis = Encoding::detected(QStringLiteral("SHIFT_JIS"));
  struct Case {
    const char* name;
    QByteArray input;
    Encoding encoding;
    QString breadcrumb;
  };
  // Error 22 is for input that ends inside a character: a lone 0x82, or UTF-16 with one byte left
  // over. Error 84 is for bytes that form no character: 0x82 followed by a space, or D800 followed
  // by a letter. The first ten bytes of the Japanese text are five whole two-byte characters, so
  // the bad pair lands between characters.
  const std::vector<Case> cases = {
      {"incomplete sequence at the end", japanese + char(0x82), shiftJis,
       QStringLiteral("Ignoring iconv error: 22")},
      {"invalid sequence in the middle", japanese.left(10) + bytes({0x82, 0x20}) + japanese.mid(10), shiftJis,
       QStringLiteral("Ignoring iconv error: 84")},
      {"odd UTF-16 length", bytes({0xFF, 0xFE, 'a', 0, 'b'}), Encoding::detected(QStringLiteral("UTF-16LE")),
       QStringLiteral("Ignoring iconv error: 22")},
      {"unpaired surrogate", bytes({0xFF, 0xFE, 0x00, 0xD8, 'a', 0}),
       Encoding::detected(QStringLiteral("UTF-16LE")), QStringLiteral("Ignoring iconv error: 84")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must leave its own crumb; one from the case before could satisfy the check.
    platform::CrashReporter::clearBreadcrumbs();
    EXPECT_EQ(string(c.input, c.encoding), std::nullopt);
    // Looks for the error among the crumbs rather than comparing the list, since a conversion also
    // notes its start.
    EXPECT_TRUE(encodingBreadcrumbs().contains(c.breadcrumb))
        << encodingBreadcrumbs().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(convertedToUTF8(c.input, c.encoding), std::nullopt);
  }
  // C3 opens a two-byte sequence that never ends. UTF-8 follows the same rule although it takes no
  // iconv pass.
  EXPECT_EQ(string(bytes({'a', 0xC3}), Encoding::utf8()), std::nullopt);
}

// Text that the encoding cannot hold gives no bytes, instead of a file with characters replaced or
// left out. The caller has to handle the missing result before it writes.
TEST_F(TextEncodingTest, NeverWritesAPartialFile) {
  struct Case {
    const char* name;
    QString text;
    Encoding encoding;
  };
  // One character is enough to refuse the whole text: "a€b" has two that Latin 1 can hold and
  // still gives nothing. A surrogate without its partner is refused in UTF-16 and UTF-8 alike, and
  // a name iconv does not know fails in the same way.
  const std::vector<Case> cases = {
      {"euro sign in Latin 1", QStringLiteral(u"a€b"), Encoding::detected(QStringLiteral("ISO-8859-1"))},
      {"Japanese in Windows-1252", QStringLiteral(u"caf\u00e9 猫"),
       Encoding::attribute(QStringLiteral("WINDOWS-1252"))},
      {"unpaired surrogate", QString(QChar(0xD800)) + QStringLiteral("x"),
       Encoding::detected(QStringLiteral("UTF-16LE"))},
      {"unpaired surrogate into UTF-8", QStringLiteral("x") + QChar(0xDC00), Encoding::utf8()},
      {"unknown encoding", QStringLiteral("abc"), Encoding::detected(QStringLiteral("NO-SUCH-CHARSET"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(data(c.text, c.encoding), std::nullopt);
  }
}

TEST_F(TextEncodingTest, KeepsLeadingBytesOfNonUnicodeEncodings) {
  // ÿþ in Windows-1252 are two letters, not a mark.
  const QByteArray latin = bytes({0xFF, 0xFE, 'A', 'B'});
  for (const char* name : {"WINDOWS-1252", "ISO-8859-1"}) {
    SCOPED_TRACE(name);
    const Encoding encoding = Encoding::detected(QString::fromLatin1(name));
    EXPECT_EQ(string(latin, encoding), std::optional<QString>(QStringLiteral(u"ÿþAB")));
    EXPECT_EQ(data(QStringLiteral(u"ÿþAB"), encoding), std::optional<QByteArray>(latin));
  }
  // A GB18030 text that starts with U+FEFF keeps it: only Unicode streams have marks.
  const QByteArray gb = iconvBytes(QStringLiteral(u"\uFEFF中文"), "GB18030");
  const Encoding gb18030 = Encoding::detected(QStringLiteral("GB18030"));
  EXPECT_EQ(string(gb, gb18030), std::optional<QString>(QStringLiteral(u"\uFEFF中文")));
  EXPECT_EQ(data(QStringLiteral(u"\uFEFF中文"), gb18030), std::optional<QByteArray>(gb));

  // Only the first mark of a Unicode stream is one; a second is content.
  const QByteArray twoMarks = bytes({0xFF, 0xFE, 0xFF, 0xFE, 'A', 0});
  const Encoding utf16le = Encoding::detected(QStringLiteral("UTF-16LE"));
  EXPECT_EQ(string(twoMarks, utf16le), std::optional<QString>(QStringLiteral(u"\uFEFFA")));
  // Read from those bytes, the encoding writes them back; known by name
  // only, it writes its own mark before the text's U+FEFF.
  const auto read = decodedText(twoMarks, utf16le);
  ASSERT_TRUE(read);
  // Both routes must end in the same six bytes: here the mark is the one remembered from reading,
  // on the next line it comes from the encoding's name. Treating the text's own U+FEFF as the mark
  // would lose two bytes.
  EXPECT_EQ(data(read->text, read->encoding), std::optional<QByteArray>(twoMarks));
  EXPECT_EQ(data(QStringLiteral(u"\uFEFFA"), utf16le), std::optional<QByteArray>(twoMarks));
}

TEST_F(TextEncodingTest, WritesTheMarkTheEncodingNames) {
  struct Case {
    const char* name;
    QString text;
    Encoding encoding;
    QByteArray expected;
  };
  // The exact spelling of the name decides: "UTF-16LE" writes FF FE, while "utf-16le" writes the
  // same byte order without a mark. Names without an order write big-endian with a mark. An empty
  // text gives no bytes, not even a mark, so an empty file stays empty.
  const std::vector<Case> cases = {
      {"lower-case name has no mark", QStringLiteral("A"), Encoding::attribute(QStringLiteral("utf-16le")),
       bytes({'A', 0})},
      {"UTF-16LE", QStringLiteral("A"), Encoding::detected(QStringLiteral("UTF-16LE")),
       bytes({0xFF, 0xFE, 'A', 0})},
      {"UTF-16 is big-endian", QStringLiteral("A"), Encoding::attribute(QStringLiteral("UTF-16")),
       bytes({0xFE, 0xFF, 0, 'A'})},
      {"a U+FEFF of the text stays after the mark", QStringLiteral(u"\uFEFFA"),
       Encoding::attribute(QStringLiteral("UTF-16")), bytes({0xFE, 0xFF, 0xFE, 0xFF, 0, 'A'})},
      {"UTF-32 is big-endian", QStringLiteral("A"), Encoding::attribute(QStringLiteral("UTF-32")),
       bytes({0, 0, 0xFE, 0xFF, 0, 0, 0, 'A'})},
      {"ASCII into UTF-32 needs four times the input", QStringLiteral("abc"),
       Encoding::detected(QStringLiteral("UTF-32LE")),
       bytes({0xFF, 0xFE, 0, 0, 'a', 0, 0, 0, 'b', 0, 0, 0, 'c', 0, 0, 0})},
      {"UTF-8 has no mark", QStringLiteral(u"é"), Encoding::utf8(), bytes({0xC3, 0xA9})},
      {"empty text", QString(), Encoding::detected(QStringLiteral("UTF-16LE")), QByteArray()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(data(c.text, c.encoding), std::optional<QByteArray>(c.expected));
  }
  platform::CrashReporter::clearBreadcrumbs();
  const QString ascii(100, QLatin1Char('a'));
  const auto utf32 = data(ascii, Encoding::detected(QStringLiteral("UTF-32BE")));
  ASSERT_TRUE(utf32);
  // 100 letters at four bytes each plus the four-byte mark make 404 bytes, four times the input
  // and a little more, so an output buffer sized by the input would not do.
  EXPECT_EQ(utf32->size(), 4 + 4 * ascii.size());
  // Every switch between ASCII and kanji costs ISO-2022-JP two escapes:
  // more bytes than the text's own, written over several passes.
  QString alternating;
  // Each pair takes nine bytes: one for the letter, three for the escape to kanji, two for the
  // kanji and three for the escape back. That makes 900 bytes from a text of 400 in UTF-16 or
  // UTF-8.
  for (int i = 0; i < 100; ++i) alternating += QStringLiteral(u"a猫");
  const auto jis = data(alternating, Encoding::detected(QStringLiteral("ISO-2022-JP")));
  ASSERT_TRUE(jis);
  // The shift state must carry over from one pass to the next; a conversion started afresh at each
  // flush could repeat or lose an escape.
  EXPECT_EQ(*jis, iconvBytes(alternating, "ISO-2022-JP"));
  EXPECT_TRUE(
      encodingBreadcrumbs().contains(QStringLiteral("Output buffer is full, flushing and continuing")));

  // A file written as order-less UTF-16 reads back under that name in either order.
  for (const QByteArray& file : {bytes({0xFE, 0xFF, 0, 'A'}), bytes({0xFF, 0xFE, 'A', 0})})
    EXPECT_EQ(string(file, Encoding::attribute(QStringLiteral("UTF-16"))),
              std::optional<QString>(QStringLiteral("A")));
}

// The same name must work for decoding, for conversion to UTF-8 and for encoding.
TEST_F(TextEncodingTest, OpensMacNamesEitherWay) {
  const QString text = QStringLiteral(u"Příliš žluťoučký");
  for (const char* name : {"MAC-CENTRALEUROPE", "MAC-CYRILLIC"}) {
    SCOPED_TRACE(name);
    const Encoding encoding = Encoding::detected(QString::fromLatin1(name));
    // Each charset needs a text it can hold: the Czech one for Central Europe, the Russian one for
    // Cyrillic.
    const QString sample = QString::fromLatin1(name) == QLatin1String("MAC-CYRILLIC") ? kRussian : text;
    const QByteArray file = iconvBytes(sample, name);
    EXPECT_EQ(string(file, encoding), std::optional<QString>(sample));
    EXPECT_EQ(convertedToUTF8(file, encoding), std::optional<QByteArray>(sample.toUtf8()));
    EXPECT_EQ(data(sample, encoding), std::optional<QByteArray>(file));
  }
  // A name that iconv cannot open gives no result in either direction, not a guess at another
  // charset. The input is plain ASCII, so nothing but the name can be the cause.
  const Encoding unknown = Encoding::detected(QStringLiteral("NO-SUCH-CHARSET"));
  platform::CrashReporter::clearBreadcrumbs();
  EXPECT_EQ(string(QByteArrayLiteral("abc"), unknown), std::nullopt);
  EXPECT_EQ(convertedToUTF8(QByteArrayLiteral("abc"), unknown), std::nullopt);
  EXPECT_TRUE(
      encodingBreadcrumbs().contains(QStringLiteral("Failed to open iconv descriptor for NO-SUCH-CHARSET")));
}

TEST_F(TextEncodingTest, LeavesTheBreadcrumbsOfEachDecision) {
  const QByteArray french = iconvBytes(kFrench, "WINDOWS-1252");
  ASSERT_TRUE(detectEncodingAndConvertToUTF8(french));
  // Compares the whole list, so a crumb that is added, dropped or moved fails here. The order
  // follows the work: detection, the decision to convert, then the conversion.
  EXPECT_EQ(
      encodingBreadcrumbs(),
      QStringList({QStringLiteral("uchardet detected: detected(\"WINDOWS-1252\")"),
                   QStringLiteral("Detected encoding: detected(\"WINDOWS-1252\"), and converting to UTF8."),
                   QStringLiteral("Using iconv to convert from detected(\"WINDOWS-1252\") to UTF-8 data.")}));

  struct Case {
    const char* name;
    QByteArray input;
    QString breadcrumb;
  };
  // Each of these is settled by a mark or by being valid UTF-8, so there is one crumb and none
  // from uchardet.
  const std::vector<Case> cases = {
      {"UTF-8 mark", bytes({0xEF, 0xBB, 0xBF, 'a'}), QStringLiteral("UTF-8 BOM detected.")},
      {"other mark", bytes({0xFE, 0xFF, 0, 'a'}), QStringLiteral("BOM detected: UTF-16BE")},
      {"UTF-8", QByteArrayLiteral("plain"), QStringLiteral("Short UTF-8 string detected.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::CrashReporter::clearBreadcrumbs();
    // Called only for the crumb it leaves; the encodings themselves are checked in the tests
    // above.
    encoding(c.input);
    EXPECT_EQ(encodingBreadcrumbs(), QStringList{c.breadcrumb});
  }

  platform::CrashReporter::clearBreadcrumbs();
  // No detection takes place when the encoding is given, so each call leaves just its conversion
  // crumb. The crumb names the kind as well, attribute here and detected above.
  string(french, Encoding::attribute(QStringLiteral("WINDOWS-1252")));
  data(kFrench, Encoding::attribute(QStringLiteral("WINDOWS-1252")));
  EXPECT_EQ(
      encodingBreadcrumbs(),
      QStringList(
          {QStringLiteral("Using iconv to convert from attribute(\"WINDOWS-1252\") to UTF-8 string."),
           QStringLiteral("Using iconv to convert from attribute(\"WINDOWS-1252\") string to UTF-8 data.")}));
}

TEST_F(TextEncodingTest, CancelledTaskGetsNoResult) {
  platform::CancellationToken token;
  token.cancel();
  // Makes the token current for this thread until the test ends. It is declared after the token
  // and so is destroyed before it.
  platform::CancellationToken::Scope scope(token);
  const Encoding latin = Encoding::detected(QStringLiteral("ISO-8859-1"));
  // Latin 1 can hold every character used here in both directions, so cancellation is the only
  // reason for a missing result. Callers cannot tell it from a failed conversion by the value
  // alone.
  EXPECT_EQ(string(QByteArrayLiteral("caf\xe9"), latin), std::nullopt);
  EXPECT_EQ(data(QStringLiteral(u"café"), latin), std::nullopt);
  // UTF-8 needs no iconv pass and is never cancelled.
  EXPECT_EQ(string(QByteArrayLiteral("cafe"), Encoding::utf8()),
            std::optional<QString>(QStringLiteral("cafe")));
}

TEST_F(TextEncodingTest, FallbackDecodingAndMarkDropping) {
  // Without a named encoding the bytes are tried as UTF-8, whose mark is dropped. A lone E9 is not
  // valid UTF-8, so the next line needs the fallback, which reads it as é.
  EXPECT_EQ(string(bytes({0xEF, 0xBB, 0xBF, 'a'})), std::optional<QString>(QStringLiteral("a")));
  EXPECT_EQ(string(QByteArrayLiteral("caf\xe9")), std::optional<QString>(QStringLiteral(u"café")));
  EXPECT_EQ(string(QByteArray()), std::optional<QString>(QString()));

  struct Case {
    const char* name;
    QString input;
    QString expected;
  };
  // At most one U+FEFF is removed, and only as the very first character. The function works on
  // decoded text, so characters whose numbers merely resemble the bytes of a mark must stay, as
  // must a U+FEFF behind a NUL.
  const std::vector<Case> cases = {
      {"U+FEFF", QStringLiteral(u"\uFEFFab"), QStringLiteral("ab")},
      {"only the first U+FEFF", QStringLiteral(u"\uFEFF\uFEFFab"), QStringLiteral(u"\uFEFFab")},
      // Real characters, never a decoded mark.
      {"U+EFBB", QStringLiteral(u"\uEFBB\u00BFab"), QStringLiteral(u"\uEFBB\u00BFab")},
      {"U+FFFE", QStringLiteral(u"\uFFFEab"), QStringLiteral(u"\uFFFEab")},
      {"NUL then U+FEFF", QString(QChar(0)) + QStringLiteral(u"\uFEFFab"),
       QString(QChar(0)) + QStringLiteral(u"\uFEFFab")},
      {"NUL then U+FFFE", QString(QChar(0)) + QStringLiteral(u"\uFFFEab"),
       QString(QChar(0)) + QStringLiteral(u"\uFFFEab")},
      {"NUL alone", QString(QChar(0)) + QStringLiteral("ab"), QString(QChar(0)) + QStringLiteral("ab")},
      {"mark later", QStringLiteral(u"a\uFEFFb"), QStringLiteral(u"a\uFEFFb")},
      {"empty", QString(), QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dropBOM(c.input), c.expected);
  }
}

// These strings differ from the form in the breadcrumbs, which write the name in quotes after a
// lower-case kind, so changing one does not change the other.
TEST_F(TextEncodingTest, EncodingDescriptionAndEquality) {
  EXPECT_EQ(Encoding::attribute(QStringLiteral("latin1")).description(), QStringLiteral("Attribute(latin1)"));
  EXPECT_EQ(Encoding::detected(QStringLiteral("KOI8-R")).description(), QStringLiteral("Detected(KOI8-R)"));
  EXPECT_EQ(Encoding::utf8().description(), QStringLiteral("UTF-8"));
  EXPECT_EQ(Encoding::unknown().description(), QStringLiteral("Unknown"));
  EXPECT_FALSE(Encoding::unknown() == Encoding::utf8());
  // What a read learnt about the bytes is no part of the identity.
  EXPECT_EQ(Encoding::utf8().withByteOrderMark(QByteArray("\xEF\xBB\xBF", 3)).withRoundTrips(false),
            Encoding::utf8());
  // Names are compared by exact case, and the kind counts as well: the same name given as an
  // attribute is not equal to a detected one. Code that looks for a certain charset has to
  // consider both.
  EXPECT_FALSE(Encoding::detected(QStringLiteral("koi8-r")) == Encoding::detected(QStringLiteral("KOI8-R")));
  EXPECT_FALSE(Encoding::attribute(QStringLiteral("KOI8-R")) == Encoding::detected(QStringLiteral("KOI8-R")));
  EXPECT_TRUE(Encoding::detected(QStringLiteral("x")).isDetected());
  EXPECT_FALSE(Encoding::attribute(QStringLiteral("x")).isDetected());
}

TEST_F(TextEncodingTest, DetectsTheEncodingOfAFile) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath(QStringLiteral("russian.txt"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(iconvBytes(kRussian, "KOI8-R"));
  // Closing flushes Qt's write buffer, so the detection that opens the path next finds all the
  // bytes.
  file.close();
  EXPECT_EQ(fileEncoding(path), Encoding::detected(QStringLiteral("KOI8-R")));
  // A folder or a missing file gives UTF-8 and no error, so the result does not tell the caller
  // whether the file could be read.
  EXPECT_EQ(fileEncoding(folder.path()), Encoding::utf8());
  EXPECT_EQ(fileEncoding(folder.filePath(QStringLiteral("missing"))), Encoding::utf8());
}

// The serialised form is a dictionary whose single key names the case, with another dictionary as
// its value. A detected MAC-CYRILLIC becomes {detected: {_0: MAC-CYRILLIC}}, and UTF-8 becomes
// {utf8: {}}. Both ends of the connection depend on these keys, so renaming one breaks the
// exchange.
TEST_F(TextEncodingTest, SerialisesAsOneKeyedCase) {
  struct Case {
    const char* name;
    Encoding value;
    const char* key;
  };
  const std::vector<Case> cases = {
      {"utf8", Encoding::utf8(), "utf8"},
      {"attribute", Encoding::attribute(QStringLiteral("latin1")), "attribute"},
      {"detected", Encoding::detected(QStringLiteral("MAC-CYRILLIC")), "detected"},
      {"unknown", Encoding::unknown(), "unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const xpc::Object object = XPCEncoder::encode(c.value);
    ASSERT_TRUE(object.isDictionary());
    EXPECT_EQ(object.dictionaryCount(), 1u);
    const auto payload = object.dictionaryValue(QByteArray(c.key));
    ASSERT_TRUE(payload && payload->isDictionary());
    // The two cases without a name still carry a payload, which is an empty dictionary and not a
    // missing value.
    if (c.value.isUtf8() || c.value.isUnknown()) {
      EXPECT_EQ(payload->dictionaryCount(), 0u);
    } else {
      EXPECT_EQ(payload->dictionaryCount(), 1u);
      EXPECT_EQ(payload->dictionaryString("_0"), std::optional<QString>(c.value.name()));
    }
    // Equality covers the kind and the name, so a detected encoding that came back as an attribute
    // would fail here.
    EXPECT_EQ(XPCDecoder::decode<Encoding>(object), c.value);
  }
}

TEST_F(TextEncodingTest, RejectsASerialisedFormWithoutExactlyOneCase) {
  // Names two cases at once, and both payloads are well formed, so the number of keys is the only
  // thing wrong.
  xpc::Object both = xpc::Object::createDictionary();
  both.dictionarySetValue(QByteArray("utf8"), xpc::Object::createDictionary());
  xpc::Object name = xpc::Object::createDictionary();
  name.dictionarySetValue(QByteArray("_0"), xpc::Object::createString(QStringLiteral("KOI8-R")));
  both.dictionarySetValue(QByteArray("detected"), name);

  // Has one key, but it is a charset's name and no case, so it counts as none.
  xpc::Object unknownOnly = xpc::Object::createDictionary();
  unknownOnly.dictionarySetValue(QByteArray("latin1"), xpc::Object::createDictionary());

  // Two known cases, one unknown key and an empty dictionary all end in the same error.
  for (const xpc::Object& object : {both, unknownOnly, xpc::Object::createDictionary()}) {
    try {
      XPCDecoder::decode<Encoding>(object);
      // Reached only if decoding did not throw; without it a wrongly accepted form would pass
      // unnoticed.
      ADD_FAILURE() << "decoded";
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch);
      EXPECT_EQ(error.context().debugDescription,
                QStringLiteral("Invalid number of keys found, expected one."));
      // The fault lies in the outermost object, so there is no path leading to it.
      EXPECT_TRUE(error.context().codingPath.empty());
    }
  }

  // A known case next to keys of no case decodes.
  xpc::Object extra = xpc::Object::createDictionary();
  extra.dictionarySetValue(QByteArray("detected"), name);
  extra.dictionarySetValue(QByteArray("comment"), xpc::Object::createString(QStringLiteral("x")));
  // Only keys that name a case are counted: of the two here one is known, so the count is one. A
  // sender can thus add other keys without breaking this reader.
  EXPECT_EQ(XPCDecoder::decode<Encoding>(extra), Encoding::detected(QStringLiteral("KOI8-R")));
}

}  // namespace
