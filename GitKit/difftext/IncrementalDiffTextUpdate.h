#pragma once

#include "GitCore/diff/Delta.h"
#include "platform/CancellationToken.h"

#include <memory>
#include <vector>

namespace vantry {

class DeltaRichTextManager;
class DiffTextController;

// Brings `controller`'s text from `old` (its represented deltas when the
// update began) to `fresh`, one delta at a time: the planned steps (see
// rawActions) in order, each new delta's text taken from `manager`'s cache
// or built and cached (a truncated delta's text is never cached), each step
// applied to the storage and to the represented deltas in one editing batch
// on the main thread, after which the owner is told; the first step also
// moves the view to the top when `scrollToTop` is set, and clears it.
//
// The texts of the next few steps are built ahead on the shared pool while
// the main thread applies a step, and a text is cached only when its step's
// turn comes. Steps whose texts are ready are applied in one turn of the main
// thread, each its own batch followed by the owner's notice.
//
// Runs off the main thread and enters it once per step. Once `token` is
// cancelled every later edit is skipped, and the first build that notices
// ends the whole update; a controller that is gone makes every edit a no-op.
void applyDeltaChanges(const std::vector<Delta>& fresh, DeltaRichTextManager& manager,
                       const std::vector<Delta>& old, const std::weak_ptr<DiffTextController>& controller,
                       bool& scrollToTop, const platform::CancellationToken& token);

}  // namespace vantry
