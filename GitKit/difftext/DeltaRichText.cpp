/*
 * Keeps a delta's text behind a mutex and brings its font up to date lazily. Both ways of reading
 * take the lock and then apply the current font, so even these const methods may rewrite the
 * mutable text.
 */
#include "GitKit/difftext/DeltaRichText.h"

#include "platform/ui/text/TextAttributes.h"
#include "themes/FontManager.h"

#include <utility>

namespace vantry {

DeltaRichText::AttributedStringStore::AttributedStringStore(platform::AttributedString text,
                                                            std::optional<QFont> font)
    : m_font(std::move(font)), m_text(std::move(text)) {}

platform::AttributedString DeltaRichText::AttributedStringStore::attributedString() const {
  std::lock_guard lock(m_serial);
  applyCurrentFont();
  return m_text;
}

void DeltaRichText::AttributedStringStore::read(
    const std::function<void(const platform::AttributedString&)>& read) const {
  std::lock_guard lock(m_serial);
  applyCurrentFont();
  read(m_text);
}

void DeltaRichText::AttributedStringStore::applyCurrentFont() const {
  const QFont current = FontManager::font();
  // An unknown font compares unequal to every font, so the first read then applies the current one
  // to the whole text.
  if (m_font == current) return;
  m_font = current;
  if (!m_text.isEmpty())
    m_text.addAttribute(platform::ui::fontAttribute(), platform::AttributeValue::make(current),
                        {0, m_text.length()});
}

// Members initialise in declaration order: the length must stay declared before the store, whose
// initialiser moves the text away.
DeltaRichText::DeltaRichText(qsizetype hunkIndexOffset, Indexes indexes, platform::AttributedString text,
                             std::optional<QFont> font)
    : m_hunkIndexOffset(hunkIndexOffset),
      m_indexes(std::move(indexes)),
      m_length(text.length()),
      m_store(std::make_shared<AttributedStringStore>(std::move(text), std::move(font))) {}

}  // namespace vantry
