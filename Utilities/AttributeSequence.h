#pragma once

#include "platform/AttributeKey.h"
#include "platform/AttributeValue.h"
#include "platform/AttributedString.h"
#include "platform/TextRange.h"

#include <QString>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vantry {

// How a sequence reads the values it yields: as shared objects of T, or, for
// `platform::AttributeValue`, as values of any type.
template <class T>
struct AttributeRead {
  using Value = std::shared_ptr<const T>;
  static Value read(const platform::AttributeValue& value) { return value.as<T>(); }
  static const void* identity(const Value& value) { return value.get(); }
};

template <>
struct AttributeRead<platform::AttributeValue> {
  using Value = platform::AttributeValue;
  static Value read(const platform::AttributeValue& value) { return value; }
  static const void* identity(const Value& value) { return value.object(); }
};

// The iterator of a sequence that is its own iterator, for range-for: it
// advances the sequence itself, so a sequence is walked once.
template <class Sequence>
class SequenceIterator {
 public:
  using Element = typename Sequence::Element;
  using value_type = Element;
  using difference_type = std::ptrdiff_t;

  SequenceIterator() = default;
  explicit SequenceIterator(Sequence* sequence) : m_sequence(sequence), m_current(sequence->next()) {}

  const Element& operator*() const { return *m_current; }
  const Element* operator->() const { return &*m_current; }
  SequenceIterator& operator++() {
    m_current = m_sequence->next();
    return *this;
  }
  void operator++(int) { ++*this; }
  bool operator==(std::default_sentinel_t) const { return !m_current; }

 private:
  Sequence* m_sequence = nullptr;
  std::optional<Element> m_current;
};

namespace detail {

// What the forward and the reverse attribute sequence share: the look-up of
// a value and the choice of the runs that are returned.
template <class T>
class AttributeWalk {
 public:
  using Value = typename AttributeRead<T>::Value;
  struct Element {
    Value attribute;
    platform::TextRange range;
  };

 protected:
  AttributeWalk(const platform::AttributedString& attributedString, platform::AttributeKey key,
                std::vector<platform::TextRange> searchRanges, bool contiguousRanges)
      : m_attributedString(&attributedString),
        m_key(key),
        m_contiguousRanges(contiguousRanges),
        m_searchRanges(std::move(searchRanges)) {}

  static std::vector<platform::TextRange> wholeOr(const platform::AttributedString& attributedString,
                                                  std::optional<platform::TextRange> searchRange) {
    return {searchRange.value_or(platform::TextRange{0, attributedString.length()})};
  }

  // The value at `index`; moves `m_range` to the run found there.
  Value lookUp(qsizetype index) {
    platform::TextRange found;
    const platform::AttributeValue value =
        m_contiguousRanges ? m_attributedString->attribute(
                                 m_key, index, &found, platform::TextRange{0, m_attributedString->length()})
                           : m_attributedString->attribute(m_key, index, &found);
    m_range = found;
    return AttributeRead<T>::read(value);
  }

  // The run just looked up, when it is returned.
  std::optional<Element> accept(const Value& value) {
    if (!value) return std::nullopt;
    if (!m_contiguousRanges && m_lastFoundAttribute &&
        AttributeRead<T>::identity(value) == AttributeRead<T>::identity(*m_lastFoundAttribute)) {
      return std::nullopt;
    }
    m_lastFoundAttribute = value;
    if (m_range == m_lastFoundRange) return std::nullopt;
    m_lastFoundRange = m_range;
    return Element{value, *m_range};
  }

  // The next search range, or none when the list is used up.
  std::optional<platform::TextRange> takeSearchRange() {
    if (m_nextSearchRange == m_searchRanges.size()) return std::nullopt;
    return m_searchRanges[m_nextSearchRange++];
  }

  const platform::AttributedString* m_attributedString;
  platform::AttributeKey m_key;
  bool m_contiguousRanges;
  std::vector<platform::TextRange> m_searchRanges;
  size_t m_nextSearchRange = 0;
  std::optional<platform::TextRange> m_currentSearchRange;
  std::optional<platform::TextRange> m_range;
  std::optional<platform::TextRange> m_lastFoundRange;
  std::optional<Value> m_lastFoundAttribute;
};

}  // namespace detail

// The runs of one key of an attributed string within search ranges, in text
// order, each (value, run range) once; values that are not of type T count
// as missing. With `contiguousRanges` a run is the longest effective range
// over the whole string, else the run as stored, and a value that is the very
// same object as the one returned last is skipped. A returned range may reach
// outside its search range. The string must outlive the sequence and must not
// change while it is walked.
template <class T>
class AttributeSequence : public detail::AttributeWalk<T> {
  using Walk = detail::AttributeWalk<T>;

 public:
  using typename Walk::Element;

  AttributeSequence(const platform::AttributedString& attributedString, platform::AttributeKey key,
                    std::vector<platform::TextRange> searchRanges, bool contiguousRanges)
      : Walk(attributedString, key, std::move(searchRanges), contiguousRanges) {}
  // One search range; none means the whole string.
  AttributeSequence(const platform::AttributedString& attributedString, platform::AttributeKey key,
                    std::optional<platform::TextRange> searchRange = std::nullopt,
                    bool contiguousRanges = false)
      : Walk(attributedString, key, Walk::wholeOr(attributedString, searchRange), contiguousRanges) {}

  std::optional<Element> next() {
    for (;;) {
      if (!this->m_currentSearchRange) {
        this->m_currentSearchRange = this->takeSearchRange();
        if (!this->m_currentSearchRange) return std::nullopt;
        // A search range that starts before the text is walked from its start.
        this->m_range = platform::TextRange{std::max<qsizetype>(this->m_currentSearchRange->location, 0), 0};
      }
      const qsizetype position = this->m_range->end();
      if (position >= this->m_currentSearchRange->end() || position >= this->m_attributedString->length()) {
        this->m_currentSearchRange.reset();
        continue;
      }
      if (auto element = this->accept(this->lookUp(position))) return element;
    }
  }

  SequenceIterator<AttributeSequence> begin() { return SequenceIterator<AttributeSequence>(this); }
  std::default_sentinel_t end() const { return {}; }
};

// The mirror of `AttributeSequence`: the last search range first, each from
// its end towards its start.
template <class T>
class ReverseAttributeSequence : public detail::AttributeWalk<T> {
  using Walk = detail::AttributeWalk<T>;

 public:
  using typename Walk::Element;

  ReverseAttributeSequence(const platform::AttributedString& attributedString, platform::AttributeKey key,
                           std::vector<platform::TextRange> searchRanges, bool contiguousRanges)
      : Walk(attributedString, key, reversed(std::move(searchRanges)), contiguousRanges) {}
  ReverseAttributeSequence(const platform::AttributedString& attributedString, platform::AttributeKey key,
                           std::optional<platform::TextRange> searchRange = std::nullopt,
                           bool contiguousRanges = false)
      : Walk(attributedString, key, Walk::wholeOr(attributedString, searchRange), contiguousRanges) {}

  std::optional<Element> next() {
    for (;;) {
      if (!this->m_currentSearchRange) {
        this->m_currentSearchRange = this->takeSearchRange();
        if (!this->m_currentSearchRange) return std::nullopt;
        this->m_range = platform::TextRange{this->m_currentSearchRange->end(), 0};
      }
      const qsizetype position = this->m_range->location;
      if (position <= this->m_currentSearchRange->location || position <= 0 ||
          position > this->m_attributedString->length()) {
        this->m_currentSearchRange.reset();
        continue;
      }
      if (auto element = this->accept(this->lookUp(position - 1))) return element;
    }
  }

  SequenceIterator<ReverseAttributeSequence> begin() {
    return SequenceIterator<ReverseAttributeSequence>(this);
  }
  std::default_sentinel_t end() const { return {}; }

 private:
  static std::vector<platform::TextRange> reversed(std::vector<platform::TextRange> ranges) {
    std::reverse(ranges.begin(), ranges.end());
    return ranges;
  }
};

// An `AttributeSequence` of values of any type; no search ranges means the
// whole string.
AttributeSequence<platform::AttributeValue> attributes(
    const platform::AttributedString& attributedString, platform::AttributeKey key,
    std::optional<std::vector<platform::TextRange>> searchRanges, bool contiguousRanges);

// Every value of `key` in the whole string, in text order, one per longest run.
std::vector<platform::AttributeValue> values(const platform::AttributedString& attributedString,
                                             platform::AttributeKey key);

// The (value, longest run range) pairs of `key` within `range` (the whole
// string when none; a range reaching outside the text is cut to it), in text
// order, every range clipped to the range; runs without a value are left out.
std::vector<std::pair<platform::AttributeValue, platform::TextRange>> valuesAndRanges(
    const platform::AttributedString& attributedString, platform::AttributeKey key,
    std::optional<platform::TextRange> range = std::nullopt);

// The text of `range`; none when it does not lie on valid positions of the text.
std::optional<QString> substring(const platform::AttributedString& attributedString,
                                 platform::TextRange range);

}  // namespace vantry
