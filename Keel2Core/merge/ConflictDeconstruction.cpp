#include "Keel2Core/merge/ConflictDeconstruction.h"

#include "Keel2Core/merge/MiddleConflictParser.h"
#include "Keel2Core/merge/SideConflictComponents.h"
#include "Utilities/CharacterSets.h"

namespace vantry {

using Component = DeconstructedConflict::Component;
using Kind = Component::Kind;

namespace {

void insertSeparators(std::vector<Component>& components) {
  if (components.size() < 2) return;
  std::vector<Component> separated;
  separated.reserve(components.size() * 2);
  for (Component& component : components) {
    if (!separated.empty() && separated.back().isConflict() && component.isConflict()) {
      separated.push_back(Component::empty());
    }
    separated.push_back(std::move(component));
  }
  components = std::move(separated);
}

bool sameShape(const std::vector<Component>& side, const std::vector<Component>& middle) {
  if (side.size() != middle.size()) return false;
  for (size_t k = 0; k < side.size(); ++k) {
    if (side[k].isConflict() != middle[k].isConflict()) return false;
  }
  return true;
}

// Rows the delta could not place: the side's whole text stands in the first
// non-conflict row and every conflict row is empty, so nothing of the side
// is lost and the rows still line up.
std::vector<Component> unplacedSide(const QString& text, const std::vector<Component>& middle) {
  std::vector<Component> rows;
  bool placed = false;
  for (const Component& component : middle) {
    if (component.isConflict()) {
      rows.push_back(Component::sideConflict(TextSlice(), true));
    } else if (!placed) {
      rows.push_back(Component::nonConflict(TextSlice(text)));
      placed = true;
    } else {
      rows.push_back(Component::empty());
    }
  }
  if (!placed && !rows.empty()) rows.front() = Component::sideConflict(TextSlice(text), false);
  return rows;
}

void padFront(std::vector<Component>& side, bool middleStartsWithConflict) {
  if (side.empty() || side.front().isConflict() == middleStartsWithConflict) return;
  side.insert(side.begin(),
              middleStartsWithConflict ? Component::sideConflict(TextSlice(), true) : Component::empty());
}

void padBack(std::vector<Component>& side, bool middleEndsWithConflict) {
  if (side.empty() || side.back().isConflict() == middleEndsWithConflict) return;
  side.push_back(middleEndsWithConflict ? Component::sideConflict(TextSlice(), true) : Component::empty());
}

// The side's own text of a row that becomes out of place goes to the
// non-conflict row beside it, where it stood between that row's text and
// the next: the pane shows the block's part as a copy and loses nothing of
// the side. A side of one row has nowhere to keep it.
void keepOwnText(std::vector<Component>& side, size_t row, const TextSlice& own) {
  if (own.isEmpty()) return;
  if (row > 0 && side[row - 1].kind() == Kind::nonConflict) {
    QString joined = side[row - 1].text().text();
    joined.append(own.view());
    side[row - 1] = Component::nonConflict(TextSlice(joined));
  } else if (row + 1 < side.size() && side[row + 1].kind() == Kind::nonConflict) {
    QString joined = own.text();
    joined.append(side[row + 1].text().view());
    side[row + 1] = Component::nonConflict(TextSlice(joined));
  }
}

void markOutOfPlace(std::vector<Component>& side, size_t row, const TextSlice& part) {
  if (part.isEmpty()) return;
  Component& component = side[row];
  const bool absent = component.kind() == Kind::middleConflict;
  if (!absent && trimmingNewlines(component.text().view()) == trimmingNewlines(part.view())) return;
  const TextSlice own = absent ? TextSlice() : component.text();
  component = Component::outOfPlaceConflict(part);
  keepOwnText(side, row, own);
}

}  // namespace

QString sideTextAsCut(const QString& text) {
  return text.endsWith(QLatin1Char('\n')) ? text : text + QLatin1Char('\n');
}

void padConflictEnds(std::vector<Component>& left, const std::vector<Component>& middle,
                     std::vector<Component>& right) {
  if (middle.empty()) return;
  padFront(left, middle.front().isConflict());
  padFront(right, middle.front().isConflict());
  padBack(left, middle.back().isConflict());
  padBack(right, middle.back().isConflict());
}

DeconstructedConflict deconstructConflicts(const MergeToolData& data) {
  DeconstructedConflict result;
  const std::vector<SimpleSegment> leftSegments =
      sideConflictSegments(data.middleFromLeft, data.conflictMarkers, false);
  const std::vector<SimpleSegment> rightSegments =
      sideConflictSegments(data.middleFromRight, data.conflictMarkers, true);
  std::vector<Component> middle = middleComponents(data.middleContents, data.conflictMarkers);
  // Blocks with no text between them get an empty row between them, as the
  // sides do, so that rows keep matching.
  insertSeparators(middle);

  std::vector<Component> left;
  std::vector<Component> right;
  QString leftText = data.leftContents;
  QString rightText = data.rightContents;
  if (middle.size() == 1 && middle.front().kind() == Kind::middleConflict) {
    left = {Component::sideConflict(TextSlice(leftText), middle.front().leftPart().isEmpty())};
    right = {Component::sideConflict(TextSlice(rightText), middle.front().rightPart().isEmpty())};
  } else {
    leftText = sideTextAsCut(leftText);
    rightText = sideTextAsCut(rightText);
    std::vector<TextSlice> leftParts;
    std::vector<TextSlice> rightParts;
    for (const Component& component : middle) {
      if (component.kind() != Kind::middleConflict) continue;
      leftParts.push_back(component.leftPart());
      rightParts.push_back(component.rightPart());
    }
    left = sideComponents(leftText, leftSegments, leftParts);
    right = sideComponents(rightText, rightSegments, rightParts);
    insertSeparators(left);
    insertSeparators(right);
  }
  padConflictEnds(left, middle, right);
  if (!middle.empty()) {
    if (!sameShape(left, middle)) left = unplacedSide(leftText, middle);
    if (!sameShape(right, middle)) right = unplacedSide(rightText, middle);
  }
  for (size_t k = 0; k < middle.size(); ++k) {
    if (middle[k].kind() != Kind::middleConflict) continue;
    markOutOfPlace(left, k, middle[k].leftPart());
    markOutOfPlace(right, k, middle[k].rightPart());
  }
  result.leftComponents = std::move(left);
  result.middleComponents = std::move(middle);
  result.rightComponents = std::move(right);
  return result;
}

}  // namespace vantry
