/*
 * Settles a conflicted path with one side's version, or brings a settled conflict back from the
 * index's resolve-undo record. The public functions take the repository lock and call their
 * unlocked counterparts, which do their work inside changeInTransaction. There the index and the
 * working-tree file change together: a WorkTreeBackup is taken before the file is touched and put
 * back if anything throws. Outcomes such as "not conflicted" are returned as values, while
 * failures travel as exceptions.
 */
#include "GitCore/git/ConflictResolution.h"

#include "GitCore/git/Blob.h"
#include "GitCore/git/GitStrArray.h"
#include "GitCore/git/Index.h"
#include "GitCore/git/IndexTransaction.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/WorkTreePath.h"
#include "platform/FileUrl.h"
#include "platform/FileWriter.h"
#include "platform/RegularFileReader.h"

#include <QFile>

#include <git2/sys/index.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

namespace vantry {

namespace fs = std::filesystem;

namespace {

fs::path fsPath(const QString& location) { return fs::path(QFile::encodeName(location).toStdString()); }

// Looks at the entry itself and does not follow links, so a symbolic link whose target is missing
// still counts as existing.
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

// Git stores a symbolic link as a blob whose bytes are the target path. An existing entry is
// removed first because create_symlink fails when the name is taken.
void writeLink(const Blob& blob, const fs::path& path) {
  const QByteArray target = blob.withLock([&] { return blob.unlockedData(); });
  if (entryExists(path)) fs::remove(path);
  fs::create_directories(path.parent_path());
  fs::create_symlink(fs::path(target.toStdString()), path);
}

// `relativePath` picks the filters git's checkout would apply there.
void writeFile(const Blob& blob, const fs::path& path, const QString& location, const QString& relativePath,
               bool executable) {
  // `path` and `location` name the same file in two forms, one for std::filesystem and one for the
  // Qt-based helpers.
  removeExistingLink(path);
  fs::create_directories(path.parent_path());
  blob.write(platform::fileUrl(location), relativePath);
  // Executable bits follow the read bits, as git sets them on checkout.
  const fs::perms current = fs::status(path).permissions();
  // All execute bits are cleared first and then granted per class: 0640 becomes 0750 for an
  // executable, while 0755 becomes 0644 for an ordinary file.
  fs::perms wanted = current & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
  if (executable) {
    if ((current & fs::perms::owner_read) != fs::perms::none) wanted |= fs::perms::owner_exec;
    if ((current & fs::perms::group_read) != fs::perms::none) wanted |= fs::perms::group_exec;
    if ((current & fs::perms::others_read) != fs::perms::none) wanted |= fs::perms::others_exec;
  }
  if (wanted != current) fs::permissions(path, wanted, fs::perm_options::replace);
}

// The caller must hold the repository lock, since the blob is read through an unlocked call. What
// is written depends on the mode in the index entry and not on what stands in the working tree.
void writeSide(const Repository& repository, const IndexEntry& entry, const QString& location,
               const QString& relativePath) {
  const std::optional<Blob> blob = repository.unlockedBlob(entry.oid());
  if (!blob) throw LibGitError(std::nullopt, QStringLiteral("the blob of the chosen side is missing"));
  const fs::path path = fsPath(location);
  switch (entry.gitIndexEntry().mode) {
    case GIT_FILEMODE_LINK:
      writeLink(*blob, path);
      break;
    case GIT_FILEMODE_BLOB_EXECUTABLE:
      writeFile(*blob, path, location, relativePath, true);
      break;
    case GIT_FILEMODE_BLOB:
      writeFile(*blob, path, location, relativePath, false);
      break;
    // A submodule entry, whose mode is that of a commit, ends here before anything is written.
    default:
      throw LibGitError(std::nullopt, QStringLiteral("the chosen side is not a file"));
  }
}

// None for a path without conflict stages, also one the index does not
// hold at all.
std::optional<ConflictEntries> conflictOf(const Index& index, const QString& path) {
  const QByteArray bytes = path.toUtf8();
  git_index* handle = index.libgitObject().object();
  bool inIndex = false;
  // Stage 0 is an ordinary entry; 1, 2 and 3 are the ancestor, our side and their side of a
  // conflict. One hit at any stage is enough to go on and ask for the conflict entries.
  for (int stage = 0; stage <= 3 && !inIndex; ++stage)
    inIndex = git_index_get_bypath(handle, bytes.constData(), stage);
  if (!inIndex) return std::nullopt;
  return index.unlockedConflictEntries(path);
}

// What stood at a working-tree path before a change, put back when the
// change cannot be made whole: a conflicted file holds the user's edits.
class WorkTreeBackup {
 public:
  // Records the kind of entry and what is needed to recreate it: a link's target, or a file's
  // bytes and permissions. The status is taken without following links, so a link is saved as a
  // link and not as the file it points to.
  explicit WorkTreeBackup(const QString& location) : m_location(location), m_path(fsPath(location)) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(m_path, error);
    if (fs::is_symlink(status)) {
      m_kind = Kind::link;
      m_linkTarget = fs::read_symlink(m_path);
    } else if (fs::is_regular_file(status)) {
      const platform::RegularFileReader::Result read = platform::RegularFileReader::read(
          location, platform::RegularFileReader::kMaximumSize, platform::RegularFileReader::Links::refused);
      if (const QByteArray* bytes = std::get_if<QByteArray>(&read)) {
        m_kind = Kind::file;
        m_bytes = *bytes;
        m_permissions = status.permissions();
      } else {
        // Without the bytes there is nothing to put back, so restore leaves such a path alone. The
        // same holds for a folder, which matches none of the branches and keeps the initial kind.
        m_kind = Kind::unknown;
      }
    } else if (!fs::exists(status)) {
      m_kind = Kind::absent;
    }
  }

  // Never throws: the change's own failure is what the caller reports.
  void restore() const noexcept {
    try {
      std::error_code error;
      switch (m_kind) {
        case Kind::unknown:
          return;
        case Kind::absent:
          // Nothing stood here before, so whatever the change created is removed, unless it is a
          // folder.
          if (!fs::is_directory(fs::symlink_status(m_path, error))) fs::remove(m_path, error);
          return;
        case Kind::link:
          // The name has to be free before the link can be created again.
          if (!fs::is_directory(fs::symlink_status(m_path, error))) fs::remove(m_path, error);
          fs::create_symlink(m_linkTarget, m_path, error);
          return;
        case Kind::file:
          platform::FileWriter::write(m_location, m_bytes);
          // Permissions are set after the content, so the file ends with the mode it had before
          // the change.
          fs::permissions(m_path, m_permissions, fs::perm_options::replace, error);
          return;
      }
    } catch (const std::exception&) {
    }
  }

 private:
  enum class Kind { unknown, absent, link, file };
  QString m_location;
  fs::path m_path;
  Kind m_kind = Kind::unknown;
  fs::path m_linkTarget;
  QByteArray m_bytes;
  fs::perms m_permissions = fs::perms::none;
};

// Runs `change` in an index transaction, putting the working-tree file back
// when the transaction fails after the change wrote it.
ConflictChange changeInTransaction(
    const Repository& repository,
    const std::function<ConflictChange(const Index&, std::optional<WorkTreeBackup>&)>& change) {
  // `outcome` and `backup` live outside the transaction so that they can still be read after it
  // has ended or thrown.
  ConflictChange outcome = ConflictChange::made;
  std::optional<WorkTreeBackup> backup;
  try {
    IndexTransaction::unlockedRun(repository, [&](const Index& index) {
      outcome = change(index, backup);
      // Only `made` hands true to the transaction; a change that found nothing to do hands back
      // false, and its reason reaches the caller through `outcome`.
      return outcome == ConflictChange::made;
    });
  } catch (...) {
    // The backup is empty when the failure came before the change got to the working tree, and
    // then there is nothing to put back. The exception goes on to the caller in both cases.
    if (backup) backup->restore();
    throw;
  }
  return outcome;
}

// Writes the chosen side to the working tree and then records the path as settled in the index. A
// side without an entry means that the file was deleted there, so choosing it deletes the file and
// its index entry.
ConflictChange unlockedResolveConflict(const Repository& repository, const QString& path,
                                       ConflictSummaryReference side) {
  return changeInTransaction(repository, [&](const Index& index, std::optional<WorkTreeBackup>& backup) {
    const std::optional<ConflictEntries> conflict = conflictOf(index, path);
    if (!conflict) return ConflictChange::notConflicted;
    const std::optional<QString> location = workTreeLocation(repository, path);
    if (!location) throw PathOutsideWorkTreeError(path);

    const std::optional<IndexEntry>& entry =
        side == ConflictSummaryReference::mine ? conflict->ours : conflict->theirs;
    // Taken before the first write. If taking it throws, the optional stays empty and the file has
    // not been touched.
    backup.emplace(*location);
    if (entry) {
      writeSide(repository, *entry, *location, path);
      // The add is given only the path, not the chosen entry, so it comes after the file has been
      // written.
      index.unlockedAdd(path);
    } else {
      const fs::path file = fsPath(*location);
      if (!entryExists(file)) {
        // fs::remove only returns false for a missing file, so the absence is raised as an error
        // here, before the index entry is removed.
        throw fs::filesystem_error("cannot remove the working-tree file", file,
                                   std::make_error_code(std::errc::no_such_file_or_directory));
      }
      fs::remove(file);
      index.unlockedRemove(path);
    }
    return ConflictChange::made;
  });
}

// Rebuilds the conflict stages from the resolve-undo record and lets libgit2 write the conflicted
// file again. A path that is still in conflict, or has no record, is reported back with index and
// file unchanged.
ConflictChange unlockedRestoreConflict(const Repository& repository, const QString& path) {
  return changeInTransaction(repository, [&](const Index& index, std::optional<WorkTreeBackup>& backup) {
    if (conflictOf(index, path)) return ConflictChange::alreadyConflicted;
    git_index* handle = index.libgitObject().object();
    const QByteArray pathBytes = path.toUtf8();
    // The record belongs to the index and must not be freed. Its three stages are copied out
    // before the conflict is added to that same index.
    const git_index_reuc_entry* record = git_index_reuc_get_bypath(handle, pathBytes.constData());
    if (!record) return ConflictChange::noRecord;
    const std::optional<QString> location = workTreeLocation(repository, path);
    if (!location) throw PathOutsideWorkTreeError(path);
    std::optional<IndexEntry> stages[3];
    for (int i = 0; i < 3; ++i) {
      // A zero id marks a stage that did not exist. For a file added on both sides, oid[0] is
      // zero, so stages[0] stays empty and only our and their stages are set.
      if (git_oid_is_zero(&record->oid[i])) continue;
      git_index_entry entry{};
      entry.mode = record->mode[i];
      entry.id = record->oid[i];
      entry.path = pathBytes.constData();
      stages[i].emplace(entry);
    }
    // The stages go in before the checkout, which writes the conflicted file from them.
    index.unlockedAddConflict(stages[0], stages[1], stages[2]);
    backup.emplace(*location);
    // DISABLE_PATHSPEC_MATCH makes libgit2 take the path literally, so a file named "a*.txt" does
    // not also select "ab.txt". FORCE lets the checkout replace the settled file, whose content
    // the backup holds.
    withGitStrArray({path}, [&](git_strarray& array) {
      git_checkout_options options{};
      options.version = GIT_CHECKOUT_OPTIONS_VERSION;
      // The transaction writes the index once, after the file is out.
      options.checkout_strategy = GIT_CHECKOUT_FORCE | GIT_CHECKOUT_RECREATE_MISSING |
                                  GIT_CHECKOUT_ALLOW_CONFLICTS | GIT_CHECKOUT_CONFLICT_STYLE_MERGE |
                                  GIT_CHECKOUT_DISABLE_PATHSPEC_MATCH | GIT_CHECKOUT_DONT_WRITE_INDEX;
      options.paths = array;
      // The checkout gets the index object in memory, where the stages were just added. A failure
      // thrown here reaches changeInTransaction, which puts the file back.
      LibGitError::check(git_checkout_index(repository.handle(), handle, &options));
    });
    return ConflictChange::made;
  });
}

}  // namespace

PathOutsideWorkTreeError::PathOutsideWorkTreeError(const QString& path)
    : std::runtime_error("path outside the working tree: " + path.toStdString()) {}

// The lock is held from the look at the conflict to the end of the transaction, so both see the
// same index.
ConflictChange resolveConflict(const Repository& repository, const QString& path,
                               ConflictSummaryReference side) {
  return repository.withLock([&] { return unlockedResolveConflict(repository, path, side); });
}

// Each path has its own lock and transaction, and outcomes keep the order of `paths`. If the
// second of three paths throws, the first stays restored, the third is not tried and no outcomes
// are returned.
std::vector<ConflictChange> restoreConflicts(const Repository& repository, const QStringList& paths) {
  std::vector<ConflictChange> outcomes;
  for (const QString& path : paths) outcomes.push_back(restoreConflict(repository, path));
  return outcomes;
}

ConflictChange restoreConflict(const Repository& repository, const QString& path) {
  return repository.withLock([&] { return unlockedRestoreConflict(repository, path); });
}

}  // namespace vantry
