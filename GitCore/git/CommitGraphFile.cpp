/*
 * Composes commit-graph bytes and, in the other direction, accepts such bytes only after checking
 * them, then answers look-ups straight from them. parse() tests the header and the trailing hash,
 * lets readChunkTable() record where the chunks start, and then has checkCommits() read through
 * those offsets, so the order of the steps matters. The accessors do no bounds checks of their
 * own: they rely on those passes and on an index below commitCount(). For a whole graph, a last
 * pass derives the date offsets that walkGeneration() adds to commit times.
 */
#include "GitCore/git/CommitGraphFile.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace vantry {

namespace {

constexpr qsizetype kHeaderSize = 8;
// A four-byte chunk ID followed by an eight-byte file offset.
constexpr qsizetype kChunkEntrySize = 12;
constexpr qsizetype kFanoutSize = 256 * 4;
// The most commits the positions can address (the format's own bound).
constexpr std::uint64_t kMaxCommits = (1u << 30) + (1u << 29) + (1u << 28) - 1;

std::uint64_t doubleWord(const char* at) {
  // Read as unsigned, since a plain char of 0x80 or more could be sign-extended and spoil the
  // higher bits.
  const auto* bytes = reinterpret_cast<const unsigned char*>(at);
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = value << 8 | bytes[i];
  return value;
}

// Whether a child's generation may sit above its parent's: strictly, or
// level with it where levels are not computed or are capped.
bool generationsOrdered(std::uint32_t child, std::uint32_t parent) {
  // A child at 5 accepts a parent at 4 but not one at 5; 0 with 0 and the cap with the cap both
  // pass.
  return parent < child || (parent == child && (child == 0 || child == CommitGraphFile::kMaxGeneration));
}

}  // namespace

// The level must fit 30 bits and the time 34, unsigned, or they spill into each other. Level 3
// with time 2^32 + 5 gives the words 3 << 2 | 1 = 13 and 5, which generation() and commitTime()
// take apart again.
std::array<char, 8> CommitGraphFile::generationAndTime(std::uint32_t level, std::int64_t time) {
  const std::uint32_t high = level << 2 | std::uint32_t(time >> 32);
  const auto low = std::uint32_t(time);
  return {char(high >> 24), char(high >> 16), char(high >> 8), char(high),
          char(low >> 24),  char(low >> 16),  char(low >> 8),  char(low)};
}

void CommitGraphFile::appendWord(QByteArray& out, std::uint32_t value) {
  const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
  out.append(bytes, 4);
}

// The OIDs must already be sorted: the fan-out is made by counting first bytes, so it does not
// show a wrong order, and find() would then miss commits.
QByteArray CommitGraphFile::compose(QByteArrayView oids, QByteArrayView commits, QByteArrayView edges) {
  QByteArray fanout;
  std::uint32_t counts[256] = {};
  for (qsizetype at = 0; at < oids.size(); at += kHashSize) ++counts[std::uint8_t(oids[at])];
  std::uint32_t running = 0;
  // Running totals, not bucket sizes: OIDs starting 00, 00 and 02 give 2, 2, 3, and 3 for the
  // rest.
  for (std::uint32_t bucket : counts) appendWord(fanout, running += bucket);

  struct Chunk {
    const char* id;
    QByteArrayView bytes;
  };
  // The chunks are views, so the fan-out has to be complete here; appending to it later could move
  // its bytes.
  std::vector<Chunk> chunks{{"OIDF", fanout}, {"OIDL", oids}, {"CDAT", commits}};
  if (!edges.isEmpty()) chunks.push_back({"EDGE", edges});
  QByteArray out("CGPH");
  out.append(char(1)).append(char(1)).append(char(chunks.size())).append(char(0));
  // One entry more than there are chunks, for the terminator. With three chunks the table ends at
  // 8 + 4 * 12 = 56, where the fan-out starts, and the OIDs follow at 56 + 1024 = 1080.
  std::uint64_t offset = std::uint64_t(kHeaderSize) + (chunks.size() + 1) * kChunkEntrySize;
  out.reserve(qsizetype(offset) + fanout.size() + oids.size() + commits.size() + edges.size() + kHashSize);
  for (const Chunk& chunk : chunks) {
    out.append(chunk.id, 4);
    appendWord(out, std::uint32_t(offset >> 32));
    appendWord(out, std::uint32_t(offset));
    offset += std::uint64_t(chunk.bytes.size());
  }
  // The terminator has ID 0 and the offset where the last chunk ends, which is what gives that
  // chunk a size.
  appendWord(out, 0);
  appendWord(out, std::uint32_t(offset >> 32));
  appendWord(out, std::uint32_t(offset));
  for (const Chunk& chunk : chunks) out.append(chunk.bytes);
  // The hash is taken before the append, so it covers everything but itself.
  out.append(QCryptographicHash::hash(out, QCryptographicHash::Sha1));
  return out;
}

std::optional<CommitGraphFile> CommitGraphFile::parse(QByteArray bytes, std::uint32_t commitsInBases,
                                                      int baseCount) {
  // At least 40 bytes, so that the header reads and the subtraction of the trailer below stay in
  // range.
  if (bytes.size() < kHeaderSize + kChunkEntrySize + kHashSize) return std::nullopt;
  const char* data = bytes.constData();
  if (std::memcmp(data, "CGPH", 4) != 0 || data[4] != 1 || data[5] != 1) return std::nullopt;
  const int chunkCount = std::uint8_t(data[6]);
  if (std::uint8_t(data[7]) != baseCount) return std::nullopt;
  const QByteArrayView content(data, bytes.size() - kHashSize);
  if (QCryptographicHash::hash(content, QCryptographicHash::Sha1) !=
      QByteArrayView(data + content.size(), kHashSize))
    return std::nullopt;
  CommitGraphFile file(std::move(bytes));
  if (!file.readChunkTable(chunkCount, baseCount) || !file.checkCommits(commitsInBases)) return std::nullopt;
  // In a layer, parent positions count the base commits first and would not index this file's own
  // arrays.
  if (baseCount == 0 && commitsInBases == 0) file.computeDateOffsets();
  return file;
}

bool CommitGraphFile::readChunkTable(int chunkCount, int baseCount) {
  const char* data = m_bytes.constData();
  const qsizetype end = m_bytes.size() - kHashSize;
  const qsizetype tableEnd = kHeaderSize + (chunkCount + 1) * kChunkEntrySize;
  // Tested before any entry is read, as the chunk count comes from the file.
  if (tableEnd > end) return false;
  qsizetype previous = tableEnd;
  for (int i = 0; i <= chunkCount; ++i) {
    const char* entry = data + kHeaderSize + i * kChunkEntrySize;
    const std::uint32_t id = word(entry);
    const std::uint64_t offset = doubleWord(entry + 4);
    // Offsets may not go backwards, so no chunk gets a negative size. Comparing in 64 unsigned
    // bits refuses a huge offset before it is narrowed to qsizetype.
    if (offset < std::uint64_t(previous) || offset > std::uint64_t(end)) return false;
    if (i == chunkCount) {
      // The terminating label closes the last chunk exactly at the trailer.
      if (id != 0 || offset != std::uint64_t(end)) return false;
      break;
    }
    if (id == 0 || m_chunkIds.contains(id)) return false;
    // An ID's index in this list is also its row in the table, which chunkAt() relies on.
    m_chunkIds.append(id);
    previous = qsizetype(offset);
  }
  // Each chunk runs to the next one's start.
  const auto chunkAt = [&](std::uint32_t id, qsizetype& start, qsizetype& size) {
    const qsizetype index = m_chunkIds.indexOf(id);
    if (index < 0) return false;
    const char* entry = data + kHeaderSize + index * kChunkEntrySize;
    start = qsizetype(doubleWord(entry + 4));
    // The following entry exists even for the last chunk, thanks to the terminator.
    size = qsizetype(doubleWord(entry + kChunkEntrySize + 4)) - start;
    return true;
  };
  qsizetype size = 0;
  if (!chunkAt(chunkId("OIDF"), m_fanout, size) || size != kFanoutSize) return false;
  std::uint32_t previousCount = 0;
  for (int i = 0; i < 256; ++i) {
    const std::uint32_t count = word(data + m_fanout + i * 4);
    // The totals must not fall; the last one is the number of commits.
    if (count < previousCount) return false;
    previousCount = count;
  }
  m_commitCount = previousCount;
  if (m_commitCount > kMaxCommits) return false;
  if (!chunkAt(chunkId("OIDL"), m_oids, size) || size != qsizetype(m_commitCount) * kHashSize) return false;
  if (!chunkAt(chunkId("CDAT"), m_commits, size) || size != qsizetype(m_commitCount) * kCommitDataSize)
    return false;
  // Optional: without it m_edgeCount stays 0, and checkCommits() refuses a commit that points into
  // the extra edges.
  if (chunkAt(chunkId("EDGE"), m_edges, size)) {
    if (size % 4 != 0) return false;
    m_edgeCount = size / 4;
  }
  if (chunkAt(chunkId("BASE"), m_bases, m_baseSize)) {
    if (m_baseSize != qsizetype(baseCount) * kHashSize) return false;
  } else if (baseCount != 0) {
    return false;
  }
  qsizetype generationsStart = 0;
  // Only the size is checked; the contents are not used, and the chunk may be absent.
  if (chunkAt(chunkId("GDA2"), generationsStart, size) && size != qsizetype(m_commitCount) * 4) return false;
  return true;
}

bool CommitGraphFile::checkCommits(std::uint32_t commitsInBases) const {
  const char* data = m_bytes.constData();
  // Added in 64 bits so that the sum cannot wrap past the bound.
  const std::uint64_t total = std::uint64_t(commitsInBases) + m_commitCount;
  if (total > kMaxCommits) return false;
  for (std::uint32_t i = 0; i < m_commitCount; ++i) {
    const char* oidBytes = data + m_oids + qsizetype(i) * kHashSize;
    const int first = std::uint8_t(oidBytes[0]);
    // The fan-out counts the OIDs whose first byte is at most its index.
    if (i >= word(data + m_fanout + first * 4)) return false;
    if (first > 0 && i < word(data + m_fanout + (first - 1) * 4)) return false;
    // Strictly ascending, which rules out duplicates as well and is what the binary search in
    // find() needs.
    if (i > 0 && std::memcmp(oidBytes - kHashSize, oidBytes, kHashSize) >= 0) return false;
    const char* commit = data + m_commits + qsizetype(i) * kCommitDataSize;
    const std::uint32_t firstParent = word(commit + kHashSize);
    const std::uint32_t second = word(commit + kHashSize + 4);
    if (firstParent == kNoParent) {
      // A second parent without a first is refused, since forEachParent() stops at a missing first
      // one.
      if (second != kNoParent) return false;
      continue;
    }
    // A parent in a base layer is checked when the layers are merged.
    const std::uint32_t childGeneration = generation(i);
    const auto parentFits = [&](std::uint32_t parent) {
      if (parent >= total) return false;
      return parent < commitsInBases ||
             generationsOrdered(childGeneration, generation(parent - commitsInBases));
    };
    if (!parentFits(firstParent)) return false;
    if (second == kNoParent) continue;
    if (!(second & kEdgeFlag)) {
      if (!parentFits(second)) return false;
      continue;
    }
    // An octopus merge: its further parents run in the extra edges up to
    // the flagged one.
    qsizetype edge = qsizetype(second & ~kEdgeFlag);
    for (;; ++edge) {
      // forEachParent() follows the same run with no bound, so a run that lacks its flagged end
      // must be refused here.
      if (edge >= m_edgeCount) return false;
      const std::uint32_t parent = word(data + m_edges + edge * 4);
      if (!parentFits(parent & ~kEdgeFlag)) return false;
      if (parent & kEdgeFlag) break;
    }
  }
  return true;
}

void CommitGraphFile::computeDateOffsets() {
  // Parents before children, depth first without recursion: a history is
  // far deeper than a stack.
  enum : std::uint8_t { kUnseen, kOpen, kDated };
  std::vector<std::uint8_t> state(m_commitCount, kUnseen);
  std::vector<std::uint64_t> dates(m_commitCount);
  std::vector<std::uint32_t> stack;
  for (std::uint32_t root = 0; root < m_commitCount; ++root) {
    if (state[root] != kUnseen) continue;
    stack.push_back(root);
    while (!stack.empty()) {
      const std::uint32_t index = stack.back();
      // A commit can be pushed by several children before it is dated; the leftover entries are
      // dropped here.
      if (state[index] == kDated) {
        stack.pop_back();
      } else if (state[index] == kOpen) {
        // Back on top after its parents were handled, so their dates are final. A commit of time
        // 100 with a parent dated 150 gets 151, an offset of 51.
        std::uint64_t date = std::uint64_t(commitTime(index));
        forEachParent(index, [&](std::uint32_t parent) { date = std::max(date, dates[parent] + 1); });
        dates[index] = date;
        state[index] = kDated;
        stack.pop_back();
      } else {
        // The commit stays on the stack beneath the parents pushed now, and is dated when it comes
        // up again.
        state[index] = kOpen;
        bool cycle = false;
        forEachParent(index, [&](std::uint32_t parent) {
          if (state[parent] == kUnseen) stack.push_back(parent);
          // Only the commits on the path down to this one are open.
          cycle = cycle || state[parent] == kOpen;
        });
        // m_dateOffsets is still empty, so walkGeneration() answers levels for the whole file.
        if (cycle) return;
      }
    }
  }
  std::vector<std::uint32_t> offsets(m_commitCount);
  for (std::uint32_t index = 0; index < m_commitCount; ++index) {
    const std::uint64_t offset = dates[index] - std::uint64_t(commitTime(index));
    // A date is at least the commit's time, so the difference cannot go below zero. One offset too
    // large drops them all, because levels and dates cannot be compared with each other.
    if (offset > std::numeric_limits<std::uint32_t>::max()) return;
    offsets[index] = std::uint32_t(offset);
  }
  m_dateOffsets = std::move(offsets);
}

// Like the other views handed out here, it points into m_bytes and must not outlive them.
QByteArrayView CommitGraphFile::checksum() const {
  return QByteArrayView(m_bytes.constData() + m_bytes.size() - kHashSize, kHashSize);
}

QByteArrayView CommitGraphFile::baseHashes() const {
  // A file without base layers answers an empty view, which CommitGraphCopy::build() expects of
  // the lowest layer.
  if (m_bases < 0) return {};
  return QByteArrayView(m_bytes.constData() + m_bases, m_baseSize);
}

QByteArrayView CommitGraphFile::oid(std::uint32_t index) const {
  return QByteArrayView(m_bytes.constData() + m_oids + qsizetype(index) * kHashSize, kHashSize);
}

// The fan-out narrows the search to OIDs sharing the first byte: with totals 2, 2, 3, a first byte
// of 02 searches from 2 up to, not including, 3. The position is within this file and leaves out
// base layers' commits.
std::optional<std::uint32_t> CommitGraphFile::find(QByteArrayView oid) const {
  if (oid.size() != kHashSize) return std::nullopt;
  const char* data = m_bytes.constData();
  const int first = std::uint8_t(oid[0]);
  std::uint32_t low = first == 0 ? 0 : word(data + m_fanout + (first - 1) * 4);
  std::uint32_t high = word(data + m_fanout + first * 4);
  while (low < high) {
    const std::uint32_t middle = low + (high - low) / 2;
    const int order = std::memcmp(data + m_oids + qsizetype(middle) * kHashSize, oid.data(), kHashSize);
    if (order == 0) return middle;
    if (order < 0)
      low = middle + 1;
    else
      high = middle;
  }
  return std::nullopt;
}

QByteArrayView CommitGraphFile::commitData(std::uint32_t index) const {
  return QByteArrayView(m_bytes.constData() + m_commits + qsizetype(index) * kCommitDataSize,
                        kCommitDataSize);
}

QList<std::uint32_t> CommitGraphFile::parents(std::uint32_t index) const {
  QList<std::uint32_t> result;
  forEachParent(index, [&](std::uint32_t parent) { result.append(parent); });
  return result;
}

std::uint32_t CommitGraphFile::generation(std::uint32_t index) const {
  // The shift drops the two time bits that share the word.
  return word(m_bytes.constData() + m_commits + qsizetype(index) * kCommitDataSize + kHashSize + 8) >> 2;
}

std::int64_t CommitGraphFile::commitTime(std::uint32_t index) const {
  // 34 bits: the low two of the generation word above the time word.
  const char* at = m_bytes.constData() + m_commits + qsizetype(index) * kCommitDataSize + kHashSize + 8;
  // Widened before the shift, which a 32-bit word could not hold; the words 13 and 5 give 2^32 +
  // 5.
  return std::int64_t(word(at) & 3) << 32 | word(at + 4);
}

}  // namespace vantry
