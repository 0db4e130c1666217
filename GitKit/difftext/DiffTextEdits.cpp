#include "GitKit/difftext/DiffTextEdits.h"

#include "GitKit/difftext/DiffTextAttributes.h"
#include "GitKit/difftext/FooterAttribute.h"
#include "platform/ui/text/TextStorage.h"

#include <algorithm>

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

void insert(TextStorage& storage, const DiffTextUpdateAction::Insert& action, DeltaRangeCaching& ranges) {
  qsizetype location = 0;
  qsizetype afterStart = 0;
  if (action.after) {
    if (const auto after = ranges.deltaRange(*action.after, storage.attributedString())) {
      location = after->end();
      afterStart = after->location;
    }
  }
  if (location >= 1) {
    storage.replaceCharacters({location, 0}, footerString());
    ++location;
  }
  const qsizetype length = replaceWithText(storage, {location, 0}, action.cooked.richText);
  ranges.setDeltaRange(action.cooked.delta, TextRange{location, length});
  repairFooters(storage, afterStart, length);
}

void replace(TextStorage& storage, const DiffTextUpdateAction::Replace& action, DeltaRangeCaching& ranges) {
  const auto range = ranges.deltaRange(action.old, storage.attributedString());
  if (!range) return;
  storage.removeAttribute(deltaAndHeaderAttribute(), *range);
  const qsizetype length = replaceWithText(storage, *range, action.replacement.richText);
  // Recorded under the old delta: the look-up checks the text and finds the
  // new delta there.
  ranges.setDeltaRange(action.old, TextRange{range->location, length});
  repairFooters(storage, range->location, length);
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
    TextRange run;
    const bool isDelta =
        bool(text.attribute(deltaAndHeaderAttribute(), position, &run, {position, text.length() - position})
                 .as<Delta>());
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

}  // namespace vantry
