/*
 * Runs inserts, deletes and replaces of delta texts on a text storage and checks that exactly one
 * footer stands between two neighbouring texts and none at either end. The hand-written tests read
 * the storage back as words and compare them with the words a list of names should give. The
 * generated tests go further: one keeps a plain list in step with the storage, the other two run
 * the same input through a slower repair written out here and demand the same result. The edits of
 * a test share one storage and one range cache, so each edit starts from what the last one left.
 */
#include "GitKit/difftext/DeltaRangeCache.h"
#include "GitKit/difftext/DiffTextAttributes.h"
#include "GitKit/difftext/DiffTextEdits.h"
#include "GitKit/difftext/FooterAttribute.h"
#include "platform/ui/text/TextStorage.h"
#include "tests/GitKit/DiffTextFixture.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <variant>

using platform::AttributedString;
using platform::TextRange;
using platform::ui::TextStorage;
using vantry::test::S;

namespace vantry {
namespace {

// A delta of path `name` with `lines` changed lines, and its text.
CookedDelta cooked(const QString& name, int lines = 1) {
  // No old line equals a new one, so the delta removes `lines` lines and adds as many. Two calls
  // with one name and different counts give deltas with the same path but different texts, which
  // the replace tests rely on.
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
  // Each step jumps to the end of the run just read, so a delta's text gives one word however long
  // it is.
  for (qsizetype position = 0; position < text.length();) {
    TextRange run;
    const auto delta =
        text.attribute(deltaAndHeaderAttribute(), position, &run, {position, text.length() - position})
            .as<Delta>();
    if (delta) {
      words.push_back(delta->newFile->path);
    } else {
      // Text of no delta is worded character by character: a doubled footer gives "footer" twice
      // and "xy" gives "stray" twice, so surplus text can't hide in one word.
      for (qsizetype i = run.location; i < run.end(); ++i) {
        // Both the newline and the attribute are needed; a bare newline counts as stray.
        const bool isFooter = text.string()[i] == QLatin1Char('\n') && text.attribute(footerAttribute(), i);
        words.push_back(isFooter ? S("footer") : S("stray"));
      }
    }
    position = run.end();
  }
  return words;
}

// The layout expected for these names in this order: {a, b} gives a, footer, b, a single name
// gives no footer, and an empty list gives no words.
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
  // Only the delta of `after` goes into the action, not its text; without `after` the new text
  // belongs at the front.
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
  // Three files of one changed line each, told apart in the layout by their paths.
  const CookedDelta a = cooked(S("a")), b = cooked(S("b")), c = cooked(S("c"));
};

TEST_F(DiffTextEditsTest, InsertsWithOneFooterBetweenTexts) {
  insert(a);
  EXPECT_EQ(layout(storage), joined({S("a")}));
  // A text on its own gets nothing before or after it, not even a footer.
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
  // The path stays the same while the text grows from one changed line to five, so the layout must
  // come out unchanged: the footers on both sides have to survive the replace.
  replace(b, cooked(S("b"), 5));
  EXPECT_EQ(layout(storage), joined({S("a"), S("b"), S("c")}));
  remove(a);
  EXPECT_EQ(layout(storage), joined({S("b"), S("c")}));
  remove(c);
  EXPECT_EQ(layout(storage), joined({S("b")}));
  // The first remove already took this delta out, so no range is found for it and the storage must
  // keep its one remaining text.
  remove(a);  // not shown: nothing changes
  EXPECT_EQ(layout(storage), joined({S("b")}));
}

TEST_F(DiffTextEditsTest, DeletingTheLastThenInsertingAfterTheNewLastLeavesOneFooter) {
  insert(a);
  insert(b, a);
  // Removing the last text must take the footer before it along. A footer left at the end would
  // make two once the next insert brings its own.
  remove(b);
  EXPECT_EQ(layout(storage), joined({S("a")}));
  insert(c, a);
  EXPECT_EQ(layout(storage), joined({S("a"), S("c")}));
}

TEST_F(DiffTextEditsTest, ARepairRemovesStrayTextAndDoubleFootersAroundTheEdit) {
  insert(a);
  insert(b, a);
  // With the first text starting at 0, its length is also the index of the footer behind it.
  const qsizetype footer = test::textOf(a.richText).length();
  storage.replaceCharacters({footer, 0}, footerString());  // two footers
  storage.replaceCharacters({0, 0}, S("xy"));              // stray text in front
  // The two stray characters have pushed the doubled footers to `footer + 2`, just where this span
  // ends, so the repair has to look a little past the span it is given.
  repairFooters(storage, 0, footer + 2);
  EXPECT_EQ(layout(storage), joined({S("a"), S("b")}));
  // The first repair brought the footer back to its old index. Taking it out makes the two texts
  // touch.
  storage.replaceCharacters({footer, 1}, QString());  // no footer at all
  // An empty span at the seam must be enough for the missing footer to be put back.
  repairFooters(storage, footer, 0);
  EXPECT_EQ(layout(storage), joined({S("a"), S("b")}));
}

// Random inserts, deletes and replaces, checked against a plain list of
// what the storage should show after each edit.
TEST_F(DiffTextEditsTest, GeneratedEditsKeepTheStorageInStep) {
  // The seed is fixed so that a failing step can be run again with the same edits.
  std::mt19937 random(20261227);
  std::vector<CookedDelta> shown;
  int made = 0;
  // Gives an index from 0 to `count - 1`. A count of 0 would wrap around in the unsigned
  // subtraction, so the loop below deletes or replaces only while something is shown.
  const auto pick = [&](size_t count) {
    return size_t(std::uniform_int_distribution<size_t>(0, count - 1)(random));
  };
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(step);
    const int kind = std::uniform_int_distribution<int>(0, 2)(random);
    if (shown.empty() || kind == 0) {
      const CookedDelta fresh = cooked(S("d%1").arg(made++), 1 + int(pick(4)));
      // The new text's index in the list: with three texts shown, 3 puts it after `shown[2]`, at
      // the end.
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
      // From one to six changed lines under the old path, so the replacement can be longer or
      // shorter than the text it replaces.
      const CookedDelta bigger = cooked(shown[at].delta.newFile->path, 1 + int(pick(6)));
      replace(shown[at], bigger);
      shown[at] = bigger;
    }
    std::vector<QString> names;
    QString expected;
    for (const CookedDelta& d : shown) {
      // A footer is a single newline in the plain string and stands only between texts, hence none
      // before the first.
      if (!expected.isEmpty()) expected += QLatin1Char('\n');
      expected += test::textOf(d.richText).string();
      names.push_back(d.delta.newFile->path);
    }
    ASSERT_EQ(layout(storage), joined(names));
    // The layout gives one word per delta run and says nothing about what is in it; the string
    // comparison catches characters left over or lost inside a text.
    ASSERT_EQ(storage.attributedString().string(), expected);
  }
}

// Whether two texts hold the same characters with the same attributes, but
// for the separators, each of which is a new one.
bool sameButTheSeparators(const AttributedString& left, const AttributedString& right) {
  // Equal strings also mean equal lengths, so the loop can use one index for both texts.
  if (left.string() != right.string()) return false;
  for (qsizetype i = 0; i < left.length(); ++i) {
    const bool isFooter = bool(left.attribute(footerAttribute(), i));
    // A separator must face a separator. Only then is the comparison of attributes skipped, since
    // their marks differ by design.
    if (isFooter != bool(right.attribute(footerAttribute(), i))) return false;
    if (!isFooter && !left.attributes(i).isEqual(right.attributes(i))) return false;
  }
  return true;
}

// The repair as a walk over every run of the rest of the text makes it.
void walkingRepair(TextStorage& storage, qsizetype location, qsizetype length) {
  // Walks the runs from two characters before the span to about two after it and mends each by its
  // kind: it parts touching deltas with a footer, removes other text at either end of the storage
  // and shrinks longer runs between deltas to one footer. It is slow but simple, which makes it a
  // yardstick for the real repair.
  qsizetype windowStart = 0;
  qsizetype windowLength = 0;
  const auto measure = [&] {
    // The window is clamped to the text. In a storage of 100, location 10 and length 5 give start
    // 8 and length 9, so characters 8 to 16; a location of -1 starts at 0, and one past the end
    // leaves an empty window.
    windowStart = std::min(std::max<qsizetype>(location - 2, 0), storage.length());
    windowLength = std::min(length + 4, storage.length() - windowStart);
  };
  measure();
  if (windowLength <= 0) return;
  // Zero means that no delta has been met yet. The first one in the window therefore gets no
  // footer in front, even when the window starts in the middle of its text.
  qsizetype lastDeltaEnd = 0;
  for (qsizetype position = windowStart; position < storage.length();) {
    const AttributedString& text = storage.attributedString();
    TextRange run;
    const bool isDelta =
        bool(text.attribute(deltaAndHeaderAttribute(), position, &run, {position, text.length() - position})
                 .as<Delta>());
    qsizetype next = run.end();
    if (isDelta) {
      // This delta begins where the last one ended. If that is at 12, the footer goes in at 12 and
      // the delta now starts at 13, so its run has to move by one before its end is noted.
      if (run.location > 0 && run.location <= lastDeltaEnd) {
        storage.replaceCharacters({lastDeltaEnd, 0}, footerString());
        run.location += 1;
      }
      lastDeltaEnd = run.end();
      next = run.end();
    } else if (run.location == 0 || run.end() == text.length()) {
      // Nothing but delta text may stand at the front or the end, so the whole run goes. What
      // followed it now starts at the run's old location, and the walk goes on from there.
      storage.replaceCharacters(run, QString());
      next = run.location;
    } else if (run.length >= 2) {
      // Whatever mix of footers and stray characters stood here, one fresh footer takes its place.
      // The walk then steps over that one character.
      storage.replaceCharacters(run, footerString());
      next = run.location + 1;
    }
    // The edits above change the storage's length, so the clamped window has to be worked out
    // again before it decides whether to stop.
    measure();
    if (next >= windowStart + windowLength) break;
    position = next;
  }
}

// The insert and the replace as they are made with that repair.
void walkingApply(TextStorage& storage, const DiffTextUpdateAction& action, DeltaRangeCaching& ranges) {
  // Handles only inserts and replaces; a delete passes through without changing the text.
  storage.beginEditing();
  if (const auto* insert = std::get_if<DiffTextUpdateAction::Insert>(&action.change)) {
    TextRange after;
    // A delta that isn't found leaves the empty range at the front, so an unknown `after` is
    // treated like none.
    if (insert->after) after = ranges.deltaRange(*insert->after, storage.attributedString()).value_or(after);
    qsizetype location = after.end();
    // The footer goes in at the end of the preceding text and the new text right behind it: an end
    // of 12 puts the footer at 12 and the text at 13. At the front no footer is added here; the
    // repair parts the new text from what follows.
    if (location >= 1) storage.replaceCharacters({location++, 0}, footerString());
    const AttributedString text = test::textOf(insert->cooked.richText);
    storage.replaceCharacters({location, 0}, text);
    ranges.setDeltaRange(insert->cooked.delta, TextRange{location, text.length()});
    // The span starts at the preceding text, not at the new one, and is as long as the new text.
    // On spoiled texts another span could mend other places.
    walkingRepair(storage, after.location, text.length());
  } else if (const auto* replace = std::get_if<DiffTextUpdateAction::Replace>(&action.change)) {
    if (const auto range = ranges.deltaRange(replace->old, storage.attributedString())) {
      storage.removeAttribute(deltaAndHeaderAttribute(), *range);
      const AttributedString text = test::textOf(replace->replacement.richText);
      storage.replaceCharacters(*range, text);
      ranges.setDeltaRange(replace->old, TextRange{range->location, text.length()});
      walkingRepair(storage, range->location, text.length());
    }
  }
  storage.endEditing();
}

// Delta texts, separators and stray text in any order, each delta once: the
// repair, over windows anywhere in them, leaves what the walking repair
// leaves.
TEST(DiffTextRepairGeneratedTest, TheRepairLeavesWhatAWalkOverEveryRunLeaves) {
  std::mt19937 random(20261231);
  const auto pick = [&](qsizetype count) {
    return std::uniform_int_distribution<qsizetype>(0, count - 1)(random);
  };
  std::vector<CookedDelta> deltas;
  for (int i = 0; i < 6; ++i) deltas.push_back(cooked(S("r%1").arg(i), 1 + i % 3));
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    AttributedString text;
    std::vector<size_t> order(deltas.size());
    // The indexes 0 to 5 are shuffled and the first few used, so no delta comes twice. Two equal
    // ones side by side could read as one run.
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    for (qsizetype i = 0, count = pick(qsizetype(order.size())) + 1; i < count; ++i) {
      // No piece, one or two before each text, so some texts touch and others have mixed footers
      // and stray characters between them.
      for (qsizetype gap = 0, gaps = pick(3); gap < gaps; ++gap)
        text.append(pick(2) == 0 ? footerString() : AttributedString(S("xy").left(1 + pick(2))));
      text.append(test::textOf(deltas[order[size_t(i)]].richText));
    }
    for (qsizetype gap = 0, gaps = pick(2); gap < gaps; ++gap) text.append(footerString());
    // For a text of 100 characters the location runs from -1 to 101 and the length from 0 to 51,
    // so spans that start outside the text or reach past its end are tried too.
    const qsizetype location = pick(text.length() + 3) - 1;
    const qsizetype length = pick(text.length() / 2 + 2);
    TextStorage repaired;
    TextStorage walked;
    repaired.setAttributedString(text);
    walked.setAttributedString(text);
    repairFooters(repaired, location, length);
    walkingRepair(walked, location, length);
    ASSERT_EQ(layout(repaired), layout(walked)) << location << "+" << length;
    ASSERT_TRUE(sameButTheSeparators(repaired.attributedString(), walked.attributedString()));
  }
}

// Inserts and replaces in texts the update edits made, with stray text and
// missing or doubled separators put between the files: each edit leaves
// what the walking edit leaves.
TEST(DiffTextRepairGeneratedTest, InsertsAndReplacesLeaveWhatTheWalkingEditsLeave) {
  std::mt19937 random(20261230);
  const auto pick = [&](qsizetype count) {
    return std::uniform_int_distribution<qsizetype>(0, count - 1)(random);
  };
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    TextStorage storage;
    // Used only to fill the storage. The edit under test gets new caches on both sides, so neither
    // starts with ranges from before the spoiling.
    DeltaRangeCache filling;
    std::vector<CookedDelta> shown;
    for (qsizetype i = 0, count = 1 + pick(4); i < count; ++i) {
      shown.push_back(cooked(S("f%1").arg(i), 1 + int(pick(3))));
      const std::optional<Delta> after = i == 0 ? std::nullopt : std::optional(shown[size_t(i - 1)].delta);
      applyUpdateAction(storage, {DiffTextUpdateAction::Insert{shown.back(), after}}, filling);
    }
    // Something else at a few of the places between two files or at the ends.
    for (qsizetype spoil = 0, spoils = pick(3); spoil < spoils; ++spoil) {
      std::vector<qsizetype> places{0, storage.length()};
      // The ends are searched for again each time, as an earlier spoil may have moved them.
      for (const CookedDelta& each : shown)
        places.push_back(searchDeltaRange(each.delta, storage.attributedString())->end());
      const qsizetype place = places[size_t(pick(qsizetype(places.size())))];
      const qsizetype what = pick(3);
      if (what == 0) storage.replaceCharacters({place, 0}, footerString());
      if (what == 1) storage.replaceCharacters({place, 0}, S("stray"));
      // A character is taken out only where one exists and belongs to no delta, so this removes
      // separators or stray text and leaves the files' own text whole.
      if (what == 2 && place < storage.length() &&
          !storage.attributedString().attribute(deltaAndHeaderAttribute(), place))
        storage.replaceCharacters({place, 1}, QString());
    }
    const CookedDelta fresh = cooked(S("new"), 1 + int(pick(3)));
    const CookedDelta& old = shown[size_t(pick(qsizetype(shown.size())))];
    // Half the rounds insert, a quarter of those at the front and the others after a shown file.
    // The other half replace a shown file with four changed lines under its path.
    const DiffTextUpdateAction action =
        pick(2) == 0 ? DiffTextUpdateAction{DiffTextUpdateAction::Insert{
                           fresh, pick(4) == 0 ? std::nullopt : std::optional(old.delta)}}
                     : DiffTextUpdateAction{
                           DiffTextUpdateAction::Replace{old.delta, cooked(old.delta.newFile->path, 4)}};
    TextStorage walked;
    // Copied after the spoiling and before the edit, so both edits start from the same text.
    walked.setAttributedString(storage.attributedString());
    DeltaRangeCache ranges;
    DeltaRangeCache walkedRanges;
    applyUpdateAction(storage, action, ranges);
    walkingApply(walked, action, walkedRanges);
    ASSERT_EQ(layout(storage), layout(walked));
    ASSERT_TRUE(sameButTheSeparators(storage.attributedString(), walked.attributedString()));
  }
}

}  // namespace
}  // namespace vantry
