/*
 * Makes one application document controller on first use and opens repository folders through it,
 * turning the callback's answer into a plain return value.
 */
#include "bench/ApplicationDocumentsForBench.h"

#include "Keel2Kit/window/Keel2WindowRegistration.h"
#include "app/documents/DocumentController.h"
#include "app/repository/VantryRepoDocument.h"
#include "app/shell/ApplicationDocuments.h"
#include "bench/RepositoryDiffWindow.h"
#include "platform/UserDefaults.h"

#include <QTemporaryDir>
#include <QUrl>

namespace vantry::bench {

app::DocumentController& applicationDocuments() {
  static app::DocumentController* made = [] {
    registerKeel2Windows();
    // The defaults file lives in a temporary folder, so a run neither reads nor changes the user's
    // settings. Folder and defaults are static because the controller goes on using them after
    // this lambda returns.
    static QTemporaryDir folder;
    static platform::UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    auto* controller = new app::DocumentController(defaults);
    // The shared one, as the application's main() installs it, for the run.
    static const platform::ui::DocumentController::Installation installed(*controller);
    app::registerApplicationDocuments(*controller);
    controller->finishLaunching();
    return controller;
  }();
  return *made;
}

VantryRepoDocument* openRepositoryFolder(const QString& folder) {
  VantryRepoDocument* document = nullptr;
  bool finished = false;
  applicationDocuments().openDocument(
      QUrl::fromLocalFile(folder), true,
      [&](platform::ui::Document* opened, bool, const std::optional<platform::ui::DocumentError>&) {
        // The cast gives null for a failed open as well as for another kind of document, so the
        // wait needs its own flag.
        document = qobject_cast<VantryRepoDocument*>(opened);
        finished = true;
      });
  if (!pumpMainUntil([&] { return finished; })) return nullptr;
  return document;
}

}  // namespace vantry::bench
