// The middle-conflict parser over any text: the first byte picks the marker
// size (1 to 16), the rest is the pre-merged text as UTF-8. The components
// must lie inside the text in order, and two non-conflict components never
// follow each other.
#include "GitCore/repository/ConflictMarkers.h"
#include "Keel2Core/merge/MiddleConflictParser.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

using vantry::DeconstructedConflict;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const vantry::ConflictMarkers markers(std::int64_t(data[0] % 16) + 1);
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  const std::vector<DeconstructedConflict::Component> components = vantry::middleComponents(text, markers);

  qsizetype position = 0;
  bool lastWasText = false;
  for (const DeconstructedConflict::Component& component : components) {
    if (component.kind() == DeconstructedConflict::Component::Kind::middleConflict) {
      const vantry::TextSlice& left = component.leftPart();
      const vantry::TextSlice& right = component.rightPart();
      check(left.start >= position && left.start <= left.end && left.end <= right.start);
      check(right.start <= right.end && right.end <= text.size());
      position = right.end;
      lastWasText = false;
    } else {
      check(component.kind() == DeconstructedConflict::Component::Kind::nonConflict);
      check(!lastWasText && !component.text().isEmpty());
      const qsizetype at = text.indexOf(component.text().view(), position);
      check(at >= position);
      position = at + component.text().size();
      lastWasText = true;
    }
  }
  return 0;
}
