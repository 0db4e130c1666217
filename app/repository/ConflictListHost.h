#pragma once

#include <QString>

#include <memory>

namespace vantry {

class ConflictListModel;

// What the conflict list, its views and the Workspace row need of the
// application's repository document, which implements this beside
// RepositoryDocument. Main thread.
class ConflictListHost {
 public:
  virtual ~ConflictListHost() = default;
  // None until the document has set up its conflict list.
  virtual std::shared_ptr<ConflictListModel> conflictListModel() const = 0;
  // Opens the file's merge link and shows the merge window; the row's
  // merge-tool flag follows once the merge tool document has been added.
  // `relativePath` is relative to the working folder, "/" between
  // components.
  virtual void openMergeTool(const QString& relativePath) = 0;
};

}  // namespace vantry
