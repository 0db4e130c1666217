#include "bench/ApplicationDocumentsForBench.h"

#include "Keel2Kit/window/Keel2WindowRegistration.h"
#include "app/documents/DocumentController.h"
#include "app/shell/ApplicationDocuments.h"
#include "platform/UserDefaults.h"

#include <QTemporaryDir>

namespace vantry::bench {

app::DocumentController& applicationDocuments() {
  static app::DocumentController* made = [] {
    registerKeel2Windows();
    static QTemporaryDir folder;
    static platform::UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    auto* controller = new app::DocumentController(defaults);
    app::registerApplicationDocuments(*controller);
    controller->finishLaunching();
    return controller;
  }();
  return *made;
}

}  // namespace vantry::bench
