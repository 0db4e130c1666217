#pragma once

namespace vantry {

// git_libgit2_init, for every set-up the application makes; answers
// libgit2's count of set-ups, as git_libgit2_init does.
//
// libgit2's set-up also sets up libssh2, which by default loads and
// registers OpenSSL's built-in engines: about 1.5 MB of OpenSSL's pages
// touched in a process that may only compare two texts. OpenSSL sets itself
// up on first use, and libssh2 asks it only for ciphers and digests by
// name, so an SSH connection works without them; libssh2 is therefore set
// up first, once for the process, without that step. TLS is libgit2's own
// (mbedTLS) and loads the system's certificates as before.
int initialiseLibGit();

}  // namespace vantry
