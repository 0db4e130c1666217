/*
 * Prepares a new connection for commit diffs: the libgit2 options and the helper's link back to
 * its connection are both in place before the connection is resumed.
 */
#include "services/commit-diff/ServiceDelegate.h"

#include "services/commit-diff/CommitDiffHelper.h"
#include "services/common/LibGit2Bridge.h"

namespace vantry {

bool ServiceDelegate::shouldAcceptNewConnection(const std::shared_ptr<xpc::Connection>& connection) {
  LibGit2Bridge::setupForCommitPatchGenerator();
  auto exported = std::make_shared<CommitDiffHelper>();
  connection->setExportedInterface(CommitDiffHelperProtocol::exportedInterface(exported));
  exported->setConnection(connection);
  connection->resume();
  return true;
}

}  // namespace vantry
