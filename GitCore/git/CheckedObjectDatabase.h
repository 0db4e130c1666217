#pragma once

#include <git2.h>

namespace vantry {

// The object database every repository handle of the application and its
// services reads through, so that no loose object is ever read by
// libgit2's own loose reader (see LooseObjectBackend). For each objects
// folder, its own and those its info/alternates names: the packs first, so
// that a packed object costs no look at the loose folders (a history walk
// reads tens of thousands); then LooseObjectBackend; then libgit2's loose
// backend with its readers taken out, which writes, lists and freshens
// loose objects. The repository's own folder comes before its alternates.
// The database has no commit-graph of its own.
class CheckedObjectDatabase {
 public:
  // Like git_odb_open: the database of `objectsFolder` and of the folders
  // its info/alternates names, each line an absolute path or one relative
  // to the folder naming it, followed to git's depth; an alternate that is
  // not there is skipped. Loose objects are written with an fsync when
  // `syncsWrites`. Answers 0 or a libgit2 status with libgit2's error set.
  static int open(git_odb** out, const char* objectsFolder, bool syncsWrites = false);

  // Gives `repository` such a database of its objects folder in place of
  // the one libgit2 would make, syncing writes as its core.fsyncObjectFiles
  // asks. Answers 0 or a libgit2 status with libgit2's error set. Under the
  // caller's hold of the repository.
  static int install(git_repository* repository);
};

}  // namespace vantry
