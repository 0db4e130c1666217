#pragma once

#include "GitCore/git/LibGitHandle.h"

#include <git2.h>
#include <git2/sys/odb_backend.h>

#include <string>

namespace vantry {

// Reads the loose objects of one objects folder for libgit2's object
// database, in place of libgit2's own loose reader, which spins for ever on
// a truncated object and writes past its buffer on one shorter than its
// header says. Every read checks the whole file: a zlib stream that ends
// early or makes no progress, a header that is not "<type> <size>\0", a
// size the data disagrees with and bytes after the stream are refused with
// GIT_ERROR and an ODB error naming the object; a missing file is
// GIT_ENOTFOUND, so the database asks its other backends. A named pipe or
// any other file that is not regular is refused without waiting on it.
//
// It only reads (read, read_header, read_prefix); writing, listing and
// freshening stay with libgit2's loose backend. libgit2 calls it under the
// database's lock, from any thread.
class LooseObjectBackend final : public git_odb_backend {
 public:
  // A backend of the loose objects under `objectsFolder` (as the file
  // system names it, without a trailing slash); its `free` deletes it.
  static LibGitHandle<git_odb_backend> make(std::string objectsFolder);

 private:
  explicit LooseObjectBackend(std::string objectsFolder);

  static int read(void** data, size_t* size, git_object_t* type, git_odb_backend* backend, const git_oid* id);
  static int readHeader(size_t* size, git_object_t* type, git_odb_backend* backend, const git_oid* id);
  // `length` counts the hexadecimal digits of `shortId` that matter.
  static int readPrefix(git_oid* fullId, void** data, size_t* size, git_object_t* type,
                        git_odb_backend* backend, const git_oid* shortId, size_t length);
  static void release(git_odb_backend* backend);

  // The file of the object named by 40 hexadecimal digits.
  std::string objectPath(const char* hex) const;

  const std::string m_folder;
};

}  // namespace vantry
