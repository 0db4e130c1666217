#pragma once

#include <memory>

namespace vantry {

class ConflictListModelProtocol;

// Adopted by the application's repository document, so that a merge tool
// document of this kit can reach its list of conflicted files. Main thread.
class Keel2RepoDocumentProtocol {
 public:
  virtual ~Keel2RepoDocumentProtocol() = default;
  // None until the document has set up its conflict list.
  virtual std::shared_ptr<ConflictListModelProtocol> resolvableConflictList() const = 0;
};

}  // namespace vantry
