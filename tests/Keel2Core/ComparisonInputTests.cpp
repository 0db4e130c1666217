/*
 * Follows two texts from their raw form to the described segments: line endings first, then
 * comparisons of strings, of files in a repository and of blobs. The file tests share a fixture
 * that creates a fresh git repository in a temporary folder, writes the sides and any
 * .gitattributes there, and then compares. A result is a variant: monostate when there is nothing
 * to show, attributed strings for text, or a provider for binary sides. The tests check which of
 * these comes back and, for text, often the exact segments.
 */
#include "CompareTestSupport.h"

#include "GitCore/git/Repository.h"
#include "Keel2Core/compare/ComparisonInput.h"
#include "Keel2Core/compare/TwoWayComparison.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace vantry {
namespace {

using Newline = DiffToolData::Newline;
using test::describeSegments;

TEST(ComparisonInput, NormalizingLineEndings) {
  EXPECT_EQ(normalizingLineEndings(QStringLiteral("a\rb\rc")), QStringLiteral("a\nb\nc"));
  // A line feed followed by a carriage return is two line ends, while a carriage return followed
  // by a line feed is one.
  EXPECT_EQ(normalizingLineEndings(QStringLiteral("a\n\rb\r\n")), QStringLiteral("a\n\nb\n"));
}

TEST(ComparisonInput, Tokens) {
  const auto none = tokenizeNewlines(QStringLiteral("abc"), QStringLiteral("def"));
  EXPECT_TRUE(none.tokens.empty());
  EXPECT_EQ(none.left, QStringLiteral("abc"));

  // A CR LF text also has the kinds of its halves.
  const auto crlf = makeNewlineTokens(QStringLiteral("a\r\n"), QStringLiteral("b"));
  EXPECT_EQ(crlf.size(), 3u);

  // The text holds a UUID of its own, as long as a token. A token equal to it could not be told
  // apart from the text, hence the check that they differ.
  const QString uuid = QStringLiteral("6f1c1e0a-3b7d-4a51-9a8e-2f4c5d6e7f80");
  const auto tokenized = tokenizeNewlines(QStringLiteral("one\r\n") + uuid, QStringLiteral("one\ntwo\r"));
  for (const auto& [kind, token] : tokenized.tokens) {
    EXPECT_EQ(token.size(), 36);
    EXPECT_NE(token, uuid);
  }
  EXPECT_FALSE(tokenized.left.contains(u'\r') || tokenized.right.contains(u'\r'));
  // The token stands before the line feed that replaces the original ending, so lines still split
  // at line feeds. The UUID, a last line without an ending, gets no token.
  EXPECT_EQ(tokenized.left, QStringLiteral("one") + tokenized.tokens.at(Newline::crlf) + u'\n' + uuid);
  EXPECT_EQ(tokenized.right, QStringLiteral("one") + tokenized.tokens.at(Newline::lf) +
                                 QStringLiteral("\ntwo") + tokenized.tokens.at(Newline::cr) + u'\n');
}

TEST(ComparisonInput, TextsWithAndWithoutTokens) {
  const QString crlf = QStringLiteral("one\r\ntwo\r\n");
  const QString lf = QStringLiteral("one\ntwo\n");
  // The texts differ only in their line endings. With these flags that counts as a difference and
  // the data carries tokens; with the two flags swapped the same pair gives nothing, as do two
  // equal texts.
  const auto tokenized = makeDiffToolData(crlf, lf, false, true);
  ASSERT_TRUE(tokenized);
  EXPECT_TRUE(tokenized->newlineTokens);
  EXPECT_FALSE(makeDiffToolData(crlf, lf, true, false));
  EXPECT_FALSE(makeDiffToolData(lf, lf, false, false));
  // Only the right side has a line end, and it is enough to bring in an LF token, so a missing
  // final line end is seen as a difference.
  const auto missingEnd = makeDiffToolData(QStringLiteral("line"), QStringLiteral("line\n"), false, true);
  ASSERT_TRUE(missingEnd);
  EXPECT_EQ(missingEnd->newlineTokens->count(Newline::lf), 1u);
  const auto result = compareTexts(crlf, lf, false, true, true);
  ASSERT_TRUE(result);
  // The words are equal, yet both lines are one modification because each ending differs. The
  // marks show which kind each side had.
  EXPECT_EQ(describeSegments(*result->left), QStringLiteral("0 modification one\\n{crlf}two\\n{crlf}\n"));
  EXPECT_EQ(describeSegments(*result->right), QStringLiteral("0 modification one\\n{lf}two\\n{lf}\n"));
}

// A repository in a temporary folder, made with the git command.
class ComparisonFiles : public ::testing::Test {
 protected:
  // The repository is opened only after git init has created it in the folder. A fatal failure
  // here keeps the test body from running, so tests may use m_repository without checking it.
  void SetUp() override {
    ASSERT_TRUE(m_folder.isValid());
    git({QStringLiteral("init"), QStringLiteral("-q")});
    m_repository = Repository::make(QUrl::fromLocalFile(m_folder.path()), false);
    ASSERT_TRUE(m_repository);
  }

  // Trimming removes the line feed git prints after its answer, so an object id can be parsed as
  // it is returned.
  QString git(const QStringList& arguments, const QByteArray& input = {}) {
    return QString::fromUtf8(test::gitOutput(m_folder.path(), arguments, input)).trimmed();
  }

  // Replaces a file that already exists, which lets the loops below reuse the same names. The file
  // is closed when the function returns, so the bytes are on disk before a comparison reads them.
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = m_folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  // hash-object -w stores the bytes as an object and prints its id, which is then used to fetch
  // the blob from the repository. If the output is no valid id the result is empty, so callers
  // assert on it before comparing.
  std::optional<Blob> blob(const QByteArray& bytes) {
    const auto oid = OID::fromRawValue(
        git({QStringLiteral("hash-object"), QStringLiteral("-w"), QStringLiteral("--stdin")}, bytes));
    return oid ? m_repository->blob(*oid) : std::nullopt;
  }

  // Members are destroyed in reverse order, so the fixture lets go of the repository before the
  // folder is deleted.
  QTemporaryDir m_folder;
  std::shared_ptr<Repository> m_repository;
};

TEST_F(ComparisonFiles, MissingLeftFileInsertsEveryLine) {
  write(QStringLiteral("right.txt"), "a\r\nb\r\n");
  const DiffToolResult result = compareFiles(QStringLiteral("missing.txt"), QStringLiteral("right.txt"),
                                             QStringLiteral("f.txt"), m_repository);
  const auto* texts = std::get_if<DiffToolAttributedStrings>(&result);
  ASSERT_TRUE(texts);
  // The side without a file still gets one placeholder run with the same index, 0, as the inserted
  // lines opposite it. The CR LF endings on the right carry no marks in this comparison.
  EXPECT_EQ(describeSegments(*texts->left), QStringLiteral("0 insertion [empty] \\n\n"));
  EXPECT_EQ(describeSegments(*texts->right), QStringLiteral("0 insertion a\\nb\\n\n"));
  // The same file is named once relative to the repository folder and once by its full path. An
  // empty result shows that both names reach the same content.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(
      compareFiles(QStringLiteral("right.txt"), m_folder.filePath(QStringLiteral("right.txt")),
                   QStringLiteral("f.txt"), m_repository)));
}

TEST_F(ComparisonFiles, EachSideIsDecodedInItsOwnEncoding) {
  // Latin-1 on the left, UTF-16 with its mark on the right: the same words.
  write(QStringLiteral("left.txt"), QByteArray("caf\xe9\nsame\nold\n"));
  // The length is given and the low byte of each character is written first, matching the FF FE
  // mark. Since the sides share no encoding, the common lines are context only if each is decoded
  // before the diff.
  QByteArray utf16("\xff\xfe", 2);
  for (QChar c : QString::fromUtf8("caf\u00e9\nsame\nnew\n")) {
    utf16.append(char(c.unicode() & 0xff));
    utf16.append(char(c.unicode() >> 8));
  }
  write(QStringLiteral("right.txt"), utf16);
  const DiffToolResult result = compareFiles(QStringLiteral("left.txt"), QStringLiteral("right.txt"),
                                             QStringLiteral("f.txt"), m_repository);
  const auto* texts = std::get_if<DiffToolAttributedStrings>(&result);
  ASSERT_TRUE(texts);
  EXPECT_EQ(describeSegments(*texts->left),
            QString::fromUtf8("0 context caf\u00e9\\nsame\\n\n1 modification old\\n\n"));
  EXPECT_EQ(describeSegments(*texts->right),
            QString::fromUtf8("0 context caf\u00e9\\nsame\\n\n1 modification new\\n\n"));
}

// Plain ASCII sides go to the line diff as their own bytes; a named UTF-8
// encoding decodes the same bytes first, and the comparison must not differ.
TEST_F(ComparisonFiles, PlainAsciiSidesCompareAsDecodedOnes) {
  // The pattern matches f.enc but not f.txt. Both comparisons below read the same two files, and
  // only the name in the third argument decides whether the encoding applies.
  write(QStringLiteral(".gitattributes"), "*.enc working-tree-encoding=UTF-8\n");
  struct Case {
    const char* name;
    QByteArray left;
    QByteArray right;
  };
  // The sides differ in each case, so both comparisons must return texts; an empty result would
  // fail the assertion in the loop.
  const std::vector<Case> cases = {
      {"both plain", "one\ntwo\nthree\n", "one\n2\nthree\nfour\n"},
      {"no final line feed", "one\ntwo", "one\ntwo\nthree"},
      {"one side not ASCII", "caf\n", "caf\xc3\xa9\n"},
      {"one side with CR LF", "one\r\ntwo\r\n", "one\ntwo\nthree\n"},
      {"one side empty", "", "a\nb\n"},
      // Long sides are checked in blocks of bytes, short ones byte by byte.
      {"CR LF in a long side", "x\none\r\ntwo\r\n" + QByteArray(200, 'x') + '\n', "x\none\n"},
      {"not ASCII in a long side", "x\ncaf\xc3\xa9\n" + QByteArray(200, 'x') + '\n', "x\ncaf\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(QStringLiteral("left.txt"), c.left);
    write(QStringLiteral("right.txt"), c.right);
    const DiffToolResult asRead = compareFiles(QStringLiteral("left.txt"), QStringLiteral("right.txt"),
                                               QStringLiteral("f.txt"), m_repository);
    const DiffToolResult decoded = compareFiles(QStringLiteral("left.txt"), QStringLiteral("right.txt"),
                                                QStringLiteral("f.enc"), m_repository);
    const auto* plain = std::get_if<DiffToolAttributedStrings>(&asRead);
    const auto* named = std::get_if<DiffToolAttributedStrings>(&decoded);
    // Has to be fatal, because the lines after it dereference both pointers.
    ASSERT_TRUE(plain && named);
    EXPECT_EQ(describeSegments(*plain->left), describeSegments(*named->left));
    EXPECT_EQ(describeSegments(*plain->right), describeSegments(*named->right));
  }
}

TEST_F(ComparisonFiles, UndecodableSideIsBinary) {
  write(QStringLiteral(".gitattributes"), "*.txt working-tree-encoding=UTF-16LE\n");
  // The lengths are explicit because the bytes contain NULs, at which a plain C string would end.
  // The left side is valid UTF-16LE for "a\n", so one side that cannot be decoded is enough to
  // make the whole result binary.
  write(QStringLiteral("left.txt"), QByteArray("a\0\n\0", 4));
  write(QStringLiteral("right.txt"), QByteArray("\x00\xd8\x0a\x00", 4));  // a lone surrogate
  const DiffToolResult result = compareFiles(QStringLiteral("left.txt"), QStringLiteral("right.txt"),
                                             QStringLiteral("f.txt"), m_repository);
  EXPECT_TRUE(std::holds_alternative<BinaryAttributedStringsProvider>(result));
}

TEST_F(ComparisonFiles, NulInTheFirst8000BytesIsBinaryUnlessAMarkOrAnAttributeSaysText) {
  // The first NUL is at offset 8, well inside the range that is searched. The bytes appended next
  // run from 0x80 to 0xE3, so they add no further NUL and are not ASCII either.
  QByteArray image("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  for (int i = 0; i < 200; ++i) image.append(char(0x80 + i % 100));
  // The letters fill offsets 0 to 7999, which puts the NUL at 8000, the first position that no
  // longer counts.
  QByteArray lateNul(8000, 'a');
  lateNul += QByteArray("\0tail\n", 6);
  // Has NULs among its first bytes, as UTF-16 text with ASCII letters does, but the mark in front
  // makes it text.
  const QByteArray utf16 = QByteArray("\xff\xfe", 2) + QByteArray("a\0\n\0", 4);
  struct Case {
    const char* name;
    QByteArray left;
    QByteArray right;
    bool binary;
  };
  const std::vector<Case> cases = {
      {"an image", image, QByteArray("text\n"), true},
      {"NUL past the first 8000 bytes", lateNul, QByteArray("text\n"), false},
      {"UTF-16 with its mark", utf16, QByteArray("b\n"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write(QStringLiteral("left.bin"), c.left);
    write(QStringLiteral("right.bin"), c.right);
    const DiffToolResult result = compareFiles(QStringLiteral("left.bin"), QStringLiteral("right.bin"),
                                               QStringLiteral("f.bin"), m_repository);
    EXPECT_EQ(std::holds_alternative<BinaryAttributedStringsProvider>(result), c.binary);
  }
  // An attribute says text.
  write(QStringLiteral(".gitattributes"), "*.dat diff\n");
  write(QStringLiteral("left.dat"), image);
  write(QStringLiteral("right.dat"), "text\n");
  EXPECT_TRUE(std::holds_alternative<DiffToolAttributedStrings>(compareFiles(
      QStringLiteral("left.dat"), QStringLiteral("right.dat"), QStringLiteral("f.dat"), m_repository)));
  // Revisions follow the same rule.
  const auto imageBlob = blob(image);
  const auto textBlob = blob("text\n");
  ASSERT_TRUE(imageBlob && textBlob);
  // The two calls pass the same blobs and differ only in the name, so it is the attribute found
  // for that name that changes the outcome.
  EXPECT_TRUE(std::holds_alternative<BinaryAttributedStringsProvider>(
      compareBlobs(QStringLiteral("f.bin"), imageBlob, textBlob, false)));
  EXPECT_TRUE(std::holds_alternative<DiffToolAttributedStrings>(
      compareBlobs(QStringLiteral("f.dat"), imageBlob, textBlob, false)));
}

TEST_F(ComparisonFiles, SevenBitIso2022SideIsReadInItsCharset) {
  const QString japanese = QString::fromUtf8(
      "\xe5\x90\xbe\xe8\xbc\xa9\xe3\x81\xaf\xe7\x8c\xab\xe3\x81"
      "\xa7\xe3\x81\x82\xe3\x82\x8b\xe3\x80\x82\n");
  // The same text in ISO-2022-JP: seven-bit, with escapes.
  const QByteArray jis("\x1b$B8cGZ$OG-$G$\"$k!#\x1b(B\n");
  const auto side = readSide(jis, {});
  ASSERT_TRUE(side);
  EXPECT_EQ(side->text, japanese);
  EXPECT_EQ(side->encoding, Encoding::detected(QStringLiteral("ISO-2022-JP")));
  // Written back with the charset's escapes once, not around its own escapes as text.
  EXPECT_EQ(data(side->text, side->encoding), std::optional<QByteArray>(jis));

  // The other side holds the same words in UTF-8. The bytes differ, so an empty result is possible
  // only if the escapes were decoded before comparing.
  write(QStringLiteral("left.txt"), jis + "same\n");
  write(QStringLiteral("right.txt"), japanese.toUtf8() + "same\n");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(compareFiles(
      QStringLiteral("left.txt"), QStringLiteral("right.txt"), QStringLiteral("f.txt"), m_repository)));
}

TEST_F(ComparisonFiles, SidesKnowHowToBeWrittenBack) {
  struct Case {
    const char* name;
    QByteArray bytes;
    QString text;
  };
  // The UTF-32LE mark begins with the two bytes of the UTF-16LE mark; read as the shorter one, it
  // would leave a NUL character instead of empty text. Two literals are split because the letter
  // after the escape, a or e, is a hex digit and would become part of it.
  const std::vector<Case> cases = {
      {"UTF-16LE mark alone", QByteArray("\xff\xfe", 2), QString()},
      {"UTF-16BE mark alone", QByteArray("\xfe\xff", 2), QString()},
      {"UTF-32LE mark alone", QByteArray("\xff\xfe\0\0", 4), QString()},
      {"UTF-8 mark",
       QByteArray("\xef\xbb\xbf"
                  "a\n"),
       QStringLiteral("a\n")},
      {"plain ASCII", QByteArray("a\n"), QStringLiteral("a\n")},
      {"Latin 1",
       QByteArray("caf\xe9 cr\xe8me br\xfbl\xe9"
                  "e\n"),
       QString::fromUtf8("caf\u00e9 cr\u00e8me br\u00fbl\u00e9e\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto side = readSide(c.bytes, {});
    ASSERT_TRUE(side);
    // The mark is not part of the text. It has to be kept by the encoding, since writing the text
    // back must give exactly the bytes that were read, mark included.
    EXPECT_EQ(side->text, c.text);
    EXPECT_TRUE(side->encoding.roundTrips());
    EXPECT_EQ(data(side->text, side->encoding), std::optional<QByteArray>(c.bytes));
  }
  // A file that is only a mark compares as the empty text it is.
  write(QStringLiteral("left.txt"), QByteArray("\xff\xfe", 2));
  write(QStringLiteral("right.txt"), QByteArray());
  EXPECT_TRUE(std::holds_alternative<std::monostate>(compareFiles(
      QStringLiteral("left.txt"), QStringLiteral("right.txt"), QStringLiteral("f.txt"), m_repository)));
}

TEST_F(ComparisonFiles, Revisions) {
  const auto left = blob("a\nb\n");
  const auto right = blob("a\r\nB\r\n");
  ASSERT_TRUE(left && right);
  const DiffToolResult result = compareBlobs(QStringLiteral("f.txt"), left, right, false);
  const auto* texts = std::get_if<DiffToolAttributedStrings>(&result);
  ASSERT_TRUE(texts);
  // The first line is context although one side ends it with LF and the other with CR LF. Only the
  // letter case of the second line makes a modification.
  EXPECT_EQ(describeSegments(*texts->right), QStringLiteral("0 context a\\n\n1 modification B\\n\n"));
  // An absent right revision removes every line, and the right side gets a placeholder run, the
  // mirror image of the missing left file above. With both revisions absent there is nothing to
  // compare.
  const DiffToolResult removed = compareBlobs(QStringLiteral("f.txt"), left, std::nullopt, false);
  ASSERT_TRUE(std::holds_alternative<DiffToolAttributedStrings>(removed));
  EXPECT_EQ(describeSegments(*std::get<DiffToolAttributedStrings>(removed).right),
            QStringLiteral("0 removal [empty] \\n\n"));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(
      compareBlobs(QStringLiteral("f.txt"), std::nullopt, std::nullopt, false)));
}

}  // namespace
}  // namespace vantry
