/*
 * Keeps a single factory in a function-local static, empty until setShared replaces it whole; a
 * reference taken from shared() then sees the new functions.
 */
#include "GitKit/historyview/inspector/CommitInspectorFileList.h"

namespace vantry {

namespace {

CommitInspectorFileListFactory& sharedFactory() {
  static CommitInspectorFileListFactory factory;
  return factory;
}

}  // namespace

const CommitInspectorFileListFactory& CommitInspectorFileListFactory::shared() { return sharedFactory(); }

void CommitInspectorFileListFactory::setShared(CommitInspectorFileListFactory factory) {
  sharedFactory() = std::move(factory);
}

}  // namespace vantry
