#pragma once

namespace vantry {

// Keeps libgit2 set up for as long as it lives. libgit2 counts set-ups, so
// scopes nest inside any the process already holds; an outer scope around
// many small buffer operations spares each of them a full set-up and
// tear-down (which reloads the TLS certificates).
class LibGitScope {
 public:
  LibGitScope();
  ~LibGitScope();
  LibGitScope(const LibGitScope&) = delete;
  LibGitScope& operator=(const LibGitScope&) = delete;
};

}  // namespace vantry
