#include "GitCore/git/GenerationTopoWalkStarts.h"

#include "GitCore/git/CommitGraphFile.h"
#include "platform/BackgroundLoad.h"
#include "platform/FileWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <utility>

namespace vantry {

namespace {

// "VWS" and the format's version.
constexpr char kMagic[4] = {'V', 'W', 'S', 1};
constexpr qsizetype kHashSize = CommitGraphFile::kHashSize;
// The magic, the graph's checksum and the count of starts.
constexpr qsizetype kHeaderSize = 4 + kHashSize + 4;

qsizetype encodedSize(std::size_t starts) {
  return kHeaderSize + qsizetype(starts) * GIT_OID_RAWSZ + qsizetype((starts + 7) / 8) + kHashSize;
}

QByteArray sha1(QByteArrayView bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1); }

std::optional<QByteArray> readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

void write(const QString& file, const QByteArray& bytes) {
  // The starts name the repository's commits: its folder is the user's
  // alone, as the graph copies' is.
  const QString folder = QFileInfo(file).absolutePath();
  if (!QDir().mkpath(folder)) return;
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // Only a whole file replaces the one there: a reader sees either. One
  // that cannot be written costs the next process a walk down to the
  // oldest start, nothing more.
  try {
    platform::FileWriter::write(file, bytes);
  } catch (const platform::FileWriteError&) {
    return;
  }
}

}  // namespace

GenerationTopoWalkStarts::~GenerationTopoWalkStarts() { waitUntilKept(); }

GenerationTopoWalkStarts& GenerationTopoWalkStarts::shared() {
  // Never destroyed: walks on other threads may still ask it at exit.
  static auto* store = new GenerationTopoWalkStarts;
  return *store;
}

QByteArray GenerationTopoWalkStarts::encode(const Answer& answer) {
  QByteArray bytes;
  bytes.reserve(encodedSize(answer.starts.size()));
  bytes.append(kMagic, sizeof kMagic);
  bytes.append(answer.graphChecksum.leftJustified(kHashSize, '\0', true));
  char count[4];
  qToBigEndian(std::uint32_t(answer.starts.size()), count);
  bytes.append(count, sizeof count);
  for (const OID& start : answer.starts)
    bytes.append(reinterpret_cast<const char*>(start.oid().id), GIT_OID_RAWSZ);
  QByteArray bits((qsizetype(answer.starts.size()) + 7) / 8, '\0');
  for (std::size_t k = 0; k < answer.unreached.size(); ++k)
    if (answer.unreached[k]) bits[qsizetype(k / 8)] = char(bits[qsizetype(k / 8)] | (1 << (k % 8)));
  bytes.append(bits);
  bytes.append(sha1(bytes));
  return bytes;
}

std::optional<GenerationTopoWalkStarts::Answer> GenerationTopoWalkStarts::decode(QByteArrayView bytes) {
  if (bytes.size() < kHeaderSize + kHashSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return std::nullopt;
  const std::uint32_t count = qFromBigEndian<std::uint32_t>(bytes.data() + 4 + kHashSize);
  // The count is checked against the size before anything is made of it.
  if (count > std::uint32_t((bytes.size() - kHeaderSize) / GIT_OID_RAWSZ) ||
      bytes.size() != encodedSize(count))
    return std::nullopt;
  const QByteArrayView body = bytes.first(bytes.size() - kHashSize);
  if (sha1(body) != bytes.last(kHashSize)) return std::nullopt;
  Answer answer;
  answer.graphChecksum = body.sliced(4, kHashSize).toByteArray();
  answer.starts.reserve(count);
  const char* oids = body.data() + kHeaderSize;
  for (std::uint32_t k = 0; k < count; ++k) {
    git_oid oid;
    git_oid_fromraw(&oid, reinterpret_cast<const unsigned char*>(oids + std::size_t(k) * GIT_OID_RAWSZ));
    answer.starts.emplace_back(oid);
  }
  const char* bits = oids + std::size_t(count) * GIT_OID_RAWSZ;
  answer.unreached.resize(count);
  for (std::uint32_t k = 0; k < count; ++k) answer.unreached[k] = (bits[k / 8] >> (k % 8)) & 1;
  // Bits past the last start are never set by encode().
  if (count % 8 != 0 && (std::uint8_t(bits[count / 8]) >> (count % 8)) != 0) return std::nullopt;
  return answer;
}

std::optional<std::vector<bool>> GenerationTopoWalkStarts::find(QByteArrayView graphChecksum,
                                                                const std::vector<OID>& starts,
                                                                const QString& file) {
  const auto matches = [&](const Answer& answer) {
    return answer.graphChecksum == graphChecksum && answer.starts == starts;
  };
  {
    std::lock_guard guard(m_mutex);
    const auto found = std::find_if(m_answers.begin(), m_answers.end(), matches);
    if (found != m_answers.end()) {
      std::rotate(found, found + 1, m_answers.end());
      return m_answers.back().unreached;
    }
  }
  if (file.isEmpty()) return std::nullopt;
  const std::optional<QByteArray> bytes = readFile(file);
  if (!bytes) return std::nullopt;
  std::optional<Answer> kept = decode(*bytes);
  if (!kept || !matches(*kept)) return std::nullopt;
  std::vector<bool> unreached = kept->unreached;
  remember(std::move(*kept), {});
  return unreached;
}

void GenerationTopoWalkStarts::remember(Answer answer, const QString& file) {
  if (!file.isEmpty()) {
    {
      std::lock_guard guard(m_mutex);
      ++m_writing;
    }
    // Off the walk's thread, which is about to give its first commits.
    platform::runOnPool(platform::CancellationToken(), [this, file, bytes = encode(answer)] {
      write(file, bytes);
      // Told under the lock, which a waiting destructor needs before it
      // can end the store.
      std::lock_guard guard(m_mutex);
      --m_writing;
      m_written.notify_all();
    });
  }
  std::lock_guard guard(m_mutex);
  std::erase_if(m_answers, [&](const Answer& kept) {
    return kept.graphChecksum == answer.graphChecksum && kept.starts == answer.starts;
  });
  m_answers.push_back(std::move(answer));
  if (m_answers.size() > kAnswersInMemory) m_answers.erase(m_answers.begin());
}

void GenerationTopoWalkStarts::waitUntilKept() {
  std::unique_lock lock(m_mutex);
  m_written.wait(lock, [this] { return m_writing == 0; });
}

}  // namespace vantry
