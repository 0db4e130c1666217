#pragma once

#include "platform/AttributeKey.h"
#include "platform/AttributeValue.h"
#include "platform/TextRange.h"

#include <vector>

namespace platform::ui {

// Attributes a text view draws over stretches of its text without them
// being part of the text: no edit of the storage, no undo. They follow the
// text's edits; an edit drops them from the characters it replaces.
class TemporaryAttributes {
 public:
  struct Span {
    TextRange range;
    AttributeKey key;
    AttributeValue value;
  };

  void add(AttributeKey key, const AttributeValue& value, TextRange range);
  void remove(AttributeKey key, TextRange range);
  void clear() { m_spans.clear(); }
  bool isEmpty() const { return m_spans.empty(); }

  // The spans that overlap `range`, clipped to it, in text order.
  std::vector<Span> spans(TextRange range) const;

  // Follows an edit: `range` in the new text, `delta` the change of length.
  void followEdit(TextRange range, qsizetype delta);

 private:
  std::vector<Span> m_spans;  // sorted by location; spans of one key never overlap
};

}  // namespace platform::ui
