#include "GitKit/difftext/DiffTextEdits.h"

#include "GitKit/difftext/DiffTextAttributes.h"
#include "GitKit/difftext/FooterAttribute.h"
#include "platform/ui/text/TextStorage.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace vantry {

namespace {

using platform::AttributedString;
using platform::TextRange;
using platform::ui::TextStorage;

// Ends the storage's editing batch however the edit leaves.
class EditingBatch {
 public:
  explicit EditingBatch(TextStorage& storage) : m_storage(storage) { m_storage.beginEditing(); }
  ~EditingBatch() { m_storage.endEditing(); }
  EditingBatch(const EditingBatch&) = delete;
  EditingBatch& operator=(const EditingBatch&) = delete;

 private:
  TextStorage& m_storage;
};

// Puts `text` in place of `range` straight from its store, without a copy
// in between; the storage is inside a batch, so that it announces nothing
// while the store is held. Returns the text's length.
qsizetype replaceWithText(TextStorage& storage, TextRange range, const DeltaRichText& text) {
  qsizetype length = 0;
  text.attributedStringStore().read([&](const AttributedString& string) {
    storage.replaceCharacters(range, string);
    length = string.length();
  });
  return length;
}

// The "deltaAndHeader" stretch at `position`, which lies before
// `windowEnd`, as far as the repair reads it: a delta's stretch only up to
// `windowEnd`, since the repair stops there whatever lies past it, and one
// without a delta whole. A delta's stretch inside one of `placed` (delta
// texts an edit just put in) ends where that text ends when the text's ends
// show its value, as a delta's text is one stretch of its value: its runs,
// a file's worth, are then not walked.
std::pair<bool, TextRange> repairedStretch(const AttributedString& text, qsizetype position,
                                           qsizetype windowEnd, std::initializer_list<TextRange> placed) {
  const platform::AttributeKey key = deltaAndHeaderAttribute();
  const platform::AttributeValue value = text.attribute(key, position);
  const bool isDelta = bool(value.as<Delta>());
  if (isDelta) {
    for (const TextRange known : placed) {
      if (position < known.location || position >= known.end() || known.end() > text.length()) continue;
      if (!text.attribute(key, known.end() - 1).isEqual(value)) continue;
      if (known.end() < text.length() && text.attribute(key, known.end()).isEqual(value)) continue;
      return {true, TextRange{position, std::min(known.end(), windowEnd) - position}};
    }
  }
  TextRange run;
  text.attribute(key, position, &run, {position, windowEnd - position});
  if (!isDelta && run.end() == windowEnd)
    text.attribute(key, position, &run, {position, text.length() - position});
  return {isDelta, run};
}

// repairFooters, reading the stretches of `placed` without a walk.
void repairFootersAround(TextStorage& storage, qsizetype location, qsizetype length,
                         std::initializer_list<TextRange> placed) {
  qsizetype windowStart = 0;
  qsizetype windowLength = 0;
  const auto measure = [&] {
    windowStart = std::min(std::max<qsizetype>(location - 2, 0), storage.length());
    windowLength = std::min(length + 4, storage.length() - windowStart);
  };
  measure();
  if (windowLength <= 0) return;
  qsizetype lastDeltaEnd = 0;
  for (qsizetype position = windowStart; position < storage.length();) {
    const AttributedString& text = storage.attributedString();
    auto [isDelta, run] = repairedStretch(text, position, windowStart + windowLength, placed);
    qsizetype next = run.end();
    if (isDelta) {
      if (run.location > 0 && run.location <= lastDeltaEnd) {
        storage.replaceCharacters({lastDeltaEnd, 0}, footerString());
        run.location += 1;
      }
      lastDeltaEnd = run.end();
      next = run.end();
    } else if (run.location == 0 || run.end() == text.length()) {
      // Nothing may stand before the first delta or after the last.
      storage.replaceCharacters(run, QString());
      next = run.location;
    } else if (run.length >= 2) {
      storage.replaceCharacters(run, footerString());
      next = run.location + 1;
    }
    measure();
    if (next >= windowStart + windowLength) break;
    position = next;
  }
}

void insert(TextStorage& storage, const DiffTextUpdateAction::Insert& action, DeltaRangeCaching& ranges) {
  TextRange afterRange;  // none: the front
  if (action.after) {
    if (const auto after = ranges.deltaRange(*action.after, storage.attributedString())) afterRange = *after;
  }
  qsizetype location = afterRange.end();
  if (location >= 1) {
    storage.replaceCharacters({location, 0}, footerString());
    ++location;
  }
  const qsizetype length = replaceWithText(storage, {location, 0}, action.cooked.richText);
  const TextRange placed{location, length};
  ranges.setDeltaRange(action.cooked.delta, placed);
  repairFootersAround(storage, afterRange.location, length, {afterRange, placed});
}

void replace(TextStorage& storage, const DiffTextUpdateAction::Replace& action, DeltaRangeCaching& ranges) {
  const auto range = ranges.deltaRange(action.old, storage.attributedString());
  if (!range) return;
  storage.removeAttribute(deltaAndHeaderAttribute(), *range);
  const qsizetype length = replaceWithText(storage, *range, action.replacement.richText);
  // Recorded under the old delta: the look-up checks the text and finds the
  // new delta there.
  const TextRange placed{range->location, length};
  ranges.setDeltaRange(action.old, placed);
  repairFootersAround(storage, range->location, length, {placed});
}

void remove(TextStorage& storage, const DiffTextUpdateAction::Delete& action, DeltaRangeCaching& ranges) {
  const auto range = ranges.deltaRange(action.delta, storage.attributedString());
  if (!range) return;
  storage.removeAttribute(deltaAndHeaderAttribute(), *range);
  storage.replaceCharacters(*range, QString());
  ranges.setDeltaRange(action.delta, std::nullopt);
  repairFooters(storage, range->location, 0);
}

}  // namespace

void applyUpdateAction(TextStorage& storage, const DiffTextUpdateAction& action, DeltaRangeCaching& ranges) {
  const EditingBatch batch(storage);
  std::visit(
      [&](const auto& change) {
        using Change = std::decay_t<decltype(change)>;
        if constexpr (std::is_same_v<Change, DiffTextUpdateAction::Insert>) {
          insert(storage, change, ranges);
        } else if constexpr (std::is_same_v<Change, DiffTextUpdateAction::Replace>) {
          replace(storage, change, ranges);
        } else {
          remove(storage, change, ranges);
        }
      },
      action.change);
}

void repairFooters(TextStorage& storage, qsizetype location, qsizetype length) {
  repairFootersAround(storage, location, length, {});
}

}  // namespace vantry
