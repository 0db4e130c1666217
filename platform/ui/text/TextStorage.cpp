/*
 * Wraps an attributed string and reports its changes through one signal. Each mutator changes the
 * string first and then calls noteEdit(), which merges the change into a single pending edit;
 * flush() emits that at once, or when the outermost endEditing() is reached. The range reported is
 * in the text after the edits, so the replaced stretch ended at the range's end minus the delta.
 */
#include "platform/ui/text/TextStorage.h"

#include <algorithm>
#include <stdexcept>

namespace platform::ui {

TextStorage::TextStorage(QObject* parent) : QObject(parent) {}

// The result can be longer than asked, by one unit at each end that cuts a surrogate pair. With a
// pair at units 1 and 2, asking for {2, 1} gives {1, 2}.
QString TextStorage::text(TextRange range) const {
  if (range.location < 0 || range.length < 0 || range.end() > length()) {
    throw std::out_of_range("TextStorage::text: range outside the text");
  }
  if (std::optional<QString> text = m_string.substring(range)) return *text;
  // An end falls inside a surrogate pair: take the whole pair.
  const auto splits = [this](qsizetype boundary) {
    const std::optional<QString> pair = m_string.substring(TextRange{boundary - 1, 2});
    return pair && pair->at(0).isHighSurrogate() && pair->at(1).isLowSurrogate();
  };
  TextRange wide = range;
  if (wide.location > 0 && wide.location < length() && splits(wide.location)) {
    --wide.location;
    ++wide.length;
  }
  if (wide.end() > 0 && wide.end() < length() && splits(wide.end())) ++wide.length;
  return m_string.substring(wide).value_or(QString());
}

void TextStorage::setAttributedString(AttributedString string) {
  // Taken before the assignment, as the edit is described by the length it replaces.
  const qsizetype oldLength = length();
  m_string = std::move(string);
  noteEdit(Edit::characters, TextRange{0, oldLength}, length());
}

void TextStorage::replaceCharacters(TextRange range, const QString& text) {
  m_string.replaceCharacters(range, text);
  noteEdit(Edit::characters, range, text.size());
}

void TextStorage::replaceCharacters(TextRange range, const AttributedString& text) {
  m_string.replaceCharacters(range, text);
  noteEdit(Edit::characters, range, text.length());
}

void TextStorage::setAttributes(const Attributes& attributes, TextRange range) {
  m_string.setAttributes(attributes, range);
  noteEdit(Edit::attributes, range, range.length);
}

void TextStorage::addAttribute(AttributeKey key, const AttributeValue& value, TextRange range) {
  m_string.addAttribute(key, value, range);
  noteEdit(Edit::attributes, range, range.length);
}

void TextStorage::removeAttribute(AttributeKey key, TextRange range) {
  m_string.removeAttribute(key, range);
  noteEdit(Edit::attributes, range, range.length);
}

void TextStorage::addAttributes(const std::vector<std::pair<TextRange, Attributes>>& values) {
  m_string.addAttributes(values);
  if (values.empty()) return;
  // Reports one stretch from the first range to the last, gaps included: {2, 3} and {10, 4} give
  // {2, 12}. This needs the ranges in text order.
  const qsizetype start = values.front().first.location;
  const TextRange changed{start, values.back().first.end() - start};
  noteEdit(Edit::attributes, changed, changed.length);
}

void TextStorage::beginEditing() { ++m_batchDepth; }

void TextStorage::endEditing() {
  Q_ASSERT(m_batchDepth > 0);
  if (m_batchDepth > 0 && --m_batchDepth == 0) flush();
}

// `replaced` is in the text as it stood just before this edit, with earlier edits of the batch
// applied. Example: replacing {10, 2} by 5 characters leaves {10, 5} pending with delta 3;
// replacing {4, 3} by 1 then moves that to [8, 13) and joins it with [4, 5), giving {4, 9} with
// delta 1.
void TextStorage::noteEdit(Edit kind, TextRange replaced, qsizetype newLength) {
  const qsizetype delta = newLength - replaced.length;
  // The mask tells whether an edit is pending; the delta cannot, being 0 for attribute changes.
  if (!m_pendingMask) {
    m_pendingRange = TextRange{replaced.location, newLength};
  } else {
    // Carry the stretch changed so far over this edit, then join the two.
    const TextRange old = m_pendingRange;
    const qsizetype replacedEnd = replaced.end();
    const qsizetype newEnd = replaced.location + newLength;
    // An end of the pending stretch stays put before the edit, shifts by delta behind it, and
    // snaps to the edit's own boundary when inside it.
    const qsizetype start = old.location <= replaced.location ? old.location
                            : old.location >= replacedEnd     ? old.location + delta
                                                              : replaced.location;
    const qsizetype end = old.end() <= replaced.location ? old.end()
                          : old.end() >= replacedEnd     ? old.end() + delta
                                                         : newEnd;
    const qsizetype joinedStart = std::min(start, replaced.location);
    m_pendingRange = TextRange{joinedStart, std::max(end, newEnd) - joinedStart};
  }
  m_pendingMask |= kind;
  m_pendingDelta += delta;
  if (m_batchDepth == 0) flush();
}

void TextStorage::flush() {
  if (!m_pendingMask) return;
  const EditMask mask = m_pendingMask;
  const TextRange range = m_pendingRange;
  const qsizetype delta = m_pendingDelta;
  // Cleared before the signal, so that a slot editing the storage starts a new pending edit and
  // does not report this one again.
  m_pendingMask = {};
  m_pendingRange = {};
  m_pendingDelta = 0;
  Q_EMIT edited(mask, range, delta);
}

}  // namespace platform::ui
