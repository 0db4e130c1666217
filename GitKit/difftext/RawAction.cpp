#include "GitKit/difftext/RawAction.h"

#include "GitKit/difftext/DeltaNames.h"

#include <unordered_map>
#include <unordered_set>

namespace vantry {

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
      actions.push_back({RawAction::Delete{delta}});
      --shown;
    }
  }

  const Delta* previous = nullptr;
  for (const Delta& delta : fresh) {
    const DeltaNames names = DeltaNames::of(delta);
    if (oldNames.contains(names)) {
      const Delta& stored = *kept.at(names);
      if (!(delta == stored)) actions.push_back({RawAction::Replace{stored, delta}});
    } else if (shown < kMaxRepresentedDeltas) {
      actions.push_back({RawAction::Insert{delta, previous ? std::optional(*previous) : std::nullopt}});
      ++shown;
    }
    previous = &delta;
  }
  return actions;
}

}  // namespace vantry
