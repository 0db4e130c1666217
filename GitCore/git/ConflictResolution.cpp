#include "GitCore/git/ConflictResolution.h"

#include "GitCore/git/Blob.h"
#include "GitCore/git/GitStrArray.h"
#include "GitCore/git/Index.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/WorkTreePath.h"
#include "platform/FileUrl.h"

#include <QFile>

#include <git2/sys/index.h>

#include <filesystem>
#include <system_error>

namespace vantry {

namespace fs = std::filesystem;

namespace {

fs::path fsPath(const QString& location) { return fs::path(QFile::encodeName(location).toStdString()); }

bool entryExists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// Removes a symbolic link or file at `path` so that nothing is written
// through it; a folder there is left for the write to fail on.
void removeExistingLink(const fs::path& path) {
  std::error_code error;
  if (fs::is_symlink(fs::symlink_status(path, error))) fs::remove(path);
}

void writeLink(const Blob& blob, const fs::path& path) {
  const QByteArray target = blob.withLock([&] { return blob.unlockedData(); });
  if (entryExists(path)) fs::remove(path);
  fs::create_directories(path.parent_path());
  fs::create_symlink(fs::path(target.toStdString()), path);
}

void writeFile(const Blob& blob, const fs::path& path, const QString& location, bool executable) {
  removeExistingLink(path);
  fs::create_directories(path.parent_path());
  blob.write(platform::fileUrl(location));
  // Executable bits follow the read bits, as git sets them on checkout.
  const fs::perms current = fs::status(path).permissions();
  fs::perms wanted = current & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
  if (executable) {
    if ((current & fs::perms::owner_read) != fs::perms::none) wanted |= fs::perms::owner_exec;
    if ((current & fs::perms::group_read) != fs::perms::none) wanted |= fs::perms::group_exec;
    if ((current & fs::perms::others_read) != fs::perms::none) wanted |= fs::perms::others_exec;
  }
  if (wanted != current) fs::permissions(path, wanted, fs::perm_options::replace);
}

void writeSide(const Repository& repository, const IndexEntry& entry, const QString& location) {
  const std::optional<Blob> blob = repository.unlockedBlob(entry.oid());
  if (!blob) throw LibGitError(std::nullopt, QStringLiteral("the blob of the chosen side is missing"));
  const fs::path path = fsPath(location);
  switch (entry.gitIndexEntry().mode) {
    case GIT_FILEMODE_LINK:
      writeLink(*blob, path);
      break;
    case GIT_FILEMODE_BLOB_EXECUTABLE:
      writeFile(*blob, path, location, true);
      break;
    case GIT_FILEMODE_BLOB:
      writeFile(*blob, path, location, false);
      break;
    default:
      throw LibGitError(std::nullopt, QStringLiteral("the chosen side is not a file"));
  }
}

}  // namespace

PathOutsideWorkTreeError::PathOutsideWorkTreeError(const QString& path)
    : std::runtime_error("path outside the working tree: " + path.toStdString()) {}

void resolveConflict(const Repository& repository, const QString& path, ConflictSummaryReference side) {
  repository.withLock([&] { unlockedResolveConflict(repository, path, side); });
}

void unlockedResolveConflict(const Repository& repository, const QString& path,
                             ConflictSummaryReference side) {
  const std::optional<Index> index = repository.openIndex();
  if (!index) return;
  const std::optional<ConflictEntries> conflict = index->unlockedConflictEntries(path);
  if (!conflict) return;
  const std::optional<QString> location = workTreeLocation(repository, path);
  if (!location) throw PathOutsideWorkTreeError(path);

  const std::optional<IndexEntry>& entry =
      side == ConflictSummaryReference::mine ? conflict->ours : conflict->theirs;
  if (entry) {
    writeSide(repository, *entry, *location);
    index->unlockedAdd(path);
  } else {
    const fs::path file = fsPath(*location);
    if (!entryExists(file)) {
      throw fs::filesystem_error("cannot remove the working-tree file", file,
                                 std::make_error_code(std::errc::no_such_file_or_directory));
    }
    fs::remove(file);
    index->unlockedRemove(path);
  }
  index->unlockedWrite();
}

void restoreConflicts(const Repository& repository, const QStringList& paths) {
  repository.withLock([&] { unlockedRestoreConflicts(repository, paths); });
}

void restoreConflict(const Repository& repository, const QString& path) {
  restoreConflicts(repository, {path});
}

void unlockedRestoreConflicts(const Repository& repository, const QStringList& paths) {
  const std::optional<Index> index = repository.openIndex();
  if (!index) return;
  git_index* handle = index->libgitObject().object();
  for (const QString& path : paths) {
    const QByteArray pathBytes = path.toUtf8();
    const git_index_reuc_entry* record = git_index_reuc_get_bypath(handle, pathBytes.constData());
    if (!record) continue;
    std::optional<IndexEntry> stages[3];
    for (int i = 0; i < 3; ++i) {
      if (git_oid_is_zero(&record->oid[i])) continue;
      git_index_entry entry{};
      entry.mode = record->mode[i];
      entry.id = record->oid[i];
      entry.path = pathBytes.constData();
      stages[i].emplace(entry);
    }
    index->unlockedAddConflict(stages[0], stages[1], stages[2]);
    index->unlockedWrite();
    withGitStrArray({path}, [&](git_strarray& array) {
      git_checkout_options options{};
      options.version = GIT_CHECKOUT_OPTIONS_VERSION;
      options.checkout_strategy = GIT_CHECKOUT_FORCE | GIT_CHECKOUT_RECREATE_MISSING |
                                  GIT_CHECKOUT_ALLOW_CONFLICTS | GIT_CHECKOUT_CONFLICT_STYLE_MERGE;
      options.paths = array;
      LibGitError::check(git_checkout_index(repository.handle(), handle, &options));
    });
  }
}

}  // namespace vantry
