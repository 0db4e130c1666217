#include "GitKit/difftext/RawAction.h"

#include "GitKit/difftext/DeltaNames.h"

#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace vantry {

namespace {

// What stands for `delta` where only its text and its place in the list are
// looked for: the range look-up and delta equality read none of its lines,
// which a copy would take along and free on the main thread after its step.
Delta placeOf(const Delta& delta) {
  return Delta(delta.lite(), {}, delta.patch.hashString, delta.isTruncated());
}

}  // namespace

std::vector<RawAction> rawActions(const std::vector<Delta>& old, const std::vector<Delta>& fresh) {
  std::vector<RawAction> actions;
  if (old.empty() && fresh.empty()) return actions;
  std::unordered_set<DeltaNames> oldNames;
  std::unordered_set<DeltaNames> freshNames;
  for (const Delta& delta : old) oldNames.insert(DeltaNames::of(delta));
  for (const Delta& delta : fresh) freshNames.insert(DeltaNames::of(delta));

  // The number of deltas the text will show.
  std::size_t shown = old.size();
  std::unordered_map<DeltaNames, const Delta*> kept;
  for (const Delta& delta : old) {
    DeltaNames names = DeltaNames::of(delta);
    if (freshNames.contains(names)) {
      kept.insert_or_assign(std::move(names), &delta);
    } else {
      actions.push_back({RawAction::Delete{placeOf(delta)}});
      --shown;
    }
  }

  std::optional<Delta> previous;
  for (const Delta& delta : fresh) {
    const DeltaNames names = DeltaNames::of(delta);
    Delta place = placeOf(delta);
    if (oldNames.contains(names)) {
      const Delta& stored = *kept.at(names);
      if (!(delta == stored)) actions.push_back({RawAction::Replace{placeOf(stored), delta}});
    } else if (shown < kMaxRepresentedDeltas) {
      actions.push_back({RawAction::Insert{delta, std::move(previous)}});
      ++shown;
    }
    previous = std::move(place);
  }
  return actions;
}

}  // namespace vantry
