/*
 * Builds a libgit2 object database from an objects folder and its alternates, and can put it into
 * a repository. install() reads the folder and the sync setting from the repository and calls
 * open(), which has DatabaseBuilder add three backends for each folder: packs, checked loose
 * reader, loose writer. The builder then recurses through the alternates lists. Each step answers
 * a libgit2 status, and the first one that is not 0 ends the build.
 */
#include "GitCore/git/CheckedObjectDatabase.h"

#include "GitCore/git/LibGitHandle.h"
#include "GitCore/git/LooseObjectBackend.h"
#include "platform/RegularFileReader.h"

#include <git2/sys/odb_backend.h>
#include <git2/sys/repository.h>

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <sys/stat.h>

namespace vantry {

namespace {

// libgit2 asks backends in falling priority. Every pack, the alternates'
// too, comes before any loose folder.
struct Priorities {
  int pack;
  int looseReader;
  int looseWriter;
};
// Gives the order own packs 5, alternates' packs 4, own loose reader 3, alternates' loose readers
// 2, writers 1. libgit2 does not write through a backend added as an alternate, so the shared 1
// leaves new objects in the repository's own folder.
constexpr Priorities kOwnPriorities{5, 3, 1};
constexpr Priorities kAlternatePriorities{4, 2, 1};

// git follows alternates of alternates this deep, no further.
constexpr int kMaximumAlternateDepth = 5;
// Bytes: far beyond any list of folders.
constexpr qint64 kMaximumAlternatesSize = qint64(1) << 20;

// Device and inode identify a folder however its path is spelled, through a symbolic link or "..",
// for instance.
struct FolderIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FolderIdentity&) const = default;
};

// Takes the backend over in every case: when the database refuses it, the handle frees it on
// return.
int add(git_odb* database, LibGitHandle<git_odb_backend> backend, int priority, bool alternate) {
  const int status = alternate ? git_odb_add_alternate(database, backend.get(), priority)
                               : git_odb_add_backend(database, backend.get(), priority);
  // Once taken, the database frees it.
  if (status == 0) backend.release();
  return status;
}

class DatabaseBuilder {
 public:
  DatabaseBuilder(git_odb* database, bool syncsWrites) : m_database(database), m_syncsWrites(syncsWrites) {}

  // `depth` 0 for the repository's own folder, one more for each
  // alternates file followed to reach it.
  int addFolder(const std::string& folder, int depth) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
      // An alternate that cannot be examined or is no directory counts as absent; the repository's
      // own folder must be there.
      if (depth > 0) return 0;
      git_error_set_str(GIT_ERROR_ODB, ("cannot open the objects folder " + folder).c_str());
      return GIT_ERROR;
    }
    // A folder named twice, or by a loop of alternates, is read once.
    const FolderIdentity identity{status.st_dev, status.st_ino};
    for (const FolderIdentity& seen : m_seen)
      if (seen == identity) return 0;
    // Recorded before the alternates are followed, so when A names B and B names A, the second
    // visit to A ends at once.
    m_seen.push_back(identity);

    const bool alternate = depth > 0;
    const Priorities& priorities = alternate ? kAlternatePriorities : kOwnPriorities;
    LibGitHandle<git_odb_backend> pack;
    if (const int made = git_odb_backend_pack(out(pack), folder.c_str()); made != 0) return made;
    if (const int added = add(m_database, std::move(pack), priorities.pack, alternate); added != 0)
      return added;
    if (const int added =
            add(m_database, LooseObjectBackend::make(folder), priorities.looseReader, alternate);
        added != 0)
      return added;
    LibGitHandle<git_odb_backend> writer;
    // The -1 asks for the default compression level, the two zeros for the default folder and file
    // modes.
    if (const int made = git_odb_backend_loose(out(writer), folder.c_str(), -1, m_syncsWrites ? 1 : 0, 0, 0);
        made != 0)
      return made;
    // libgit2 passes over a backend whose callback is null, so reads never reach this one. This
    // must happen before add(), which gives the backend away.
    writer->read = nullptr;
    writer->read_prefix = nullptr;
    writer->read_header = nullptr;
    writer->readstream = nullptr;
    if (const int added = add(m_database, std::move(writer), priorities.looseWriter, alternate); added != 0)
      return added;
    // A folder at depth 5 still has its list read, which adds folders at depth 6; their lists are
    // not read.
    return depth > kMaximumAlternateDepth ? 0 : addAlternates(folder, depth);
  }

 private:
  int addAlternates(const std::string& folder, int depth) {
    const std::string listPath = folder + "/info/alternates";
    const platform::RegularFileReader::Result list =
        platform::RegularFileReader::read(QFile::decodeName(listPath.c_str()), kMaximumAlternatesSize);
    if (const auto* failed = std::get_if<platform::RegularFileReadFailure>(&list)) {
      // Only a list that does not exist means "no alternates". Any other failure stops the build,
      // as objects could otherwise seem to be missing.
      if (failed->kind == platform::RegularFileReadFailure::Kind::cannotOpen && failed->errorCode == ENOENT)
        return 0;
      git_error_set_str(GIT_ERROR_ODB, ("cannot read " + listPath).c_str());
      return GIT_ERROR;
    }
    for (QByteArray line : std::get<QByteArray>(list).split('\n')) {
      // Comes before the empty test, so that a line holding only a carriage return is skipped and
      // front() below has a character to read.
      if (line.endsWith('\r')) line.chop(1);
      if (line.isEmpty() || line.startsWith('#')) continue;
      const std::string named = line.toStdString();
      // In "/r/objects" the line "../../s/objects" becomes "/r/objects/../../s/objects"; a line
      // starting with a slash is used as it stands.
      if (const int added = addFolder(named.front() == '/' ? named : folder + '/' + named, depth + 1);
          added != 0)
        return added;
    }
    return 0;
  }

  // Borrowed: the handle in open() owns the database and outlives the builder.
  git_odb* const m_database;
  const bool m_syncsWrites;
  std::vector<FolderIdentity> m_seen;
};

}  // namespace

int CheckedObjectDatabase::open(git_odb** opened, const char* objectsFolder, bool syncsWrites) {
  *opened = nullptr;
  // Trailing slashes go, so "/r/objects/" becomes "/r/objects", but a lone "/" stays.
  std::string folder(objectsFolder);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  LibGitHandle<git_odb> database;
  if (const int made = git_odb_new(out(database)); made != 0) return made;
  if (const int added = DatabaseBuilder(database.get(), syncsWrites).addFolder(folder, 0); added != 0)
    return added;
  *opened = database.release();
  // The result is handed over only on success; on an earlier return the handle frees the database
  // with the backends added so far.
  return 0;
}

int CheckedObjectDatabase::install(git_repository* repository) {
  LibGitBuffer folder;
  if (const int found = git_repository_item_path(folder.get(), repository, GIT_REPOSITORY_ITEM_OBJECTS);
      found != 0)
    return found;
  bool syncsWrites = false;
  {
    LibGitHandle<git_config> config;
    if (const int loaded = git_repository_config_snapshot(out(config), repository); loaded != 0)
      return loaded;
    int value = 0;
    const int read = git_config_get_bool(&value, config.get(), "core.fsyncObjectFiles");
    if (read == 0) {
      syncsWrites = value != 0;
    } else if (read == GIT_ENOTFOUND) {
      // An unset option is normal and leaves syncing off; clearing keeps its error from lingering
      // after a success. A value that is not a boolean fails the install.
      git_error_clear();
    } else {
      return read;
    }
  }
  LibGitHandle<git_odb> database;
  if (const int opened = open(out(database), folder.data(), syncsWrites); opened != 0) return opened;
  // The repository takes a reference of its own.
  return git_repository_set_odb(repository, database.get());
}

}  // namespace vantry
