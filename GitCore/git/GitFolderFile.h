#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vantry {

// The files of a git folder that are read here, or that libgit2 reads when
// it opens a repository. git writes each as a regular file; anything else
// standing at such a path (a named pipe, a folder, a device, a socket) would
// stop a read for ever or feed it without end, and is refused with an error
// naming the file. Any thread; nothing here waits but on the disk.
class GitFolderFile {
 public:
  // Bytes. The largest files of the set are the index and packed-refs of
  // the largest repositories, some tens of megabytes; one beyond this is not
  // one git wrote, and reading it would only hold its size in memory.
  static constexpr qint64 kMaximumSize = qint64(256) * 1024 * 1024;

  // The bytes of the file at `path`; none when nothing is there (a link to
  // nothing included). Opened without waiting (a pipe swapped in after the
  // check still never blocks the open). Throws LibGitError naming the file
  // when it is not a regular file of at most kMaximumSize bytes or cannot be
  // read.
  static std::optional<QByteArray> read(const QString& path);

  // Looks, without opening any of them, at the files libgit2 opens or may
  // open for the repository at `repositoryPath` (a working tree or a git
  // folder): HEAD, config, commondir, index, packed-refs, shallow, the state
  // files of a merge, revert, cherry-pick or rebase that exist, in the git
  // folder and the common folder. Links are followed. Throws LibGitError
  // naming the first one that exists and is not a regular file; a missing
  // file is libgit2's to judge. The ".git" file of a linked working tree is
  // read here to find its folder. The user's and the system's configuration
  // files are looked at too (checkConfigurationFiles), as every open reads
  // them. libgit2 must be initialised.
  static void checkRepository(const QString& repositoryPath);
  // The same for the user's (global and XDG) and the system's configuration
  // files, wherever libgit2 finds them.
  static void checkConfigurationFiles();
};

}  // namespace vantry
