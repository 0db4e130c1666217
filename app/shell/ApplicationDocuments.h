#pragma once

namespace vantry::app {

class DocumentController;

// Gives the document controller the application's own document classes,
// which lie above it: the comparison for files and saved comparisons, the
// two-file merge and the repository window's document. The application calls it once at start. Main thread.
void registerApplicationDocuments(DocumentController& documents);

}  // namespace vantry::app
