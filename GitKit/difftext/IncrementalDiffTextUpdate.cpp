#include "GitKit/difftext/IncrementalDiffTextUpdate.h"

#include "GitKit/difftext/DeltaRichTextManager.h"
#include "GitKit/difftext/DiffTextController.h"
#include "GitKit/difftext/DiffTextEdits.h"
#include "GitKit/difftext/DiffTextUpdatable.h"
#include "GitKit/difftext/RawAction.h"
#include "Utilities/Concurrency.h"

namespace vantry {

namespace {

// The update action of `action`, its new delta's text taken from the cache
// or built; none when the build was cancelled.
std::optional<DiffTextUpdateAction> cook(const RawAction& action, DeltaRichTextManager& manager,
                                         const IsCancelled& isCancelled) {
  const auto cooked = [&](const Delta& delta) -> std::optional<CookedDelta> {
    std::optional<DeltaRichText> text = manager.richText(delta, isCancelled);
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

}  // namespace

void applyDeltaChanges(const std::vector<Delta>& fresh, DeltaRichTextManager& manager,
                       const std::vector<Delta>& old, const std::weak_ptr<DiffTextController>& controller,
                       bool& scrollToTop, const platform::CancellationToken& token) {
  const IsCancelled isCancelled = [token] { return token.isCancelled(); };
  for (const RawAction& raw : rawActions(old, fresh)) {
    const std::optional<DiffTextUpdateAction> action = cook(raw, manager, isCancelled);
    if (!action) return;
    // The controller is only ever locked on the main thread, so that it is
    // never destroyed on this one.
    doOnMainNow([&] {
      const std::shared_ptr<DiffTextController> strong = controller.lock();
      if (!strong) return;
      strong->editTextStorage([&](platform::ui::TextStorage& storage) {
        if (token.isCancelled()) return;
        applyUpdateAction(storage, *action, strong->deltaRangeCache());
        strong->applyToRepresentedDeltas(*action);
      });
      const std::shared_ptr<DiffTextUpdatable> owner = strong->diffTextUpdatable();
      if (scrollToTop) {
        if (owner) owner->moveToBeginningOfDocument();
        scrollToTop = false;
      }
      if (owner) owner->diffTextDidUpdate();
    });
  }
}

}  // namespace vantry
