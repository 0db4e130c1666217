#pragma once

namespace vantry::app {

class DocumentController;

// Throws away the commit search indexes of every repository: the folder
// the search engine keeps them in goes, and each open repository of
// `documents` starts indexing again from an empty index. Asks nothing,
// reports nothing. Main thread.
void deleteSearchIndexes(const DocumentController& documents);

}  // namespace vantry::app
