#include "GitCore/git/CommitGraphCopy.h"

#include "GitCore/git/CommitGraphBuilder.h"
#include "GitCore/git/CommitGraphFile.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/LibGitHandle.h"
#include "platform/Allocator.h"
#include "platform/DispatchQueue.h"
#include "platform/FileWriter.h"
#include "platform/MappedFilePages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace vantry {

namespace {

constexpr int kHashSize = CommitGraphFile::kHashSize;

QString infoFolder(const QString& objectsFolder) { return objectsFolder + QStringLiteral("/info"); }

QString chainFolder(const QString& objectsFolder) {
  return infoFolder(objectsFolder) + QStringLiteral("/commit-graphs");
}

// The source files, lowest layer first: the single graph when there is one
// (git reads it before any chain), else the chain's layers. `chain` gets the
// chain file's text.
QStringList sourceFiles(const QString& objectsFolder, QByteArray* chain) {
  const QString single = infoFolder(objectsFolder) + QStringLiteral("/commit-graph");
  if (QFile::exists(single)) return {single};
  QFile chainFile(chainFolder(objectsFolder) + QStringLiteral("/commit-graph-chain"));
  if (!chainFile.open(QIODevice::ReadOnly)) return {};
  const QByteArray text = chainFile.readAll();
  if (chain) *chain = text;
  QStringList files;
  for (const QByteArray& line : text.split('\n')) {
    const QByteArray hash = line.trimmed();
    if (hash.isEmpty()) continue;
    // A chain line that is not a hash never becomes part of a path.
    if (hash.size() != 2 * kHashSize || QByteArray::fromHex(hash).toHex() != hash.toLower()) return {};
    files.append(chainFolder(objectsFolder) +
                 QStringLiteral("/graph-%1.graph").arg(QString::fromLatin1(hash)));
  }
  return files;
}

// What the copy is made from: each source file's identity and change time,
// and the chain's text. git replaces a graph by renaming a new file over
// it, so a new graph always changes this.
QByteArray sourceStamp(const QString& objectsFolder) {
  QByteArray chain;
  const QStringList files = sourceFiles(objectsFolder, &chain);
  if (files.isEmpty()) return {};
  QByteArray stamp = QFile::encodeName(objectsFolder) + '\n' + chain;
  for (const QString& path : files) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return {};
    stamp += QFile::encodeName(path) + ' ' + QByteArray::number(qint64(status.st_dev)) + ' ' +
             QByteArray::number(qint64(status.st_ino)) + ' ' + QByteArray::number(qint64(status.st_size)) +
             ' ' + QByteArray::number(qint64(status.st_mtim.tv_sec)) + '.' +
             QByteArray::number(qint64(status.st_mtim.tv_nsec)) + '\n';
  }
  return stamp;
}

QString hashName(const QByteArray& text) {
  return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex());
}

// <user cache>/commit-graphs/<objects folder's hash>: one folder for every
// repository, holding the copy of its current graph only.
QString repositoryCacheFolder(const QString& objectsFolder) {
  const QString root =
      QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/commit-graphs");
  return root + QLatin1Char('/') + hashName(QFile::encodeName(objectsFolder));
}

std::optional<QByteArray> readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

// The layers as one graph: all commits in OID order, parent positions
// renumbered into that order, octopus parents gathered into new extra edges.
std::optional<QByteArray> mergedGraph(const std::vector<CommitGraphFile>& layers) {
  struct Entry {
    const CommitGraphFile* layer;
    std::uint32_t index;
  };
  // Entries in chain position order: a parent position indexes this list.
  std::vector<Entry> entries;
  for (const CommitGraphFile& layer : layers)
    for (std::uint32_t i = 0; i < layer.commitCount(); ++i) entries.push_back({&layer, i});
  const auto count = std::uint32_t(entries.size());
  std::vector<std::uint32_t> order(count);
  for (std::uint32_t i = 0; i < count; ++i) order[i] = i;
  const auto oidOf = [&](std::uint32_t position) {
    return entries[position].layer->oid(entries[position].index).data();
  };
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return std::memcmp(oidOf(a), oidOf(b), kHashSize) < 0; });
  std::vector<std::uint32_t> newPosition(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // A commit in two layers would give the copy two entries for one OID.
    if (i > 0 && std::memcmp(oidOf(order[i - 1]), oidOf(order[i]), kHashSize) == 0) return std::nullopt;
    newPosition[order[i]] = i;
  }

  CommitGraphFile::Writer writer(count);
  for (std::uint32_t position : order) {
    const Entry& entry = entries[position];
    const QByteArrayView data = entry.layer->commitData(entry.index);
    const QList<std::uint32_t> parents = entry.layer->parents(entry.index);
    // Topological level and commit time, as git wrote them.
    writer.add(
        entry.layer->oid(entry.index), data.first(kHashSize), std::uint32_t(parents.size()),
        [&](std::uint32_t k) { return newPosition[parents[k]]; }, data.sliced(kHashSize + 8));
  }
  return writer.finish();
}

// What a walk's own graph is made from: the objects folder, its list of
// alternates, and each pack's name, size, identity and change time. A repack or a new pack changes it; a
// loose commit added does not, and lies outside the graph. Empty when the pack folder cannot be read.
QByteArray walkedStamp(const QString& objectsFolder) {
  QByteArray stamp = "walked\n" + QFile::encodeName(objectsFolder) + '\n';
  QFile alternates(infoFolder(objectsFolder) + QStringLiteral("/alternates"));
  if (alternates.open(QIODevice::ReadOnly)) stamp += alternates.readAll() + '\n';
  const QDir packs(objectsFolder + QStringLiteral("/pack"));
  if (!packs.exists()) return {};
  for (const QString& name : packs.entryList({QStringLiteral("*.pack")}, QDir::Files, QDir::Name)) {
    struct stat status {};
    if (::stat(QFile::encodeName(packs.filePath(name)).constData(), &status) != 0) return {};
    stamp += QFile::encodeName(name) + ' ' + QByteArray::number(qint64(status.st_dev)) + ' ' +
             QByteArray::number(qint64(status.st_ino)) + ' ' + QByteArray::number(qint64(status.st_size)) +
             ' ' + QByteArray::number(qint64(status.st_mtim.tv_sec)) + '.' +
             QByteArray::number(qint64(status.st_mtim.tv_nsec)) + '\n';
  }
  return stamp;
}

// A walk's own graph is kept apart from copies of git's, so that keeping
// one kind never removes a copy of the other that is about to be opened.
constexpr QLatin1StringView kWalkedPrefix("walked-");

QString copyPathFor(const QString& objectsFolder, const QByteArray& stamp, bool walked) {
  return repositoryCacheFolder(objectsFolder) + QLatin1Char('/') +
         (walked ? kWalkedPrefix : QLatin1StringView()) + hashName(stamp) +
         QStringLiteral("/info/commit-graph");
}

// A kept copy, checked like any source before use.
std::optional<CommitGraphFile> readCopy(const QString& path) {
  std::optional<QByteArray> kept = readFile(path);
  return kept ? CommitGraphFile::parse(std::move(*kept)) : std::nullopt;
}

// Writes the copy and removes those of the folder's earlier states, which
// are never read again: a copy of git's graph makes every other copy
// useless, a walk's own graph only the earlier ones of its kind. False when
// it could not be written.
bool keep(const QString& objectsFolder, const QString& path, const QByteArray& bytes, bool walked) {
  const QString copyFolder = QFileInfo(path).absolutePath();
  const QString repositoryFolder = repositoryCacheFolder(objectsFolder);
  if (!QDir().mkpath(copyFolder)) return false;
  QFile::setPermissions(repositoryFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  try {
    platform::FileWriter::write(path, bytes);
  } catch (const platform::FileWriteError&) {
    return false;
  }
  const QString current = QFileInfo(copyFolder).absoluteDir().dirName();
  for (const QString& name : QDir(repositoryFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    if (name != current && (!walked || name.startsWith(kWalkedPrefix)))
      QDir(repositoryFolder + QLatin1Char('/') + name).removeRecursively();
  return true;
}

// Copies are written off the walk's thread, one at a time.
platform::DispatchQueue& keepingQueue() {
  static auto* queue = new platform::DispatchQueue(QStringLiteral("com.quendar.GitCore.CommitGraphCopy"));
  return *queue;
}

QString objectsFolderOf(git_repository* repository) {
  const char* commonFolder = git_repository_commondir(repository);
  if (!commonFolder) return {};
  return QDir::cleanPath(QFile::decodeName(commonFolder) + QStringLiteral("/objects"));
}

// libgit2's own reading of a copy, whose folder is laid out as an objects
// folder; null when it refuses it. Its failure is read on the thread that
// met it.
LibGitHandle<git_commit_graph> openedByLibGit(const QString& path) {
  const QByteArray copyObjects = QFile::encodeName(QFileInfo(QFileInfo(path).absolutePath()).absolutePath());
  LibGitHandle<git_commit_graph> graph;
  const int opened = git_commit_graph_open(out(graph), copyObjects.constData());
  if (!LibGitError::succeeded(opened)) return {};
  return graph;
}

}  // namespace

std::optional<QByteArray> CommitGraphCopy::build(const QString& objectsFolder) {
  const QStringList files = sourceFiles(objectsFolder, nullptr);
  if (files.isEmpty()) return std::nullopt;
  const bool chained = !files.first().endsWith(QStringLiteral("/commit-graph"));
  std::vector<CommitGraphFile> layers;
  layers.reserve(std::size_t(files.size()));
  std::uint32_t commitsInBases = 0;
  QByteArray baseHashes;
  for (const QString& path : files) {
    std::optional<QByteArray> bytes = readFile(path);
    if (!bytes) return std::nullopt;
    std::optional<CommitGraphFile> layer =
        CommitGraphFile::parse(std::move(*bytes), commitsInBases, int(layers.size()));
    if (!layer) return std::nullopt;
    // A layer must sit on exactly the layers below it in the chain, and be
    // the file the chain names.
    if (chained) {
      if (layer->baseHashes() != baseHashes) return std::nullopt;
      const QByteArray name = layer->checksum().toByteArray().toHex();
      if (!path.endsWith(QStringLiteral("/graph-%1.graph").arg(QString::fromLatin1(name))))
        return std::nullopt;
      baseHashes.append(layer->checksum());
    }
    commitsInBases += layer->commitCount();
    layers.push_back(std::move(*layer));
  }
  return mergedGraph(layers);
}

std::optional<QString> CommitGraphCopy::copyPath(const QString& objectsFolder) {
  const QByteArray stamp = sourceStamp(objectsFolder);
  if (stamp.isEmpty()) return std::nullopt;
  return copyPathFor(objectsFolder, stamp, false);
}

std::optional<QString> CommitGraphCopy::walkedCopyPath(const QString& objectsFolder) {
  const QByteArray stamp = walkedStamp(objectsFolder);
  if (stamp.isEmpty()) return std::nullopt;
  return copyPathFor(objectsFolder, stamp, true);
}

std::shared_ptr<const CommitGraphFile> CommitGraphCopy::install(git_repository* repository) {
  const QString objectsFolder = objectsFolderOf(repository);
  if (objectsFolder.isEmpty()) return nullptr;
  // Without a graph of git's, the one an earlier walk kept, if any; a
  // damaged one is ignored and made again by the next whole walk.
  std::optional<QString> path = copyPath(objectsFolder);
  const bool ofGits = path.has_value();
  if (!ofGits) path = walkedCopyPath(objectsFolder);
  if (!path) return nullptr;

  // libgit2 hashes the whole copy as it opens it, as the check does: the two
  // read a kept copy side by side, and it is handed over only when both
  // pass.
  LibGitHandle<git_commit_graph> graph;
  std::optional<CommitGraphFile> checked;
  bool readByLibGit = QFile::exists(*path);
  {
    std::jthread opening;
    if (readByLibGit) opening = std::jthread([&graph, &path] { graph = openedByLibGit(*path); });
    // A copy found in the cache is checked like any source before use.
    checked = readCopy(*path);
  }
  if (!checked) {
    // What libgit2 made of a copy that failed the check goes unused.
    graph.reset();
    if (!ofGits) return nullptr;
    std::optional<QByteArray> copy = build(objectsFolder);
    if (!copy || !keep(objectsFolder, *path, *copy, false)) return nullptr;
    checked = CommitGraphFile::parse(std::move(*copy));
    if (!checked) return nullptr;
    readByLibGit = false;
  }
  if (!readByLibGit) graph = openedByLibGit(*path);
  if (!graph) return nullptr;

  LibGitHandle<git_odb> database;
  const int found = git_repository_odb(out(database), repository);
  if (!LibGitError::succeeded(found)) return nullptr;
  const int set = git_odb_set_commit_graph(database.get(), graph.get());
  if (!LibGitError::succeeded(set)) return nullptr;
  // The object database owns the graph now.
  graph.release();
  // libgit2's hash of the file leaves every page of its map resident beside
  // the checked copy that answers our own reads, while its look-ups touch
  // few pages again.
  platform::releaseMappedFilePages(*path);
  return std::make_shared<const CommitGraphFile>(std::move(*checked));
}

std::shared_ptr<const CommitGraphFile> CommitGraphCopy::forWalk(git_repository* repository,
                                                                const QList<OID>& starts) {
  const QString objectsFolder = objectsFolderOf(repository);
  if (objectsFolder.isEmpty()) return nullptr;
  const std::optional<QString> path = walkedCopyPath(objectsFolder);
  if (path) {
    if (std::optional<CommitGraphFile> kept = readCopy(*path))
      return std::make_shared<const CommitGraphFile>(std::move(*kept));
  }
  std::optional<QByteArray> bytes = CommitGraphBuilder::build(objectsFolder, starts);
  // What the reading held (a few times the graph) goes back, not to the
  // allocator's free lists for good.
  platform::returnFreedMemoryToSystem();
  if (!bytes) return nullptr;
  std::optional<CommitGraphFile> made = CommitGraphFile::parse(*bytes);
  if (!made) return nullptr;
  // The file shares the bytes the walk reads, so keeping them costs no copy.
  if (path)
    keepingQueue().async(
        [objectsFolder, path = *path, bytes = std::move(*bytes)] { keep(objectsFolder, path, bytes, true); });
  return std::make_shared<const CommitGraphFile>(std::move(*made));
}

std::optional<QString> CommitGraphCopy::walkStartsPath(git_repository* repository) {
  const QString objectsFolder = objectsFolderOf(repository);
  if (objectsFolder.isEmpty()) return std::nullopt;
  // Outside every copy's folder, which a new copy removes: the file names
  // the graph its answer holds for.
  return repositoryCacheFolder(objectsFolder) + QStringLiteral("/walk-starts");
}

void CommitGraphCopy::waitUntilKept() {
  keepingQueue().sync([] {});
}

}  // namespace vantry
