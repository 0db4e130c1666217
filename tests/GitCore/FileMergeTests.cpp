/*
 * Runs the three-way merge on each kind of input it takes: plain buffers, index entries and blobs.
 * A conflict is still a result, with markers in the text; no value means that no merge was made.
 * The markers carry the label file.txt whatever the file's real name is. ConflictRepo produces
 * real index conflicts from three edits, given in the order ancestor, ours, theirs.
 */
#include "GitCore/git/Blob.h"
#include "GitCore/git/FileMerge.h"
#include "platform/CancellationToken.h"
#include "tests/GitCore/ConflictResolveFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace vantry;
using test::ConflictRepo;

namespace {

QByteArray B(const char* text) { return QByteArray(text); }
using vantry::test::S;

TEST(FileMergeTests, MergesThreeBuffers) {
  struct Case {
    const char* name;
    const char* ancestor;
    const char* ours;
    const char* theirs;
    // Empty when mergedData must return no value, which is not the same as returning empty text.
    std::optional<const char*> expected;
  };
  const std::vector<Case> cases = {
      {"identical sides", "a\nb\n", "a\nb\n", "a\nb\n", "a\nb\n"},
      {"different lines merge cleanly", "a\nb\nc\nd\ne\n", "A\nb\nc\nd\ne\n", "a\nb\nc\nd\nE\n",
       "A\nb\nc\nd\nE\n"},
      {"same line changed twice", "a\nb\nc\n", "a\nours\nc\n", "a\ntheirs\nc\n",
       "a\n<<<<<<< file.txt\nours\n=======\ntheirs\n>>>>>>> file.txt\nc\n"},
      {"empty ancestor, two different sides", "", "one\n", "two\n",
       "<<<<<<< file.txt\none\n=======\ntwo\n>>>>>>> file.txt\n"},
      {"all sides empty", "", "", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<QByteArray> merged = FileMerge::mergedData(B(c.ancestor), B(c.ours), B(c.theirs));
    if (c.expected) {
      ASSERT_TRUE(merged.has_value());
      EXPECT_EQ(*merged, B(*c.expected));
    } else {
      EXPECT_FALSE(merged.has_value());
    }
  }
}

TEST(FileMergeTests, CancelledTaskGetsNothing) {
  // The merge takes no token as an argument; it meets the cancelled one through the scope. The
  // token is declared first because the scope refers to it.
  platform::CancellationToken token;
  token.cancel();
  platform::CancellationToken::Scope scope(token);
  // Three equal sides would otherwise merge to "a\n", so the missing value comes from the
  // cancellation.
  EXPECT_FALSE(FileMerge::mergedData(B("a\n"), B("a\n"), B("a\n")).has_value());
}

TEST(FileMergeTests, ContentConflictFromTheIndex) {
  ConflictRepo fixture(ConflictRepo::write(S("f.txt"), S("1\n2\n3\n")),
                       ConflictRepo::write(S("f.txt"), S("1\nours\n3\n")),
                       ConflictRepo::write(S("f.txt"), S("1\ntheirs\n3\n")));
  const ConflictEntries entries = fixture.conflict(S("f.txt"));
  const QByteArray expected("1\n<<<<<<< file.txt\nours\n=======\ntheirs\n>>>>>>> file.txt\n3\n");

  EXPECT_EQ(FileMerge::mergedData(*fixture.repository, entries), expected);

  // This overload takes the three entries one by one and gives a buffer that is read through
  // view().
  const std::optional<MergedBuffer> fromIndex =
      FileMerge::mergedData(*fixture.repository, entries.ancestor, entries.ours, entries.theirs);
  ASSERT_TRUE(fromIndex.has_value());
  EXPECT_TRUE(fromIndex->view().contains("<<<<<<< "));
  // Here a missing side gives no result, whereas the overload that takes ConflictEntries treats it
  // as empty, as the next test shows.
  EXPECT_FALSE(
      FileMerge::mergedData(*fixture.repository, entries.ancestor, entries.ours, std::nullopt).has_value());
}

TEST(FileMergeTests, AddAddAndModifyDeleteMergeAgainstEmptySides) {
  ConflictRepo addAdd(ConflictRepo::nothing(), ConflictRepo::write(S("n.txt"), S("mine\n")),
                      ConflictRepo::write(S("n.txt"), S("yours\n")));
  const ConflictEntries added = addAdd.conflict(S("n.txt"));
  // Neither side's file existed before, so the index holds no ancestor entry and the merge starts
  // from empty text.
  EXPECT_FALSE(added.ancestor.has_value());
  EXPECT_EQ(FileMerge::mergedData(*addAdd.repository, added),
            QByteArray("<<<<<<< file.txt\nmine\n=======\nyours\n>>>>>>> file.txt\n"));

  ConflictRepo modifyDelete(ConflictRepo::write(S("m.txt"), S("keep\n")),
                            ConflictRepo::write(S("m.txt"), S("changed\n")),
                            ConflictRepo::remove(S("m.txt")));
  const ConflictEntries deleted = modifyDelete.conflict(S("m.txt"));
  ASSERT_TRUE(deleted.ours.has_value());
  EXPECT_FALSE(deleted.theirs.has_value());
  // The deleted side adds nothing between the separator and the closing marker. The ancestor's
  // "keep" does not appear in the output.
  EXPECT_EQ(FileMerge::mergedData(*modifyDelete.repository, deleted),
            QByteArray("<<<<<<< file.txt\nchanged\n=======\n>>>>>>> file.txt\n"));
}

TEST(FileMergeTests, SideThatCannotBeReadGivesNoResult) {
  ConflictRepo fixture(ConflictRepo::write(S("f.txt"), S("1\n")), ConflictRepo::write(S("f.txt"), S("2\n")),
                       ConflictRepo::write(S("f.txt"), S("3\n")));
  ConflictEntries entries = fixture.conflict(S("f.txt"));
  ASSERT_TRUE(entries.theirs.has_value());
  git_index_entry missing = entries.theirs->gitIndexEntry();
  // A well-formed id of 40 hex digits that names no object in this repository: the entry is
  // present but its content cannot be loaded. Such a side must not pass for a deleted one, which
  // would count as empty.
  git_oid_fromstr(&missing.id, "1234567890123456789012345678901234567890");
  entries.theirs = IndexEntry(missing);
  EXPECT_FALSE(FileMerge::mergedData(*fixture.repository, entries).has_value());
}

TEST(FileMergeTests, BlobThatCannotBeConvertedIsNotAnEmptySide) {
  test::GitRepo repo;
  // "working-tree-encoding" is not what a blob reads; a lone 0xFF byte after
  // a UTF-16 mark cut in half cannot be converted by any detected charset.
  repo.writeBytes(S("bad"), QByteArray("\xFE\xFF\xD8", 3));
  repo.writeFile(S("good"), S("text\n"));
  repo.commitAll(S("blobs"));
  const auto repository = Repository::make(repo.url(), false);
  // rev-parse turns HEAD:bad into the id of the blob, so the bytes come from the object database
  // and not from the work tree.
  const std::optional<Blob> bad =
      repository->blob(*OID::fromUnsafeRawValue(repo.git({S("rev-parse"), S("HEAD:bad")})));
  const std::optional<Blob> good =
      repository->blob(*OID::fromUnsafeRawValue(repo.git({S("rev-parse"), S("HEAD:good")})));
  ASSERT_TRUE(bad && good);
  // Checks the premise: if these bytes could be converted, the next expectation would not test a
  // failed conversion.
  ASSERT_FALSE(bad->utf8Data().has_value());
  EXPECT_FALSE(FileMerge::mergedData(good, good, bad).has_value());
  // An absent blob, unlike an unreadable one, does count as empty. Both sides then add the same
  // text to nothing, so there is no conflict.
  EXPECT_EQ(FileMerge::mergedData(std::nullopt, good, good), QByteArray("text\n"));
}

}  // namespace
