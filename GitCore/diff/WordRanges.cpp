#include "GitCore/diff/WordRanges.h"

#include "GitCore/diff/GraphemeIndex.h"

#include <QList>

#include <algorithm>
#include <vector>

namespace vantry {

namespace {

bool isAlphanumericScalar(char32_t scalar) {
  if (QChar::isLetterOrNumber(scalar)) return true;
  const QChar::Category category = QChar::category(scalar);
  return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
         category == QChar::Mark_Enclosing;
}

bool isAlphanumericCharacter(QStringView character) {
  // Most characters are one code unit, read without converting the slice.
  if (character.size() == 1 && !character.front().isSurrogate())
    return isAlphanumericScalar(character.front().unicode());
  for (const char32_t scalar : character.toUcs4()) {
    if (isAlphanumericScalar(scalar)) return true;
  }
  return false;
}

bool isAscii(QStringView text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

struct Token {
  QString key;           // canonically composed text, for equality
  qsizetype length = 0;  // in characters
};

// The tokens of the first `characterCount` characters, as half-open
// character spans.
std::vector<std::pair<qsizetype, qsizetype>> tokenSpans(QStringView text, const GraphemeIndex& characters,
                                                        qsizetype characterCount) {
  std::vector<std::pair<qsizetype, qsizetype>> spans;
  qsizetype start = 0;
  const auto flush = [&](qsizetype end) {
    if (end > start) spans.emplace_back(start, end);
    start = end;
  };
  for (qsizetype i = 0; i < characterCount; ++i) {
    const qsizetype from = characters.utf16Offset(i);
    if (!isAlphanumericCharacter(text.mid(from, characters.utf16Offset(i + 1) - from))) {
      flush(i);
      flush(i + 1);
    }
  }
  flush(characterCount);
  return spans;
}

QStringView sliceOf(QStringView text, const GraphemeIndex& characters, std::pair<qsizetype, qsizetype> span) {
  const qsizetype from = characters.utf16Offset(span.first);
  return text.mid(from, characters.utf16Offset(span.second) - from);
}

std::vector<Token> tokenize(QStringView text, const GraphemeIndex& characters, qsizetype characterCount) {
  std::vector<Token> tokens;
  for (const auto& span : tokenSpans(text, characters, characterCount)) {
    const QStringView slice = sliceOf(text, characters, span);
    // ASCII is its own composed form.
    QString key =
        isAscii(slice) ? slice.toString() : slice.toString().normalized(QString::NormalizationForm_C);
    tokens.push_back(Token{std::move(key), span.second - span.first});
  }
  return tokens;
}

// A minimal edit script between two token lists by Myers's algorithm in
// linear space (the middle-snake bisection): marks removed old positions and
// inserted new positions.
class MyersScript {
 public:
  MyersScript(const std::vector<Token>& a, const std::vector<Token>& b)
      : m_a(a), m_b(b), m_removed(a.size(), false), m_inserted(b.size(), false) {
    const size_t max = a.size() + b.size() + 2;
    m_forward.assign(2 * max + 1, 0);
    m_backward.assign(2 * max + 1, 0);
    compare(0, qsizetype(a.size()), 0, qsizetype(b.size()));
  }
  const std::vector<bool>& removed() const { return m_removed; }
  const std::vector<bool>& inserted() const { return m_inserted; }

 private:
  bool same(qsizetype x, qsizetype y) const { return m_a[size_t(x)].key == m_b[size_t(y)].key; }

  void compare(qsizetype aLow, qsizetype aHigh, qsizetype bLow, qsizetype bHigh) {
    while (aLow < aHigh && bLow < bHigh && same(aLow, bLow)) ++aLow, ++bLow;
    while (aLow < aHigh && bLow < bHigh && same(aHigh - 1, bHigh - 1)) --aHigh, --bHigh;
    if (aLow == aHigh) {
      for (qsizetype y = bLow; y < bHigh; ++y) m_inserted[size_t(y)] = true;
      return;
    }
    if (bLow == bHigh) {
      for (qsizetype x = aLow; x < aHigh; ++x) m_removed[size_t(x)] = true;
      return;
    }
    const auto [x, y] = middleSnake(aLow, aHigh, bLow, bHigh);
    compare(aLow, x, bLow, y);
    compare(x, aHigh, y, bHigh);
  }

  // A point on a shortest edit path strictly splitting the problem.
  std::pair<qsizetype, qsizetype> middleSnake(qsizetype aLow, qsizetype aHigh, qsizetype bLow,
                                              qsizetype bHigh) {
    const qsizetype n = aHigh - aLow, m = bHigh - bLow;
    const qsizetype delta = n - m;
    const bool odd = (delta & 1) != 0;
    const qsizetype offset = qsizetype(m_forward.size() / 2);
    const qsizetype maxD = (n + m + 1) / 2;
    auto& forward = m_forward;
    auto& backward = m_backward;
    forward[size_t(offset + 1)] = 0;
    backward[size_t(offset + 1)] = 0;
    for (qsizetype d = 0; d <= maxD; ++d) {
      for (qsizetype k = -d; k <= d; k += 2) {
        qsizetype x =
            (k == -d || (k != d && forward[size_t(offset + k - 1)] < forward[size_t(offset + k + 1)]))
                ? forward[size_t(offset + k + 1)]
                : forward[size_t(offset + k - 1)] + 1;
        qsizetype y = x - k;
        while (x < n && y < m && same(aLow + x, bLow + y)) ++x, ++y;
        forward[size_t(offset + k)] = x;
        const qsizetype c = delta - k;
        if (odd && c >= -(d - 1) && c <= d - 1 && x + backward[size_t(offset + c)] >= n) {
          return {aLow + x, bLow + y};
        }
      }
      for (qsizetype k = -d; k <= d; k += 2) {
        qsizetype x =
            (k == -d || (k != d && backward[size_t(offset + k - 1)] < backward[size_t(offset + k + 1)]))
                ? backward[size_t(offset + k + 1)]
                : backward[size_t(offset + k - 1)] + 1;
        qsizetype y = x - k;
        while (x < n && y < m && same(aHigh - 1 - x, bHigh - 1 - y)) ++x, ++y;
        backward[size_t(offset + k)] = x;
        const qsizetype c = delta - k;
        if (!odd && c >= -d && c <= d && x + forward[size_t(offset + c)] >= n) {
          return {aHigh - x, bHigh - y};
        }
      }
    }
    return {aLow + n / 2, bLow + std::min(m, n / 2)};
  }

  const std::vector<Token>& m_a;
  const std::vector<Token>& m_b;
  std::vector<bool> m_removed;
  std::vector<bool> m_inserted;
  std::vector<qsizetype> m_forward;
  std::vector<qsizetype> m_backward;
};

// Appends a range, merging it into the last one when it starts where that
// one ends.
void appendRange(std::vector<CharacterRange>& ranges, qsizetype location, qsizetype length) {
  if (!ranges.empty() && ranges.back().end() == location) {
    ranges.back().length += length;
  } else {
    ranges.push_back({location, length});
  }
}

}  // namespace

std::vector<QStringView> wordTokens(QStringView text) {
  const GraphemeIndex characters(text);
  std::vector<QStringView> tokens;
  for (const auto& span : tokenSpans(text, characters, characters.count())) {
    tokens.push_back(sliceOf(text, characters, span));
  }
  return tokens;
}

WordRanges changedWordRanges(QStringView oldText, QStringView newText, bool ignoringLastCharacter) {
  const GraphemeIndex oldCharacters(oldText), newCharacters(newText);
  if (oldCharacters.count() > kMaxWordRangeCharacters || newCharacters.count() > kMaxWordRangeCharacters)
    return {};
  const qsizetype oldCount = std::max<qsizetype>(0, oldCharacters.count() - (ignoringLastCharacter ? 1 : 0));
  const qsizetype newCount = std::max<qsizetype>(0, newCharacters.count() - (ignoringLastCharacter ? 1 : 0));
  const std::vector<Token> oldTokens = tokenize(oldText, oldCharacters, oldCount);
  const std::vector<Token> newTokens = tokenize(newText, newCharacters, newCount);
  const MyersScript script(oldTokens, newTokens);

  WordRanges result;
  auto& [oldRanges, newRanges] = result;
  size_t i = 0, j = 0;
  qsizetype p = 0, q = 0;  // characters before token i and token j
  while (i < oldTokens.size() || j < newTokens.size()) {
    const bool removed = i < oldTokens.size() && script.removed()[i];
    const bool inserted = j < newTokens.size() && script.inserted()[j];
    if (removed) {
      appendRange(oldRanges, p, oldTokens[i].length);
      if (!inserted) appendRange(newRanges, q, 0);
      p += oldTokens[i].length;
      ++i;
    }
    if (inserted) {
      appendRange(newRanges, q, newTokens[j].length);
      if (!removed) appendRange(oldRanges, p, 0);
      q += newTokens[j].length;
      ++j;
    }
    if (!removed && !inserted) {
      p += oldTokens[i].length;
      q += newTokens[j].length;
      ++i, ++j;
    }
  }
  return result;
}

}  // namespace vantry
