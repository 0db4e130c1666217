#pragma once

#include <QString>

namespace vantry {

// What the conflict list needs of its repository document to hand a file
// to the merge tool: the document opens the file's merge link and shows the
// merge window. The row's merge-tool flag follows once the merge tool
// document has been added. Main thread.
class ConflictListMergeToolHost {
 public:
  virtual ~ConflictListMergeToolHost() = default;
  // `relativePath` is relative to the repository's working folder, "/"
  // between components.
  virtual void openMergeTool(const QString& relativePath) = 0;
};

}  // namespace vantry
