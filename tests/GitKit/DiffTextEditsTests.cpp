#include "GitKit/difftext/DeltaRangeCache.h"
#include "GitKit/difftext/DiffTextAttributes.h"
#include "GitKit/difftext/DiffTextEdits.h"
#include "GitKit/difftext/FooterAttribute.h"
#include "platform/ui/text/TextStorage.h"
#include "tests/GitKit/DiffTextFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <random>

using platform::AttributedString;
using platform::TextRange;
using platform::ui::TextStorage;
using vantry::test::S;

namespace vantry {
namespace {

// A delta of path `name` with `lines` changed lines, and its text.
CookedDelta cooked(const QString& name, int lines = 1) {
  QByteArray oldText, newText;
  for (int i = 0; i < lines; ++i) {
    oldText += "old " + QByteArray::number(i) + "\n";
    newText += "new " + QByteArray::number(i) + "\n";
  }
  Delta delta = test::bufferDelta(oldText, newText, name);
  return {delta, test::built(delta)};
}

// The storage in words: each delta's path, "footer" for a separator, and
// "stray" for anything else.
std::vector<QString> layout(const TextStorage& storage) {
  std::vector<QString> words;
  const AttributedString& text = storage.attributedString();
  for (qsizetype position = 0; position < text.length();) {
    TextRange run;
    const auto delta =
        text.attribute(deltaAndHeaderAttribute(), position, &run, {position, text.length() - position})
            .as<Delta>();
    if (delta) {
      words.push_back(delta->newFile->path);
    } else {
      for (qsizetype i = run.location; i < run.end(); ++i) {
        const bool isFooter = text.string()[i] == QLatin1Char('\n') && text.attribute(footerAttribute(), i);
        words.push_back(isFooter ? S("footer") : S("stray"));
      }
    }
    position = run.end();
  }
  return words;
}

std::vector<QString> joined(const std::vector<QString>& names) {
  std::vector<QString> words;
  for (const QString& name : names) {
    if (!words.empty()) words.push_back(S("footer"));
    words.push_back(name);
  }
  return words;
}

class DiffTextEditsTest : public ::testing::Test {
 protected:
  void insert(const CookedDelta& delta, const std::optional<CookedDelta>& after = std::nullopt) {
    applyUpdateAction(
        storage, {DiffTextUpdateAction::Insert{delta, after ? std::optional(after->delta) : std::nullopt}},
        ranges);
  }
  void remove(const CookedDelta& delta) {
    applyUpdateAction(storage, {DiffTextUpdateAction::Delete{delta.delta}}, ranges);
  }
  void replace(const CookedDelta& old, const CookedDelta& replacement) {
    applyUpdateAction(storage, {DiffTextUpdateAction::Replace{old.delta, replacement}}, ranges);
  }

  TextStorage storage;
  DeltaRangeCache ranges;
  const CookedDelta a = cooked(S("a")), b = cooked(S("b")), c = cooked(S("c"));
};

TEST_F(DiffTextEditsTest, InsertsWithOneFooterBetweenTexts) {
  insert(a);
  EXPECT_EQ(layout(storage), joined({S("a")}));
  EXPECT_EQ(storage.attributedString().string(), test::textOf(a.richText).string());
  insert(b, a);
  EXPECT_EQ(layout(storage), joined({S("a"), S("b")}));
  insert(c);  // no after-delta: at the front
  EXPECT_EQ(layout(storage), joined({S("c"), S("a"), S("b")}));
  insert(cooked(S("d")), a);
  EXPECT_EQ(layout(storage), joined({S("c"), S("a"), S("d"), S("b")}));
  insert(cooked(S("e")), cooked(S("unknown")));  // an after-delta not shown: at the front
  EXPECT_EQ(layout(storage), joined({S("e"), S("c"), S("a"), S("d"), S("b")}));
}

TEST_F(DiffTextEditsTest, DeletesAndReplacesKeepingTheFooters) {
  insert(a);
  insert(b, a);
  insert(c, b);
  ASSERT_EQ(layout(storage), joined({S("a"), S("b"), S("c")}));
  replace(b, cooked(S("b"), 5));
  EXPECT_EQ(layout(storage), joined({S("a"), S("b"), S("c")}));
  remove(a);
  EXPECT_EQ(layout(storage), joined({S("b"), S("c")}));
  remove(c);
  EXPECT_EQ(layout(storage), joined({S("b")}));
  remove(a);  // not shown: nothing changes
  EXPECT_EQ(layout(storage), joined({S("b")}));
}

TEST_F(DiffTextEditsTest, DeletingTheLastThenInsertingAfterTheNewLastLeavesOneFooter) {
  insert(a);
  insert(b, a);
  remove(b);
  EXPECT_EQ(layout(storage), joined({S("a")}));
  insert(c, a);
  EXPECT_EQ(layout(storage), joined({S("a"), S("c")}));
}

TEST_F(DiffTextEditsTest, ARepairRemovesStrayTextAndDoubleFootersAroundTheEdit) {
  insert(a);
  insert(b, a);
  const qsizetype footer = test::textOf(a.richText).length();
  storage.replaceCharacters({footer, 0}, footerString());  // two footers
  storage.replaceCharacters({0, 0}, S("xy"));              // stray text in front
  repairFooters(storage, 0, footer + 2);
  EXPECT_EQ(layout(storage), joined({S("a"), S("b")}));
  storage.replaceCharacters({footer, 1}, QString());  // no footer at all
  repairFooters(storage, footer, 0);
  EXPECT_EQ(layout(storage), joined({S("a"), S("b")}));
}

// Random inserts, deletes and replaces, checked against a plain list of
// what the storage should show after each edit.
TEST_F(DiffTextEditsTest, GeneratedEditsKeepTheStorageInStep) {
  std::mt19937 random(20261227);
  std::vector<CookedDelta> shown;
  int made = 0;
  const auto pick = [&](size_t count) {
    return size_t(std::uniform_int_distribution<size_t>(0, count - 1)(random));
  };
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(step);
    const int kind = std::uniform_int_distribution<int>(0, 2)(random);
    if (shown.empty() || kind == 0) {
      const CookedDelta fresh = cooked(S("d%1").arg(made++), 1 + int(pick(4)));
      const size_t at = pick(shown.size() + 1);  // 0: the front
      if (at == 0) {
        insert(fresh);
        shown.insert(shown.begin(), fresh);
      } else {
        insert(fresh, shown[at - 1]);
        shown.insert(shown.begin() + qsizetype(at), fresh);
      }
    } else if (kind == 1) {
      const size_t at = pick(shown.size());
      remove(shown[at]);
      shown.erase(shown.begin() + qsizetype(at));
    } else {
      const size_t at = pick(shown.size());
      const CookedDelta bigger = cooked(shown[at].delta.newFile->path, 1 + int(pick(6)));
      replace(shown[at], bigger);
      shown[at] = bigger;
    }
    std::vector<QString> names;
    QString expected;
    for (const CookedDelta& d : shown) {
      if (!expected.isEmpty()) expected += QLatin1Char('\n');
      expected += test::textOf(d.richText).string();
      names.push_back(d.delta.newFile->path);
    }
    ASSERT_EQ(layout(storage), joined(names));
    ASSERT_EQ(storage.attributedString().string(), expected);
  }
}

}  // namespace
}  // namespace vantry
