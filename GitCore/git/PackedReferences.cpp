#include "GitCore/git/PackedReferences.h"

#include "GitCore/git/OID.h"
#include "GitCore/git/Repository.h"
#include "platform/RegularFileReader.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QUrl>

#include <sys/stat.h>

#include <mutex>
#include <string_view>
#include <variant>

namespace vantry {

namespace {

constexpr qsizetype kHexDigits = 40;

bool isObjectID(QByteArrayView text) {
  return text.size() >= kHexDigits && OID::fromHex(std::string_view(text.data(), kHexDigits)).has_value();
}

// A file git rewrites by renaming a new one over it: one whose identity,
// size and times are unchanged holds the same bytes.
struct FileState {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  static std::optional<FileState> of(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return std::nullopt;
    return FileState{status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
  }
  bool operator==(const FileState& other) const {
    const auto same = [](const timespec& a, const timespec& b) {
      return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return device == other.device && inode == other.inode && size == other.size &&
           same(modified, other.modified) && same(changed, other.changed);
  }
};

struct Judgement {
  FileState state;
  std::optional<QByteArray> unexpectedLine;
};

// Every walk of the whole history asks again; the file seldom changes in
// between, and judging a large one takes longer than the walk's first rows.
class Judgements {
 public:
  std::optional<std::optional<QByteArray>> find(const QString& path, const FileState& state) const {
    std::lock_guard guard(m_mutex);
    const auto found = m_judgements.constFind(path);
    if (found == m_judgements.cend() || !(found->state == state)) return std::nullopt;
    return found->unexpectedLine;
  }
  void keep(const QString& path, Judgement judgement) {
    std::lock_guard guard(m_mutex);
    // Bounded for a long session that opened many repositories.
    if (m_judgements.size() >= kKept && !m_judgements.contains(path)) m_judgements.clear();
    m_judgements.insert(path, std::move(judgement));
  }

 private:
  static constexpr qsizetype kKept = 64;
  mutable std::mutex m_mutex;
  QHash<QString, Judgement> m_judgements;
};

Judgements& judgements() {
  static Judgements shared;
  return shared;
}

// The file's first unexpected line as it is now; none when it is absent,
// well formed or cannot be read.
std::optional<QByteArray> unexpectedLine(const QString& path) {
  const std::optional<FileState> before = FileState::of(path);
  if (!before) return std::nullopt;
  if (std::optional<std::optional<QByteArray>> known = judgements().find(path, *before)) return *known;
  const platform::RegularFileReader::Result read = platform::RegularFileReader::read(path);
  const auto* bytes = std::get_if<QByteArray>(&read);
  if (!bytes) return std::nullopt;
  std::optional<QByteArray> line = PackedReferences::firstUnexpectedLine(*bytes);
  // A file replaced while it was read is judged again next time.
  if (FileState::of(path) == before) judgements().keep(path, Judgement{*before, line});
  return line;
}

}  // namespace

std::optional<QByteArray> PackedReferences::firstUnexpectedLine(QByteArrayView bytes) {
  qsizetype at = 0;
  const qsizetype end = bytes.size();
  const auto lineEnd = [&](qsizetype from) { return bytes.indexOf('\n', from); };
  // The line that begins at `start`, read up to `at` or beyond.
  const auto unexpected = [&](qsizetype start) {
    const qsizetype eol = lineEnd(start);
    return bytes.sliced(start, (eol < 0 ? end : eol) - start).toByteArray();
  };
  while (at < end && bytes[at] == '#') {
    const qsizetype eol = lineEnd(at);
    if (eol < 0) return unexpected(at);
    at = eol + 1;
  }
  while (at < end) {
    const qsizetype start = at;
    if (!isObjectID(bytes.sliced(at))) return unexpected(start);
    at += kHexDigits;
    if (at >= end || bytes[at] != ' ') return unexpected(start);
    const qsizetype eol = lineEnd(++at);
    if (eol < 0) return unexpected(start);
    at = eol + 1;
    if (at < end && bytes[at] == '^') {
      const qsizetype peeledStart = at;
      if (!isObjectID(bytes.sliced(at + 1))) return unexpected(peeledStart);
      at += kHexDigits + 1;
      if (at < end) {
        const qsizetype peeledEnd = lineEnd(at);
        if (peeledEnd < 0) return unexpected(peeledStart);
        at = peeledEnd + 1;
      }
    }
  }
  return std::nullopt;
}

std::optional<LibGitError> PackedReferences::damage(const Repository& repository) {
  const std::optional<QUrl> common = repository.commonDirURL();
  if (!common) return std::nullopt;
  const QString path = QDir::cleanPath(common->toLocalFile() + QStringLiteral("/packed-refs"));
  const std::optional<QByteArray> line = unexpectedLine(path);
  if (!line) return std::nullopt;
  // A line of binary garbage is shown as far as it is text.
  return LibGitError(
      GIT_ERROR,
      QStringLiteral("unexpected line in %1: %2").arg(path, QString::fromUtf8(line->left(200)).trimmed()));
}

}  // namespace vantry
