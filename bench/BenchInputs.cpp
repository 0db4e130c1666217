#include "bench/BenchInputs.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace vantry::bench {

namespace {

QString envFolder(const char* name) {
  const QByteArray value = qgetenv(name);
  return value.isEmpty() ? QString() : QFile::decodeName(value);
}

[[noreturn]] void fail(const QString& message) {
  std::fprintf(stderr, "bench inputs: %s\n", qPrintable(message));
  std::exit(2);
}

// A fast-import stream of `commits` commits on main; every 10th commit is a
// merge of a two-commit side branch, so that walks meet merges throughout.
QByteArray fastImportStream(int commits) {
  QByteArray stream;
  stream.reserve(commits * 200);
  std::mt19937 random(7);
  int mark = 0;
  int mainTip = 0;
  qint64 time = 1600000000;
  auto commit = [&](const char* ref, int parent, int mergeParent) {
    ++mark;
    time += 60;
    stream += "commit " + QByteArray(ref) + "\nmark :" + QByteArray::number(mark) +
              "\ncommitter Bench <bench@example.com> " + QByteArray::number(time) + " +0000\n";
    const QByteArray message = "change " + QByteArray::number(mark) + "\n";
    stream += "data " + QByteArray::number(message.size()) + "\n" + message;
    if (parent) stream += "from :" + QByteArray::number(parent) + "\n";
    if (mergeParent) stream += "merge :" + QByteArray::number(mergeParent) + "\n";
    const QByteArray content = QByteArray::number(random()) + "\n";
    stream += "M 100644 inline file" + QByteArray::number(mark % 50) + ".txt\ndata " +
              QByteArray::number(content.size()) + "\n" + content + "\n";
    return mark;
  };
  for (int i = 0; i < commits;) {
    if (i % 10 == 9 && mainTip) {
      const int side1 = commit("refs/heads/side", mainTip, 0);
      const int side2 = commit("refs/heads/side", side1, 0);
      mainTip = commit("refs/heads/main", mainTip, side2);
      i += 3;
    } else {
      mainTip = commit("refs/heads/main", mainTip, 0);
      ++i;
    }
  }
  return stream;
}

void runGit(const QString& folder, const QStringList& args, const QByteArray& input = {}) {
  QProcess git;
  git.setWorkingDirectory(folder);
  git.start(QStringLiteral("git"), args);
  if (!git.waitForStarted()) fail(QStringLiteral("git does not start"));
  git.write(input);
  git.closeWriteChannel();
  git.waitForFinished(-1);
  if (git.exitStatus() != QProcess::NormalExit || git.exitCode() != 0) {
    fail(QStringLiteral("git %1 failed: %2").arg(args.join(QLatin1Char(' ')),
                                                   QString::fromUtf8(git.readAllStandardError())));
  }
}

const char* const kWords[] = {"int", "value", "return", "if", "else", "for", "const", "auto",
                              "index", "count", "buffer", "size", "name", "result", "node", "{",
                              "}", "(", ")", ";", "=", "+", "==", "while", "std::vector<int>"};

}  // namespace

QString cacheFolder() {
  QString folder = envFolder("VANTRY_BENCH_CACHE");
  if (folder.isEmpty()) {
    folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
             QStringLiteral("/vantry-bench");
  }
  QDir().mkpath(folder);
  return folder;
}

QString repository(int commits) {
  const QString given = envFolder("VANTRY_BENCH_REPO");
  if (!given.isEmpty()) return given;
  const QString folder = cacheFolder() + QStringLiteral("/repo-%1").arg(commits);
  if (QFile::exists(folder + QStringLiteral("/.complete"))) return folder;
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  runGit(folder, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
  runGit(folder, {QStringLiteral("fast-import"), QStringLiteral("--quiet")}, fastImportStream(commits));
  runGit(folder, {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
  QFile marker(folder + QStringLiteral("/.complete"));
  if (!marker.open(QIODevice::WriteOnly)) fail(QStringLiteral("cannot write %1").arg(marker.fileName()));
  return folder;
}

QString filesFolder() {
  const QString given = envFolder("VANTRY_BENCH_DIR");
  if (!given.isEmpty()) return given;
  const QString folder = cacheFolder() + QStringLiteral("/files");
  QDir().mkpath(folder);
  return folder;
}

QByteArray generatedText(int lines, std::uint32_t seed) {
  std::mt19937 random(seed);
  QByteArray text;
  text.reserve(qsizetype(lines) * 40);
  for (int line = 0; line < lines; ++line) {
    text += QByteArray(int(random() % 4) * 2, ' ');
    const int words = 1 + int(random() % 8);
    for (int w = 0; w < words; ++w) {
      if (w) text += ' ';
      text += kWords[random() % std::size(kWords)];
    }
    text += '\n';
  }
  return text;
}

QByteArray editedText(const QByteArray& base, int every, std::uint32_t seed) {
  std::mt19937 random(seed);
  QByteArray out;
  out.reserve(base.size() + base.size() / 8);
  qsizetype start = 0;
  while (start < base.size()) {
    qsizetype end = base.indexOf('\n', start);
    end = end < 0 ? base.size() : end + 1;
    const QByteArray line = base.mid(start, end - start);
    start = end;
    if (random() % std::uint32_t(every) != 0) {
      out += line;
      continue;
    }
    switch (random() % 3) {
      case 0: out += "changed " + line; break;               // modification
      case 1: out += line + "inserted line\n"; break;        // insertion
      default: break;                                        // removal
    }
  }
  return out;
}

QString fileWithContents(const QString& name, const QByteArray& contents) {
  const QString path = filesFolder() + QLatin1Char('/') + name;
  if (QFile::exists(path)) return path;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit()) {
    fail(QStringLiteral("cannot write %1").arg(path));
  }
  return path;
}

}  // namespace vantry::bench
