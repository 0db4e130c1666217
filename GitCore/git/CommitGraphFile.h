#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vantry {

// One commit-graph file (a whole graph or one layer of a chain), checked
// from end to end before anything reads it: header, chunk table, chunk
// sizes, fan-out, OID order, parent positions and the trailing SHA-1. Only
// SHA-1 graphs are accepted. The bytes are held, never copied per commit.
class CommitGraphFile {
 public:
  static constexpr int kHashSize = 20;
  static constexpr int kCommitDataSize = kHashSize + 16;
  // The parent position that means "no parent".
  static constexpr std::uint32_t kNoParent = 0x70000000;
  // Set in the second parent position when it points into the extra edges,
  // and on the last extra edge of a commit.
  static constexpr std::uint32_t kEdgeFlag = 0x80000000;
  // The largest topological level the commit data holds; deeper commits
  // are all given this one.
  static constexpr std::uint32_t kMaxGeneration = 0x3FFFFFFF;

  static constexpr std::uint32_t chunkId(const char (&name)[5]) {
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
           std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
  }

  // The file if every check passes; none otherwise. A parent must have a
  // lower generation than its child, unless both have 0 (not computed) or
  // kMaxGeneration. `commitsInBases` is the
  // number of commits in the layers below it (0 for a whole graph), which
  // parent positions may also point into; its base count must be
  // `baseCount`.
  static std::optional<CommitGraphFile> parse(QByteArray bytes, std::uint32_t commitsInBases = 0,
                                              int baseCount = 0);

  // A whole graph in the one-layer form libgit2 reads, written a commit at
  // a time in OID order and sealed with its SHA-1 by `finish`.
  class Writer {
   public:
    explicit Writer(std::uint32_t commitCount) {
      m_oids.reserve(qsizetype(commitCount) * kHashSize);
      m_commits.reserve(qsizetype(commitCount) * kCommitDataSize);
    }

    // A commit: its OID and root tree (kHashSize bytes each), its parents'
    // positions in the OID order (`positionOf(k)` answers the k-th; past
    // two they go to the extra edges, the last one flagged), and its
    // generation and time words as the commit data holds them (8 bytes).
    template <typename PositionOf>
    void add(QByteArrayView oid, QByteArrayView tree, std::uint32_t parentCount, PositionOf positionOf,
             QByteArrayView generationAndTime) {
      m_oids.append(oid);
      m_commits.append(tree);
      appendWord(m_commits, parentCount == 0 ? kNoParent : positionOf(0));
      if (parentCount <= 2) {
        appendWord(m_commits, parentCount < 2 ? kNoParent : positionOf(1));
      } else {
        appendWord(m_commits, kEdgeFlag | m_edgeCount);
        for (std::uint32_t k = 1; k < parentCount; ++k) {
          appendWord(m_edges, positionOf(k) | (k == parentCount - 1 ? kEdgeFlag : 0));
          ++m_edgeCount;
        }
      }
      m_commits.append(generationAndTime);
    }

    QByteArray finish() const { return compose(m_oids, m_commits, m_edges); }

   private:
    QByteArray m_oids;
    QByteArray m_commits;
    QByteArray m_edges;
    std::uint32_t m_edgeCount = 0;
  };

  // The generation and time words of a commit's data: the topological
  // level above the time's two high bits, then its low 32 bits.
  static std::array<char, 8> generationAndTime(std::uint32_t level, std::int64_t time);

  std::uint32_t commitCount() const { return m_commitCount; }
  // The chunk IDs in the order of the chunk table.
  const QList<std::uint32_t>& chunkIds() const { return m_chunkIds; }
  // The trailing checksum, which also names a layer of a chain.
  QByteArrayView checksum() const;
  // The checksums of the base layers, lowest first.
  QByteArrayView baseHashes() const;

  QByteArrayView oid(std::uint32_t index) const;
  // The position of the commit `oid` (kHashSize bytes) in this file; none
  // when the file does not hold it.
  std::optional<std::uint32_t> find(QByteArrayView oid) const;
  // The root tree OID of a commit.
  QByteArrayView rootTree(std::uint32_t index) const { return commitData(index).first(kHashSize); }
  // The root tree OID, the two parent words and the generation and time
  // words of a commit: its kCommitDataSize bytes in the commit data chunk.
  QByteArrayView commitData(std::uint32_t index) const;
  // The parent positions of a commit, in order (positions count the base
  // layers' commits first).
  QList<std::uint32_t> parents(std::uint32_t index) const;
  // The same, one position at a time and without allocating.
  template <class F>
  void forEachParent(std::uint32_t index, F&& visit) const;
  // A commit's topological level: one more than its parents' highest, 1 for
  // a root; 0 when the writer computed none.
  std::uint32_t generation(std::uint32_t index) const;
  // A number above every parent's, by which a walk knows how deep the
  // children of a commit can lie: in a whole graph, the corrected commit
  // date (the commit's time, or one more than its parents' highest where
  // that is later), so that a young history of its own, which a level
  // would put near the roots, lies beside the commits of its own time; the
  // level where the dates cannot be worked out.
  std::uint64_t walkGeneration(std::uint32_t index) const {
    return m_dateOffsets.empty() ? generation(index)
                                 : std::uint64_t(commitTime(index)) + m_dateOffsets[index];
  }
  // A commit's committer time, in seconds since the epoch.
  std::int64_t commitTime(std::uint32_t index) const;

 private:
  // The fan-out made from `oids` (kHashSize bytes a commit, in OID order),
  // then `commits` (kCommitDataSize bytes a commit, in the same order) and
  // the extra edges the commit data points into, if any.
  static QByteArray compose(QByteArrayView oids, QByteArrayView commits, QByteArrayView edges);
  // A big-endian word, as every field of the file is written.
  static void appendWord(QByteArray& out, std::uint32_t value);

  explicit CommitGraphFile(QByteArray bytes) : m_bytes(std::move(bytes)) {}
  bool readChunkTable(int chunkCount, int baseCount);
  bool checkCommits(std::uint32_t commitsInBases) const;
  // The corrected dates' offsets from the commits' times; none kept for a
  // cycle (which uncomputed levels let through) or an offset out of range.
  void computeDateOffsets();
  static std::uint32_t word(const char* at) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(at);
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 |
           std::uint32_t(bytes[3]);
  }

  QByteArray m_bytes;
  QList<std::uint32_t> m_chunkIds;
  std::uint32_t m_commitCount = 0;
  qsizetype m_fanout = -1;
  qsizetype m_oids = -1;
  qsizetype m_commits = -1;
  qsizetype m_edges = -1;
  qsizetype m_edgeCount = 0;
  qsizetype m_bases = -1;
  qsizetype m_baseSize = 0;
  // By position; empty for a layer of a chain, whose parents may lie below.
  std::vector<std::uint32_t> m_dateOffsets;
};

template <class F>
void CommitGraphFile::forEachParent(std::uint32_t index, F&& visit) const {
  const char* commit = m_bytes.constData() + m_commits + qsizetype(index) * kCommitDataSize;
  const std::uint32_t firstParent = word(commit + kHashSize);
  if (firstParent == kNoParent) return;
  visit(firstParent);
  const std::uint32_t second = word(commit + kHashSize + 4);
  if (second == kNoParent) return;
  if (!(second & kEdgeFlag)) {
    visit(second);
    return;
  }
  for (qsizetype edge = qsizetype(second & ~kEdgeFlag);; ++edge) {
    const std::uint32_t parent = word(m_bytes.constData() + m_edges + edge * 4);
    visit(parent & ~kEdgeFlag);
    if (parent & kEdgeFlag) break;
  }
}

}  // namespace vantry
