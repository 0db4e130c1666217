#include "GitCore/git/IndexStatRefresh.h"

#include "GitCore/git/Index.h"
#include "GitCore/git/IndexTransaction.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "platform/Log.h"
#include "platform/RegularFileReader.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <limits>
#include <variant>

#include <sys/stat.h>
#include <unistd.h>

namespace vantry {

namespace {

const platform::Logger& logger() {
  static const platform::Logger log(QStringLiteral("com.quendar.GitCore"), QStringLiteral("index"));
  return log;
}

constexpr qsizetype kHeaderSize = 12;
constexpr qsizetype kChecksumSize = 20;
// Times, device, inode, mode, owner, group and size, the object id and the
// flags of an entry, before its path.
constexpr qsizetype kEntryFixedSize = 62;
constexpr quint16 kExtendedFlag = 0x4000;

quint32 bigEndian32(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
}

quint16 bigEndian16(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return quint16(b[0] << 8 | b[1]);
}

// The extensions libgit2 reads and writes back whole.
bool libgitWritesBack(const QByteArray& signature) {
  return signature == "TREE" || signature == "REUC" || signature == "NAME";
}

// An index libgit2 can write again holding all it held.
bool libgitWritesBackWhole(const QByteArray& indexBytes) {
  const std::optional<std::vector<QByteArray>> extensions = indexExtensionSignatures(indexBytes);
  return extensions && std::all_of(extensions->begin(), extensions->end(), libgitWritesBack);
}

bool sameStat(const git_index_entry& entry, const struct stat& status) {
  return entry.mtime.seconds == int32_t(status.st_mtim.tv_sec) &&
         entry.mtime.nanoseconds == uint32_t(status.st_mtim.tv_nsec) &&
         entry.ctime.seconds == int32_t(status.st_ctim.tv_sec) &&
         entry.ctime.nanoseconds == uint32_t(status.st_ctim.tv_nsec) &&
         entry.dev == uint32_t(status.st_dev) && entry.ino == uint32_t(status.st_ino) &&
         entry.uid == uint32_t(status.st_uid) && entry.gid == uint32_t(status.st_gid) &&
         entry.file_size == uint32_t(status.st_size);
}

// The mode git would stage for the file; none for what it stages otherwise.
std::optional<uint32_t> stagedMode(const struct stat& status) {
  if (S_ISLNK(status.st_mode)) return GIT_FILEMODE_LINK;
  if (!S_ISREG(status.st_mode)) return std::nullopt;
  return (status.st_mode & S_IXUSR) ? GIT_FILEMODE_BLOB_EXECUTABLE : GIT_FILEMODE_BLOB;
}

// The id of what git would stage for the working file now.
std::optional<git_oid> workingFileId(const Repository& repository, const QByteArray& path,
                                     const QByteArray& location, const struct stat& status) {
  git_oid id;
  if (S_ISLNK(status.st_mode)) {
    QByteArray target(qsizetype(status.st_size) + 1, '\0');
    const ssize_t length = ::readlink(location.constData(), target.data(), size_t(target.size()));
    if (length < 0 || length >= target.size()) return std::nullopt;
    if (git_odb_hash(&id, target.constData(), size_t(length), GIT_OBJECT_BLOB) != 0) return std::nullopt;
    return id;
  }
  // Through the repository's filters, as staging the file would.
  if (!LibGitError::succeeded(git_repository_hashfile(&id, repository.handle(), location.constData(),
                                                      GIT_OBJECT_BLOB, path.constData())))
    return std::nullopt;
  return id;
}

// An entry whose working file was found to hold what the entry says, with
// the file's data as it was when its content was read.
struct FreshEntry {
  QByteArray path;
  git_oid id;
  struct stat status;
};

// The entries of `index` whose cached data is stale but whose files are
// unchanged. Their contents are read here, before git's lock is taken, so
// that the lock is held only for the write.
std::vector<FreshEntry> staleButUnchanged(const Repository& repository, const Index& index,
                                          const QSet<QByteArray>& changedPaths) {
  git_index* handle = index.libgitObject().object();
  const QByteArray workdir = QFile::encodeName(repository.unlockedWorkdirPath());
  std::vector<FreshEntry> fresh;
  const size_t count = git_index_entrycount(handle);
  for (size_t i = 0; i < count; ++i) {
    const git_index_entry* entry = git_index_get_byindex(handle, i);
    if (!entry || git_index_entry_stage(entry) != 0) continue;
    if (entry->flags_extended & GIT_INDEX_ENTRY_INTENT_TO_ADD) continue;
    if (entry->mode == GIT_FILEMODE_COMMIT) continue;
    const QByteArray path(entry->path);
    if (changedPaths.contains(path)) continue;
    const QByteArray location = workdir + path;
    struct stat status {};
    if (::lstat(location.constData(), &status) != 0 || sameStat(*entry, status)) continue;
    if (stagedMode(status) != entry->mode) continue;
    const std::optional<git_oid> id = workingFileId(repository, path, location, status);
    if (!id || !git_oid_equal(&*id, &entry->id)) continue;
    fresh.push_back({path, entry->id, status});
  }
  return fresh;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mode == b.st_mode;
}

// True when some entry's cached data changed: an entry that still names the
// content read, of a file not touched since.
bool refreshEntries(const Repository& repository, const Index& index, const std::vector<FreshEntry>& fresh) {
  git_index* handle = index.libgitObject().object();
  const QByteArray workdir = QFile::encodeName(repository.unlockedWorkdirPath());
  bool changed = false;
  for (const FreshEntry& candidate : fresh) {
    const git_index_entry* entry = git_index_get_bypath(handle, candidate.path.constData(), 0);
    if (!entry || !git_oid_equal(&entry->id, &candidate.id)) continue;
    struct stat status {};
    const QByteArray location = workdir + candidate.path;
    if (::lstat(location.constData(), &status) != 0 || !sameFile(status, candidate.status)) continue;
    // libgit2 offers no way to change an entry's cached data alone: adding
    // the entry again would also invalidate the cached trees above it, which
    // is what this refresh must not do. The entry is the index's own record
    // and these fields are plain data.
    auto* record = const_cast<git_index_entry*>(entry);
    record->ctime = {int32_t(status.st_ctim.tv_sec), uint32_t(status.st_ctim.tv_nsec)};
    record->mtime = {int32_t(status.st_mtim.tv_sec), uint32_t(status.st_mtim.tv_nsec)};
    record->dev = uint32_t(status.st_dev);
    record->ino = uint32_t(status.st_ino);
    record->uid = uint32_t(status.st_uid);
    record->gid = uint32_t(status.st_gid);
    record->file_size = uint32_t(status.st_size);
    changed = true;
  }
  return changed;
}

}  // namespace

std::optional<std::vector<QByteArray>> indexExtensionSignatures(const QByteArray& bytes) {
  if (bytes.size() < kHeaderSize + kChecksumSize || !bytes.startsWith("DIRC")) return std::nullopt;
  const quint32 version = bigEndian32(bytes.constData() + 4);
  if (version < 2 || version > 4) return std::nullopt;
  const quint32 count = bigEndian32(bytes.constData() + 8);
  const qsizetype end = bytes.size() - kChecksumSize;
  qsizetype at = kHeaderSize;
  for (quint32 i = 0; i < count; ++i) {
    const qsizetype start = at;
    if (end - at < kEntryFixedSize) return std::nullopt;
    const quint16 flags = bigEndian16(bytes.constData() + at + kEntryFixedSize - 2);
    at += kEntryFixedSize;
    if (version >= 3 && (flags & kExtendedFlag)) at += 2;
    if (version == 4) {
      // The length of the previous path to keep, as a varint, then the rest.
      while (at < end && (static_cast<unsigned char>(bytes[at]) & 0x80)) ++at;
      ++at;
    }
    const void* nul = at < end ? std::memchr(bytes.constData() + at, '\0', size_t(end - at)) : nullptr;
    if (!nul) return std::nullopt;
    const qsizetype pathEnd = static_cast<const char*>(nul) - bytes.constData();
    at = version == 4 ? pathEnd + 1 : start + ((pathEnd - start + 8) & ~qsizetype(7));
    if (at > end) return std::nullopt;
  }
  std::vector<QByteArray> signatures;
  while (at < end) {
    if (end - at < 8) return std::nullopt;
    signatures.push_back(bytes.mid(at, 4));
    const quint32 size = bigEndian32(bytes.constData() + at + 4);
    if (qsizetype(size) > end - at - 8) return std::nullopt;
    at += 8 + qsizetype(size);
  }
  return signatures;
}

void unlockedRefreshIndexStatData(const Repository& repository, const QSet<QByteArray>& changedPaths) {
  const std::optional<QString> indexPath = repository.indexPath();
  if (!indexPath || repository.unlockedWorkdirPath().isEmpty()) return;
  try {
    const std::optional<Index> current = repository.openIndex();
    if (!current) return;
    current->unlockedRead(false);
    const std::vector<FreshEntry> fresh = staleButUnchanged(repository, *current, changedPaths);
    if (fresh.empty()) return;
    const platform::RegularFileReader::Result read =
        platform::RegularFileReader::read(*indexPath, std::numeric_limits<qint64>::max());
    const QByteArray* bytes = std::get_if<QByteArray>(&read);
    if (!bytes) return;
    if (!libgitWritesBackWhole(*bytes)) return;
    IndexTransaction::unlockedRun(repository, [&](const Index& index) {
      // The index may have changed since it was looked at above.
      const platform::RegularFileReader::Result locked = platform::RegularFileReader::read(
          *indexPath + QStringLiteral(".lock"), std::numeric_limits<qint64>::max());
      const QByteArray* now = std::get_if<QByteArray>(&locked);
      if (!now || (*now != *bytes && !libgitWritesBackWhole(*now))) return false;
      return refreshEntries(repository, index, fresh);
    });
  } catch (const IndexLockedError&) {
    // git is at work on the index: its own refresh will do.
  } catch (const std::exception& error) {
    logger().debug("the index's file data was not refreshed: %{public, redact.paths}@",
                   {QString::fromUtf8(error.what())});
  }
}

}  // namespace vantry
