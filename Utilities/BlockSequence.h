#pragma once

#include "Utilities/AttributeSequence.h"
#include "platform/AttributeKey.h"
#include "platform/AttributedString.h"
#include "platform/ParagraphStyle.h"
#include "platform/TextBlock.h"
#include "platform/TextRange.h"

#include <memory>
#include <optional>
#include <type_traits>

namespace vantry {

namespace detail {

// The first text block of class T that a paragraph-style run lists, with the
// run's range; runs whose style is the very same object as the run before
// are looked at once.
template <class T, class Styles>
class BlockWalk {
  static_assert(std::is_base_of_v<platform::TextBlock, T>, "a block sequence yields text blocks");

 public:
  struct Element {
    std::shared_ptr<T> block;
    platform::TextRange range;
  };

  std::optional<Element> next() {
    for (;;) {
      auto run = m_paragraphStyles.next();
      if (!run) {
        m_lastParagraphStyle.reset();
        return std::nullopt;
      }
      if (m_lastParagraphStyle && run->attribute.get() == m_lastParagraphStyle.get()) continue;
      m_lastParagraphStyle = run->attribute;
      for (const std::shared_ptr<platform::TextBlock>& block : run->attribute->textBlocks) {
        if (auto found = std::dynamic_pointer_cast<T>(block)) return Element{std::move(found), run->range};
      }
    }
  }

 protected:
  BlockWalk(const platform::AttributedString& attributedString,
            std::optional<platform::TextRange> searchRange)
      : m_paragraphStyles(attributedString, platform::AttributeKey::paragraphStyle(), searchRange, false) {}

 private:
  Styles m_paragraphStyles;
  std::shared_ptr<const platform::ParagraphStyle> m_lastParagraphStyle;
};

}  // namespace detail

// The text blocks of class T in the paragraph styles of an attributed string
// within the search range (the whole string when none), in text order, each
// with the range of the paragraph-style run that carries it. The string must
// outlive the sequence and must not change while it is walked.
template <class T>
class BlockSequence : public detail::BlockWalk<T, AttributeSequence<platform::ParagraphStyle>> {
 public:
  explicit BlockSequence(const platform::AttributedString& attributedString,
                         std::optional<platform::TextRange> searchRange = std::nullopt)
      : detail::BlockWalk<T, AttributeSequence<platform::ParagraphStyle>>(attributedString, searchRange) {}

  SequenceIterator<BlockSequence> begin() { return SequenceIterator<BlockSequence>(this); }
  std::default_sentinel_t end() const { return {}; }
};

// `BlockSequence` from the end of the search range towards its start.
template <class T>
class ReverseBlockSequence : public detail::BlockWalk<T, ReverseAttributeSequence<platform::ParagraphStyle>> {
 public:
  explicit ReverseBlockSequence(const platform::AttributedString& attributedString,
                                std::optional<platform::TextRange> searchRange = std::nullopt)
      : detail::BlockWalk<T, ReverseAttributeSequence<platform::ParagraphStyle>>(attributedString,
                                                                                 searchRange) {}

  SequenceIterator<ReverseBlockSequence> begin() { return SequenceIterator<ReverseBlockSequence>(this); }
  std::default_sentinel_t end() const { return {}; }
};

}  // namespace vantry
