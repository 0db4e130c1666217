#include "GitCore/diff/Diff.h"
#include "GitCore/diff/PatchMaker.h"
#include "GitCore/diff/WorkspaceDiff.h"
#include "GitCore/git/Index.h"
#include "GitCore/git/Repository.h"
#include "tests/GitCore/GitFixture.h"
#include "tests/common/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace vantry;
using vantry::test::S;

namespace {

// The index-to-work-tree diff of `repository` with the workspace's options
// and `extraFlags`.
std::shared_ptr<Diff> indexToWorkTree(const std::shared_ptr<Repository>& repository,
                                      std::uint32_t extraFlags) {
  const std::optional<Index> index = repository->withLock([&] { return repository->openIndex(); });
  if (!index) return nullptr;
  git_strarray none{nullptr, 0};
  git_diff_options options = Diff::workspaceDiffOptions(none, false, true);
  options.flags |= extraFlags;
  return repository->withLock(
      [&] { return Diff::indexToWorkdir(none, QStringList(), options, repository, *index); });
}

// The delta's fields as a failure shows them.
std::string fields(const DeltaKey& key) {
  std::string text = "type " + std::to_string(key.type) + " flags " + std::to_string(key.flags);
  const auto side = [&](const char* name, const auto& path, const auto& size, const auto& flags,
                        const auto& mode, const auto& id) {
    // Appended piece by piece: gcc 12 reports a false overlap in
    // `" " + std::string` at -O3.
    text.append(" | ").append(name);
    if (path) text.append(" ").append(path->toStdString());
    if (size) text.append(" size ").append(std::to_string(*size));
    if (flags) text.append(" flags ").append(std::to_string(*flags));
    if (mode) text.append(" mode ").append(std::to_string(*mode));
    if (id) text.append(" id ").append(id->rawValue().left(8).toStdString());
  };
  side("old", key.oldPath, key.oldSize, key.oldFlags, key.oldMode, key.oldOID);
  side("new", key.newPath, key.newSize, key.newFlags, key.newMode, key.newOID);
  return text;
}

std::string describe(const Delta& delta) {
  return delta.displayPath().toStdString() + " type " + std::to_string(int(delta.type));
}

}  // namespace

// Where libgit2 reads an empty work-tree file soundly (no filter applies),
// the patch made against an empty buffer is the one libgit2 makes from the
// diff: the same delta fields, hunks and lines. (Not the same digest where
// the buffer's mode or id is printed otherwise than the file's.)
TEST(PatchMaker, AnEmptyWorkTreeFileGivesThePatchTheDiffGives) {
  struct Case {
    const char* name;
    std::function<void(test::GitRepo&)> change;
    std::uint32_t flags;
    // Whether a side libgit2 reads is an empty work-tree file.
    bool readsAnEmptyFile = true;
  };
  const auto replaceLink = [](test::GitRepo& repo) {
    QFile::remove(repo.filePath(S("link")));
    repo.writeBytes(S("link"), QByteArray());
  };
  const std::vector<Case> cases = {
      {"a text file emptied", [](test::GitRepo& repo) { repo.writeBytes(S("t.txt"), QByteArray()); }, 0},
      {"a file without a final newline emptied",
       [](test::GitRepo& repo) { repo.writeBytes(S("open.txt"), QByteArray()); }, 0},
      {"a binary file emptied", [](test::GitRepo& repo) { repo.writeBytes(S("b.bin"), QByteArray()); }, 0},
      {"an executable emptied", [](test::GitRepo& repo) { repo.writeBytes(S("run.sh"), QByteArray()); }, 0},
      {"an empty file made executable",
       [](test::GitRepo& repo) {
         QFile::setPermissions(repo.filePath(S("empty.txt")),
                               QFile::permissions(repo.filePath(S("empty.txt"))) | QFileDevice::ExeOwner);
       },
       0},
      {"an empty untracked file", [](test::GitRepo& repo) { repo.writeBytes(S("new.txt"), QByteArray()); },
       0},
      {"an empty file in a new folder",
       [](test::GitRepo& repo) { repo.writeBytes(S("fresh/inner/e.txt"), QByteArray()); }, 0, false},
      {"an empty file staged, then filled",
       [](test::GitRepo& repo) {
         repo.writeBytes(S("staged.txt"), QByteArray());
         repo.git({S("add"), S("staged.txt")});
         repo.writeBytes(S("staged.txt"), "now\n");
       },
       0, false},
      {"a text file emptied, the diff reversed",
       [](test::GitRepo& repo) { repo.writeBytes(S("t.txt"), QByteArray()); }, GIT_DIFF_REVERSE},
      {"an empty untracked file, the diff reversed",
       [](test::GitRepo& repo) { repo.writeBytes(S("new.txt"), QByteArray()); }, GIT_DIFF_REVERSE, false},
      {"a link replaced by an empty file", replaceLink, 0},
      {"a link replaced by an empty file, the diff reversed", replaceLink, GIT_DIFF_REVERSE},
      {"a link replaced by an empty file, as a change of type", replaceLink, GIT_DIFF_INCLUDE_TYPECHANGE,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::GitRepo repo;
    repo.writeBytes(S("t.txt"), "one\ntwo\n\n\nthree\n");
    repo.writeBytes(S("open.txt"), "no final newline");
    repo.writeBytes(S("b.bin"), QByteArray("bin\0ary\n", 8));
    repo.writeBytes(S("run.sh"), "#!/bin/sh\necho\r\n");
    QFile::setPermissions(repo.filePath(S("run.sh")),
                          QFile::permissions(repo.filePath(S("run.sh"))) | QFileDevice::ExeOwner);
    repo.writeBytes(S("empty.txt"), QByteArray());
    ASSERT_TRUE(QFile::link(S("t.txt"), repo.filePath(S("link"))));
    repo.commitAll(S("base"));
    c.change(repo);
    auto repository = Repository::make(repo.url(), false);
    // Making a patch from a diff completes the diff's own deltas: each way
    // gets a diff of its own.
    const auto made = indexToWorkTree(repository, c.flags);
    const auto fromDiff = indexToWorkTree(repository, c.flags);
    ASSERT_TRUE(made && fromDiff);
    ASSERT_EQ(made->numberOfDeltas(), fromDiff->numberOfDeltas());
    ASSERT_GE(made->numberOfDeltas(), 1u);
    bool againstEmpty = false;
    repository->withLock([&] {
      for (size_t i = 0; i < made->numberOfDeltas(); ++i) {
        MadePatch patch;
        ASSERT_EQ(made->patchMaker().make(patch, made->handle(), i, repository->handle()), 0);
        againstEmpty = againstEmpty || patch.delta.has_value();
        LibGitHandle<git_patch> libgit;
        {
          const int status = git_patch_from_diff(out(libgit), fromDiff->handle(), i);
          ASSERT_EQ(status, 0);
        }
        ASSERT_EQ(bool(patch.patch), bool(libgit));
        if (!libgit) continue;
        const Delta mine = Delta::fromPatch(patch, true);
        const Delta theirs = Delta::fromPatch(libgit.get(), true);
        SCOPED_TRACE(describe(theirs));
        EXPECT_EQ(fields(mine.deltaKey()), fields(theirs.deltaKey()));
        EXPECT_EQ(mine.similarity, theirs.similarity);
        EXPECT_EQ(mine.patch.hunks, theirs.patch.hunks);
        EXPECT_EQ(mine.lineCount(), theirs.lineCount());
      }
    });
    EXPECT_EQ(againstEmpty, c.readsAnEmptyFile) << "a patch made against an empty buffer";
  }
}

// An empty work-tree file under an end-of-line filter reads as it does
// without one, in either direction: emptied, it shows every line it had
// removed; new, it shows no lines. (Read through the diff, libgit2 frees
// memory it does not own there.)
TEST(PatchMaker, AnEmptyFileUnderAFilterReadsAsWithoutOne) {
  struct Case {
    const char* name;
    const char* attributes;
    const char* autocrlf;
  };
  const std::vector<Case> cases = {
      {"none", "", nullptr},         {"eol=crlf", "* text eol=crlf\n", nullptr},
      {"text", "* text\n", nullptr}, {"ident", "* ident\n", nullptr},
      {"autocrlf true", "", "true"}, {"autocrlf input", "", "input"},
  };
  std::optional<std::vector<Delta>> unfiltered;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::GitRepo repo;
    if (c.autocrlf) repo.git({S("config"), S("core.autocrlf"), S(c.autocrlf)});
    repo.writeBytes(S(".gitattributes"), c.attributes);
    repo.writeBytes(S("f.txt"), "a\nb\n");
    repo.writeBytes(S("g.txt"), "kept\n");
    repo.writeBytes(S("dir/h.txt"), "one\n\ntwo");
    repo.commitAll(S("base"));
    repo.writeBytes(S("f.txt"), QByteArray());
    repo.writeBytes(S("dir/h.txt"), QByteArray());
    repo.writeBytes(S("new.txt"), QByteArray());
    repo.writeBytes(S("dir/new.txt"), QByteArray());
    auto repository = Repository::make(repo.url(), false);
    const auto diff = workspaceDiff(repository);
    ASSERT_TRUE(diff);
    const std::vector<Delta> deltas = diff->deltas();
    ASSERT_EQ(deltas.size(), 4u);
    for (const Delta& delta : deltas) {
      SCOPED_TRACE(describe(delta));
      ASSERT_TRUE(delta.newFile);
      const bool emptied = delta.type == DeltaType::modified;
      EXPECT_TRUE(emptied || delta.type == DeltaType::untracked);
      size_t removed = 0;
      for (const Hunk& hunk : delta.patch.hunks)
        for (const Line& line : hunk.lines) removed += line.lineOrigin == LineOrigin::deletion ? 1 : 0;
      EXPECT_EQ(removed, emptied ? (delta.newFile->path == S("f.txt") ? 2u : 3u) : 0u);
    }
    // The same work tree compared the other way, as a comparison of the
    // work tree with a commit reads it.
    const auto reversed = indexToWorkTree(repository, GIT_DIFF_REVERSE);
    ASSERT_TRUE(reversed);
    std::vector<Delta> both = deltas;
    for (const Delta& delta : reversed->deltas()) both.push_back(delta);
    // Only the filter differs, and an empty file is empty whatever it is.
    if (!unfiltered) {
      unfiltered = both;
      continue;
    }
    ASSERT_EQ(both.size(), unfiltered->size());
    for (size_t i = 0; i < both.size(); ++i) {
      SCOPED_TRACE(describe(both[i]));
      EXPECT_EQ(both[i], (*unfiltered)[i]);
      EXPECT_EQ(both[i].patch.hunks, (*unfiltered)[i].patch.hunks);
    }
  }
}
