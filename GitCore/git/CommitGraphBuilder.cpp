/*
 * Collects every commit reachable from the given starts and encodes them as a commit-graph file.
 * Commits are read straight from the object stores and parsed here; each becomes a Node, found by
 * id through NodeTable, with its parents kept as node indices in one shared list. Once the walk is
 * done, levels() computes the generations, and the nodes are sorted by id and passed to the
 * writer. The result is all or nothing: one unreadable commit or a cycle gives none, because a
 * graph file must contain the parents of its commits.
 */
#include "GitCore/git/CommitGraphBuilder.h"

#include "GitCore/git/CheckedObjectDatabase.h"
#include "GitCore/git/CommitGraphFile.h"
#include "GitCore/git/LibGitHandle.h"

#include <git2.h>
#include <git2/sys/odb_backend.h>

#include <QFile>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace vantry {

namespace {

constexpr int kHashSize = CommitGraphFile::kHashSize;
// The format keeps the time in 34 bits, so the largest is 17179869183, a number of 11 digits.
constexpr std::int64_t kLargestTime = (std::int64_t(1) << 34) - 1;
// Also marks an empty slot in NodeTable, so no node may ever have this index.
constexpr std::uint32_t kUnread = 0xFFFFFFFF;

struct Node {
  git_oid oid;
  git_oid tree;
  std::int64_t time = 0;
  // The node's parents run in the parent list from here; kUnread until
  // the commit is read.
  std::uint32_t firstParent = kUnread;
  std::uint32_t parentCount = 0;
};

// The length is tested first, so the comparison never reads past the end of the data.
bool startsWith(const char* at, const char* end, const char* prefix, std::size_t size) {
  return std::size_t(end - at) >= size && std::memcmp(at, prefix, size) == 0;
}

// `<header><40 lower-case hex digits>\n`, the form git writes ids in.
bool readID(const char*& at, const char* end, const char* header, std::size_t headerSize, git_oid& oid) {
  // The whole line must fit before any of it is read: for "tree " that is 5 + 40 + 1 = 46 bytes.
  // The position moves on only when the line is accepted.
  if (std::size_t(end - at) < headerSize + 2 * kHashSize + 1 || std::memcmp(at, header, headerSize) != 0)
    return false;
  const char* hex = at + headerSize;
  for (int k = 0; k < 2 * kHashSize; ++k)
    if (!((hex[k] >= '0' && hex[k] <= '9') || (hex[k] >= 'a' && hex[k] <= 'f'))) return false;
  if (hex[2 * kHashSize] != '\n' || git_oid_fromstrn(&oid, hex, 2 * kHashSize) != 0) return false;
  at = hex + 2 * kHashSize + 1;
  return true;
}

// A signature line as git writes it, `<header>name <email> <seconds> <+|-hhmm>`,
// the e-mail found as libgit2 finds it (the last '<' and the last '>'), and
// its time.
bool readSignature(const char*& at, const char* end, const char* header, std::size_t headerSize,
                   std::int64_t& time) {
  const auto* lineEnd = static_cast<const char*>(std::memchr(at, '\n', std::size_t(end - at)));
  // A line without its newline is refused, and the header has to fit within the line.
  if (!lineEnd || lineEnd - at <= std::ptrdiff_t(headerSize) || std::memcmp(at, header, headerSize) != 0)
    return false;
  const char* rest = at + headerSize;
  const auto* emailStart = static_cast<const char*>(memrchr(rest, '<', std::size_t(lineEnd - rest)));
  const auto* emailEnd = static_cast<const char*>(memrchr(rest, '>', std::size_t(lineEnd - rest)));
  if (!emailStart || !emailEnd || emailEnd <= emailStart) return false;
  const char* digit = emailEnd + 1;
  if (digit == lineEnd || *digit != ' ') return false;
  ++digit;
  std::int64_t seconds = 0;
  const char* digits = digit;
  // Stopping at the twelfth digit keeps the sum far from overflowing 64 bits. A negative time has
  // no digit here and is refused below.
  while (digit < lineEnd && *digit >= '0' && *digit <= '9') {
    seconds = seconds * 10 + (*digit - '0');
    if (++digit - digits > 11) return false;
  }
  if (digit == digits || seconds > kLargestTime) return false;
  // A line may end right after the seconds. Otherwise exactly six characters must remain, as in "
  // +0100".
  if (digit != lineEnd) {
    if (lineEnd - digit != 6 || digit[0] != ' ' || (digit[1] != '+' && digit[1] != '-')) return false;
    for (int k = 2; k < 6; ++k)
      if (digit[k] < '0' || digit[k] > '9') return false;
  }
  time = seconds;
  at = lineEnd + 1;
  return true;
}

// The tree, parents and committer time of a commit's stored bytes, read as
// libgit2's walker reads them: the tree line, every parent line, any number
// of author lines, the committer line.
bool parseCommit(const char* data, std::size_t size, git_oid& tree, std::vector<git_oid>& parents,
                 std::int64_t& time) {
  const char* at = data;
  const char* end = data + size;
  if (!readID(at, end, "tree ", 5, tree)) return false;
  // The caller reuses this vector from commit to commit, so the previous parents have to go first.
  parents.clear();
  while (startsWith(at, end, "parent ", 7)) {
    git_oid parent;
    if (!readID(at, end, "parent ", 7, parent)) return false;
    parents.push_back(parent);
  }
  std::int64_t ignored = 0;
  while (startsWith(at, end, "author ", 7))
    if (!readSignature(at, end, "author ", 7, ignored)) return false;
  // At most 65535 parents are accepted. Whatever follows the committer line, such as a signature
  // or the message, is not looked at.
  return parents.size() <= 0xFFFF && readSignature(at, end, "committer ", 10, time);
}

// The database's stores that read, in the order libgit2 asks them.
class Reader {
 public:
  // Stores without a read function are left out. The pointers are borrowed, so the database must
  // outlive the Reader.
  explicit Reader(git_odb* database) {
    for (std::size_t i = 0; i < git_odb_num_backends(database); ++i) {
      git_odb_backend* backend = nullptr;
      if (git_odb_get_backend(&backend, database, i) == 0 && backend->read) m_backends.push_back(backend);
    }
  }

  // Whether the commit could be read and parsed.
  bool read(const git_oid& oid, git_oid& tree, std::vector<git_oid>& parents, std::int64_t& time) const {
    for (git_odb_backend* backend : m_backends) {
      void* data = nullptr;
      std::size_t size = 0;
      git_object_t type = GIT_OBJECT_INVALID;
      const int status = backend->read(&data, &size, &type, backend, &oid);
      // Only these two answers pass the question on to the next store; another error ends the
      // search, as does an object that turns out not to be a commit.
      if (status == GIT_PASSTHROUGH || status == GIT_ENOTFOUND) continue;
      if (status != 0) return false;
      const bool parsed =
          type == GIT_OBJECT_COMMIT && parseCommit(static_cast<const char*>(data), size, tree, parents, time);
      // The buffer was allocated by the store and is released whether or not parsing worked.
      git_odb_backend_data_free(backend, data);
      return parsed;
    }
    return false;
  }

 private:
  std::vector<git_odb_backend*> m_backends;
};

// The nodes by id: open addressing over node indices, the id's first bytes
// its hash.
class NodeTable {
 public:
  // The slot count must remain a power of two, because masking with the size less one stands in
  // for a modulo.
  explicit NodeTable(std::vector<Node>& nodes) : m_nodes(nodes), m_slots(1024, kUnread) {}

  // The node of `oid`, made when there is none; `made` tells which.
  std::uint32_t find(const git_oid& oid, bool& made) {
    // At most half the slots are ever used, so probing is sure to meet an empty one and stop. With
    // 1024 slots, the table grows once 512 nodes exist and find() is called again.
    if ((m_nodes.size() + 1) * 2 > m_slots.size()) grow();
    std::size_t slot = hash(oid) & (m_slots.size() - 1);
    while (m_slots[slot] != kUnread) {
      if (git_oid_equal(&m_nodes[m_slots[slot]].oid, &oid)) {
        made = false;
        return m_slots[slot];
      }
      slot = (slot + 1) & (m_slots.size() - 1);
    }
    made = true;
    m_slots[slot] = std::uint32_t(m_nodes.size());
    // This can move all nodes in memory, so no reference to a Node survives a call that makes one,
    // and `oid` must not refer into the list.
    Node& node = m_nodes.emplace_back();
    node.oid = oid;
    return m_slots[slot];
  }

 private:
  static std::size_t hash(const git_oid& oid) {
    std::size_t value = 0;
    // Ids are hashes already, so their leading bytes spread well enough unmixed. Copying them
    // avoids any alignment demand.
    std::memcpy(&value, oid.id, sizeof value);
    return value;
  }

  void grow() {
    std::vector<std::uint32_t> slots(m_slots.size() * 2, kUnread);
    // Every slot is placed anew because the mask has changed. The ids are all different, so no
    // comparison is needed.
    for (std::uint32_t index : m_slots) {
      if (index == kUnread) continue;
      std::size_t slot = hash(m_nodes[index].oid) & (slots.size() - 1);
      while (slots[slot] != kUnread) slot = (slot + 1) & (slots.size() - 1);
      slots[slot] = index;
    }
    m_slots = std::move(slots);
  }

  std::vector<Node>& m_nodes;
  std::vector<std::uint32_t> m_slots;
};

// Each node's topological level: 1 for a root, one more than its parents'
// highest otherwise, capped as the format caps it. None for a cycle, which
// no real history has.
std::optional<std::vector<std::uint32_t>> levels(const std::vector<Node>& nodes,
                                                 const std::vector<std::uint32_t>& parents) {
  constexpr std::uint32_t kOnStack = 0xFFFFFFFF;
  // 0 means not visited, kOnStack means its parents are still being worked out, and anything else
  // is the finished level.
  std::vector<std::uint32_t> level(nodes.size(), 0);
  struct Frame {
    std::uint32_t node;
    std::uint32_t next;
  };
  // An explicit stack, since recursion over a long line of commits could exhaust the call stack.
  std::vector<Frame> stack;
  for (std::uint32_t root = 0; root < nodes.size(); ++root) {
    if (level[root] != 0) continue;
    level[root] = kOnStack;
    stack.push_back({root, 0});
    while (!stack.empty()) {
      Frame& frame = stack.back();
      const Node& node = nodes[frame.node];
      if (frame.next < node.parentCount) {
        const std::uint32_t parent = parents[node.firstParent + frame.next++];
        if (level[parent] == kOnStack) return std::nullopt;
        if (level[parent] == 0) {
          level[parent] = kOnStack;
          // Pushing may move the frames, so `frame` must not be used afterwards; its `next` was
          // already advanced above.
          stack.push_back({parent, 0});
        }
        continue;
      }
      // All parents are finished by now. With a root A at 1 and its child B at 2, a merge of A and
      // B gets 2 + 1 = 3.
      std::uint32_t highest = 0;
      for (std::uint32_t k = 0; k < node.parentCount; ++k)
        highest = std::max(highest, level[parents[node.firstParent + k]]);
      level[frame.node] = std::min(highest + 1, CommitGraphFile::kMaxGeneration);
      stack.pop_back();
    }
  }
  return level;
}

}  // namespace

// Also gives none when there are no starts or the database cannot be opened. libgit2's error
// message is cleared on these failures, so it is not mistaken for a later one.
std::optional<QByteArray> CommitGraphBuilder::build(const QString& objectsFolder, const QList<OID>& starts) {
  // A database of its own: no other thread refreshes its stores while they
  // are read without libgit2's lock, and it caches nothing.
  LibGitHandle<git_odb> database;
  if (CheckedObjectDatabase::open(out(database), QFile::encodeName(objectsFolder).constData()) != 0) {
    git_error_clear();
    return std::nullopt;
  }
  const Reader reader(database.get());
  std::vector<Node> nodes;
  std::vector<std::uint32_t> parents;
  NodeTable table(nodes);
  std::vector<std::uint32_t> unread;
  bool made = false;
  for (const OID& start : starts)
    if (const std::uint32_t index = table.find(start.oid(), made); made) unread.push_back(index);
  std::vector<git_oid> parentIDs;
  while (!unread.empty()) {
    const std::uint32_t index = unread.back();
    unread.pop_back();
    git_oid tree;
    std::int64_t time = 0;
    if (!reader.read(nodes[index].oid, tree, parentIDs, time)) {
      git_error_clear();
      return std::nullopt;
    }
    // One commit's parents are appended without a break, so a start and a count are enough to find
    // them.
    const auto first = std::uint32_t(parents.size());
    for (const git_oid& parent : parentIDs) {
      const std::uint32_t parentIndex = table.find(parent, made);
      if (made) unread.push_back(parentIndex);
      parents.push_back(parentIndex);
    }
    // Taken only now, because the find() calls above may have moved the nodes.
    Node& node = nodes[index];
    node.tree = tree;
    node.time = time;
    node.firstParent = first;
    node.parentCount = std::uint32_t(parentIDs.size());
  }
  if (nodes.empty()) return std::nullopt;
  const std::optional<std::vector<std::uint32_t>> level = levels(nodes, parents);
  if (!level) return std::nullopt;

  const auto count = std::uint32_t(nodes.size());
  // `order` leads from file position to node and `position` back again. If nodes 0, 1, 2 have ids
  // c, a, b, `order` is 1, 2, 0 and `position` is 2, 0, 1.
  std::vector<std::uint32_t> order(count);
  for (std::uint32_t i = 0; i < count; ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return git_oid_cmp(&nodes[a].oid, &nodes[b].oid) < 0; });
  std::vector<std::uint32_t> position(count);
  for (std::uint32_t i = 0; i < count; ++i) position[order[i]] = i;

  CommitGraphFile::Writer writer(count);
  for (std::uint32_t index : order) {
    const Node& node = nodes[index];
    const std::uint32_t* parent = parents.data() + node.firstParent;
    const std::array<char, 8> tail = CommitGraphFile::generationAndTime((*level)[index], node.time);
    // The file names parents by their position in id order, so all positions must be known before
    // the first commit is added.
    writer.add(
        QByteArrayView(reinterpret_cast<const char*>(node.oid.id), kHashSize),
        QByteArrayView(reinterpret_cast<const char*>(node.tree.id), kHashSize), node.parentCount,
        [&](std::uint32_t k) { return position[parent[k]]; }, QByteArrayView(tail.data(), tail.size()));
  }
  return writer.finish();
}

}  // namespace vantry
