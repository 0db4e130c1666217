#include "Keel2Core/compare/GraphemeText.h"

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>

namespace vantry {

namespace {

// Ids of clusters that are not one code unit after decomposition; shared by
// every thread so that ids made on two threads compare.
char32_t internedId(const QString& decomposed) {
  static std::mutex mutex;
  static QHash<QString, char32_t> ids;
  const std::lock_guard lock(mutex);
  const auto found = ids.constFind(decomposed);
  if (found != ids.constEnd()) return *found;
  const char32_t id = char32_t(0x110000 + ids.size());
  ids.insert(decomposed, id);
  return id;
}

char32_t clusterId(QStringView cluster) {
  if (cluster.size() == 1 && cluster.front().unicode() < 0x80) return cluster.front().unicode();
  const QString decomposed = cluster.toString().normalized(QString::NormalizationForm_D);
  if (decomposed.size() == 1 && !decomposed.front().isSurrogate()) return decomposed.front().unicode();
  return internedId(decomposed);
}

}  // namespace

bool isAscii(QStringView text) {
  // Fixed stretches of code units joined without a branch each, so that the
  // compiler takes many at a time.
  constexpr qsizetype kStretch = 256;
  const char16_t* units = text.utf16();
  const qsizetype size = text.size();
  for (qsizetype from = 0; from < size; from += kStretch) {
    const qsizetype to = std::min(size, from + kStretch);
    std::uint16_t joined = 0;
    for (qsizetype index = from; index < to; ++index) joined |= std::uint16_t(units[index]);
    if (joined >= 0x80) return false;
  }
  return true;
}

GraphemeText::GraphemeText(QStringView text) {
  // Plain ASCII without a CR is its own ids, widened in one copy.
  if (isAscii(text) && !text.contains(u'\r')) {
    m_ids.assign(text.utf16(), text.utf16() + text.size());
    return;
  }
  m_ids.reserve(size_t(text.size()));
  if (isAscii(text)) {
    for (qsizetype index = 0; index < text.size(); ++index) {
      if (text[index] == u'\r' && index + 1 < text.size() && text[index + 1] == u'\n') {
        m_ids.push_back(clusterId(text.mid(index, 2)));
        ++index;
      } else {
        m_ids.push_back(text[index].unicode());
      }
    }
  } else {
    const GraphemeIndex characters(text);
    for (qsizetype k = 0; k < characters.count(); ++k)
      m_ids.push_back(clusterId(text.mid(characters.utf16Offset(k), characters.utf16Length(k, 1))));
  }
}

QString canonicalForm(QStringView text) {
  if (isAscii(text)) return text.toString();
  return text.toString().normalized(QString::NormalizationForm_D);
}

bool canonicallyEqual(QStringView a, QStringView b) {
  if (a == b) return true;
  if (isAscii(a) && isAscii(b)) return false;
  return a.toString().normalized(QString::NormalizationForm_D) ==
         b.toString().normalized(QString::NormalizationForm_D);
}

namespace {

// The count of a text in which only a CR LF pair joins (nothing from U+0300
// on); none for any other text, which needs the full index. Fixed stretches
// are tested without a branch per code unit, in counters as wide as a code
// unit, so that the compiler takes many at a time; only a stretch with a CR
// is walked for its pairs.
std::optional<qsizetype> simpleCount(QStringView text) {
  constexpr qsizetype kStretch = 256;
  const char16_t* units = text.utf16();
  const qsizetype size = text.size();
  qsizetype pairs = 0;
  for (qsizetype from = 0; from < size; from += kStretch) {
    const qsizetype to = std::min(size, from + kStretch);
    std::uint16_t joining = 0;
    std::uint16_t carriageReturns = 0;
    for (qsizetype index = from; index < to; ++index) {
      joining |= std::uint16_t(units[index] >= 0x300);
      carriageReturns += std::uint16_t(units[index] == u'\r');
    }
    if (joining) return std::nullopt;
    if (carriageReturns == 0) continue;
    // A pair counts at its CR, whose line feed may open the next stretch.
    for (qsizetype index = from; index < to; ++index)
      if (units[index] == u'\r' && index + 1 < size && units[index + 1] == u'\n') ++pairs;
  }
  return size - pairs;
}

}  // namespace

qsizetype graphemeCount(QStringView text) {
  // Counting needs no cluster ids.
  if (const std::optional<qsizetype> count = simpleCount(text)) return *count;
  return GraphemeIndex(text).count();
}

bool exceedsCharacters(QStringView text, qsizetype limit) {
  if (text.size() <= limit) return false;
  // The boundaries inside a stretch from the start are the text's own, so
  // more than `limit` characters in it are more in the text.
  const QStringView head = text.first(std::min(text.size(), 2 * (limit + 1)));
  if (graphemeCount(head) > limit) return true;
  return head.size() < text.size() && graphemeCount(text) > limit;
}

// Every character takes at least one code unit: as many characters as
// units leaves none with two.
std::optional<GraphemeIndex> multiUnitCharacterIndex(QStringView text) {
  if (const std::optional<qsizetype> count = simpleCount(text)) {
    if (*count == text.size()) return std::nullopt;
    return GraphemeIndex(text);
  }
  GraphemeIndex index(text);
  if (index.count() == text.size()) return std::nullopt;
  return index;
}

}  // namespace vantry
