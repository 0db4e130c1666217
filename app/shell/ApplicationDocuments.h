#pragma once

namespace vantry::app {

class DocumentController;

// Gives the document controller the application's own document classes,
// which lie above it: the comparison for files and saved comparisons, and
// the two-file merge. The application calls it once at start. Main thread.
void registerApplicationDocuments(DocumentController& documents);

}  // namespace vantry::app
