/*
 * Fills the shared factory table with the makers of the repository window and the git mergetool
 * window, and runs the kit's other one-time registrations. Each maker hands a new controller to
 * its caller, who then owns it.
 */
#include "Keel2Kit/window/Keel2WindowRegistration.h"

#include "GitKit/document/DeltaTypeSymbolView.h"
#include "GitKit/historyview/inspector/CommitInspectorFileListAdapter.h"
#include "Keel2Kit/difftool/DiffToolWindowRegistration.h"
#include "Keel2Kit/documents/Keel2WindowFactories.h"
#include "Keel2Kit/window/FileHistoryWindowWiring.h"
#include "Keel2Kit/window/GitMergeToolWindowController.h"
#include "Keel2Kit/window/Keel2BaseRepoWindowController.h"

#include <QPointer>

namespace vantry {

void registerKeel2Windows() {
  CommitInspectorFileListAdapter::registerShared();
  DeltaTypeSymbolView::registerForDeltaHeaders();
  registerDiffToolWindows();
  FileHistoryWindowWiring::registerFinder();
  Keel2WindowFactories::shared().gitMergeTool = [] {
    auto controller = std::make_unique<GitMergeToolWindowController>();
    // Taken before the controller is moved into the result, since the unique pointer is empty
    // afterwards. The load callback holds the controller only weakly, so calling it after the
    // window is gone does nothing.
    const QPointer<GitMergeToolWindowController> window(controller.get());
    return Keel2WindowFactories::MergeWindow{std::move(controller), [window] {
                                               if (window) window->loadTexts();
                                             }};
  };
  Keel2WindowFactories::shared().repository = [](const QString& frameKey,
                                                 const std::optional<QString>& tabbingIdentifier) {
    return std::make_unique<Keel2BaseRepoWindowController>(frameKey, tabbingIdentifier);
  };
}

}  // namespace vantry
