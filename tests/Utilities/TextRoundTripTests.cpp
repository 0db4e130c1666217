/*
 * Checks that a file decoded to text and encoded again gives its original bytes, or that the
 * encoding reports through roundTrips() that it will not. Samples become charset bytes through
 * iconvBytes, so the expected bytes come from the iconv command and not from the encoder under
 * test. The bytes go through decodedText(), which yields a text and an Encoding, and both are
 * handed to data() for writing. The Encoding has to travel from read to write, because it holds
 * what the text lacks, such as whether a byte order mark stood in front.
 */
#include "Utilities/TextEncoding.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vantry;

// A file read and written back unedited comes back byte for byte, or its
// encoding says that it does not.

namespace {

using vantry::test::bytes;
using vantry::test::iconvBytes;

std::string shown(const Encoding& encoding) { return encoding.description().toStdString(); }

// Reads `file` with detection and writes its text back with the encoding
// the read gave.
std::optional<QByteArray> writtenBack(const QByteArray& file) {
  // value() throws when decodedText() gives nothing, and that fails the test. A nullopt returned
  // from here therefore means that data() could not write the text.
  const DecodedText read = decodedText(file).value();
  return data(read.text, read.encoding);
}

// A sample must keep to characters that its charsets in the table below can hold, or the text
// could not come back equal. This line suits ISO-8859-1, CP437, CP850 and Mac Roman alike, since
// all of them have ä, ö, ü and ß.
const QString kGerman = QStringLiteral(u"Größe, Übermaß und Äpfel: schön, süß, weiß.\n");
const QString kCzech = QStringLiteral(u"Příliš žluťoučký kůň úpěl ďábelské ódy.\n");
const QString kRussian = QStringLiteral(
    u"Все счастливые семьи похожи друг на друга, каждая несчастливая семья несчастлива по-своему.\n");
const QString kGreek = QStringLiteral(u"Ξεσκεπάζω την ψυχοφθόρα βδελυγμία. Καλημέρα κόσμε, τι κάνεις;\n");
const QString kHebrew = QStringLiteral(u"דג סקרן שט בים מאוכזב ולפתע מצא חברה. שלום עולם, מה שלומך?\n");
const QString kArabic =
    QStringLiteral(u"نص حكيم له سر قاطع وذو شأن عظيم مكتوب على ثوب أخضر ومغلف بجلد أزرق.\n");
const QString kJapanese = QStringLiteral(
    u"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"
    u"何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。\n");
const QString kChinese =
    QStringLiteral(u"中华人民共和国是工人阶级领导的、以工农联盟为基础的人民民主专政的社会主义国家。\n");
const QString kTraditional =
    QStringLiteral(u"中華民國基於三民主義，為民有民治民享之民主共和國。中華民國之主權屬於國民全體。\n");
const QString kKorean = QStringLiteral(
    u"대한민국은 민주공화국이다. 대한민국의 주권은 국민에게 있고, 모든 권력은 국민으로부터 나온다.\n");
const QString kThai = QStringLiteral(u"ประเทศไทยเป็นราชอาณาจักรอันหนึ่งอันเดียว จะแบ่งแยกมิได้\n");
const QString kVietnamese = QStringLiteral(u"Tiếng Việt có dấu: Hà Nội, Đà Nẵng, thành phố Hồ Chí Minh.\n");

// Two questions are asked of a row. With detection the charset may be guessed wrongly, as long as
// the flag matches what saving really does. With the charset given by name, the text must be right
// as well.
TEST(TextRoundTrip, EveryEncodingWritesItsBytesBackOrSaysItCannot) {
  struct Case {
    const char* name;
    QString text;
    const char* charset;  // for the iconv command
    QByteArray mark;      // put in front of the sample
  };
  // The UTF-16 and UTF-32 rows name a byte order, for which iconv writes no mark of its own, so
  // the mark column decides whether there is one. The ISO-8859-15 row adds the euro sign because
  // ISO-8859-1 has no place for it. The CP932 row adds circled digits, which plain Shift_JIS
  // lacks.
  const std::vector<Case> cases = {
      {"UTF-8", kGerman + kJapanese, "UTF-8", {}},
      {"UTF-8 with mark", kGerman + kJapanese, "UTF-8", bytes({0xEF, 0xBB, 0xBF})},
      {"UTF-16LE", kKorean, "UTF-16LE", bytes({0xFF, 0xFE})},
      {"UTF-16BE", kKorean, "UTF-16BE", bytes({0xFE, 0xFF})},
      {"UTF-16LE without a mark", kKorean, "UTF-16LE", {}},
      {"UTF-32LE", kGreek, "UTF-32LE", bytes({0xFF, 0xFE, 0, 0})},
      {"UTF-32BE", kGreek, "UTF-32BE", bytes({0, 0, 0xFE, 0xFF})},
      {"ISO-8859-1", kGerman, "ISO-8859-1", {}},
      {"ISO-8859-15", kGerman + QStringLiteral(u"5 €\n"), "ISO-8859-15", {}},
      {"ISO-8859-2", kCzech, "ISO-8859-2", {}},
      {"Windows-1250", kCzech, "WINDOWS-1250", {}},
      {"ISO-8859-5", kRussian, "ISO-8859-5", {}},
      {"Windows-1251", kRussian, "WINDOWS-1251", {}},
      {"KOI8-R", kRussian, "KOI8-R", {}},
      {"CP866", kRussian, "CP866", {}},
      {"Mac Cyrillic", kRussian, "MAC-CYRILLIC", {}},
      {"ISO-8859-7", kGreek, "ISO-8859-7", {}},
      {"Windows-1253", kGreek, "WINDOWS-1253", {}},
      {"ISO-8859-8", kHebrew, "ISO-8859-8", {}},
      {"Windows-1255", kHebrew, "WINDOWS-1255", {}},
      {"Windows-1256", kArabic, "WINDOWS-1256", {}},
      {"CP437", kGerman, "CP437", {}},
      {"CP850", kGerman, "CP850", {}},
      {"Mac Roman", kGerman, "MACINTOSH", {}},
      {"Shift_JIS", kJapanese, "SHIFT_JIS", {}},
      {"CP932", kJapanese + QStringLiteral(u"①②③ ≒≡∫\n"), "CP932", {}},
      {"EUC-JP", kJapanese, "EUC-JP", {}},
      {"ISO-2022-JP", kJapanese, "ISO-2022-JP", {}},
      {"GB18030", kChinese, "GB18030", {}},
      {"GBK", kChinese, "GBK", {}},
      {"Big5", kTraditional, "BIG5", {}},
      {"EUC-TW", kTraditional, "EUC-TW", {}},
      {"EUC-KR", kKorean, "EUC-KR", {}},
      {"ISO-2022-KR", kKorean, "ISO-2022-KR", {}},
      {"Johab", kKorean, "JOHAB", {}},
      {"TIS-620", kThai, "TIS-620", {}},
      {"Windows-1258", kVietnamese, "WINDOWS-1258", {}},
      {"VISCII", kVietnamese, "VISCII", {}},
      {"UTF-7", kGerman, "UTF-7", {}},
  };
  // Counts rows whose bytes came back after detection. There are 39 rows and the check after the
  // loop allows two misses, so at least 37 must be exact; a new row raises that floor by one.
  int exact = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // For the marked UTF-16LE row the file starts FF FE 00 B3: the mark, then U+B300 with its low
    // byte first.
    const QByteArray file = c.mark + iconvBytes(c.text, c.charset);
    const DecodedText read = decodedText(file).value();
    // An empty optional compares unequal to the file, so a text that cannot be written at all
    // counts as not round-tripping, the same as one written with other bytes.
    const std::optional<QByteArray> written = data(read.text, read.encoding);
    // Whatever charset the detector settles on, the flag tells the truth.
    EXPECT_EQ(read.encoding.roundTrips(), written == file) << shown(read.encoding);
    if (written == file) ++exact;
    // The encoding alone, as detection gives it, says the same.
    EXPECT_EQ(encoding(file).roundTrips(), read.encoding.roundTrips());
    // And the bytes decoded in the charset they were written in come back.
    if (c.mark.isEmpty()) {
      // Naming the charset takes the detector's guess out of the check. CP437 bytes that were
      // detected as another single-byte charset can still be saved exactly while showing wrong
      // letters, and only this read would notice.
      const auto named = decodedText(file, Encoding::attribute(QString::fromLatin1(c.charset)));
      // The lines below dereference the optional, so this has to stop the test and not merely
      // record a failure.
      ASSERT_TRUE(named);
      EXPECT_EQ(named->text, c.text);
      // The flag may be false here too; what is required is that it agrees with the bytes that
      // data() produces.
      EXPECT_EQ(named->encoding.roundTrips(), data(named->text, named->encoding) == file);
    }
  }
  // Only the charsets that cannot write their own bytes back are marked.
  EXPECT_GE(exact, int(cases.size()) - 2);
}

// Both files decode to the right text and still change when saved. The bytes 87 90 read as ≒ in
// CP932, but that character is written as 81 E0: the same length and the same text, so only
// comparing bytes can reveal it.
TEST(TextRoundTrip, ChangingCharsetsAreMarkedBeforeAnySave) {
  // The NEC row and the JIS row both hold ≒; the encoder writes the JIS one.
  const QByteArray nec = iconvBytes(kJapanese, "CP932") + bytes({0x87, 0x90, '\n'});
  // A redundant switch to ASCII that the encoder does not write again.
  const QByteArray redundant = QByteArray("\x1b(B", 3) + iconvBytes(kJapanese, "ISO-2022-JP");
  struct Case {
    const char* name;
    QByteArray file;
    Encoding encoding;
  };
  const std::vector<Case> cases = {
      {"CP932 NEC duplicate", nec, Encoding::attribute(QStringLiteral("CP932"))},
      {"ISO-2022-JP switch sequences", redundant, Encoding::attribute(QStringLiteral("ISO-2022-JP"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The loss is reported through the flag and not by refusing the file, so a reader still gets
    // its text.
    const auto read = decodedText(c.file, c.encoding);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->encoding.roundTrips());
    EXPECT_NE(data(read->text, read->encoding), std::optional<QByteArray>(c.file));
    // Detection may settle on a different charset from the named one. The flag must be false on
    // this path too, both with the text and from encoding() alone.
    const DecodedText detected = decodedText(c.file).value();
    EXPECT_FALSE(detected.encoding.roundTrips()) << shown(detected.encoding);
    EXPECT_FALSE(encoding(c.file).roundTrips()) << shown(detected.encoding);
  }
  // The plain decodings do not check, and an encoding by name is not marked.
  EXPECT_TRUE(string(nec, Encoding::attribute(QStringLiteral("CP932"))));
  // An Encoding made from a name has been compared with no bytes, so true says nothing about a
  // given file. Ask the Encoding that a read or a detection of that file returned.
  EXPECT_TRUE(Encoding::attribute(QStringLiteral("CP932")).roundTrips());
}

TEST(TextRoundTrip, BytesNothingNamesAreUnknownAndKeptAsTheyAre) {
  QByteArray binary;
  // Gives the same bytes on every run: the values start 00, EF, DE, and i / 13 shifts the pattern
  // by one after each 13 bytes so that it does not simply repeat every 256.
  for (int i = 0; i < 4096; ++i) binary.append(char((i * 7919 + i / 13) & 0xFF));
  struct Case {
    const char* name;
    QByteArray file;
    bool unknown;  // else some charset that reads it
  };
  const std::vector<Case> cases = {
      {"UTF-16LE without a mark", iconvBytes(kKorean, "UTF-16LE"), true},
      {"binary", binary, true},
      {"stray bytes", QByteArray("abc \x80\x81\x8d\x8f\x90\x9d\xff def\n"), true},
      {"Johab", iconvBytes(kKorean + kKorean, "JOHAB"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Encoding detected = encoding(c.file);
    EXPECT_FALSE(detected.isUtf8()) << shown(detected);
    EXPECT_EQ(detected.isUnknown(), c.unknown) << shown(detected);
    const DecodedText read = decodedText(c.file).value();
    // The two ways into detection, with and without the text, must settle on the same encoding.
    EXPECT_EQ(read.encoding, detected);
    EXPECT_TRUE(read.encoding.roundTrips());
    EXPECT_EQ(data(read.text, read.encoding), std::optional<QByteArray>(c.file));
    if (detected.isUnknown()) {
      // An unknown file maps each byte to the code point of the same number, 0x80 to U+0080 and
      // 0xFF to U+00FF. That mapping can be reversed for any byte, which is why unknown files save
      // exactly.
      EXPECT_EQ(read.text, QString::fromLatin1(c.file));
      EXPECT_EQ(detectEncodingAndConvertToUTF8(c.file), std::optional<QByteArray>(read.text.toUtf8()));
    }
  }
  // Unknown bytes hold no character above U+00FF.
  EXPECT_EQ(data(QStringLiteral(u"猫"), Encoding::unknown()), std::nullopt);
  // The length is passed because the second byte is NUL and would otherwise end the string.
  EXPECT_EQ(string(QByteArray("\xff\x00", 2), Encoding::unknown()),
            std::optional<QString>(QString::fromLatin1("\xff\x00", 2)));
}

TEST(TextRoundTrip, AUtf8AnswerIsConfirmedOnTheWholeBuffer) {
  // UTF-8 lines far past the detector's sample, then one Latin-1 byte.
  QByteArray file;
  while (file.size() < 1024 * 1024) file += kGerman.toUtf8() + kJapanese.toUtf8();
  // E9 opens a three-byte sequence in UTF-8 and the newline after it cannot continue one, so this
  // single byte makes more than a megabyte of good UTF-8 invalid.
  file += "caf\xe9\n";
  const Encoding detected = encoding(file);
  EXPECT_FALSE(detected.isUtf8()) << shown(detected);
  EXPECT_EQ(writtenBack(file), std::optional<QByteArray>(file));
  // Asked for UTF-8 by name, the decoder must refuse the file and not put a replacement character
  // in place of the bad byte, which a save would then write.
  EXPECT_EQ(string(file, Encoding::utf8()), std::nullopt);
}

TEST(TextRoundTrip, MarkOnlyFilesAreEmptyTextsThatSaveAsTheMark) {
  struct Case {
    const char* name;
    QByteArray file;
    Encoding encoding;
  };
  // The UTF-16LE mark FF FE is also the start of the UTF-32LE mark FF FE 00 00. The longer one has
  // to be tried first, or the third row would read as UTF-16LE holding one U+0000.
  const std::vector<Case> cases = {
      {"UTF-16LE", bytes({0xFF, 0xFE}), Encoding::detected(QStringLiteral("UTF-16LE"))},
      {"UTF-16BE", bytes({0xFE, 0xFF}), Encoding::detected(QStringLiteral("UTF-16BE"))},
      {"UTF-32LE", bytes({0xFF, 0xFE, 0, 0}), Encoding::detected(QStringLiteral("UTF-32LE"))},
      {"UTF-32BE", bytes({0, 0, 0xFE, 0xFF}), Encoding::detected(QStringLiteral("UTF-32BE"))},
      {"UTF-8", bytes({0xEF, 0xBB, 0xBF}), Encoding::utf8()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encoding(c.file), c.encoding) << shown(encoding(c.file));
    EXPECT_EQ(string(c.file, encoding(c.file)), std::optional<QString>(QString()));
    const DecodedText read = decodedText(c.file).value();
    EXPECT_EQ(read.text, QString());
    // The marked UTF-8 file equals Encoding::utf8() here and yet must be saved with its mark, so
    // this comparison does not tell whether a mark was present.
    EXPECT_EQ(read.encoding, c.encoding);
    EXPECT_EQ(data(read.text, read.encoding), std::optional<QByteArray>(c.file));
  }
  // An empty file stays empty.
  EXPECT_EQ(writtenBack(QByteArray()), std::optional<QByteArray>(QByteArray()));
}

TEST(TextRoundTrip, OnlyTheMarkTheBytesHadIsRemoved) {
  struct Case {
    const char* name;
    QByteArray file;
    Encoding encoding;
    QString text;
  };
  // Several rows start with bytes or characters that resemble a mark without being one. FF FE read
  // as UTF-16BE is the character U+FFFE, and 00 00 FE FF read as UTF-16 is U+0000 and U+FEFF
  // although it matches the UTF-32BE mark. Where a real mark is followed by U+FEFF, one of the two
  // goes and the other stays in the text.
  const std::vector<Case> cases = {
      {"UTF-8 U+FFFE first", bytes({0xEF, 0xBF, 0xBE, 'a'}), Encoding::utf8(), QStringLiteral(u"\uFFFEa")},
      {"UTF-8 NUL then U+FEFF", bytes({0, 0xEF, 0xBB, 0xBF, 'a'}), Encoding::utf8(),
       QString(QChar(0)) + QStringLiteral(u"\uFEFFa")},
      {"UTF-8 U+EFBB first", bytes({0xEE, 0xBE, 0xBB, 'a'}), Encoding::utf8(), QStringLiteral(u"\uEFBBa")},
      {"UTF-8 mark then U+FEFF", bytes({0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF, 'a'}), Encoding::utf8(),
       QStringLiteral(u"\uFEFFa")},
      {"UTF-16BE without a mark, U+FFFE first", bytes({0xFF, 0xFE, 0, 'a'}),
       Encoding::attribute(QStringLiteral("UTF-16BE")), QStringLiteral(u"\uFFFEa")},
      {"UTF-16 without a mark, U+0000 U+FEFF", bytes({0, 0, 0xFE, 0xFF, 0, 'a'}),
       Encoding::attribute(QStringLiteral("UTF-16")), QString(QChar(0)) + QStringLiteral(u"\uFEFFa")},
      {"UTF-16LE mark then U+FEFF", bytes({0xFF, 0xFE, 0xFF, 0xFE, 'a', 0}),
       Encoding::attribute(QStringLiteral("UTF-16LE")), QStringLiteral(u"\uFEFFa")},
      {"UTF-16 with a little-endian mark", bytes({0xFF, 0xFE, 'a', 0}),
       Encoding::attribute(QStringLiteral("UTF-16")), QStringLiteral("a")},
      {"UTF-16LE without a mark", bytes({'a', 0, 0xAC, 0x00}),
       Encoding::attribute(QStringLiteral("UTF-16LE")), QStringLiteral(u"a\u00AC")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(string(c.file, c.encoding), std::optional<QString>(c.text));
    const auto read = decodedText(c.file, c.encoding);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text, c.text);
    EXPECT_EQ(data(read->text, read->encoding), std::optional<QByteArray>(c.file));
  }
  // A UTF-8 file without a mark never gains one; one with a mark keeps it.
  EXPECT_EQ(writtenBack(QByteArray("plain\n")), std::optional<QByteArray>("plain\n"));
  EXPECT_EQ(writtenBack(bytes({0xEF, 0xBB, 0xBF, 'a'})),
            std::optional<QByteArray>(bytes({0xEF, 0xBB, 0xBF, 'a'})));
}

// The plain line between the Korean ones makes the encoder leave the Korean set and return to it,
// which is where a second header could slip in.
TEST(TextRoundTrip, Iso2022HeaderIsWrittenOnce) {
  // ISO-2022-KR announces its charset once, at the start of the file.
  const QByteArray file = iconvBytes(kKorean + QStringLiteral("plain\n") + kKorean, "ISO-2022-KR");
  // Confirms that the input has the header; without it the count below would be checked against
  // the wrong premise.
  ASSERT_TRUE(file.startsWith("\x1b$)C"));
  const auto read = decodedText(file, Encoding::attribute(QStringLiteral("ISO-2022-KR")));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->text, kKorean + QStringLiteral("plain\n") + kKorean);
  const auto written = data(read->text, read->encoding);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->count("\x1b$)C"), 1);
  EXPECT_EQ(*written, file);
}

}  // namespace
