#pragma once

#include "GitCore/diff/PathwardenProtocol.h"

namespace vantry {

// The exported object of one connection to the file-status service. It
// keeps no state: every request is one work item on the process's main
// queue, so requests from all connections run one at a time in arrival
// order, and each reply block is called there, exactly once.
class Pathwarden final : public PathwardenProtocol {
 public:
  void getFileStatuses(const QString& repositoryPath, const QByteArray& bookmarkData,
                       bool includeIgnoredFiles, bool isShowingWorkspace, Reply with) override;

  // The work item of one request, on the calling thread.
  static void listFileStatuses(const QString& repositoryPath, const QByteArray& bookmarkData,
                               bool includeIgnoredFiles, bool isShowingWorkspace, const Reply& with);
};

}  // namespace vantry
