#pragma once

#include "platform/TextRange.h"
#include "platform/ui/text/BlockSums.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <utility>
#include <vector>

namespace platform::ui {

class TextStorage;

// The paragraphs of a text: each ends after a line feed (a carriage return
// before it belongs to the same break), and the last one after the final
// line feed, empty when the text ends with one. A lone carriage return and
// the Unicode line and paragraph separators do not end a paragraph, so the
// paragraphs are the lines the engines count. Ranges are UTF-16 offsets.
class ParagraphIndex {
 public:
  // Which paragraphs an edit replaced: `removed` paragraphs from `first` on
  // gave way to `inserted` new ones.
  struct Change {
    qsizetype first = 0;
    qsizetype removed = 0;
    qsizetype inserted = 0;
  };

  ParagraphIndex();

  void reset(const TextStorage& storage);
  // Follows an edit announced by the storage (the range in the new text and
  // the change of length).
  Change update(const TextStorage& storage, TextRange range, qsizetype delta);

  qsizetype count() const { return m_lengths.size(); }
  qsizetype textLength() const { return m_lengths.total(); }
  // The paragraph holding `position` (0 <= position <= the text's length);
  // the end of the text belongs to the last paragraph.
  qsizetype paragraphAt(qsizetype position) const;
  qsizetype start(qsizetype paragraph) const { return m_lengths.prefix(paragraph); }
  // The paragraph's characters with its line break.
  TextRange range(qsizetype paragraph) const {
    return TextRange{start(paragraph), m_lengths.value(paragraph)};
  }
  const std::vector<std::uint32_t>& lengths() const { return m_lengths.values(); }

  // The length of the line break that ends `text` (a paragraph's
  // characters): 2 for CR LF, 1 for LF, else 0.
  static qsizetype breakLength(const QString& text);

 private:
  // The lengths of the paragraphs of the text that `pieces` make one after
  // the other, whose last paragraph ends at the end of the text whether or
  // not a line feed ends it. Throws std::length_error for a paragraph of
  // 2^32 characters or more.
  static void split(std::pair<QStringView, QStringView> pieces, std::vector<std::uint32_t>& lengths);

  // 32 bits a paragraph: a text of millions of lines keeps this per pane.
  BlockSums<std::uint32_t, qsizetype> m_lengths;
  // The new paragraphs of an edit, kept for the next so that an edit
  // allocates nothing for them.
  std::vector<std::uint32_t> m_replacement;
};

}  // namespace platform::ui
