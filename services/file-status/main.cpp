#include "GitCore/git/LibGitInitialisation.h"
#include "platform/xpc/ServiceMain.h"
#include "services/file-status/ServiceDelegate.h"

int main(int argc, char** argv) {
  // libgit2 stays initialised for the life of the process.
  return xpc::serviceMain<vantry::ServiceDelegate>(argc, argv, [] { vantry::initialiseLibGit(); });
}
