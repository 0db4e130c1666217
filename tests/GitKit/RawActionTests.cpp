#include "GitKit/difftext/RawAction.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using vantry::test::S;

namespace vantry {
namespace {

// A delta without hunks, told apart from other versions of its file by
// `version` (its patch digest). "a>b" is a rename from a to b, "-a" a file
// that only has an old side.
Delta delta(const QString& spec, const QString& version = S("1")) {
  std::optional<File> oldFile, newFile;
  if (spec.startsWith(QLatin1Char('-'))) {
    oldFile = File::withPath(spec.mid(1));
  } else if (const qsizetype arrow = spec.indexOf(QLatin1Char('>')); arrow >= 0) {
    oldFile = File::withPath(spec.left(arrow));
    newFile = File::withPath(spec.mid(arrow + 1));
  } else {
    oldFile = File::withPath(spec);
    newFile = oldFile;
  }
  return Delta(DeltaLite(oldFile, newFile, DeltaType::modified), {}, version, false);
}

QString name(const Delta& delta) {
  const QString path = delta.newFile ? delta.newFile->path : delta.oldFile->path;
  return path + QLatin1Char(':') + delta.patch.hashString;
}

// Each action in a word: "-a:1" deletes, "~a:1>2" replaces version 1 by 2,
// "+b:1>a:1" inserts after a, "+b:1>" at the front.
std::vector<QString> words(const std::vector<RawAction>& actions) {
  std::vector<QString> result;
  for (const RawAction& action : actions) {
    if (const auto* insert = std::get_if<RawAction::Insert>(&action.change)) {
      result.push_back(S("+") + name(insert->delta) + S(">") +
                       (insert->after ? name(*insert->after) : QString()));
    } else if (const auto* remove = std::get_if<RawAction::Delete>(&action.change)) {
      result.push_back(S("-") + name(remove->delta));
    } else {
      const auto& replace = std::get<RawAction::Replace>(action.change);
      result.push_back(S("~") + name(replace.old) + S(">") + replace.replacement.patch.hashString);
    }
  }
  return result;
}

std::vector<Delta> many(int count, const QString& prefix = S("f")) {
  std::vector<Delta> deltas;
  for (int i = 0; i < count; ++i) deltas.push_back(delta(prefix + QString::number(i)));
  return deltas;
}

TEST(RawActionsTest, TurnsOneListIntoTheNext) {
  struct Case {
    const char* name;
    std::vector<Delta> old, fresh;
    std::vector<QString> expected;
  };
  const std::vector<Case> cases = {
      {"both empty", {}, {}, {}},
      {"from nothing",
       {},
       {delta(S("a")), delta(S("b")), delta(S("c"))},
       {S("+a:1>"), S("+b:1>a:1"), S("+c:1>b:1")}},
      {"to nothing", {delta(S("a")), delta(S("b"))}, {}, {S("-a:1"), S("-b:1")}},
      {"equal lists", {delta(S("a")), delta(S("b"))}, {delta(S("a")), delta(S("b"))}, {}},
      {"content changed",
       {delta(S("a")), delta(S("b"))},
       {delta(S("a")), delta(S("b"), S("2"))},
       {S("~b:1>2")}},
      {"deletions come before insertions",
       {delta(S("a")), delta(S("b"))},
       {delta(S("c")), delta(S("a"))},
       {S("-b:1"), S("+c:1>")}},
      {"inserted between kept ones",
       {delta(S("a")), delta(S("c"))},
       {delta(S("a")), delta(S("b")), delta(S("c"))},
       {S("+b:1>a:1")}},
      {"a changed path is a deletion and an insertion",
       {delta(S("a"))},
       {delta(S("a>z"))},
       {S("-a:1"), S("+z:1>")}},
      {"a deleted file keeps its old side's name", {delta(S("-a"))}, {delta(S("-a"), S("2"))}, {S("~a:1>2")}},
      {"reordering is not detected", {delta(S("a")), delta(S("b"))}, {delta(S("b")), delta(S("a"))}, {}},
      {"of two with the same paths only the later is replaced",
       {delta(S("a"), S("1")), delta(S("a"), S("2"))},
       {delta(S("a"), S("3"))},
       {S("~a:2>3")}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(words(rawActions(test.old, test.fresh)), test.expected);
  }
}

TEST(RawActionsTest, PastTheCapOnlyInsertionsStop) {
  const std::vector<Delta> full = many(int(kMaxRepresentedDeltas));

  // A new file listed first: not inserted, yet a later shown file that
  // changed is still replaced.
  std::vector<Delta> fresh = full;
  fresh.insert(fresh.begin(), delta(S("new")));
  fresh.back() = delta(S("f499"), S("2"));
  fresh.push_back(delta(S("late")));
  EXPECT_EQ(words(rawActions(full, fresh)), std::vector<QString>{S("~f499:1>2")});

  // A deletion makes room for exactly one insertion, and deletions of shown
  // files are never held back.
  fresh = full;
  fresh.erase(fresh.begin() + 10);
  fresh.push_back(delta(S("x")));
  fresh.push_back(delta(S("y")));
  EXPECT_EQ(words(rawActions(full, fresh)), (std::vector<QString>{S("-f10:1"), S("+x:1>f499:1")}));

  // A text already showing more (a one-pass build of cached texts) grows no
  // further.
  const std::vector<Delta> over = many(int(kMaxRepresentedDeltas) + 20);
  fresh = over;
  fresh.push_back(delta(S("x")));
  fresh[3] = delta(S("f3"), S("2"));
  EXPECT_EQ(words(rawActions(over, fresh)), std::vector<QString>{S("~f3:1>2")});

  // Filling up from nothing stops at the cap.
  const std::vector<RawAction> filled = rawActions({}, many(int(kMaxRepresentedDeltas) + 5));
  EXPECT_EQ(filled.size(), kMaxRepresentedDeltas);
}

// The new deltas keep their lines; the deltas a step only looks for have
// none, yet are equal to the deltas they stand for and keyed alike.
TEST(RawActionsTest, DeltasLookedForComeWithoutTheirLines) {
  const auto withLines = [](const QString& spec, const QString& version = S("1")) {
    Delta made = delta(spec, version);
    Hunk hunk;
    hunk.lines.push_back(Line{S("line of ") + spec});
    made.patch.hunks.push_back(hunk);
    return made;
  };
  const std::vector<Delta> old{withLines(S("a")), withLines(S("b")), withLines(S("gone"))};
  const std::vector<Delta> fresh{withLines(S("a")), withLines(S("new")), withLines(S("b"), S("2"))};
  const std::vector<RawAction> actions = rawActions(old, fresh);
  EXPECT_EQ(words(actions), (std::vector<QString>{S("-gone:1"), S("+new:1>a:1"), S("~b:1>2")}));
  const auto looksFor = [](const Delta& place, const Delta& original) {
    EXPECT_TRUE(place.patch.hunks.empty());
    EXPECT_TRUE(place == original);
    EXPECT_TRUE(place.deltaKey() == original.deltaKey());
  };
  ASSERT_EQ(actions.size(), 3u);
  looksFor(std::get<RawAction::Delete>(actions[0].change).delta, old[2]);
  const auto& insert = std::get<RawAction::Insert>(actions[1].change);
  EXPECT_EQ(insert.delta.patch.hunks, fresh[1].patch.hunks);
  ASSERT_TRUE(insert.after);
  looksFor(*insert.after, fresh[0]);
  const auto& replace = std::get<RawAction::Replace>(actions[2].change);
  looksFor(replace.old, old[1]);
  EXPECT_EQ(replace.replacement.patch.hunks, fresh[2].patch.hunks);
}

}  // namespace
}  // namespace vantry
