/*
 * Makes deltas for the tests, builds their rich text and boils such texts down to something a test
 * can compare. Two makers go through libgit2, with buffers or with a real repository, and one puts
 * a delta together by hand from paths and modes. A test usually passes a delta to `built`, takes
 * the attributed string with `textOf` and then reads it as words or compares it with another.
 */
#include "tests/GitKit/DiffTextFixture.h"

#include "GitCore/git/LibGitHandle.h"
#include "GitCore/git/LibGitScope.h"
#include "GitKit/difftext/BinaryBlock.h"
#include "GitKit/difftext/DeltaRichTextBuilder.h"
#include "GitKit/difftext/DiffTextAttributes.h"
#include "GitKit/difftext/FooterAttribute.h"
#include "GitKit/difftext/HunkParagraphStyle.h"
#include "GitKit/difftext/InterHunkTableBlock.h"
#include "GitKit/difftext/ModeChangeBlock.h"
#include "tests/GitCore/GitFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vantry::test {

Delta bufferDelta(const QByteArray& oldText, const QByteArray& newText, const QString& path,
                  int contextLines) {
  // Declared before the patch handle so that it is destroyed after it.
  const LibGitScope libgit;
  git_diff_options options = GIT_DIFF_OPTIONS_INIT;
  options.context_lines = uint32_t(contextLines);
  // Kept in a variable because libgit2 gets a bare pointer into it. The same name serves both
  // sides, so the delta is no rename.
  const QByteArray name = path.toUtf8();
  LibGitHandle<git_patch> patch;
  const int status =
      git_patch_from_buffers(out(patch), oldText.constData(), size_t(oldText.size()), name.constData(),
                             newText.constData(), size_t(newText.size()), name.constData(), &options);
  EXPECT_EQ(status, 0);
  return Delta::fromPatch(patch.get(), true);
}

Delta renameDelta(const QString& oldPath, const QString& newPath) {
  GitRepo repo;
  // The rename leaves these three lines untouched, so the old and new file match fully when
  // libgit2 looks for similar files.
  const QString before = repo.commitFile(oldPath, QStringLiteral("one\ntwo\nthree\n"), QStringLiteral("add"));
  repo.git({QStringLiteral("mv"), oldPath, newPath});
  const QString after = repo.commitAll(QStringLiteral("rename"));
  const LibGitScope libgit;
  LibGitHandle<git_repository> repository;
  EXPECT_EQ(git_repository_open(out(repository), repo.path().toUtf8().constData()), 0);
  // The commit handle is released on return; the tree is an object of its own in libgit2 and stays
  // usable without it.
  const auto treeOf = [&](const QString& sha) {
    git_oid id;
    EXPECT_EQ(git_oid_fromstr(&id, sha.toLatin1().constData()), 0);
    LibGitHandle<git_commit> commit;
    EXPECT_EQ(git_commit_lookup(out(commit), repository.get(), &id), 0);
    LibGitHandle<git_tree> tree;
    EXPECT_EQ(git_commit_tree(out(tree), commit.get()), 0);
    return tree;
  };
  const auto oldTree = treeOf(before);
  const auto newTree = treeOf(after);
  LibGitHandle<git_diff> diff;
  EXPECT_EQ(git_diff_tree_to_tree(out(diff), repository.get(), oldTree.get(), newTree.get(), nullptr), 0);
  // A plain tree diff reports a rename as one deletion and one addition. This step joins the two,
  // which the count of one below confirms.
  EXPECT_EQ(git_diff_find_similar(diff.get(), nullptr), 0);
  EXPECT_EQ(git_diff_num_deltas(diff.get()), 1u);
  return Delta::fromDiff(diff.get(), 0, true, PatchMaker(), repository.get());
}

Delta pathDelta(const QString& oldPath, const QString& newPath, DeltaType type, std::int64_t oldMode,
                std::int64_t newMode) {
  // No repository is involved: the hunk list is empty, and only the paths, modes and type tell the
  // builder anything.
  File oldFile = File::withPath(oldPath);
  oldFile.mode = oldMode;
  File newFile = File::withPath(newPath);
  newFile.mode = newMode;
  return Delta(DeltaLite(oldFile, newFile, type), {}, QString(), false);
}

DeltaRichText built(const Delta& delta) {
  // The callback is asked whether to stop; answering false lets the build run to its end.
  auto text = DeltaRichTextBuilder(delta).build([] { return false; });
  EXPECT_TRUE(text);
  return *text;
}

platform::AttributedString textOf(const DeltaRichText& text) {
  return text.attributedStringStore().attributedString();
}

std::vector<QString> paragraphs(const platform::AttributedString& text) {
  std::vector<QString> result;
  const QString string = text.string();
  for (qsizetype start = 0; start < string.size();) {
    qsizetype end = string.indexOf(QLatin1Char('\n'), start);
    // A last paragraph without a newline ends at the last character. For "ab" that is index 1, so
    // the next start is 2 and the loop ends.
    if (end < 0) end = string.size() - 1;
    // The style of the first character stands for the whole paragraph.
    const auto style =
        text.attribute(platform::AttributeKey::paragraphStyle(), start).as<platform::ParagraphStyle>();
    QString word = QStringLiteral("?");
    if (!style) {
      word = QStringLiteral("no style");
    } else if (!style->textBlocks.empty()) {
      // Only the first block of the style is looked at. A block of none of the kinds below leaves
      // the word at "?".
      const platform::TextBlock* block = style->textBlocks.front().get();
      if (dynamic_cast<const FileTableBlock*>(block)) word = QStringLiteral("header");
      if (dynamic_cast<const ModeChangeBlock*>(block)) word = QStringLiteral("mode");
      if (dynamic_cast<const BinaryBlock*>(block)) word = QStringLiteral("binary");
      if (dynamic_cast<const TruncatedBlock*>(block)) word = QStringLiteral("truncated");
      if (dynamic_cast<const HunkBlock*>(block)) word = QStringLiteral("marker");
      if (dynamic_cast<const InterHunkTableBlock*>(block)) word = QStringLiteral("gap");
    } else if (std::dynamic_pointer_cast<const HunkParagraphStyle>(style)) {
      const auto line = text.attribute(diffLineAttribute(), start).as<Line>();
      word = line ? QChar::fromLatin1(originCharacter(line->lineOrigin)) + line->content
                  : QStringLiteral("no line");
    } else {
      word = QStringLiteral("spacer");
    }
    result.push_back(word);
    start = end + 1;
  }
  return result;
}

bool sameText(const platform::AttributedString& a, const platform::AttributedString& b) {
  if (a.string() != b.string()) return false;
  // Attributes don't change within a run, so one comparison per stretch is enough. With runs
  // ending at 5 and 8 the next comparison is at 5.
  for (qsizetype position = 0; position < a.length();) {
    platform::TextRange aRun, bRun;
    const platform::Attributes left = a.attributes(position, &aRun);
    const platform::Attributes right = b.attributes(position, &bRun);
    // With equal counts, finding each left entry on the right is enough; the right can't hold an
    // extra one.
    if (left.size() != right.size()) return false;
    for (const platform::Attributes::Entry& entry : left) {
      if (entry.key == footerAttribute() ? !right.contains(entry.key)
                                         : !right.value(entry.key).isEqual(entry.value))
        return false;
    }
    position = std::min(aRun.end(), bRun.end());
  }
  return true;
}

}  // namespace vantry::test
