#pragma once

#include "GitCore/diff/GraphemeIndex.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace vantry {

// A text as a user counts its characters for similarity: one id per
// extended grapheme cluster, equal for canonically equivalent clusters (a CR
// LF pair is one cluster). Counts become UTF-16 offsets through
// GraphemeIndex.
class GraphemeText {
 public:
  explicit GraphemeText(QStringView text);

  qsizetype size() const { return qsizetype(m_ids.size()); }
  bool isEmpty() const { return m_ids.empty(); }
  char32_t id(qsizetype index) const { return m_ids[size_t(index)]; }
  const std::vector<char32_t>& ids() const { return m_ids; }

 private:
  std::vector<char32_t> m_ids;
};

// `text` in a form that is equal for canonically equivalent texts.
QString canonicalForm(QStringView text);

// Whether two texts are equal under canonical equivalence.
bool canonicallyEqual(QStringView a, QStringView b);

// Whether every code unit of `text` is below U+0080.
bool isAscii(QStringView text);

// The number of grapheme clusters of `text`.
qsizetype graphemeCount(QStringView text);

// Whether `text` holds more than `limit` grapheme clusters; of a long text
// it reads a stretch of about twice `limit` code units, unless its
// characters are longer than that.
bool exceedsCharacters(QStringView text, qsizetype limit);

// The character index of `text` when some character of it is more than
// one code unit; none when its character positions are its UTF-16 offsets.
std::optional<GraphemeIndex> multiUnitCharacterIndex(QStringView text);

}  // namespace vantry
