#pragma once

#include "Keel2Core/merge/TextSlice.h"

#include <vector>

namespace vantry {

// The three texts of a merge cut into rows: row k of each list is one place
// of the merge, text outside any conflict or one conflict as each text has it.
struct DeconstructedConflict {
  class Component {
   public:
    enum class Kind { nonConflict, sideConflict, middleConflict, outOfPlaceConflict };

    static Component nonConflict(TextSlice text) {
      return Component(Kind::nonConflict, std::move(text), {}, false);
    }
    // `isEmpty`: the block shows nothing for this side, or the row is padding.
    static Component sideConflict(TextSlice text, bool isEmpty) {
      return Component(Kind::sideConflict, std::move(text), {}, isEmpty);
    }
    static Component middleConflict(TextSlice leftPart, TextSlice rightPart) {
      return Component(Kind::middleConflict, std::move(leftPart), std::move(rightPart), false);
    }
    // The block's part for a side whose own component at the row lacks it.
    static Component outOfPlaceConflict(TextSlice text) {
      return Component(Kind::outOfPlaceConflict, std::move(text), {}, false);
    }
    static Component empty() { return nonConflict(TextSlice()); }

    Kind kind() const { return m_kind; }
    bool isConflict() const { return m_kind != Kind::nonConflict; }
    // The text of a non-conflict, side or out-of-place component; the left
    // part of a middle conflict.
    const TextSlice& text() const { return m_first; }
    const TextSlice& leftPart() const { return m_first; }
    const TextSlice& rightPart() const { return m_second; }
    bool isEmptySideConflict() const { return m_flag; }

   private:
    Component(Kind kind, TextSlice first, TextSlice second, bool flag)
        : m_kind(kind), m_first(std::move(first)), m_second(std::move(second)), m_flag(flag) {}

    Kind m_kind;
    TextSlice m_first;
    TextSlice m_second;
    bool m_flag;
  };

  std::vector<Component> leftComponents;
  std::vector<Component> middleComponents;
  std::vector<Component> rightComponents;
};

}  // namespace vantry
