#include "MergeTestSupport.h"

#include "Keel2Core/merge/MergeResultBuilder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantry;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

}  // namespace

// Middles in git's zdiff3 style: the lines both sides share at a block's
// edges stand outside it, while its base section still holds them. Every
// side pane keeps its own text, and taking one side everywhere gives git's
// merge resolved to that side.
TEST(MergeZdiff3Middles, SidesKeepTheirTextAndResolveToGit) {
  struct Case {
    const char* name;
    const char* left;
    const char* middle;
    const char* right;
    const char* resolvedLeft;
    const char* resolvedRight;
    std::int64_t conflicts;
  };
  const std::vector<Case> cases = {
      // The base's closing lines end block 1's left part and begin block 2's:
      // the left text holds them once, and block 2 is out of place there.
      {"shared closing lines between two blocks", "a\nL\n\t\t}\n\nM\nc\n",
       "a\n<<<<<<<\nL\n\t\t}\n\n|||||||\nB\n\t\t}\n\n=======\nR1\n>>>>>>>\n"
       "<<<<<<<\n\t\t}\n\nM\n|||||||\n\t\t}\n\nB2\n=======\nR2\n>>>>>>>\nc\n",
       "a\nR1\nR2\nc\n", "a\nL\n\t\t}\n\n\t\t}\n\nM\nc\n", "a\nR1\nR2\nc\n", 2},
      // git's merge-file --zdiff3 of base "a b <empty>", ours "a b X",
      // theirs "a b <empty> <empty>".
      {"blank lines at the end of the file", "a\nb\nX\n",
       "a\nb\n<<<<<<<\nX\n|||||||\n\n=======\n\n\n>>>>>>>\n", "a\nb\n\n\n", "a\nb\nX\n", "a\nb\n\n\n", 1},
      // git's merge-file --zdiff3 of base "x E b", ours "x E b" and theirs
      // "x b b", the sides without a final line feed.
      {"common last line without a line feed", "x\nE\nb",
       "x\n<<<<<<<\nE\n|||||||\nE\nb\n=======\nb\n>>>>>>>\nb", "x\nb\nb", "x\nE\nb\n", "x\nb\nb\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<MergeToolData> data = test::mergeInput(s(c.left), s(c.middle), s(c.right));
    ASSERT_TRUE(data);
    const MergeToolAttributedStrings result = buildMergeToolAttributedStrings(*data);
    test::expectAlignedPanes(result);
    const auto shown = [](const char* side) {
      const QString text = s(side);
      return text.endsWith(u'\n') ? text : text + u'\n';
    };
    EXPECT_EQ(test::realText(*result.left).toStdString(), shown(c.left).toStdString());
    EXPECT_EQ(test::realText(*result.right).toStdString(), shown(c.right).toStdString());
    EXPECT_EQ(test::resolvedMiddle(result, *result.left).toStdString(), c.resolvedLeft);
    EXPECT_EQ(test::resolvedMiddle(result, *result.right).toStdString(), c.resolvedRight);
    EXPECT_EQ(result.conflictCount(), c.conflicts);
  }
}
