/*
 * Makes deltas with their patches from libgit2 diffs, and copies, compares, hashes and codes them.
 * fromDiff and tryFromDiff have a PatchMaker produce the patch and pass it to fromPatch, the first
 * throwing on failure and the second giving none. For a patch that cannot be made, patchFailure
 * words the reason and unreadable wraps it in a delta. The truncation flag and line count are
 * reached under a mutex that copies share, which shapes the copy, move and comparison code.
 */
#include "GitCore/diff/Delta.h"

#include "GitCore/diff/DeltaError.h"
#include "GitCore/diff/DiffHasher.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/LibGitHandle.h"

namespace vantry {

// The one place a mutex is created. Every other way to a new delta either comes through here or
// takes over an existing delta's mutex.
Delta::Delta() : m_serial(std::make_shared<std::mutex>()) {}

// Delegates to the default constructor so that the mutex exists by the time setTruncated locks it.
Delta::Delta(const DeltaLite& lite, std::vector<Hunk> hunks, QString hashString, bool isTruncated) : Delta() {
  static_cast<LiteDelta&>(*this) = lite;
  patch.hunks = std::move(hunks);
  patch.hashString = std::move(hashString);
  setTruncated(isTruncated);
}

Delta Delta::fromDiff(git_diff* diff, size_t index, bool countLines, const PatchMaker& maker,
                      git_repository* repository) {
  MadePatch made;
  LibGitError::check(maker.make(made, diff, index, repository));
  // A call that succeeds may still leave no patch, so this is tested apart from the error code.
  if (!made.patch) throw DeltaError::nilPatch();
  return fromPatch(made, countLines);
}

Delta Delta::unreadable(const DeltaLite& lite, DiffFailure failure) {
  // The digest is that of an empty list of hunks, so two unreadable deltas with the same files and
  // flags differ only by their failure.
  Delta delta(lite, {}, Hunk::hashText({}), false);
  delta.failure = std::make_shared<const DiffFailure>(std::move(failure));
  return delta;
}

// The reader names the object it failed on, and libgit2's not-found
// message does too; an object of another type is named by neither, and is
// found by reading the old side (the new one may be the work tree's).
DiffFailure Delta::patchFailure(const DeltaLite& lite, const LibGitError& error, git_repository* repository) {
  // Empty for an absent side and for the zero id, so a non-empty text also proves that the file is
  // there.
  const auto blob = [](const std::optional<File>& file) {
    return file && file->oid != OID::zero() ? file->oid.rawValue() : QString();
  };
  const QString oldBlob = blob(lite.oldFile);
  const QString newBlob = blob(lite.newFile);
  const QString message = error.message().value_or(QString());
  // The answer when nothing below finds better: the new blob, or the old one when the new side has
  // none, as for a deleted file.
  QString unreadable = newBlob.isEmpty() ? oldBlob : newBlob;
  // The isEmpty tests must stay in front: contains() is true for an empty text, so a missing side
  // would match any message.
  if (!newBlob.isEmpty() && message.contains(newBlob, Qt::CaseInsensitive)) {
    unreadable = newBlob;
  } else if (!oldBlob.isEmpty() && message.contains(oldBlob, Qt::CaseInsensitive)) {
    unreadable = oldBlob;
  } else if (!oldBlob.isEmpty() && repository != nullptr) {
    LibGitHandle<git_blob> read;
    if (!LibGitError::succeeded(git_blob_lookup(out(read), repository, lite.oldFile->oid.get())))
      unreadable = oldBlob;
  }
  const QString* path = lite.sortPath();
  return DiffFailure::ofBlob(path ? *path : QString(), unreadable, error);
}

std::optional<Delta> Delta::tryFromDiff(git_diff* diff, size_t index, bool countLines,
                                        const PatchMaker& maker, git_repository* repository) {
  MadePatch made;
  if (!LibGitError::succeeded(maker.make(made, diff, index, repository))) return std::nullopt;
  if (!made.patch) return std::nullopt;
  // fromPatch can throw a LibGitError of its own, for instance from the line statistics, so it
  // needs the wrapper too.
  return tryLibGit([&] { return fromPatch(made, countLines); });
}

Delta Delta::fromPatch(git_patch* patch, bool countLines, const git_diff_delta* described) {
  Delta delta;
  delta.patch = Patch::fromLibGit(patch);
  // Assigns only the LiteDelta part, leaving the patch set just above in place.
  static_cast<LiteDelta&>(delta) =
      DeltaLite::fromLibGit(described ? *described : *git_patch_get_delta(patch));
  delta.setTruncated(false);
  if (countLines) {
    size_t context = 0, additions = 0, deletions = 0;
    LibGitError::check(git_patch_line_stats(&context, &additions, &deletions, patch));
    // 3 context, 2 added and 1 deleted lines give 6. totalLineCount does not use this number; it
    // counts the line records in the hunks.
    delta.setLineCount(std::int64_t(context + additions + deletions));
  }
  return delta;
}

// Locks once only. The copy constructor has already taken over other's mutex, and locking a
// std::mutex twice on one thread is not allowed.
void Delta::copyVariablesFrom(const Delta& other) {
  std::lock_guard lock(*other.m_serial);
  m_isTruncated = other.m_isTruncated;
  m_lineCount = other.m_lineCount;
}

// Only the flag and the line count are read under the lock; the other fields are copied before it,
// so they must not be changed meanwhile.
Delta::Delta(const Delta& other)
    : LiteDelta(other), patch(other.patch), failure(other.failure), m_serial(other.m_serial) {
  copyVariablesFrom(other);
}

Delta& Delta::operator=(const Delta& other) {
  if (this == &other) return *this;
  static_cast<LiteDelta&>(*this) = other;
  patch = other.patch;
  failure = other.failure;
  // The values are read under other's lock, which is released before this delta takes its own.
  // Copies share one mutex, so holding both at once would lock the same one twice.
  std::optional<bool> truncated;
  std::int64_t lines;
  {
    std::lock_guard lock(*other.m_serial);
    truncated = other.m_isTruncated;
    lines = other.m_lineCount;
  }
  m_serial = other.m_serial;
  std::lock_guard lock(*m_serial);
  m_isTruncated = truncated;
  m_lineCount = lines;
  return *this;
}

// The mutex pointer is copied, not moved, so isTruncated and the other accessors still work on the
// moved-from delta. No lock is taken, so no other thread may be using `other`.
Delta::Delta(Delta&& other) noexcept
    : LiteDelta(std::move(other)),
      patch(std::move(other.patch)),
      failure(std::move(other.failure)),
      m_serial(other.m_serial),
      m_isTruncated(other.m_isTruncated),
      m_lineCount(other.m_lineCount) {}

Delta& Delta::operator=(Delta&& other) noexcept {
  static_cast<LiteDelta&>(*this) = std::move(other);
  patch = std::move(other.patch);
  failure = std::move(other.failure);
  m_serial = other.m_serial;
  m_isTruncated = other.m_isTruncated;
  m_lineCount = other.m_lineCount;
  return *this;
}

bool Delta::isTruncated() const {
  std::lock_guard lock(*m_serial);
  // A flag that was never set reads as false, and encoding writes it so.
  return m_isTruncated.value_or(false);
}

void Delta::setTruncated(bool isTruncated) {
  std::lock_guard lock(*m_serial);
  m_isTruncated = isTruncated;
}

std::int64_t Delta::lineCount() const {
  std::lock_guard lock(*m_serial);
  return m_lineCount;
}

void Delta::setLineCount(std::int64_t lineCount) {
  std::lock_guard lock(*m_serial);
  m_lineCount = lineCount;
}

DeltaLite Delta::lite() const {
  DeltaLite lite;
  static_cast<LiteDelta&>(lite) = *this;
  return lite;
}

// Feeds only what operator== compares, so equal deltas hash alike. A field that equality ignores,
// such as similarity, must stay out. The failure counts only as present or not, so different
// failures may share a hash.
std::int64_t Delta::hashValue() const {
  DiffHasher hasher;
  hasher.feed(flags.rawValue());
  hashOptionalFile(hasher, oldFile);
  hashOptionalFile(hasher, newFile);
  hasher.feed(rawValue(type));
  hasher.feed(isTruncated());
  hasher.feed(patch.hashString);
  hasher.feed(failure != nullptr);
  return hasher.finalize();
}

bool operator==(const Delta& a, const Delta& b) {
  // The fields that need no lock come first, so most unequal pairs never touch the mutex.
  if (!(a.flags == b.flags) || a.type != b.type || a.oldFile != b.oldFile || a.newFile != b.newFile)
    return false;
  // One lock at a time, never nested.
  const bool aTruncated = a.isTruncated();
  const bool bTruncated = b.isTruncated();
  if (aTruncated != bTruncated || a.patch.hashString != b.patch.hashString) return false;
  // The same shared failure settles it at once; otherwise the contents are compared, so separately
  // decoded deltas can be equal. A failure on one side only makes them unequal.
  return a.failure == b.failure || (a.failure && b.failure && *a.failure == *b.failure);
}

namespace {

// One table serves both encode and decode, which keeps the two in step. The texts are the stored
// keys, so renaming one makes older data unreadable. The flag and line count go through their
// accessors to get the lock.
constexpr auto kDeltaFields = std::tuple{
    requiredField("flags", &Delta::flags),
    nilWhenAbsentField("oldFile", &Delta::oldFile),
    nilWhenAbsentField("newFile", &Delta::newFile),
    requiredField("type", &Delta::type),
    requiredField("similarity", &Delta::similarity),
    requiredField("patch", &Delta::patch),
    requiredField("isTruncated", &Delta::isTruncated, &Delta::setTruncated),
    requiredField("lineCount", &Delta::lineCount, &Delta::setLineCount),
    ifPresentField(
        "failure",
        [](const Delta& delta) { return delta.failure ? std::optional(*delta.failure) : std::nullopt; },
        [](Delta& delta, std::optional<DiffFailure> failure) {
          if (failure) delta.failure = std::make_shared<const DiffFailure>(std::move(*failure));
        }),
};

}  // namespace

void Delta::encode(Encoder& encoder) const { encodeFields(encoder, *this, kDeltaFields); }

Delta Delta::decode(Decoder& decoder) {
  Delta delta;
  decodeFields(decoder, delta, kDeltaFields);
  return delta;
}

bool totalLineCount(const std::vector<Delta>& deltas, std::int64_t isAtMost) {
  std::int64_t total = 0;
  for (const Delta& delta : deltas) {
    for (const Hunk& hunk : delta.patch.hunks) {
      total += std::int64_t(hunk.lines.size());
      // Reaching the limit is allowed: with a limit of 10, hunks of 6 and 4 lines pass, while 6
      // and 5 do not.
      if (total > isAtMost) return false;
    }
  }
  return true;
}

bool liteDeltaListsEqual(const std::vector<AnyLiteDelta>& a, const std::vector<AnyLiteDelta>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Must come before std::get, which throws when b[i] holds the other kind.
    if (a[i].index() != b[i].index()) return false;
    const bool equal = std::visit(
        [&](const auto& left) {
          using T = std::decay_t<decltype(left)>;
          return left == std::get<T>(b[i]);
        },
        a[i]);
    if (!equal) return false;
  }
  return true;
}

}  // namespace vantry
