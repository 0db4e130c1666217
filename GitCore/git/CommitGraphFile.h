#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstdint>
#include <optional>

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

  static constexpr std::uint32_t chunkId(const char (&name)[5]) {
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
           std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
  }

  // The file if every check passes; none otherwise. `commitsInBases` is the
  // number of commits in the layers below it (0 for a whole graph), which
  // parent positions may also point into; its base count must be
  // `baseCount`.
  static std::optional<CommitGraphFile> parse(QByteArray bytes, std::uint32_t commitsInBases = 0,
                                              int baseCount = 0);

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

 private:
  explicit CommitGraphFile(QByteArray bytes) : m_bytes(std::move(bytes)) {}
  bool readChunkTable(int chunkCount, int baseCount);
  bool checkCommits(std::uint32_t commitsInBases) const;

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
};

}  // namespace vantry
