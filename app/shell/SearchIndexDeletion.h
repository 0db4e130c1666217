#pragma once

#include "GitKit/search/SearchIndexLocation.h"

namespace vantry::app {

class DocumentController;

// Throws away the commit search indexes of every repository: the folder
// the search engine keeps them in goes, and each open repository of
// `documents` starts indexing again from an empty index. Asks nothing; an
// informational alert says how many indexes went and how much they held,
// which is also the answer. Main thread.
SearchIndexesSize deleteSearchIndexes(const DocumentController& documents);

}  // namespace vantry::app
