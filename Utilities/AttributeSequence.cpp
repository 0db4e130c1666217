/*
 * Collects the values of one attribute key from an attributed string, either step by step through
 * a sequence or all at once into a vector. The functions that fill a vector finish reading the
 * string before they return, while the sequence keeps a pointer to it and reads it on each step.
 */
#include "Utilities/AttributeSequence.h"

namespace vantry {

using platform::AttributedString;
using platform::AttributeKey;
using platform::AttributeValue;
using platform::TextRange;

AttributeSequence<AttributeValue> attributes(const AttributedString& attributedString, AttributeKey key,
                                             std::optional<std::vector<TextRange>> searchRanges,
                                             bool contiguousRanges) {
  // No list and an empty list differ: without a list the whole string is walked, an empty list
  // yields nothing.
  if (!searchRanges)
    return AttributeSequence<AttributeValue>(attributedString, key, std::nullopt, contiguousRanges);
  return AttributeSequence<AttributeValue>(attributedString, key, std::move(*searchRanges), contiguousRanges);
}

std::vector<AttributeValue> values(const AttributedString& attributedString, AttributeKey key) {
  std::vector<AttributeValue> result;
  const qsizetype length = attributedString.length();
  for (qsizetype index = 0; index < length;) {
    TextRange run;
    // The limit starts at index, so each look-up covers only the text still ahead. The loop moves
    // on by run.end(), also over runs without a value: with a value on 0 to 4 of 10 characters, it
    // looks at 0 and 4 and returns one value.
    AttributeValue value = attributedString.attribute(key, index, &run, TextRange{index, length - index});
    if (value) result.push_back(std::move(value));
    index = run.end();
  }
  return result;
}

std::vector<std::pair<AttributeValue, TextRange>> valuesAndRanges(const AttributedString& attributedString,
                                                                  AttributeKey key,
                                                                  std::optional<TextRange> range) {
  std::vector<std::pair<AttributeValue, TextRange>> result;
  const TextRange whole{0, attributedString.length()};
  const std::optional<TextRange> searched = range ? whole.intersection(*range) : std::optional(whole);
  if (!searched) return result;
  attributedString.enumerateAttribute(key, *searched,
                                      [&result](const AttributeValue& value, TextRange run, bool&) {
                                        if (value) result.emplace_back(value, run);
                                      });
  return result;
}

std::optional<QString> substring(const AttributedString& attributedString, TextRange range) {
  return attributedString.substring(range);
}

}  // namespace vantry
