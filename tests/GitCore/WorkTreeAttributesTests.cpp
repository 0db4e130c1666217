/*
 * Checks what is decided about a work tree file from its git attributes and its bytes: the
 * encoding of its text, whether it uses CR LF line endings, and the value of an attribute. Each
 * test builds a repository with its .gitattributes first and then asks WorkTreeAttributes by path.
 * An attribute with a usable value beats the file's bytes; without one the bytes decide, and a
 * missing file or a path outside the work tree gets a default.
 */
#include "GitCore/git/Repository.h"
#include "GitCore/git/WorkTreeAttributes.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vantry;

namespace {

using vantry::test::S;

// An object whose encoding() returns a value fixed in advance, so that a test can choose what a
// source reports.
struct FixedEncoding {
  Encoding value;
  Encoding encoding() const { return value; }
};

std::shared_ptr<const EncodingDetectable> source(const Encoding& encoding) {
  return makeEncodingDetectable(FixedEncoding{encoding});
}

// repo is declared before repository, so the Repository is destroyed before the GitRepo it was
// opened from. The attributes are written to the work tree but not committed.
struct AttributesRepo {
  test::GitRepo repo;
  std::shared_ptr<Repository> repository;
  explicit AttributesRepo(const QString& attributes) {
    repo.writeFile(S(".gitattributes"), attributes);
    repository = Repository::make(repo.url(), false);
  }
};

TEST(WorkTreeAttributesTests, TextEncodingOfWorkTreeFiles) {
  AttributesRepo fixture(S("*.u16 working-tree-encoding=UTF-16\n"));
  fixture.repo.writeFile(S("plain.u16"), S("ascii only\n"));
  // Windows-1252 text with curly quotes and an e acute.
  fixture.repo.writeBytes(S("latin.txt"), QByteArray("\x93"
                                                     "Caf\xe9\x94 and cr\xe8me br\xfbl\xe9"
                                                     "e, na\xefve r\xe9sum\xe9\n"));
  fixture.repo.writeFile(S("utf8.txt"), S("plain\n"));
  fixture.repo.writeBytes(S("empty.txt"), QByteArray());
  const Repository& repository = *fixture.repository;

  // The file holds plain ASCII, so this answer can come from the attribute alone.
  EXPECT_EQ(WorkTreeAttributes::textEncoding(repository, S("plain.u16")), Encoding::attribute(S("UTF-16")));
  EXPECT_TRUE(WorkTreeAttributes::textEncoding(repository, S("latin.txt")).isDetected());
  EXPECT_EQ(WorkTreeAttributes::textEncoding(repository, S("utf8.txt")), Encoding::utf8());
  // An empty file, a missing one and a path outside the work tree give UTF-8 rather than an error.
  EXPECT_EQ(WorkTreeAttributes::textEncoding(repository, S("empty.txt")), Encoding::utf8());
  EXPECT_EQ(WorkTreeAttributes::textEncoding(repository, S("missing.txt")), Encoding::utf8());
  EXPECT_EQ(WorkTreeAttributes::textEncoding(repository, S("../outside.txt")), Encoding::utf8());

  // The null source is passed over and the UTF-8 one settles nothing, so ISO-8859-2 wins as the
  // first that differs from UTF-8, ahead of KOI8-R.
  const QList<std::shared_ptr<const EncodingDetectable>> sources = {
      nullptr, source(Encoding::utf8()), source(Encoding::detected(S("ISO-8859-2"))),
      source(Encoding::detected(S("KOI8-R")))};
  EXPECT_EQ(WorkTreeAttributes::textEncoding(repository, S("utf8.txt"), sources),
            Encoding::detected(S("ISO-8859-2")));
  // A UTF-8 source does not displace what was detected from the bytes.
  EXPECT_EQ(WorkTreeAttributes::textEncoding(repository, S("latin.txt"), {source(Encoding::utf8())}),
            WorkTreeAttributes::textEncoding(repository, S("latin.txt")));
  // The attribute outranks the sources too.
  EXPECT_EQ(WorkTreeAttributes::textEncoding(repository, S("plain.u16"), sources),
            Encoding::attribute(S("UTF-16")));

  // A source read as UTF-8 with a mark keeps its mark for the save.
  const Encoding marked = Encoding::utf8().withByteOrderMark(QByteArray("\xEF\xBB\xBF"));
  const Encoding chosen = WorkTreeAttributes::textEncoding(repository, S("missing.txt"), {source(marked)});
  // ASSERT ends the test here if there is no mark, because the next line dereferences the
  // optional.
  ASSERT_TRUE(chosen.byteOrderMark());
  EXPECT_EQ(*chosen.byteOrderMark(), QByteArray("\xEF\xBB\xBF"));
}

TEST(WorkTreeAttributesTests, LineEndings) {
  AttributesRepo fixture(S("*.crlf eol=crlf\n*.lf eol=lf\n*.odd eol=other\n"));
  // markerLength is the length of the conflict markers to leave out of the count; with 0 they
  // count like other lines.
  struct Case {
    const char* name;
    const char* path;
    QByteArray contents;
    bool expected;
    std::int64_t markerLength = 0;
  };
  // git's markers around CR LF sides of a file added on both, as it writes them.
  const QByteArray addedOnBoth = "x\r\n<<<<<<< HEAD\nY-main\r\n=======\nY-side\r\n>>>>>>> side\nz";
  // addedOnBoth has three CR LF lines and three LF marker lines; the tie gives false, while
  // leaving out markers of length 7 makes it three to none, so true. Eight < signs or =======x are
  // no markers of length 7, so like.txt counts two LF lines against one CR LF. In diff3.txt the
  // markers drop out, the ||||||| one included, and leave two LF lines against one CR LF. wide.txt
  // passes its size of 22 because its text holds zero bytes.
  const std::vector<Case> cases = {
      {"eol=crlf wins over LF lines", "a.crlf", "one\ntwo\n", true},
      {"eol=lf wins over CR LF lines", "a.lf", "one\r\ntwo\r\n", false},
      {"another eol value falls back to the file", "a.odd", "one\r\ntwo\r\n", true},
      {"CR LF lines", "crlf.txt", "one\r\ntwo\r\nthree", true},
      {"one CR LF among LF lines", "mostly-lf.txt", "one\r\ntwo\nthree\nfour\n", false},
      {"most lines CR LF", "mostly-crlf.txt", "one\r\ntwo\r\nthree\n", true},
      {"lone CR", "cr.txt", "one\rtwo\r", false},
      {"UTF-16 CR LF", "wide.txt", QByteArray("\xFF\xFEo\0n\0e\0\r\0\n\0t\0w\0o\0\r\0\n\0", 22), true},
      {"empty file", "empty.txt", "", false},
      {"git's bare LF markers count without a marker length", "both.txt", addedOnBoth, false},
      {"git's markers do not count", "both.txt", addedOnBoth, true, 7},
      {"markers of another length count", "both.txt", addedOnBoth, false, 9},
      {"a line that only starts like a marker counts", "like.txt", "<<<<<<<<\n=======x\na\r\n", false, 7},
      {"CR LF markers and a diff3 base", "diff3.txt",
       "<<<<<<< a\r\no\n||||||| b\r\nb\n=======\r\nt\r\n>>>>>>> c\r\n", false, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture.repo.writeBytes(S(c.path), c.contents);
    EXPECT_EQ(WorkTreeAttributes::usesCRLFLineEndings(*fixture.repository, S(c.path), c.markerLength),
              c.expected);
  }
  // With no file to read, or a path that leads out of the work tree, the answer is false.
  EXPECT_FALSE(WorkTreeAttributes::usesCRLFLineEndings(*fixture.repository, S("missing.txt")));
  EXPECT_FALSE(WorkTreeAttributes::usesCRLFLineEndings(*fixture.repository, S("../../etc/passwd")));
}

TEST(WorkTreeAttributesTests, AttributeShapes) {
  AttributesRepo fixture(S("*.bin -diff\n*.txt diff\n*.none !diff\n*.val diff=word\n"));
  const Repository& repository = *fixture.repository;
  const QString diff = S("diff");
  // value is empty in three situations: no rule at all, !diff, and diff=word. unspecified is true
  // for !diff alone, where a rule names the attribute and takes its value back.
  struct Case {
    const char* path;
    std::optional<bool> value;
    bool unspecified;
  };
  const std::vector<Case> cases = {
      {"a.bin", false, false},        {"a.txt", true, false},         {"a.other", std::nullopt, false},
      {"a.none", std::nullopt, true}, {"a.val", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(WorkTreeAttributes::attributeValue(repository, diff, S(c.path)), c.value);
    EXPECT_EQ(WorkTreeAttributes::isAttributeUnspecified(repository, diff, S(c.path)), c.unspecified);
  }
  // The text form keeps a value that attributeValue cannot give as true or false.
  EXPECT_EQ(WorkTreeAttributes::attribute(repository, diff, S("a.val")), S("word"));
  EXPECT_EQ(WorkTreeAttributes::attribute(repository, diff, S("a.other")), std::nullopt);
  EXPECT_TRUE(
      WorkTreeAttributes::attribute(repository, diff, S("a.bin")).has_value());  // libgit2's marker text
}

}  // namespace
