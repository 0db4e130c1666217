#include "Keel2Core/merge/BoundaryMove.h"

#include "Keel2Core/compare/GraphemeText.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Core/merge/ConflictPieces.h"

#include <algorithm>

namespace vantry {

using platform::AttributedString;
using platform::TextRange;
using Component = DeconstructedConflict::Component;
using Kind = Component::Kind;

MergeSideProgress::MergeSideProgress(const QString& contents)
    : m_contents(contents), m_characters(multiUnitCharacterIndex(m_contents)) {}

qsizetype MergeSideProgress::characterCount() const {
  return m_characters ? m_characters->count() : m_contents.size();
}

qsizetype MergeSideProgress::utf16Offset(qsizetype characters) const {
  return m_characters ? m_characters->utf16Offset(characters)
                      : std::clamp<qsizetype>(characters, 0, m_contents.size());
}

void MergeSideProgress::advance(qsizetype characters) {
  m_readPosition = std::min(m_readPosition + std::max<qsizetype>(characters, 0), characterCount());
}

qsizetype MergeSideProgress::charactersIn(const TextSlice& text) const {
  // Units of the input's own buffer are its characters, whoever shares it.
  const bool ofContents = text.base.constData() == m_contents.constData() && 0 <= text.start &&
                          text.start <= text.end && text.end <= std::min(text.base.size(), m_contents.size());
  if (!m_characters && ofContents) return text.size();
  return graphemeCount(text.view());
}

bool MergeSideProgress::remainingStartsWith(QStringView text) const {
  if (text.isEmpty()) return true;
  const qsizetype start = utf16Offset(m_readPosition);
  const qsizetype end = utf16Offset(m_readPosition + graphemeCount(text));
  return canonicallyEqual(QStringView(m_contents).mid(start, end - start), text);
}

namespace {

// The side whose text moves: its last piece, that piece's last run (UTF-16,
// within the piece), its component at the conflict row and at the next row.
struct ChosenSide {
  AttributedString* piece;
  TextRange run;
  Component* component;
  const Component* next;
  MergeSideProgress* progress;
};

std::optional<SegmentAndRange> lastRun(const AttributedString& piece) {
  const std::optional<std::vector<SegmentAndRange>> runs = segmentsAndRanges(piece);
  if (!runs || runs->empty()) return std::nullopt;
  return runs->back();
}

std::optional<ChosenSide> chooseSide(MergeBuildState& state, Component& left, Component& right,
                                     const Component* nextLeft, const Component* nextRight) {
  if (state.pieces[MergePane::left].empty()) return std::nullopt;
  AttributedString& leftPiece = state.pieces[MergePane::left].back();
  const std::optional<SegmentAndRange> leftRun = lastRun(leftPiece);
  if (!leftRun || leftRun->first->type() != SegmentType::removal) return std::nullopt;
  if (!isEmptySegmentAt(leftPiece, leftRun->second.location)) {
    if (left.kind() == Kind::middleConflict) return std::nullopt;
    return ChosenSide{&leftPiece, leftRun->second, &left, nextLeft, &state.progress[Side::left]};
  }
  if (state.pieces[MergePane::right].empty() || right.kind() == Kind::middleConflict) return std::nullopt;
  AttributedString& rightPiece = state.pieces[MergePane::right].back();
  const std::optional<SegmentAndRange> rightRun = lastRun(rightPiece);
  if (!rightRun) return std::nullopt;
  return ChosenSide{&rightPiece, rightRun->second, &right, nextRight, &state.progress[Side::right]};
}

// A side list holds no middle conflict; a row that does not line up may.
QString sideTextOf(const Component* component) {
  if (!component || component->kind() == Kind::middleConflict) return {};
  return component->text().text();
}

// Takes the moved run's row out of all three panes. When another pane's
// run of that row holds text of its own, that text stays, and the moved run
// stays as a placeholder line so that the panes keep their rows.
void cutRow(MergeBuildState& state, const ChosenSide& side) {
  bool othersHoldText = false;
  for (const std::vector<AttributedString>& pane : state.pieces) {
    if (pane.empty() || &pane.back() == side.piece) continue;
    const std::optional<SegmentAndRange> run = lastRun(pane.back());
    if (run && !isEmptySegmentAt(pane.back(), run->second.location)) othersHoldText = true;
  }
  if (othersHoldText) {
    side.piece->replaceCharacters(side.run, QStringLiteral("\n"));
    addEmptySegmentAttribute(*side.piece, QStringLiteral("empty boundary move segment"),
                             {side.run.location, 1});
    return;
  }
  for (std::vector<AttributedString>& pane : state.pieces) {
    if (!pane.empty()) deleteLastSegmentRun(pane.back());
  }
}

}  // namespace

bool moveConflictBoundary(MergeBuildState& state, Component& left, Component& right,
                          const Component* nextLeft, const Component* nextRight) {
  const std::optional<ChosenSide> side = chooseSide(state, left, right, nextLeft, nextRight);
  if (!side) return false;
  const std::optional<QString> runText = side->piece->substring(side->run);
  if (!runText) return false;
  const TextSlice conflictText = side->component->text();
  const QString t = conflictText.text();
  const QString nextText = sideTextOf(side->next);
  const QString joined = *runText + nextText;
  const qsizetype match = t.isEmpty() ? 0 : joined.indexOf(t);
  // Only an occurrence that begins inside the run itself places the
  // conflict earlier; one that begins in the next text leaves it where it is.
  if (match < 0 || match >= runText->size()) return false;

  *side->component = Component::sideConflict(conflictText, t.isEmpty());
  if (match == 0) {
    cutRow(state, *side);
  } else {
    side->piece->replaceCharacters(side->run, joined.left(match));
  }

  const qsizetype matchEnd = match + t.size();
  QString moved;
  QString rest;
  if (matchEnd < runText->size()) {
    moved = runText->mid(matchEnd);
    rest = nextText;
  } else {
    rest = joined.mid(matchEnd);
  }
  const QString carried = side->progress->remainingStartsWith(t) ? moved + t + rest : moved + rest;
  if (!carried.isEmpty()) side->progress->carriedText = TextSlice(carried);
  return true;
}

}  // namespace vantry
