/*
 * Passes each published selection on to the diff text being shown, picking the paths for its kind
 * of diff. The text controller is looked up anew for every value, so a replaced one is followed
 * too.
 */
#include "GitKit/document/SelectedPathsFollowing.h"

#include "GitKit/difftext/DiffTextController.h"
#include "GitKit/diffview/DiffTextViewController.h"
#include "GitKit/document/ChangesetContext.h"

namespace vantry {

platform::Subscription followSelectedRelativePaths(ChangesetContext& context,
                                                   std::weak_ptr<DiffTextViewController> controller,
                                                   std::function<void()> willChange) {
  return context.selectedRelativePathsPublisher().subscribe(
      [controller = std::move(controller),
       willChange = std::move(willChange)](const SelectedRelativePaths& paths) {
        const std::shared_ptr<DiffTextViewController> shown = controller.lock();
        if (!shown) return;
        const std::optional<DiffContext> kind = shown->diffContext();
        const std::shared_ptr<DiffTextController>& text = shown->diffTextController();
        if (!kind || !text) return;
        // A kind without an entry gives an empty list, which still clears an earlier narrowing.
        QStringList wanted = paths.value(*kind);
        // An equal list stops here, so `willChange` does not run for a change in another kind of
        // diff.
        if (wanted == text->selectedRelativePaths()) return;
        willChange();
        text->setSelectedRelativePaths(std::move(wanted));
      });
}

}  // namespace vantry
