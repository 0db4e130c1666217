/*
 * Runs the patch generator over buffers, blobs and a blob against a buffer, and checks the hunks,
 * line origins and hashes of the deltas that come back. Payload, which collects libgit2's file,
 * hunk and line callbacks into deltas, is also driven by hand with made-up records, so that
 * budgets, partial results and cancelling can be stepped one call at a time. Records must arrive
 * in libgit2's order: a file, then its hunk, then that hunk's lines. Tests that need blobs or
 * attributes build a temporary repository first.
 */
#include "GitCore/diff/Diff.h"
#include "GitCore/diff/PatchGenerator.h"
#include "GitCore/diff/Payload.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vantry;

namespace {

using vantry::test::S;
// The text ends at the first NUL byte, so content with a NUL inside has to be built with an
// explicit length, as the binary test does.
QByteArray B(const char* text) { return QByteArray(text); }

// The diff runs inside the callback because the options are lent to it by pointer; only the
// finished deltas leave. Both sides use the same path, and the content is decoded as UTF-8.
std::vector<Delta> buffers(const char* oldText, const char* newText, bool patience = false) {
  return Diff::withTextDiffOptions(S("file.txt"), patience, false, [&](const git_diff_options* options) {
    return PatchGenerator::patchForBuffers(B(oldText), B(newText), S("file.txt"), S("file.txt"), *options,
                                           Encoding::utf8());
  });
}

// Joins the lines of all hunks into one list, so a comparison with it does not show where one hunk
// ends and the next begins.
std::vector<LineOrigin> origins(const Delta& delta) {
  std::vector<LineOrigin> result;
  for (const Hunk& hunk : delta.patch.hunks) {
    for (const Line& line : hunk.lines) result.push_back(line.lineOrigin);
  }
  return result;
}

// The record borrows the path pointer, so the text must outlive the record's use; the callers pass
// string literals. Everything not set here is zero.
git_diff_delta fileRecord(const char* path) {
  git_diff_delta delta{};
  delta.status = GIT_DELTA_MODIFIED;
  delta.old_file.path = path;
  delta.new_file.path = path;
  return delta;
}

// Gives both sides the same start and line count, and leaves the header empty. The count is only
// what the record claims: tests may send more or fewer lines after it.
git_diff_hunk hunkRecord(int start, int lines) {
  git_diff_hunk hunk{};
  hunk.old_start = start;
  hunk.old_lines = lines;
  hunk.new_start = start;
  hunk.new_lines = lines;
  return hunk;
}

// The content is borrowed, and its length includes the line feed, as libgit2 passes it. The line
// number is 1 for every record, so line numbers in the resulting hunks mean nothing in these
// tests.
git_diff_line lineRecord(const char* content) {
  git_diff_line line{};
  line.origin = GIT_DIFF_LINE_CONTEXT;
  line.content = content;
  line.content_len = std::strlen(content);
  line.old_lineno = 1;
  line.new_lineno = 1;
  line.num_lines = 1;
  return line;
}

}  // namespace

TEST(PatchGenerator, BufferDiffs) {
  // Equal contents give no delta at all, not a delta without hunks.
  EXPECT_TRUE(buffers("same\n", "same\n").empty());

  const auto added = buffers("", "one\n");
  ASSERT_EQ(added.size(), 1u);
  EXPECT_FALSE(added[0].isTruncated());
  ASSERT_EQ(added[0].patch.hunks.size(), 1u);
  EXPECT_EQ(origins(added[0]), std::vector<LineOrigin>{LineOrigin::addition});
  // An added line has no place in the old content, which libgit2 marks with -1.
  EXPECT_EQ(added[0].patch.hunks[0].lines[0].oldLineNumber, -1);
  EXPECT_EQ(added[0].patch.hunks[0].newStart, 1);

  // The sides differ only in the last line feed. Either marker is accepted, so the test does not
  // fix which side's origin reports it.
  const auto newline = buffers("a\nb", "a\nb\n");
  ASSERT_EQ(newline.size(), 1u);
  const auto kinds = origins(newline[0]);
  EXPECT_TRUE(std::any_of(kinds.begin(), kinds.end(), [](LineOrigin origin) {
    return origin == LineOrigin::addEOFNewLine || origin == LineOrigin::deleteEOFNewLine;
  }));

  // Two separate changes far apart give two hunks, in order.
  QByteArray base;
  for (int i = 0; i < 20; ++i) base += "line " + QByteArray::number(i) + '\n';
  QByteArray changed = base;
  changed.replace("line 1\n", "LINE 1\n").replace("line 18\n", "LINE 18\n");
  const auto two = buffers(base.constData(), changed.constData(), true);
  ASSERT_EQ(two.size(), 1u);
  ASSERT_EQ(two[0].patch.hunks.size(), 2u);
  EXPECT_LT(two[0].patch.hunks[0].oldStart, two[0].patch.hunks[1].oldStart);
  EXPECT_EQ(two[0].patch.hunks[1].lines.back().content, S("line 19"));
  // Assembled patches carry the hunk-list digest.
  EXPECT_EQ(two[0].patch.hashString, Hunk::hashText(two[0].patch.hunks));
}

TEST(PatchGenerator, BinaryContentWithAndWithoutForcedText) {
  // The explicit length of 4 keeps the NUL and what follows it. That NUL is what makes libgit2
  // take the content as binary.
  const QByteArray oldBytes("a\0b\n", 4), newBytes("a\0c\n", 4);
  const auto forced = Diff::withTextDiffOptions(S("f"), false, [&](const git_diff_options* options) {
    return PatchGenerator::patchForBuffers(oldBytes, newBytes, S("f"), S("f"), *options, Encoding::utf8());
  });
  ASSERT_EQ(forced.size(), 1u);
  EXPECT_FALSE(forced[0].patch.hunks.empty());
  const git_diff_options plain = Diff::makeOptions();
  const auto unforced =
      PatchGenerator::patchForBuffers(oldBytes, newBytes, S("f"), S("f"), plain, Encoding::utf8());
  ASSERT_EQ(unforced.size(), 1u);
  // Without the forced text flag the change is still reported as one delta, but with nothing to
  // show in it.
  EXPECT_TRUE(unforced[0].patch.hunks.empty());
}

TEST(PatchGenerator, BlobDiffs) {
  test::GitRepo repo;
  repo.writeFile(S("a"), S("one\ntwo\n"));
  repo.writeFile(S("b"), S("one\nthree\n"));
  repo.commitAll(S("blobs"));
  auto repository = Repository::make(repo.url(), false);
  const auto blobA = repository->blob(*OID::parseHex(repo.git({S("rev-parse"), S("HEAD:a")})));
  const auto blobB = repository->blob(*OID::parseHex(repo.git({S("rev-parse"), S("HEAD:b")})));
  const git_diff_options options =
      Diff::makeOptions([](git_diff_options& o) { o.flags = GIT_DIFF_FORCE_TEXT; });

  const auto both = PatchGenerator::patchForBlobs(blobA, blobB, S("a"), S("b"), options, Encoding::utf8());
  ASSERT_EQ(both.size(), 1u);
  EXPECT_EQ(origins(both[0]),
            (std::vector<LineOrigin>{LineOrigin::context, LineOrigin::deletion, LineOrigin::addition}));

  // A missing old blob counts as empty content here, so both lines of the new blob are additions.
  const auto oneAbsent =
      PatchGenerator::patchForBlobs(std::nullopt, blobB, S("b"), S("b"), options, Encoding::utf8());
  ASSERT_EQ(oneAbsent.size(), 1u);
  EXPECT_EQ(origins(oneAbsent[0]), (std::vector<LineOrigin>{LineOrigin::addition, LineOrigin::addition}));

  const auto toBuffer = PatchGenerator::patchForBlobAndBuffer(blobA, B("one\ntwo\nmore\n"), S("a"), S("a"),
                                                              options, Encoding::utf8());
  ASSERT_EQ(toBuffer.size(), 1u);
  EXPECT_EQ(toBuffer[0].patch.hunks[0].lines.back().content, S("more"));

  // Unlike the blob pair above, a missing blob against a buffer gives no deltas. That path must
  // also leave the thread's repository lock depth as it was, or a lock taken on the way would stay
  // held.
  const int depth = Repository::lockDepthOfCurrentThread();
  EXPECT_TRUE(
      PatchGenerator::patchForBlobAndBuffer(std::nullopt, B("x\n"), S("a"), S("a"), options, Encoding::utf8())
          .empty());
  EXPECT_EQ(Repository::lockDepthOfCurrentThread(), depth);
}

TEST(PatchGenerator, FailingCallThrowsAndLeavesLibraryBalanced) {
  test::LogCapture log;
  git_diff_options bad = Diff::makeOptions();
  bad.version = 99;  // libgit2 refuses an unknown options version
  // git_libgit2_init returns the number of initialisations including this one, and the shutdown
  // takes it back. If the failing call left one open, the same probe afterwards would read one
  // higher.
  const int before = git_libgit2_init();
  git_libgit2_shutdown();
  EXPECT_THROW(PatchGenerator::patchForBuffers(B("a\n"), B("b\n"), S("f"), S("f"), bad, Encoding::utf8()),
               LibGitError);
  const int after = git_libgit2_init();
  git_libgit2_shutdown();
  EXPECT_EQ(before, after);
  // The failure is logged once, not again at each level the exception passes.
  EXPECT_EQ(log.libgitErrors().size(), 1u);
}

TEST(PatchGenerator, PayloadFinishingAndBudgets) {
  // The first number given to Payload is the line count at which the handler gets a partial
  // result, the second is the line budget. This handler ignores what it gets, for the blocks that
  // look only at the return values and the finished deltas.
  const auto noHandler = [](const std::vector<Delta>&, std::int64_t, DiffResolverStatus) {};
  {
    Payload payload(0, 100, Encoding::utf8(), nullptr, std::nullopt, noHandler);
    EXPECT_TRUE(payload.finishedDeltas().empty());
  }
  {
    // A file without hunks, then a file with two hunks.
    Payload payload(0, 100, Encoding::utf8(), nullptr, std::nullopt, noHandler);
    // The handlers return false to go on and true to stop; libgit2 ends a diff when a callback
    // returns non-zero.
    EXPECT_FALSE(payload.handleFile(fileRecord("a")));
    EXPECT_FALSE(payload.handleFile(fileRecord("b")));
    EXPECT_FALSE(payload.handleHunk(hunkRecord(1, 1)));
    EXPECT_FALSE(payload.handleLine(lineRecord("x\n")));
    EXPECT_FALSE(payload.handleLine(lineRecord("y\n")));
    EXPECT_FALSE(payload.handleHunk(hunkRecord(9, 1)));
    EXPECT_FALSE(payload.handleLine(lineRecord("z\n")));
    const auto deltas = payload.finishedDeltas();
    ASSERT_EQ(deltas.size(), 2u);
    EXPECT_TRUE(deltas[0].patch.hunks.empty());
    // A file without hunks still gets a hash, that of the empty hunk list, so its hash is
    // comparable like any other.
    EXPECT_EQ(deltas[0].patch.hashString, Hunk::hashText({}));
    EXPECT_FALSE(deltas[0].isTruncated());
    EXPECT_FALSE(deltas[1].isTruncated());
    ASSERT_EQ(deltas[1].patch.hunks.size(), 2u);
    EXPECT_EQ(deltas[1].patch.hunks[0].lines.size(), 2u);
    EXPECT_EQ(deltas[1].patch.hunks[0].lines[1].content, S("y"));
    EXPECT_EQ(deltas[1].patch.hunks[1].oldStart, 9);
  }
  {
    // Budget 3: the fourth line is still taken, the fifth stops; a hunk is
    // refused once the count has reached the budget.
    Payload payload(0, 3, Encoding::utf8(), nullptr, std::nullopt, noHandler);
    payload.handleFile(fileRecord("a"));
    payload.handleHunk(hunkRecord(1, 5));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(payload.handleLine(lineRecord("l\n")));
    EXPECT_TRUE(payload.handleHunk(hunkRecord(7, 1)));
    // Calling on after the refused hunk shows where the two limits differ. With three lines
    // counted a new hunk is refused, yet a line still fits and makes the count 4; the next line is
    // refused and leaves it at 4.
    EXPECT_FALSE(payload.handleLine(lineRecord("l\n")));
    EXPECT_TRUE(payload.handleLine(lineRecord("l\n")));
    EXPECT_EQ(payload.lineCount(), 4);
  }
  {
    int calls = 0;
    std::vector<Delta> partial;
    Payload payload(2, 10, Encoding::utf8(), nullptr, std::nullopt,
                    [&](const std::vector<Delta>& deltas, std::int64_t count, DiffResolverStatus status) {
                      ++calls;
                      // The deltas are copied because the checks on them run after the handler has
                      // returned.
                      partial = deltas;
                      EXPECT_EQ(count, 2);
                      EXPECT_EQ(status, DiffResolverStatus::visibleLines);
                    });
    payload.handleFile(fileRecord("a"));
    payload.handleHunk(hunkRecord(1, 3));
    // The second line reaches the threshold of 2 and calls the handler. The third must not call it
    // again, and is not in the partial result, which is therefore marked truncated.
    for (int i = 0; i < 3; ++i) payload.handleLine(lineRecord("l\n"));
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(partial.size(), 1u);
    EXPECT_TRUE(partial[0].isTruncated());
    EXPECT_EQ(partial[0].patch.hunks[0].lines.size(), 2u);
  }
  {
    bool cancel = false;
    // The switch captures the flag by reference, so setting it later takes effect between two
    // calls. The file and hunk go through first, then the line is refused before it is counted.
    Payload payload(0, 10, Encoding::utf8(), nullptr, CancelSwitch([&] { return cancel; }), noHandler);
    payload.handleFile(fileRecord("a"));
    payload.handleHunk(hunkRecord(1, 1));
    cancel = true;
    EXPECT_TRUE(payload.handleLine(lineRecord("l\n")));
    EXPECT_EQ(payload.lineCount(), 0);
    // With no payload pointer there is nothing to collect into, so the callback returns -1, which
    // makes libgit2 abort the diff.
    EXPECT_EQ(Payload::lineCallback(nullptr, nullptr, nullptr, nullptr), -1);
  }
}

TEST(PatchGenerator, PayloadAsksTheRepositoryForTheFileEncoding) {
  test::GitRepo repo;
  repo.writeFile(S(".gitattributes"), S("latin.txt working-tree-encoding=ISO-8859-1\n"));
  repo.commitAll(S("attributes"));
  auto repository = Repository::make(repo.url(), false);
  // UTF-8 is only the fallback here. The attribute committed for latin.txt has to win, which works
  // only if the record's path matches the attribute's pattern.
  Payload payload(0, 100, Encoding::utf8(), repository, std::nullopt,
                  [](const std::vector<Delta>&, std::int64_t, DiffResolverStatus) {});
  payload.handleFile(fileRecord("latin.txt"));
  payload.handleHunk(hunkRecord(1, 1));
  // The byte E9 is é in ISO-8859-1 but is not valid UTF-8 before a line feed, so the expected text
  // can come only from the file's own encoding.
  payload.handleLine(lineRecord("caf\xE9\n"));
  EXPECT_EQ(payload.finishedDeltas()[0].patch.hunks[0].lines[0].content, S("caf\u00E9"));
}

TEST(PatchGenerator, AbsentBufferIsAnEmptyContent) {
  struct Case {
    const char* name;
    std::optional<QByteArray> oldData;
    std::optional<QByteArray> newData;
    std::vector<LineOrigin> origins;
  };
  const std::vector<Case> cases = {
      {"absent old", std::nullopt, B("one\n"), {LineOrigin::addition}},
      {"absent new", B("one\n"), std::nullopt, {LineOrigin::deletion}},
      {"empty old", B(""), B("one\n"), {LineOrigin::addition}},
  };
  const git_diff_options options =
      Diff::makeOptions([](git_diff_options& o) { o.flags = GIT_DIFF_FORCE_TEXT; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto deltas =
        PatchGenerator::patchForBuffers(c.oldData, c.newData, S("f"), S("f"), options, Encoding::utf8());
    ASSERT_EQ(deltas.size(), 1u);
    // The type stays modified even when one side is absent; a missing buffer is not reported as an
    // added or deleted file.
    EXPECT_EQ(deltas[0].type, DeltaType::modified);
    EXPECT_EQ(origins(deltas[0]), c.origins);
  }
  // Absent and empty count as the same content, so there is no change to report.
  EXPECT_TRUE(PatchGenerator::patchForBuffers(std::nullopt, B(""), S("f"), S("f"), options, Encoding::utf8())
                  .empty());
}

// Two buffers give the deltas a blob of the first content and the second
// buffer give.
TEST(PatchGenerator, BufferDeltasMatchBlobToBufferOnes) {
  test::GitRepo repo;
  struct Case {
    const char* name;
    QByteArray oldText;
    QByteArray newText;
  };
  QByteArray many;
  for (int i = 0; i < 40; ++i) many += "line " + QByteArray::number(i) + '\n';
  QByteArray manyChanged = many;
  // The three edits change, remove and add a line, far enough apart among the 40 lines to fall
  // into separate hunks, so the comparison also covers the shift in line numbers after each edit.
  manyChanged.replace("line 3\n", "LINE 3\n").replace("line 20\n", "").replace("line 37\n", "line 37\nnew\n");
  const std::vector<Case> cases = {
      {"one changed line", "a\nb\nc\n", "a\nB\nc\n"},
      {"a last line without a line feed on one side", "a\nb", "a\nb\n"},
      {"hunks far apart", many, manyChanged},
      {"everything replaced", "x\ny\n", "p\nq\nr\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same path is overwritten and committed for each case, so HEAD:old.txt below names the
    // old text of the current case.
    repo.writeFile(S("old.txt"), QString::fromUtf8(c.oldText));
    repo.commitAll(S("old"));
    auto repository = Repository::make(repo.url(), false);
    const auto blob = repository->blob(*OID::parseHex(repo.git({S("rev-parse"), S("HEAD:old.txt")})));
    // Both diffs run in one callback with the same options, so any difference between the results
    // comes from the way the old content was handed over.
    const auto [viaBuffers, viaBlob] =
        Diff::withTextDiffOptions(S("old.txt"), true, false, [&](const git_diff_options* options) {
          return std::pair{PatchGenerator::patchForBuffers(c.oldText, c.newText, S("old.txt"), S("old.txt"),
                                                           *options, Encoding::utf8()),
                           PatchGenerator::patchForBlobAndBuffer(blob, c.newText, S("old.txt"), S("old.txt"),
                                                                 *options, Encoding::utf8())};
        });
    ASSERT_EQ(viaBuffers.size(), 1u);
    ASSERT_EQ(viaBlob.size(), 1u);
    EXPECT_EQ(viaBuffers[0], viaBlob[0]);
    EXPECT_EQ(viaBuffers[0].patch.hashString, viaBlob[0].patch.hashString);
    EXPECT_EQ(viaBuffers[0].isTruncated(), viaBlob[0].isTruncated());
  }
}
