#include "GitKit/difftext/IncrementalDiffTextUpdate.h"

#include "GitKit/difftext/DeltaRichTextManager.h"
#include "GitKit/difftext/DiffTextController.h"
#include "GitKit/difftext/DiffTextEdits.h"
#include "GitKit/difftext/DiffTextUpdatable.h"
#include "GitKit/difftext/RawAction.h"
#include "Utilities/Concurrency.h"
#include "platform/BackgroundLoad.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace vantry {

namespace {

// The most steps applied in one turn of the main thread: few enough that the
// turn stays short (a step of a large file takes a few milliseconds).
constexpr std::size_t kStepsPerVisit = 8;

// The update action of `action`, its new delta's text taken from the cache
// or built but not stored yet (see keepText); none when the build was
// cancelled.
std::optional<DiffTextUpdateAction> cook(const RawAction& action, DeltaRichTextManager& manager,
                                         const IsCancelled& isCancelled) {
  const auto cooked = [&](const Delta& delta) -> std::optional<CookedDelta> {
    std::optional<DeltaRichText> text = manager.unstoredRichText(delta, isCancelled);
    if (!text) return std::nullopt;
    return CookedDelta{delta, std::move(*text)};
  };
  if (const auto* insert = std::get_if<RawAction::Insert>(&action.change)) {
    std::optional<CookedDelta> delta = cooked(insert->delta);
    if (!delta) return std::nullopt;
    return DiffTextUpdateAction{DiffTextUpdateAction::Insert{std::move(*delta), insert->after}};
  }
  if (const auto* replace = std::get_if<RawAction::Replace>(&action.change)) {
    std::optional<CookedDelta> delta = cooked(replace->replacement);
    if (!delta) return std::nullopt;
    return DiffTextUpdateAction{DiffTextUpdateAction::Replace{replace->old, std::move(*delta)}};
  }
  return DiffTextUpdateAction{DiffTextUpdateAction::Delete{std::get<RawAction::Delete>(action.change).delta}};
}

// The steps' actions, cooked ahead of their turn by helpers on the shared
// pool, so that the next deltas' texts are built, several at once, while
// the main thread applies the ones before. Each step is cooked by whoever
// claims it first: a helper, or the update itself when it reaches a step
// that no helper has started, so the update never waits for a helper the
// pool has not run yet. Made, used and destroyed on the update's thread.
class CookingAhead {
 public:
  // Helpers in flight at most: enough to stay ahead of the main thread's
  // edits, few enough to leave the pool's other threads to other work.
  static constexpr std::size_t kHelpers = 4;

  CookingAhead(std::vector<RawAction> actions, DeltaRichTextManager& manager,
               const platform::CancellationToken& token)
      : m_state(std::make_shared<State>(std::move(actions), manager, token)) {}
  CookingAhead(const CookingAhead&) = delete;
  CookingAhead& operator=(const CookingAhead&) = delete;

  // Claims every step not yet claimed and waits for the helpers cooking,
  // so that none touches the manager after the update.
  ~CookingAhead() {
    for (const std::unique_ptr<Step>& step : m_state->steps) {
      std::unique_lock lock(step->mutex);
      step->claimed = true;
      step->cooked.wait(lock, [&] { return step->done || !step->cooking; });
    }
  }

  std::size_t count() const { return m_state->steps.size(); }
  // Whether step `index` is cooked, so that taking it does not wait.
  bool isReady(std::size_t index) const {
    Step& step = *m_state->steps[index];
    const std::lock_guard lock(step.mutex);
    return step.done;
  }

  // Step `index`'s action, once cooked; none when its build was cancelled.
  // Steps are taken in order.
  std::optional<DiffTextUpdateAction> take(std::size_t index) {
    for (; m_started < std::min(count(), index + 1 + kHelpers); ++m_started) {
      if (m_started <= index) continue;
      platform::runOnPool(m_state->token, [state = m_state, at = m_started] { state->cook(at); });
    }
    Step& step = *m_state->steps[index];
    m_state->cook(index);
    std::unique_lock lock(step.mutex);
    step.cooked.wait(lock, [&] { return step.done; });
    return std::move(step.action);
  }

 private:
  struct Step {
    std::mutex mutex;
    std::condition_variable cooked;
    bool claimed = false;
    bool cooking = false;  // claimed by someone who is cooking it now
    bool done = false;
    std::optional<DiffTextUpdateAction> action;
  };
  // Shared with the helpers, which may run after the update ended; they
  // then find their step claimed and leave it.
  struct State {
    State(std::vector<RawAction> raw, DeltaRichTextManager& textManager,
          const platform::CancellationToken& updateToken)
        : actions(std::move(raw)), manager(textManager), token(updateToken) {
      steps.reserve(actions.size());
      for (std::size_t i = 0; i < actions.size(); ++i) steps.push_back(std::make_unique<Step>());
    }
    // Cooks step `index` unless someone claimed it.
    void cook(std::size_t index) {
      Step& step = *steps[index];
      {
        const std::lock_guard lock(step.mutex);
        if (step.claimed) return;
        step.claimed = step.cooking = true;
      }
      std::optional<DiffTextUpdateAction> action =
          vantry::cook(actions[index], manager, [this] { return token.isCancelled(); });
      const std::lock_guard lock(step.mutex);
      step.action = std::move(action);
      step.done = true;
      step.cooking = false;
      step.cooked.notify_all();
    }

    const std::vector<RawAction> actions;
    DeltaRichTextManager& manager;  // only while the update runs
    const platform::CancellationToken token;
    std::vector<std::unique_ptr<Step>> steps;
  };

  std::shared_ptr<State> m_state;
  std::size_t m_started = 0;  // steps below it were handed to helpers or are past
};

// Stores the new delta's text of a step whose turn came: a text is kept
// only then, so that a cancelled update keeps none of the texts it built
// ahead.
void keepText(const DiffTextUpdateAction& action, DeltaRichTextManager& manager) {
  if (const auto* insert = std::get_if<DiffTextUpdateAction::Insert>(&action.change))
    manager.store(insert->cooked.delta, insert->cooked.richText);
  if (const auto* replace = std::get_if<DiffTextUpdateAction::Replace>(&action.change))
    manager.store(replace->replacement.delta, replace->replacement.richText);
}

}  // namespace

void applyDeltaChanges(const std::vector<Delta>& fresh, DeltaRichTextManager& manager,
                       const std::vector<Delta>& old, const std::weak_ptr<DiffTextController>& controller,
                       bool& scrollToTop, const platform::CancellationToken& token) {
  CookingAhead cooking(rawActions(old, fresh), manager, token);
  // On the main thread: the controller is only ever locked there, so that
  // it is never destroyed on this one.
  const auto apply = [&](const DiffTextUpdateAction& action) {
    if (!token.isCancelled()) keepText(action, manager);
    const std::shared_ptr<DiffTextController> strong = controller.lock();
    if (!strong) return;
    strong->editTextStorage([&](platform::ui::TextStorage& storage) {
      if (token.isCancelled()) return;
      applyUpdateAction(storage, action, strong->deltaRangeCache());
      strong->applyToRepresentedDeltas(action);
    });
    const std::shared_ptr<DiffTextUpdatable> owner = strong->diffTextUpdatable();
    if (scrollToTop) {
      if (owner) owner->moveToBeginningOfDocument();
      scrollToTop = false;
    }
    if (owner) owner->diffTextDidUpdate();
  };
  std::vector<DiffTextUpdateAction> visit;
  bool cancelled = false;
  for (std::size_t index = 0; index < cooking.count() && !cancelled;) {
    // The first step goes alone, so that the first file shows as early as
    // before; after it the steps whose texts are ready go along with the
    // one the update waited for, each its own step, in one turn of the main
    // thread, so that the view paints once for all of them.
    const std::size_t limit = index == 0 ? 1 : kStepsPerVisit;
    visit.clear();
    do {
      std::optional<DiffTextUpdateAction> action = cooking.take(index);
      if (!action) {
        cancelled = true;
        break;
      }
      visit.push_back(std::move(*action));
      ++index;
    } while (index < cooking.count() && visit.size() < limit && cooking.isReady(index));
    // An application that ends takes no more of the update.
    if (!visit.empty() && !doOnMainNow([&] {
          for (const DiffTextUpdateAction& action : visit) apply(action);
        }))
      cancelled = true;
  }
}

}  // namespace vantry
