#pragma once

#include <QString>

namespace vantry {
class VantryRepoDocument;
}

namespace vantry::app {
class DocumentController;
}

namespace vantry::bench {

// The application's document controller with its document classes and the
// kit's windows, made once for the whole run and installed as the shared one
// every window opens through.
app::DocumentController& applicationDocuments();

// Opens `folder` through that controller as `vantry open` does, and waits
// for its document; none when it did not open.
VantryRepoDocument* openRepositoryFolder(const QString& folder);

}  // namespace vantry::bench
