#include "GitCore/diff/WordRanges.h"

#include "GitCore/diff/GraphemeIndex.h"

#include <QHashFunctions>
#include <QList>

#include <algorithm>
#include <vector>

namespace vantry {

namespace {

bool isAlphanumericScalar(char32_t scalar) {
  if (QChar::isLetterOrNumber(scalar)) return true;
  // Marks all lie above.
  if (scalar < 0x300) return false;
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
  QStringView key;       // canonically composed text, for equality
  std::size_t hash = 0;  // of the key, so that most unequal tokens differ in it
  qsizetype length = 0;  // in characters
  bool operator==(const Token& other) const { return hash == other.hash && key == other.key; }
};

// The tokens of a text and the composed forms their keys point into when
// they are not the text's own characters.
struct Tokens {
  std::vector<Token> tokens;
  std::vector<QString> composed;
};

using Spans = std::vector<std::pair<qsizetype, qsizetype>>;

// The tokens of the first `characterCount` characters, as half-open
// character spans, into `spans`.
void tokenSpans(QStringView text, const GraphemeIndex& characters, qsizetype characterCount, Spans& spans) {
  spans.clear();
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
}

QStringView sliceOf(QStringView text, const GraphemeIndex& characters, std::pair<qsizetype, qsizetype> span) {
  const qsizetype from = characters.utf16Offset(span.first);
  return text.mid(from, characters.utf16Offset(span.second) - from);
}

// Tokens keep views of `text`, which must outlive them.
void tokenize(QStringView text, const GraphemeIndex& characters, qsizetype characterCount, Spans& spans,
              Tokens& result) {
  tokenSpans(text, characters, characterCount, spans);
  result.tokens.clear();
  result.composed.clear();
  result.tokens.reserve(spans.size());
  for (const auto& span : spans) {
    QStringView key = sliceOf(text, characters, span);
    // ASCII is its own composed form.
    if (!isAscii(key)) {
      // A string's characters stay where they are when it moves.
      result.composed.push_back(key.toString().normalized(QString::NormalizationForm_C));
      key = result.composed.back();
    }
    result.tokens.push_back(Token{key, qHash(key), span.second - span.first});
  }
}

// A minimal edit script between two token lists by Myers's algorithm in
// linear space (the middle-snake bisection): marks removed old positions and
// inserted new positions.
class MyersScript {
 public:
  // The vectors it works in, kept from one script to the next.
  struct Space {
    std::vector<char> removed;
    std::vector<char> inserted;
    std::vector<qsizetype> forward;
    std::vector<qsizetype> backward;
  };

  MyersScript(const std::vector<Token>& a, const std::vector<Token>& b, Space& space)
      : m_a(a),
        m_b(b),
        m_removed(space.removed),
        m_inserted(space.inserted),
        m_forward(space.forward),
        m_backward(space.backward) {
    m_removed.assign(a.size(), false);
    m_inserted.assign(b.size(), false);
    const size_t max = a.size() + b.size() + 2;
    m_forward.assign(2 * max + 1, 0);
    m_backward.assign(2 * max + 1, 0);
    compare(0, qsizetype(a.size()), 0, qsizetype(b.size()));
  }
  const std::vector<char>& removed() const { return m_removed; }
  const std::vector<char>& inserted() const { return m_inserted; }

 private:
  bool same(qsizetype x, qsizetype y) const { return m_a[size_t(x)] == m_b[size_t(y)]; }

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
  std::vector<char>& m_removed;
  std::vector<char>& m_inserted;
  std::vector<qsizetype>& m_forward;
  std::vector<qsizetype>& m_backward;
};

// What a comparison works in, kept per thread so that comparing the many
// short line pairs of a diff costs no allocation each; a long comparison's
// room is given back after it.
struct Scratch {
  Spans spans;
  Tokens oldTokens;
  Tokens newTokens;
  MyersScript::Space script;

  void trim() {
    constexpr size_t kKept = 4096;
    const auto release = [](auto& vector) {
      if (vector.capacity() > kKept) std::decay_t<decltype(vector)>().swap(vector);
    };
    release(spans);
    release(oldTokens.tokens);
    release(newTokens.tokens);
    oldTokens.composed.clear();
    newTokens.composed.clear();
    release(script.removed);
    release(script.inserted);
    release(script.forward);
    release(script.backward);
  }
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
  Spans spans;
  tokenSpans(text, characters, characters.count(), spans);
  for (const auto& span : spans) {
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
  thread_local Scratch scratch;
  tokenize(oldText, oldCharacters, oldCount, scratch.spans, scratch.oldTokens);
  tokenize(newText, newCharacters, newCount, scratch.spans, scratch.newTokens);
  const std::vector<Token>& oldTokens = scratch.oldTokens.tokens;
  const std::vector<Token>& newTokens = scratch.newTokens.tokens;
  const MyersScript script(oldTokens, newTokens, scratch.script);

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
  scratch.trim();
  return result;
}

}  // namespace vantry
