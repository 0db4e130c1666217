#pragma once

#include "platform/AttributeKey.h"
#include "platform/AttributeSetTable.h"
#include "platform/AttributeValue.h"
#include "platform/AttributedStringRuns.h"
#include "platform/Attributes.h"
#include "platform/TextRange.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

// A text whose characters carry attributes: a UTF-16 text and the runs that
// cover it, each run a stretch of characters with one `Attributes` map. All
// positions and ranges are UTF-16 offsets.
//
// Runs are kept as they were made: neighbouring runs merge in storage only
// when each of their values is the very same object, so two separately
// created values stay two runs even when they are equal. The effective range
// of an attribute is the run as stored; the longest effective range joins the
// neighbouring runs whose values are equal.
//
// Both the text and the run list keep a movable gap at the last edit, so a
// series of edits that walks through the text (as edits computed beforehand
// and applied from the end do) costs the distance walked, not the length of
// the text per edit, and appending is amortised constant time. A copy has no
// gap.
//
// A run is a start and the index of its map in a table of the distinct maps
// the string's runs hold, five bytes or so however many keys it carries
// (AttributedStringRuns): a text of syntax colour has a run a token but far
// fewer distinct maps.
//
// Not synchronised: one thread reads or edits a string at a time. Edits with
// a range outside the text throw std::out_of_range and change nothing. A
// text holds at most kMaximumLength UTF-16 units: making or editing one
// beyond that throws std::length_error and changes nothing.
class AttributedString {
 public:
  // The longest text, in UTF-16 units (a run's start is 32 bits wide).
  static constexpr qsizetype kMaximumLength = INT32_MAX;

  AttributedString() = default;
  explicit AttributedString(const QString& text, const Attributes& attributes = {});
  // `text` with the runs `runs`: each its start and attributes, reaching to
  // the next one's start, in rising order of start from 0, as setting each
  // one's attributes in turn would leave them (neighbours holding the very
  // same values are one run). Throws std::out_of_range, for a non-empty
  // text, when the starts do not rise from 0 within the text.
  AttributedString(const QString& text, const std::vector<std::pair<qsizetype, Attributes>>& runs);
  AttributedString(const AttributedString& other);
  AttributedString& operator=(const AttributedString& other);
  AttributedString(AttributedString&& other) noexcept;
  AttributedString& operator=(AttributedString&& other) noexcept;
  ~AttributedString();

  qsizetype length() const { return m_length; }
  bool isEmpty() const { return m_length == 0; }

  // The whole text. Constant time unless an edit in the middle of the text
  // left a gap there; then the text is put together (linear time).
  QString string() const;

  // The text of `range`; none when the range is not inside the text or one of
  // its ends falls between the two halves of a surrogate pair.
  std::optional<QString> substring(TextRange range) const;
  // The characters of `range` (inside the text) where they lie, without a
  // copy: the part before the gap an edit left and the part after it, either
  // of them empty. Valid until the next edit.
  std::pair<QStringView, QStringView> textPieces(TextRange range) const;

  // The value of `key` at `index` and, in `effectiveRange`, the run that holds
  // it as stored (also when there is no value). An index outside the text
  // gives no value and an empty range.
  AttributeValue attribute(AttributeKey key, qsizetype index, TextRange* effectiveRange = nullptr) const;
  // The value of `key` at `index` and, in `longestEffectiveRange`, the longest
  // stretch around it whose values are equal (`AttributeValue::isEqual`) or
  // all absent, clipped to `rangeLimit`. When the index is outside the limit
  // and its stretch does not reach into it, the range is empty, at the end of
  // the limit nearest to the index.
  AttributeValue attribute(AttributeKey key, qsizetype index, TextRange* longestEffectiveRange,
                           TextRange rangeLimit) const;

  // All attributes at `index` and, in `effectiveRange`, their run.
  Attributes attributes(qsizetype index, TextRange* effectiveRange = nullptr) const;

  // Puts `value` under `key` on every character of `range`, keeping the other
  // keys; a null value removes the key.
  void addAttribute(AttributeKey key, const AttributeValue& value, TextRange range);
  // Puts each value under `key` on its range, as adding them in turn would,
  // in one pass over the runs they reach. The ranges must be in text order
  // and must not overlap (they may touch).
  void addAttribute(AttributeKey key, const std::vector<std::pair<TextRange, AttributeValue>>& values);
  // Puts the entries of each `Attributes` on its range, keeping the other
  // keys, as adding them in turn would, in one pass over the runs they
  // reach. The ranges must be in text order and must not overlap (they may
  // touch).
  // Pieces that held one map before and get one map of entries share the
  // map they get.
  void addAttributes(const std::vector<std::pair<TextRange, Attributes>>& values);
  // Makes room for `count` more runs than there are, so that changes adding
  // up to that many grow the run list without moving it (while it moves,
  // the old and the new list are both alive).
  void reserveRuns(qsizetype count);
  // Replaces all attributes of `range` with `attributes`.
  void setAttributes(const Attributes& attributes, TextRange range);
  void removeAttribute(AttributeKey key, TextRange range);

  // Replaces the characters of `range` with `text`. The new characters take
  // the attributes of the first replaced character, or, when the range is
  // empty, those of the character before it, or else of the one after it.
  void replaceCharacters(TextRange range, const QString& text);
  // Replaces the characters of `range` with `text` and its attributes.
  void replaceCharacters(TextRange range, const AttributedString& text);
  // Replaces several ranges at once, each (a range of the text as it is, not
  // as the earlier replacements leave it) with its text and attributes, as
  // replacing them one by one from the last would, in one pass over the
  // text. The ranges must be in text order and must not overlap (they may
  // touch); no text may be this string.
  void replaceCharacters(const std::vector<std::pair<TextRange, const AttributedString*>>& replacements);
  void append(const AttributedString& text);
  // Makes room for a text of `length` characters, so that appending up to
  // that length grows the text without reallocating it (and without the
  // spare room growth leaves). Nothing when the text has a gap inside.
  void reserve(qsizetype length);
  // Memory for a text and its runs made ahead, on any thread (see Room).
  class Room;
  // Takes in `room`'s memory where it is more than the string holds:
  // reserve() and reserveRuns() of its sizes, without the system mapping
  // fresh pages as the string fills them. The text's part is left out when
  // the text has a gap inside.
  void reserve(Room&& room);
  void insert(const AttributedString& text, qsizetype index);
  // Closes the gap an edit in the middle left, so that string() and copies
  // share the text instead of putting it together.
  void squeeze();
  void deleteCharacters(TextRange range);

  AttributedString attributedSubstring(TextRange range) const;

  // Calls `visit(value, range, stop)` for every stretch of `range` over which
  // the value of `key` stays equal (the longest effective ranges, clipped to
  // `range`), stretches without a value included, in text order or, with
  // `reverse`, from the end. Setting `stop` ends the walk. The text must not
  // be edited during the walk.
  template <class Visit>
  requires std::invocable<Visit&, const AttributeValue&, TextRange, bool&>
  void enumerateAttribute(AttributeKey key, TextRange range, Visit visit, bool reverse = false) const {
    checkRange(range);
    bool stop = false;
    TextRange run;
    if (!reverse) {
      // Forward, the stretches are read run after run, without a search.
      if (range.isEmpty()) return;
      const AttributeValue none;
      const qsizetype end = range.end();
      qsizetype index = findRun(range.location);
      for (qsizetype start = range.location; start < end && !stop;) {
        const qsizetype last = lastEqualRun(key, index, end);
        const qsizetype stretchEnd = std::min(runEnd(last), end);
        const AttributeValue* value = runAttributes(index).find(key);
        visit(value ? *value : none, TextRange{start, stretchEnd - start}, stop);
        start = stretchEnd;
        index = last + 1;
      }
    } else {
      for (qsizetype index = range.end(); index > range.location && !stop; index = run.location) {
        const AttributeValue value = attribute(key, index - 1, &run, range);
        visit(value, run, stop);
      }
    }
  }

  // Calls `visit(first, second, range, stop)` for every stretch of `range`
  // over which the values of both `firstKey` and `secondKey` stay equal
  // (absent values included), in text order: the stretches a walk over
  // `secondKey` finds inside each stretch of `firstKey`, in one pass over
  // the runs rather than two, each run's map read once. Setting `stop` ends
  // the walk. The text must not be edited during the walk.
  template <class Visit>
  requires std::invocable<Visit&, const AttributeValue&, const AttributeValue&, TextRange, bool&>
  void enumerateAttributes(AttributeKey firstKey, AttributeKey secondKey, TextRange range,
                           Visit visit) const {
    checkRange(range);
    if (range.isEmpty()) return;
    const AttributeValue none;
    const qsizetype end = range.end();
    bool stop = false;
    // The first key's value as its stretch starts, which the walk over it
    // alone would give for all of the stretch.
    const AttributeValue* outer = nullptr;
    qsizetype index = findRun(range.location);
    for (qsizetype start = range.location; start < end && !stop;) {
      const qsizetype last = lastEqualRun(firstKey, secondKey, index, end);
      const qsizetype stretchEnd = std::min(runEnd(last), end);
      const Attributes& attributes = runAttributes(index);
      const AttributeValue* first = attributes.find(firstKey);
      const AttributeValue* second = attributes.find(secondKey);
      const AttributeValue& firstValue = first ? *first : none;
      if (!outer || !outer->isEqual(firstValue)) outer = &firstValue;
      visit(*outer, second ? *second : none, TextRange{start, stretchEnd - start}, stop);
      start = stretchEnd;
      index = last + 1;
    }
  }

  // The same text with equal attributes on every character.
  friend bool operator==(const AttributedString& left, const AttributedString& right);

 private:
  // A run starts at `start` and reaches to the next run's start (or the end of
  // the text). Runs before the gap store their start; runs after it store
  // their start minus the text's length, which edits at the gap leave valid.
  // `set` is its set in m_sets; a run in the gap holds none.
  struct Run {
    std::int32_t start;
    std::uint32_t set;
  };

  void checkRange(TextRange range) const;

  // Runs, by logical index.
  qsizetype runCount() const { return qsizetype(m_runs.size()) - gapSize(); }
  qsizetype gapSize() const { return m_gapEnd - m_gapBegin; }
  Run run(qsizetype index) const {
    const size_t slot = size_t(index < m_gapBegin ? index : index + gapSize());
    return Run{m_runs.start(slot), m_runs.set(slot)};
  }
  std::uint32_t runSet(qsizetype index) const {
    return m_runs.set(size_t(index < m_gapBegin ? index : index + gapSize()));
  }
  const Attributes& runAttributes(qsizetype index) const { return m_sets.attributes(runSet(index)); }
  qsizetype runStart(qsizetype index) const {
    return index < m_gapBegin ? qsizetype(m_runs.start(size_t(index)))
                              : qsizetype(m_runs.start(size_t(index + gapSize()))) + m_length;
  }
  qsizetype runEnd(qsizetype index) const { return index + 1 < runCount() ? runStart(index + 1) : m_length; }
  // The run holding `index` (0 <= index < length).
  qsizetype findRun(qsizetype index) const;
  // The last run from run `index` on whose value of `key` equals run
  // `index`'s, among the runs that start before `limitEnd`.
  qsizetype lastEqualRun(AttributeKey key, qsizetype index, qsizetype limitEnd) const;
  // The same for the values of two keys at once.
  qsizetype lastEqualRun(AttributeKey firstKey, AttributeKey secondKey, qsizetype index,
                         qsizetype limitEnd) const;
  void moveRunGap(qsizetype index);
  // Widens the run gap to hold at least `count` runs.
  void makeRunRoom(qsizetype count);
  void insertRun(qsizetype start, std::uint32_t set);  // at the gap, `set` held for it
  // Ensures a run starts at `position` and returns that run's index (the run
  // count at the end of the text).
  qsizetype splitRuns(qsizetype position);
  // Merges runs index - 1 and index when they hold the very same values.
  void joinRuns(qsizetype index);
  // Throws std::length_error for a length beyond kMaximumLength.
  static void checkLength(qsizetype length);
  class ChangeMemo;
  template <class Change>
  void changeAttributes(TextRange range, Change change);
  // Changes each range by `change(attributes, value)`, in one pass.
  template <class Value, class Change>
  void changeRanges(const std::vector<std::pair<TextRange, Value>>& values, Change change);

  // The text, by logical position.
  QChar character(qsizetype index) const;
  void copyText(qsizetype from, qsizetype count, QChar* to) const;
  void moveTextGap(qsizetype position);
  void replaceText(TextRange range, const QChar* text, qsizetype count);

  QString m_text;  // the text, with the gap inside when one is open
  qsizetype m_textGapBegin = 0;
  qsizetype m_textGapSize = 0;  // 0: m_text is exactly the text
  qsizetype m_length = 0;

  AttributedStringRuns m_runs;  // runs, with the gap [m_gapBegin, m_gapEnd)
  qsizetype m_gapBegin = 0;
  qsizetype m_gapEnd = 0;

  AttributeSetTable m_sets;
};

// Memory for a text of up to `length` characters in up to `runs` runs,
// written through once by the thread that makes it: the system maps a
// fresh page on the first write to it, which the thread filling the string
// then no longer waits for.
class AttributedString::Room {
 public:
  Room() = default;
  Room(qsizetype length, qsizetype runs);

 private:
  friend class AttributedString;
  QString m_text;               // `length` characters
  AttributedStringRuns m_runs;  // `runs` runs
  AttributeSetTable m_sets;     // no set, with room for `runs`
};

}  // namespace platform
