#include "GitKit/difftext/RawAction.h"

#include "GitKit/difftext/DeltaNames.h"

#include <optional>
#include <type_traits>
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

// The steps; the new deltas are moved out of `fresh` unless it is const.
template <class Fresh>
std::vector<RawAction> actionsFor(const std::vector<Delta>& old, Fresh& fresh) {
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

  const auto take = [](auto& delta) -> Delta {
    if constexpr (std::is_const_v<std::remove_reference_t<decltype(delta)>>) {
      return delta;
    } else {
      return std::move(delta);
    }
  };
  std::optional<Delta> previous;
  for (auto& delta : fresh) {
    const DeltaNames names = DeltaNames::of(delta);
    Delta place = placeOf(delta);
    if (oldNames.contains(names)) {
      const Delta& stored = *kept.at(names);
      if (!(delta == stored)) actions.push_back({RawAction::Replace{placeOf(stored), take(delta)}});
    } else if (shown < kMaxRepresentedDeltas) {
      actions.push_back({RawAction::Insert{take(delta), std::move(previous)}});
      ++shown;
    }
    previous = std::move(place);
  }
  return actions;
}

}  // namespace

std::vector<RawAction> rawActions(const std::vector<Delta>& old, const std::vector<Delta>& fresh) {
  return actionsFor(old, fresh);
}

std::vector<RawAction> rawActions(const std::vector<Delta>& old, std::vector<Delta>&& fresh) {
  return actionsFor(old, fresh);
}

}  // namespace vantry
