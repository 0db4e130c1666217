/*
 * Fills the shared factory slot with a function that makes a difftool window controller and a
 * callback that sets its subtitle.
 */
#include "Keel2Kit/difftool/DiffToolWindowRegistration.h"

#include "Keel2Kit/difftool/DiffToolWindowController.h"
#include "Keel2Kit/documents/Keel2WindowFactories.h"

namespace vantry {

void registerDiffToolWindows() {
  Keel2WindowFactories::shared().diffTool = [](const QString& frameKey) {
    auto controller = std::make_unique<DiffToolWindowController>(frameKey);
    // Taken before the move empties `controller`. The callback does not own the controller, so it
    // must not be called after the controller is destroyed.
    DiffToolWindowController* window = controller.get();
    return Keel2WindowFactories::DiffWindow{std::move(controller), [window](std::optional<QString> subtitle) {
                                              window->setSubtitle(std::move(subtitle));
                                            }};
  };
}

}  // namespace vantry
