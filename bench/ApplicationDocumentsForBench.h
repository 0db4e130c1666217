#pragma once

namespace vantry::app {
class DocumentController;
}

namespace vantry::bench {

// The application's document controller with its document classes and the
// kit's windows, made once for the whole run, so that it is the shared one
// every window opens through.
app::DocumentController& applicationDocuments();

}  // namespace vantry::bench
