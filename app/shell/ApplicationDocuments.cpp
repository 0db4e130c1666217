#include "app/shell/ApplicationDocuments.h"

#include "app/comparison/ComparisonDocument.h"
#include "app/documents/DocumentController.h"
#include "app/merge/FileMergeDocument.h"
#include "app/repository/VantryRepoDocument.h"

namespace vantry::app {

void registerApplicationDocuments(DocumentController& documents) {
  const DocumentController::DocumentFactory comparison = [] {
    return std::make_shared<ComparisonDocument>();
  };
  documents.registerType(DocumentController::kCompareTextTypeName, comparison);
  documents.registerType(DocumentController::kComparisonTypeName, comparison);
  // Made untitled by a comparison's merge action only: no file's contents
  // are of this type, and the document refuses to read one.
  documents.registerType(DocumentController::kMergeTextTypeName,
                         [] { return std::make_shared<FileMergeDocument>(); });
  documents.registerType(DocumentController::kRepoTypeName,
                         [] { return std::make_shared<VantryRepoDocument>(); });
}

}  // namespace vantry::app
