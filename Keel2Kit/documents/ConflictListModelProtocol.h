#pragma once

#include <QString>

namespace vantry {

// What a merge tool document needs of the repository window's list of
// conflicted files: to mark the file it just staged as resolved there.
// Main thread.
class ConflictListModelProtocol {
 public:
  virtual ~ConflictListModelProtocol() = default;
  // `relativePath` is relative to the working folder, "/" between
  // components; a path the list does not hold changes nothing. The
  // repository is not touched: the caller has staged the file.
  virtual void markResolved(const QString& relativePath) = 0;
};

}  // namespace vantry
