#pragma once

#include "GitCore/diff/Delta.h"
#include "platform/CancellationToken.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace vantry {

class DeltaRichTextManager;
class DiffTextController;

// The most steps one turn of the main thread applies, and the time after
// which a turn applies no further step: the turn stays short (a step of a
// large file takes a few milliseconds), so that the main thread serves input
// and paints between two turns, and long enough for the steps of many small
// files, so that the turns between them cost little: each turn repaints what
// the text's growth changed (the scroll bar at least) and wakes the pool's
// helpers, which a commit of 900 small files paid twenty times at 24 steps.
inline constexpr std::size_t kDiffTextStepsPerTurn = 256;
inline constexpr std::chrono::milliseconds kDiffTextTurnTime{10};

// Brings `controller`'s text from `old` (its represented deltas when the
// update began) to `fresh`, one delta at a time: the planned steps (see
// rawActions) in order, each new delta's text taken from `manager`'s cache
// or built, each step applied to the storage and to the represented deltas
// together, the steps of one turn in one editing batch, after which the
// owner is told once; the first step also moves the view to the top when
// `scrollToTop` is set. A text is cached only when its step is applied (a
// truncated delta's never), so an update cut short keeps none of the texts
// it built ahead.
//
// Returns at once: the update is a chain of turns of the main thread. The
// shared pool plans the steps and builds the texts of the next few ahead;
// each turn applies the steps whose texts are ready (the first step alone,
// so that the first file shows early, then up to kDiffTextStepsPerTurn,
// none more once kDiffTextTurnTime has passed), all in one batch followed
// by the owner's notice, and asks for the next turn. No thread waits for
// another.
//
// The chain stops at the first step that finds `token` cancelled or the
// controller or its owner gone, and at a build that noticed the
// cancellation: nothing is applied after that. `done` then runs on the main
// thread, as it does once every step was applied; it does not run when the
// application stops serving the main thread first. Main thread.
void applyDeltaChanges(std::shared_ptr<const std::vector<Delta>> fresh,
                       std::shared_ptr<DeltaRichTextManager> manager, std::vector<Delta> old,
                       std::weak_ptr<DiffTextController> controller, bool scrollToTop,
                       platform::CancellationToken token, std::function<void()> done);

}  // namespace vantry
