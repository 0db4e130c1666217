#include "app/documents/RecentComparisons.h"

#include "app/shelf/ShelfData.h"
#include "app/shelf/ShelfEntry.h"
#include "platform/BackgroundLoad.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <optional>

namespace vantry::app {

namespace {

// A path with its symbolic links resolved as far as it exists.
QString canonical(const QString& path) {
  const QFileInfo info(QDir::cleanPath(path));
  const QString resolved = info.canonicalFilePath();
  if (!resolved.isEmpty()) return resolved;
  if (info.absolutePath() == info.absoluteFilePath()) return info.absoluteFilePath();
  return QDir(canonical(info.absolutePath())).filePath(info.fileName());
}

// Removes `path` itself: a link or file as such, a folder with its content
// (links inside it are removed, not followed).
void remove(const QString& path) {
  const QFileInfo info(path);
  if (info.isSymLink() || !info.isDir()) {
    QFile::remove(path);
    return;
  }
  QDir(path).removeRecursively();
}

QStringList canonicalPaths(const QList<QUrl>& urls, bool packagesOnly) {
  QStringList paths;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    if (packagesOnly && !url.path().endsWith(RecentComparisons::kPackageExtension)) continue;
    paths.append(canonical(url.toLocalFile()));
  }
  return paths;
}

}  // namespace

QString RecentComparisons::folder() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
      .filePath(QStringLiteral("Recent Comparisons"));
}

namespace {

// The characters a URL path allows as they are, less "/", and the ones a
// comparison title is made of that stay readable: blanks, the arrow and its
// text presentation selector. Everything else is written as percent escapes
// of its UTF-8 bytes, which is how the name appears on disk.
bool keptInFileName(char32_t c) {
  if (c < 0x80) {
    const char ascii = static_cast<char>(c);
    return std::isalnum(static_cast<unsigned char>(ascii)) || std::strchr("-._~!$&'()*+,;=:@", ascii) ||
           QChar::isSpace(c);
  }
  return c == 0x2194 || c == 0xFE0E || QChar::isSpace(c);
}

QString percentEncoded(QStringView text) {
  QString encoded;
  for (const char32_t c : text.toUcs4()) {
    if (c != 0 && keptInFileName(c)) {
      encoded += QString::fromUcs4(&c, 1);
      continue;
    }
    for (const char byte : QString::fromUcs4(&c, 1).toUtf8())
      encoded +=
          QStringLiteral("%%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0')).toUpper();
  }
  return encoded;
}

}  // namespace

QString RecentComparisons::packageFileName(const QString& title) {
  const QString whole = percentEncoded(title);
  const qsizetype room = kMaximumFileNameBytes - kPackageExtension.toUtf8().size();
  if (whole.toUtf8().size() <= room) return whole + kPackageExtension;
  // Cut between characters of the title, never inside an escape.
  const QString ellipsis = percentEncoded(QString(QChar(0x2026)));
  const qsizetype limit = room - ellipsis.toUtf8().size();
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, title);
  QString name;
  qsizetype bytes = 0;
  qsizetype start = 0;
  for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
    const QString cluster = percentEncoded(QStringView(title).mid(start, next - start));
    const qsizetype size = cluster.toUtf8().size();
    if (bytes + size > limit) break;
    bytes += size;
    name += cluster;
    start = next;
  }
  return name + ellipsis + kPackageExtension;
}

bool RecentComparisons::contains(const QUrl& url) {
  return url.isLocalFile() && pathIsInside(canonical(url.toLocalFile()), canonical(folder()));
}

namespace {

struct PruneRequest {
  QList<QUrl> recent;
  QList<QUrl> held;
};

struct Passes {
  std::mutex requestMutex;  // leaf: guards `pending`
  std::optional<PruneRequest> pending;
  // Held through a pass, and through the read that afterPruning runs after
  // one; taken before requestMutex.
  std::mutex passMutex;
};

// Never destroyed: a pass may still run on the pool as the process ends.
Passes& passes() {
  static Passes* shared = new Passes;
  return *shared;
}

const platform::Logger& recentLog() {
  static const platform::Logger* logger =
      new platform::Logger(QStringLiteral("com.quendar.vantry"), QStringLiteral("recent-comparisons"));
  return *logger;
}

void runPass(const PruneRequest& request) {
  const QDir root(RecentComparisons::folder());
  if (!root.exists()) return;
  const QStringList recentPackages = canonicalPaths(request.recent, true);
  const QStringList heldPaths = canonicalPaths(request.held, false);
  QList<ShelfData> kept;
  const auto filters = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
  for (const QString& name : root.entryList(filters, QDir::Name)) {
    const QString item = root.filePath(name);
    const QFileInfo info(item);
    const bool isFolder = info.isDir() && !info.isSymLink();
    const QString canonicalItem = canonical(item);
    if (isFolder && std::ranges::any_of(
                        heldPaths, [&](const QString& path) { return pathIsInside(path, canonicalItem); }))
      continue;
    const QStringList packages =
        isFolder ? QDir(item).entryList({QStringLiteral("*") + RecentComparisons::kPackageExtension}, filters,
                                        QDir::Name)
                 : QStringList();
    // The name filter ignores letter case; the extension must match exactly.
    const auto package = std::ranges::find_if(packages, [](const QString& child) {
      return child.endsWith(RecentComparisons::kPackageExtension, Qt::CaseSensitive);
    });
    if (package == packages.end()) {
      remove(item);
      continue;
    }
    const QString packagePath = QDir(item).filePath(*package);
    if (!recentPackages.contains(canonical(packagePath))) {
      remove(item);
      continue;
    }
    const std::optional<ShelfData> data = ShelfData::read(packagePath);
    if (!data) recentLog().error("Removed the recent comparison %{public}@, which cannot be read", {name});
    if (!data || data->entries.isEmpty() || kept.contains(*data)) {
      remove(item);
      continue;
    }
    kept.append(*data);
  }
}

// Runs the pass asked for, if any; the caller holds passMutex.
void runPendingPass() {
  std::optional<PruneRequest> request;
  {
    std::lock_guard lock(passes().requestMutex);
    request.swap(passes().pending);
  }
  if (request) runPass(*request);
}

}  // namespace

void RecentComparisons::prune(const QList<QUrl>& recent, const QList<QUrl>& held) {
  Passes& shared = passes();
  {
    std::lock_guard lock(shared.requestMutex);
    const bool passAwaited = shared.pending.has_value();
    shared.pending = PruneRequest{recent, held};
    if (passAwaited) return;
  }
  platform::runOnPool(platform::CancellationToken(), [] {
    std::lock_guard pass(passes().passMutex);
    runPendingPass();
  });
}

void RecentComparisons::afterPruning(const std::function<void()>& read) {
  std::lock_guard pass(passes().passMutex);
  runPendingPass();
  read();
}

}  // namespace vantry::app
