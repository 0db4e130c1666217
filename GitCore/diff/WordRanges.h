#pragma once

#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

namespace vantry {

// A run of characters (grapheme clusters): half-open, in character counts
// from the start of the compared slice. GraphemeIndex turns them into
// UTF-16 offsets.
struct CharacterRange {
  qsizetype location = 0;
  qsizetype length = 0;
  qsizetype end() const { return location + length; }
  friend bool operator==(const CharacterRange&, const CharacterRange&) = default;
};

using WordRanges = std::pair<std::vector<CharacterRange>, std::vector<CharacterRange>>;

// The longest text, in characters, that still gets word marks.
inline constexpr qsizetype kMaxWordRangeCharacters = 10000;

// The words that differ between two slices: both are split into word
// tokens, a minimal token-level difference is taken, and removed and
// inserted tokens become merged character ranges in the old and new slice.
// A zero-length range marks where the other side's change sits. With
// `ignoringLastCharacter` each slice's last character is left out first.
// Slices longer than kMaxWordRangeCharacters get no ranges. Characters are
// compared under canonical equivalence.
WordRanges changedWordRanges(QStringView oldText, QStringView newText, bool ignoringLastCharacter);

// The tokens of a text as UTF-16 slices: each maximal run of alphanumeric
// characters (holding a letter, mark or number) and each other character.
std::vector<QStringView> wordTokens(QStringView text);

}  // namespace vantry
