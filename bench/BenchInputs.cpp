/*
 * Provides the benchmarks' inputs: generated repositories, work trees and text files, or the
 * user's own repository when VANTRY_BENCH_REPO names one, together with helpers that measure
 * memory and run git for comparison. Generated inputs stay in a cache folder between runs, under
 * names that carry their parameters. The repositories with history, references or work-tree
 * changes get a marker file as their last step, and a folder without it is built again from
 * nothing. Fixed seeds make the contents repeatable, and some builders generate the same text a
 * second time instead of reading it back. Most failures end the whole process through endRun().
 */
#include "bench/BenchInputs.h"

#include "GitCore/git/Repository.h"
#include "Keel2Core/compare/AttributedStringPair.h"
#include "Keel2Core/compare/SegmentPair.h"
#include "platform/Allocator.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>

extern char** environ;

namespace vantry::bench {

namespace {

// An unset variable and an empty one give the same empty string, which callers take as "not
// given".
QString envFolder(const char* name) {
  const QByteArray value = qgetenv(name);
  return value.isEmpty() ? QString() : QFile::decodeName(value);
}

// A fast-import stream of `commits` commits on main; every 10th commit is a
// merge of a two-commit side branch, so that walks meet merges throughout.
// Each commit rewrites one of 50 one-line files. One of them, file7.txt, is
// also moved into a new folder `renames` times, spread along main, each time
// in a commit of its own that leaves its content as it was (git and the
// filter see an exact rename), so that following it follows the renames.
QByteArray fastImportStream(int commits, int renames = 0) {
  QByteArray stream;
  stream.reserve(commits * 200);
  // The fixed seed gives the same history for the same arguments, so a cached repository equals
  // one built afresh.
  std::mt19937 random(7);
  // Marks count from 1, which leaves 0 free to mean "no parent" in the calls below. The first
  // commit passes 0 and so gets no "from" line.
  int mark = 0;
  int mainTip = 0;
  qint64 time = 1600000000;
  constexpr int kFiles = 50;
  constexpr int kFollowed = 7;
  QByteArray followedPath = "file" + QByteArray::number(kFollowed) + ".txt";
  int renamed = 0;
  auto commit = [&](const char* ref, int parent, int mergeParent, bool moves) {
    ++mark;
    time += 60;
    stream += "commit " + QByteArray(ref) + "\nmark :" + QByteArray::number(mark) +
              "\ncommitter Bench <bench@example.com> " + QByteArray::number(time) + " +0000\n";
    const QByteArray message = "change " + QByteArray::number(mark) + "\n";
    stream += "data " + QByteArray::number(message.size()) + "\n" + message;
    if (parent) stream += "from :" + QByteArray::number(parent) + "\n";
    if (mergeParent) stream += "merge :" + QByteArray::number(mergeParent) + "\n";
    if (moves) {
      ++renamed;
      const QByteArray to =
          "moved" + QByteArray::number(renamed) + "/file" + QByteArray::number(kFollowed) + ".txt";
      stream += "R " + followedPath + " " + to + "\n";
      // Later rewrites must go to the new place: file7.txt becomes moved1/file7.txt, then
      // moved2/file7.txt. With the old path kept, the next rewrite would create file7.txt again
      // beside the moved one.
      followedPath = to;
    }
    // The commit's number picks the file: commits 7, 57 and 107 rewrite the followed one.
    const int file = mark % kFiles;
    const QByteArray path = file == kFollowed ? followedPath : "file" + QByteArray::number(file) + ".txt";
    const QByteArray content = QByteArray::number(random()) + "\n";
    stream +=
        "M 100644 inline " + path + "\ndata " + QByteArray::number(content.size()) + "\n" + content + "\n";
    return mark;
  };
  // Dividing by one more than the number of renames keeps them away from both ends. 100,000
  // commits and 10 renames give 9,090, so renames fall due at 9,090, 18,180 and so on up to
  // 90,900.
  const int renameEvery = renames > 0 ? commits / (renames + 1) : 0;
  int nextRename = renameEvery;
  for (int i = 0; i < commits;) {
    // A merge writes three commits, two on the side branch and one on main, so the counter goes
    // from 9 to 12 and the next merge comes at 19. When the last step is a merge the history is
    // two longer than asked: 100,000 gives 100,002.
    if (i % 10 == 9 && mainTip) {
      const int side1 = commit("refs/heads/side", mainTip, 0, false);
      const int side2 = commit("refs/heads/side", side1, 0, false);
      mainTip = commit("refs/heads/main", mainTip, side2, false);
      i += 3;
    } else {
      // Never in a commit that also rewrites the file: that would be no
      // rename to git.
      const bool moves = renamed < renames && i >= nextRename && (mark + 1) % kFiles != kFollowed;
      // Counted from the planned place and not from the actual one, so a delayed rename does not
      // push back those after it.
      if (moves) nextRename += renameEvery;
      mainTip = commit("refs/heads/main", mainTip, 0, moves);
      ++i;
    }
  }
  return stream;
}

// What git prints, ending the run with git's error when it fails.
QByteArray gitOutput(const QString& folder, const QStringList& arguments) {
  QProcess git;
  git.setWorkingDirectory(folder);
  git.start(QStringLiteral("git"), arguments);
  // The -1 waits without a time limit, as git may need minutes on a large repository. A git that
  // cannot be started also lands here, because the wait then returns false.
  if (!git.waitForFinished(-1) || git.exitStatus() != QProcess::NormalExit || git.exitCode() != 0) {
    endRun(QStringLiteral("git %1 failed: %2")
               .arg(arguments.join(QLatin1Char(' ')), QString::fromUtf8(git.readAllStandardError())));
  }
  return git.readAllStandardOutput();
}

// A work-tree line rewritten in place: words of the same kind, so that the
// line stays source-like and differs from the one it replaces.
QByteArray editedLine(const QByteArray& line) {
  // Trimming drops the indentation and a carriage return at the end: "  return value ;" becomes
  // "edited_return value ; + 1;".
  return line.isEmpty() ? QByteArray("edited;") : "edited_" + line.trimmed() + " + 1;";
}

// How many times the generated history moves its followed file.
constexpr int kRenames = 10;

// The generated texts depend on these words and on their order. Cached inputs do not carry the
// list in their names, so after a change here the cache folder has to be emptied before the new
// texts appear.
const char* const kWords[] = {
    "int",  "value", "return",          "if",   "else", "for", "const", "auto", "index", "count", "buffer",
    "size", "name",  "result",          "node", "{",    "}",   "(",     ")",    ";",     "=",     "+",
    "==",   "while", "std::vector<int>"};

}  // namespace

void endRun(const QString& message) {
  std::fprintf(stderr, "bench: %s\n", qPrintable(message));
  std::fflush(stderr);
  // Leaves at once, without running destructors or exit handlers, which is why stderr is flushed
  // by hand above. The exit status is 2.
  std::_Exit(2);
}

QString cacheFolder() {
  QString folder = envFolder("VANTRY_BENCH_CACHE");
  if (folder.isEmpty()) {
    folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
             QStringLiteral("/vantry-bench");
  }
  QDir().mkpath(folder);
  return folder;
}

void useOwnApplicationCaches() {
  // Comes before XDG_CACHE_HOME changes, because cacheFolder() falls back on the location that
  // variable determines. In the other order the generated inputs would land in the temporary
  // folder and be built again on each run.
  qputenv("VANTRY_BENCH_CACHE", cacheFolder().toUtf8());
  // Static, so that the folder lasts until the process exits and not just until this call returns.
  static QTemporaryDir caches;
  qputenv("XDG_CACHE_HOME", caches.path().toUtf8());
}

int benchCommits() {
  // Gives 0 for an unset variable and for a text that is no number, so both lead to the default,
  // as does a negative count.
  const int given = qEnvironmentVariableIntValue("VANTRY_BENCH_COMMITS");
  return given > 0 ? given : 100000;
}

void runGit(const QString& folder, const QStringList& arguments, const QByteArray& input, bool mayFail) {
  QProcess git;
  git.setWorkingDirectory(folder);
  git.start(QStringLiteral("git"), arguments);
  if (!git.waitForStarted()) endRun(QStringLiteral("git does not start"));
  git.write(input);
  // Tells git that its input has ended. fast-import and update-ref --stdin read up to that point,
  // and the wait below has no time limit.
  git.closeWriteChannel();
  git.waitForFinished(-1);
  // mayFail forgives a non-zero exit code only; a git that crashed still ends the run.
  if (git.exitStatus() != QProcess::NormalExit || (!mayFail && git.exitCode() != 0)) {
    endRun(QStringLiteral("git %1 failed: %2")
               .arg(arguments.join(QLatin1Char(' ')), QString::fromUtf8(git.readAllStandardError())));
  }
}

QString repository(int commits) {
  const QString given = envFolder("VANTRY_BENCH_REPO");
  // A repository named by the user wins over the generated one, and the commit count is then
  // ignored.
  if (!given.isEmpty()) return given;
  const QString folder = cacheFolder() + QStringLiteral("/repo-%1-renames-%2").arg(commits).arg(kRenames);
  const QStringList writeGraph{QStringLiteral("commit-graph"), QStringLiteral("write"),
                               QStringLiteral("--reachable")};
  if (QFile::exists(folder + QStringLiteral("/.complete"))) {
    // A repository generated before the graph was written gets it now.
    if (!QFile::exists(folder + QStringLiteral("/.git/objects/info/commit-graph")))
      runGit(folder, writeGraph);
    return folder;
  }
  // Without the marker the folder may be the remains of an interrupted run, and fast-import must
  // not add to those.
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  runGit(folder,
         {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
  runGit(folder, {QStringLiteral("fast-import"), QStringLiteral("--quiet")},
         fastImportStream(commits, kRenames));
  runGit(folder, {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
  // The graph that git's gc, fetch and maintenance write by default.
  runGit(folder, writeGraph);
  // Written last: its presence tells later runs that all the steps above succeeded.
  QFile marker(folder + QStringLiteral("/.complete"));
  if (!marker.open(QIODevice::WriteOnly)) endRun(QStringLiteral("cannot write %1").arg(marker.fileName()));
  return folder;
}

std::shared_ptr<Repository> openRepository(const QString& folder, bool withGraph) {
  std::shared_ptr<Repository> repository = Repository::make(QUrl::fromLocalFile(folder), false, withGraph);
  if (!repository) endRun(QStringLiteral("cannot open %1").arg(folder));
  return repository;
}

QStringList gitGraphOptions(bool withGraph) {
  // The caller has to put these before git's subcommand, since -c is an option of git itself, as
  // in "git -c core.commitGraph=false log".
  if (withGraph) return {};
  return {QStringLiteral("-c"), QStringLiteral("core.commitGraph=false")};
}

QString referencesRepository(int branches, int tags) {
  const QString folder = cacheFolder() + QStringLiteral("/refs-%1-%2").arg(branches).arg(tags);
  if (QFile::exists(folder + QStringLiteral("/.complete"))) return folder;
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  constexpr int kCommits = 200;
  runGit(folder,
         {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
  runGit(folder, {QStringLiteral("fast-import"), QStringLiteral("--quiet")}, fastImportStream(kCommits));
  runGit(folder, {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
  QByteArray updates;
  for (int i = 0; i < branches; ++i)
    updates += QStringLiteral("create refs/heads/team%1/topic%2/branch-%3 main~%4\n")
                   .arg(i % 10)
                   .arg(i % 7)
                   .arg(i)
                   .arg(i % (kCommits / 2))
                   .toUtf8();
  for (int i = 0; i < tags; ++i)
    updates += QStringLiteral("create refs/tags/v%1.%2 main~%3\n")
                   .arg(i / 100)
                   .arg(i % 100)
                   .arg(i % (kCommits / 2))
                   .toUtf8();
  runGit(folder, {QStringLiteral("update-ref"), QStringLiteral("--stdin")}, updates);
  // Moves the loose references, one file each, into the single packed-refs file.
  runGit(folder, {QStringLiteral("pack-refs"), QStringLiteral("--all")});
  QFile marker(folder + QStringLiteral("/.complete"));
  if (!marker.open(QIODevice::WriteOnly)) endRun(QStringLiteral("cannot write %1").arg(marker.fileName()));
  return folder;
}

LargeCommit largeCommit(int files, int linesPerFile, int every) {
  const QString given = envFolder("VANTRY_BENCH_REPO");
  if (!given.isEmpty()) {
    const QString named = QString::fromUtf8(qgetenv("VANTRY_BENCH_COMMIT")).trimmed();
    if (!named.isEmpty()) {
      // The suffix ^{commit} follows an annotated tag to its commit, and with --verify a name that
      // leads to no commit makes git fail, which ends the run.
      return LargeCommit{
          given, QString::fromUtf8(gitOutput(given, {QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                                     named + QStringLiteral("^{commit}")}))
                     .trimmed()};
    }
    // The commit with the most changed lines, by git's own count: a walk
    // over the whole history, made once a run.
    static const LargeCommit found = [&given] {
      QProcess git;
      git.setWorkingDirectory(given);
      git.start(QStringLiteral("git"), {QStringLiteral("log"), QStringLiteral("--format=%H"),
                                        QStringLiteral("--shortstat"), QStringLiteral("--no-merges")});
      git.waitForFinished(-1);
      LargeCommit result{given, QString()};
      qint64 most = -1;
      QString current;
      for (const QByteArray& line : git.readAllStandardOutput().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        // A line of 40 characters without a space is taken as the hash printed by %H; the
        // statistics that follow belong to it.
        if (text.size() == 40 && !text.contains(QLatin1Char(' '))) {
          current = text;
          continue;
        }
        qint64 changed = 0;
        // From "3 files changed, 10 insertions(+), 2 deletions(-)" the loop takes 10 and 2 and so
        // counts 12 changed lines. The number of files is left out, and a part that git omits adds
        // nothing.
        for (const QString& part : text.split(QLatin1Char(','))) {
          if (part.contains(QLatin1String("insertion")) || part.contains(QLatin1String("deletion"))) {
            changed += part.trimmed().section(QLatin1Char(' '), 0, 0).toLongLong();
          }
        }
        // The strict comparison keeps the commit listed first when two have the same count.
        if (changed > most && !current.isEmpty()) {
          most = changed;
          result.commit = current;
        }
      }
      if (result.commit.isEmpty()) endRun(QStringLiteral("no commit with changes in %1").arg(given));
      return result;
    }();
    return found;
  }
  const QString folder =
      cacheFolder() + QStringLiteral("/large-commit-%1-%2-%3").arg(files).arg(linesPerFile).arg(every);
  if (!QFile::exists(folder + QStringLiteral("/.complete"))) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    constexpr int kRenamed = 20;
    QByteArray stream;
    const auto path = [](int i) {
      return QStringLiteral("src/module%1/part%2/file%3.cpp").arg(i % 50).arg(i % 7).arg(i).toUtf8();
    };
    // Serves for commit messages as well as file contents, since fast-import reads both as a
    // length followed by that many bytes. The line feed added at the end is not part of the
    // counted content.
    const auto blob = [&](const QByteArray& content) {
      stream += "data " + QByteArray::number(content.size()) + "\n" + content + "\n";
    };
    stream += "commit refs/heads/main\nmark :1\ncommitter Bench <bench@example.com> 1600000000 +0000\n";
    blob("base\n");
    // The first commit holds 20 files more than asked. The second edits the first `files` of them
    // and moves the other 20 without touching their content, so git sees those as exact renames.
    for (int i = 0; i < files + kRenamed; ++i) {
      stream += "M 100644 inline " + path(i) + "\n";
      blob(generatedText(linesPerFile, std::uint32_t(i)));
    }
    stream += "commit refs/heads/main\ncommitter Bench <bench@example.com> 1600000060 +0000\n";
    blob("large change\n");
    stream += "from :1\n";
    for (int i = 0; i < files; ++i) {
      stream += "M 100644 inline " + path(i) + "\n";
      // The same seed i brings back the text the first commit stored, so the edits apply to it.
      // The edits themselves draw from seed i + 1.
      blob(editedText(generatedText(linesPerFile, std::uint32_t(i)), every, std::uint32_t(i) + 1));
    }
    for (int i = files; i < files + kRenamed; ++i) stream += "R " + path(i) + " renamed/" + path(i) + "\n";
    runGit(folder,
           {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    runGit(folder, {QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream);
    // fast-import deltifies each blob against the one written before it;
    // a full repack gives the pack a real repository has.
    runGit(folder, {QStringLiteral("repack"), QStringLiteral("-q"), QStringLiteral("-a"),
                    QStringLiteral("-d"), QStringLiteral("-f")});
    QFile marker(folder + QStringLiteral("/.complete"));
    if (!marker.open(QIODevice::WriteOnly)) endRun(QStringLiteral("cannot write %1").arg(marker.fileName()));
  }
  QProcess head;
  head.setWorkingDirectory(folder);
  head.start(QStringLiteral("git"), {QStringLiteral("rev-parse"), QStringLiteral("refs/heads/main")});
  head.waitForFinished(-1);
  return LargeCommit{folder, QString::fromUtf8(head.readAllStandardOutput()).trimmed()};
}

QString workTree(int files, int modified) {
  const QString folder = cacheFolder() + QStringLiteral("/worktree-%1-%2").arg(files).arg(modified);
  // The marker lives inside the git folder, so that it is no untracked file.
  const QString marker = folder + QStringLiteral("/.git/vantry-bench-complete");
  if (QFile::exists(marker)) return folder;
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  const auto path = [](int i) {
    // Spreads the files over 100 folders with up to 10 subfolders each: file 1234 becomes
    // d34/e2/f1234.txt.
    return QStringLiteral("d%1/e%2/f%3.txt").arg(i % 100).arg((i / 100) % 10).arg(i).toUtf8();
  };
  QByteArray stream =
      "commit refs/heads/main\ncommitter Bench <bench@example.com> 1600000000 +0000\ndata 5\ntree\n";
  for (int i = 0; i < files; ++i) {
    const QByteArray content = generatedText(8, std::uint32_t(i));
    stream +=
        "M 100644 inline " + path(i) + "\ndata " + QByteArray::number(content.size()) + "\n" + content + "\n";
  }
  runGit(folder,
         {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
  runGit(folder, {QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream);
  runGit(folder, {QStringLiteral("repack"), QStringLiteral("-q"), QStringLiteral("-a"), QStringLiteral("-d"),
                  QStringLiteral("-f")});
  runGit(folder, {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
  // Entries written in the same second as the index are racily clean; one
  // second later a full refresh writes an index newer than every file.
  QThread::sleep(1);
  runGit(folder, {QStringLiteral("update-index"), QStringLiteral("--really-refresh")});
  // Puts the changes below into a later second than the index, so that their times alone tell git
  // to look at these files.
  QThread::sleep(1);
  for (int i = 0; i < modified; ++i) {
    // Takes the changed files at even distances: 100 out of 10,000 means every 100th, beginning
    // with file 0. As long as `modified` does not exceed `files`, the step is at least 1 and each
    // turn changes another file.
    QFile file(folder + QLatin1Char('/') + QString::fromUtf8(path(i * (files / std::max(modified, 1)))));
    if (!file.open(QIODevice::Append)) endRun(QStringLiteral("cannot change %1").arg(file.fileName()));
    file.write("modified in the work tree\n");
  }
  QFile complete(marker);
  if (!complete.open(QIODevice::WriteOnly)) endRun(QStringLiteral("cannot write %1").arg(marker));
  return folder;
}

QString changedWorkTree(int files, int linesPerFile, int changedPerFile) {
  const QString folder =
      cacheFolder() +
      QStringLiteral("/changed-worktree-%1-%2-%3").arg(files).arg(linesPerFile).arg(changedPerFile);
  // The marker lives inside the git folder, so that it is no untracked file.
  const QString marker = folder + QStringLiteral("/.git/vantry-bench-complete");
  if (QFile::exists(marker)) return folder;
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  const auto path = [](int i) {
    return QStringLiteral("src/module%1/part%2/unit%3.cpp").arg(i % 40).arg(i % 5).arg(i).toUtf8();
  };
  QByteArray stream =
      "commit refs/heads/main\ncommitter Bench <bench@example.com> 1600000000 +0000\ndata 5\ntree\n";
  for (int i = 0; i < files; ++i) {
    // The offset of 500 has to equal the one in the loop that changes the files, which generates
    // this text again instead of reading it from disk.
    const QByteArray content = generatedText(linesPerFile, std::uint32_t(i) + 500);
    stream +=
        "M 100644 inline " + path(i) + "\ndata " + QByteArray::number(content.size()) + "\n" + content + "\n";
  }
  runGit(folder,
         {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
  runGit(folder, {QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream);
  runGit(folder, {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
  // As in workTree(): an index newer than every file it lists.
  QThread::sleep(1);
  runGit(folder, {QStringLiteral("update-index"), QStringLiteral("--really-refresh")});
  QThread::sleep(1);
  const int spacing = std::max(linesPerFile / std::max(changedPerFile, 1), 1);
  for (int i = 0; i < files; ++i) {
    QList<QByteArray> lines = generatedText(linesPerFile, std::uint32_t(i) + 500).split('\n');
    for (int changed = 0; changed < changedPerFile && changed * spacing + spacing / 2 < linesPerFile;
         ++changed) {
      QByteArray& line = lines[changed * spacing + spacing / 2];
      line = editedLine(line);
    }
    QSaveFile file(folder + QLatin1Char('/') + QString::fromUtf8(path(i)));
    // The split left an empty piece after the last line feed, so joining restores the text with
    // its ending unchanged.
    const QByteArray content = lines.join('\n');
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
      endRun(QStringLiteral("cannot change %1").arg(file.fileName()));
  }
  QFile complete(marker);
  if (!complete.open(QIODevice::WriteOnly)) endRun(QStringLiteral("cannot write %1").arg(marker));
  return folder;
}

QString privateClone(const QString& name) {
  const QString given = envFolder("VANTRY_BENCH_REPO");
  // Without a repository given by the user there is nothing to clone, and the caller gets an empty
  // path.
  if (given.isEmpty()) return {};
  static QTemporaryDir clones(QDir::tempPath() + QStringLiteral("/vantry-bench-clones-XXXXXX"));
  if (!clones.isValid())
    endRun(QStringLiteral("cannot make a folder for the clones: %1").arg(clones.errorString()));
  const QString folder = clones.filePath(name);
  // A second call with the same name replaces the earlier clone along with any changes made in it.
  QDir(folder).removeRecursively();
  // git runs inside the clones' folder, so a relative path from the environment has to be made
  // absolute first. With --no-hardlinks the object files are copied and not shared with the user's
  // repository.
  runGit(clones.path(), {QStringLiteral("clone"), QStringLiteral("-q"), QStringLiteral("--no-hardlinks"),
                         QFileInfo(given).absoluteFilePath(), name});
  return folder;
}

QStringList trackedTextFiles(const QString& folder, int count) {
  QStringList text;
  // Entries "<mode> <object> <stage>\t<path>", each path as it is.
  for (const QByteArray& entry :
       gitOutput(folder, {QStringLiteral("ls-files"), QStringLiteral("-s"), QStringLiteral("-z")})
           .split('\0')) {
    const qsizetype tab = entry.indexOf('\t');
    // The character before the tab is the stage, and anything but 0 belongs to an unresolved
    // merge. The two modes stand for regular files, which leaves out symbolic links and
    // submodules. The empty piece after the last NUL has no tab and is dropped here too.
    if (tab < 2 || entry[tab - 1] != '0' || !(entry.startsWith("100644 ") || entry.startsWith("100755 ")))
      continue;
    const QString path = QFile::decodeName(entry.mid(tab + 1));
    QFile file(folder + QLatin1Char('/') + path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    // A file counts as text when its first 8,000 bytes hold no NUL. Empty files are left out, as
    // are files missing from the work tree.
    const QByteArray start = file.read(8000);
    if (!start.isEmpty() && !start.contains('\0')) text.append(path);
  }
  if (text.size() <= count) return text;
  QStringList spread;
  // Picks evenly over the whole list instead of taking its head: 4 out of 10 gives entries 0, 2, 5
  // and 7. The product comes before the division, as i / count would be 0 each time.
  for (qsizetype i = 0; i < count; ++i) spread.append(text[i * text.size() / count]);
  return spread;
}

QString workingCopyChanges(int files) {
  if (envFolder("VANTRY_BENCH_REPO").isEmpty()) return changedWorkTree(files);
  // Remembers the clones already changed in this run. Asking privateClone() again would delete the
  // folder and build it anew under whoever still uses it.
  static std::map<int, QString> made;
  if (const auto found = made.find(files); found != made.end()) return found->second;
  const QString folder = privateClone(QStringLiteral("working-copy-%1").arg(files));
  // As in workTree(): an index newer than every file it lists. Quietly: a
  // file that differs from the index as checked out (an attribute converts
  // it) stays listed as changed, as git status lists it.
  QThread::sleep(1);
  runGit(folder, {QStringLiteral("update-index"), QStringLiteral("-q"), QStringLiteral("--really-refresh")});
  QThread::sleep(1);
  for (const QString& path : trackedTextFiles(folder, files)) {
    QFile file(folder + QLatin1Char('/') + path);
    if (!file.open(QIODevice::ReadWrite)) endRun(QStringLiteral("cannot change %1").arg(file.fileName()));
    QList<QByteArray> lines = file.readAll().split('\n');
    // The piece after a last line feed is no line. A file of one line has
    // that one rewritten, so that every file chosen changes.
    const qsizetype count = std::max<qsizetype>(lines.last().isEmpty() ? lines.size() - 1 : lines.size(), 1);
    // Rewrites every third line from the second on: a file of 10 lines changes at 1, 4 and 7,
    // counted from 0. With one line the start becomes 0.
    for (qsizetype line = std::min<qsizetype>(1, count - 1); line < count; line += 3)
      lines[line] = editedLine(lines[line]);
    const QByteArray content = lines.join('\n');
    // In place, so that the file keeps its mode.
    if (!file.seek(0) || file.write(content) != content.size() || !file.resize(content.size()))
      endRun(QStringLiteral("cannot change %1").arg(file.fileName()));
  }
  made.emplace(files, folder);
  return folder;
}

QString filesFolder() {
  // A folder named by the user is taken as it is and not created here.
  const QString given = envFolder("VANTRY_BENCH_DIR");
  if (!given.isEmpty()) return given;
  const QString folder = cacheFolder() + QStringLiteral("/files");
  QDir().mkpath(folder);
  return folder;
}

QByteArray generatedText(int lines, std::uint32_t seed) {
  // The same line count and seed give the same bytes, which callers rely on when they generate a
  // text twice. Adding, removing or reordering a draw changes all the generated texts.
  std::mt19937 random(seed);
  QByteArray text;
  text.reserve(qsizetype(lines) * 40);
  for (int line = 0; line < lines; ++line) {
    // Indents by 0, 2, 4 or 6 spaces.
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
    // Includes the line feed in the line; a last line without one runs to the end of the text.
    end = end < 0 ? base.size() : end + 1;
    const QByteArray line = base.mid(start, end - start);
    start = end;
    // Picks about one line in `every`: 50 changes some 2 percent of them, and 1 changes each line.
    // Zero is not allowed, as it would be the divisor. A picked line then has equal chances of
    // being modified, followed by a new line, or removed.
    if (random() % std::uint32_t(every) != 0) {
      out += line;
      continue;
    }
    switch (random() % 3) {
      case 0:
        out += "changed " + line;
        break;  // modification
      case 1:
        out += line + "inserted line\n";
        break;  // insertion
      default:
        break;  // removal
    }
  }
  return out;
}

MergeVersions conflictingVersions(int lines, int conflicts, std::uint32_t seed) {
  MergeVersions versions;
  versions.base = generatedText(lines, seed);
  const QList<QByteArray> base = versions.base.split('\n');
  const int spacing = std::max(lines / std::max(conflicts, 1), 8);
  for (int line = 0; line < lines; ++line) {
    const QByteArray& text = base[line];
    const int offset = line % spacing;
    const bool conflicted = offset == spacing / 2 && line / spacing < conflicts;
    // Ours changes a line in the first quarter of each stretch and theirs
    // one in the last, far enough from the conflict not to touch it.
    versions.ours += (conflicted ? "ours " + text : offset == spacing / 4 ? "changed " + text : text) + '\n';
    versions.theirs += conflicted ? "theirs " + text + '\n' : text + '\n';
    if (offset == spacing * 3 / 4) versions.theirs += "inserted line\n";
  }
  return versions;
}

void resetPeakMemory() {
  // Comes first, because the reset takes the memory resident at that moment as the new starting
  // peak.
  platform::returnFreedMemoryToSystem();
  // On Linux, writing 5 to this file sets the process's peak resident size (VmHWM) back to its
  // present size.
  std::ofstream("/proc/self/clear_refs") << "5";
}

long peakMemoryKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // Skips the six characters of the label; atol then passes over the blanks and stops before the
    // unit. Without such a line the function returns 0.
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

long residentMemoryKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

long peakOfCommand(const std::vector<std::string>& command) {
  // An array and not a pointer to a literal, because mkstemp writes the final name over the X
  // characters.
  char report[] = "/tmp/vantry-bench-time-XXXXXX";
  const int reportFile = mkstemp(report);
  if (reportFile < 0) return -1;
  // Only the name is needed from here on: time opens the report itself through -o.
  close(reportFile);
  std::vector<std::string> arguments{"/usr/bin/time", "-f", "%M", "-o", report};
  arguments.insert(arguments.end(), command.begin(), command.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `arguments`, which must not change or grow after this
  // loop until the child has been started.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Sends the command's output to /dev/null, so that it does not mix with the benchmark's own
  // report. The peak arrives through the report file.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  const bool finished = spawned == 0 && waitpid(child, &status, 0) == child;
  // A failing command's report starts with a line about its exit status.
  long peak = -1;
  std::ifstream in(report);
  for (std::string line; std::getline(in, line);) {
    // The last line that starts with a digit wins, which passes over the sentence about the exit
    // status.
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) peak = std::atol(line.c_str());
  }
  unlink(report);
  // time reports the command's own exit status.
  if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) > 1) return -1;
  return peak;
}

QString fileWithContents(const QString& name, const QByteArray& contents) {
  const QString path = filesFolder() + QLatin1Char('/') + name;
  // An existing file is returned without a look at its contents, so the name has to carry whatever
  // decides them. A changed generator or seed needs a new name or an emptied folder.
  if (QFile::exists(path)) return path;
  // The file appears under its name only on commit, so an interrupted write leaves nothing that
  // the check above would take for complete.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit()) {
    endRun(QStringLiteral("cannot write %1").arg(path));
  }
  return path;
}

std::optional<qsizetype> gitMergeFile(const QString& ours, const QString& base, const QString& theirs) {
  QProcess git;
  git.start(QStringLiteral("git"), {QStringLiteral("merge-file"), QStringLiteral("-p"), ours, base, theirs});
  // The exit code is not looked at, because merge-file uses it to report the number of conflicts.
  // Only a git that did not run or that crashed gives no value.
  if (!git.waitForFinished(-1) || git.exitStatus() != QProcess::NormalExit) return std::nullopt;
  return git.readAllStandardOutput().size();
}

std::shared_ptr<Repository> emptyRepository(const QString& name) {
  const QString folder = cacheFolder() + QLatin1Char('/') + name;
  if (!QDir(folder + QStringLiteral("/.git")).exists()) {
    QDir().mkpath(folder);
    if (QProcess::execute(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q"), folder}) !=
        0) {
      std::abort();
    }
  }
  return Repository::make(QUrl::fromLocalFile(folder), false);
}

void runGitMergeFile(benchmark::State& state, const MergeVersions& versions, const QString& name) {
  const auto file = [&](const char* version, const QByteArray& contents) {
    return fileWithContents(QStringLiteral("three-way-%1-%2.txt").arg(QLatin1String(version), name),
                            contents);
  };
  // The three files are written before the loop, so the timing covers git's start, merge and
  // output but not this preparation. As they are cached by name, different versions need different
  // names.
  const QString base = file("base", versions.base);
  const QString ours = file("ours", versions.ours);
  const QString theirs = file("theirs", versions.theirs);
  for (auto _ : state) {
    const std::optional<qsizetype> size = gitMergeFile(ours, base, theirs);
    if (!size) {
      state.SkipWithError("git merge-file did not run");
      return;
    }
    benchmark::DoNotOptimize(*size);
  }
}

namespace {

QByteArray movedBlocks(const QByteArray& text) {
  QList<QByteArray> lines = text.split('\n');
  for (int block = 0; block < 5; ++block) {
    // The blocks start at 5,000, 23,000, 41,000, 59,000 and 77,000 and each moves 9,000 lines
    // further down, the last to 86,000, so the text must be longer than that. Every block goes
    // back in before the next is cut, which leaves the line count and the later positions
    // unshifted.
    const int from = 5000 + block * 18000;
    const int to = from + 9000;
    QList<QByteArray> moved = lines.mid(from, 40);
    lines.remove(from, 40);
    for (int index = 0; index < moved.size(); ++index) lines.insert(to + index, moved[index]);
  }
  return lines.join('\n');
}

}  // namespace

const std::pair<QString, QString>& twoWayCompareFiles() {
  static const std::pair<QString, QString> files = [] {
    const QByteArray left = generatedText(100000, 104);
    // About 2,000 of the 100,000 lines are edited first, then 200 are moved in five blocks of 40.
    const QByteArray right = movedBlocks(editedText(left, 50, 105));
    return std::pair{fileWithContents(QStringLiteral("two-way-left-100k.txt"), left),
                     fileWithContents(QStringLiteral("two-way-right-100k.txt"), right)};
  }();
  return files;
}

const std::pair<QString, QString>& engineStartupCompareFiles() {
  static const std::pair<QString, QString> files = [] {
    const QByteArray left = generatedText(10000, 106);
    const QByteArray right = editedText(left, 50, 107);
    return std::pair{fileWithContents(QStringLiteral("startup-left-10k.txt"), left),
                     fileWithContents(QStringLiteral("startup-right-10k.txt"), right)};
  }();
  return files;
}

std::pair<QString, QString> longLineCompareFiles(qsizetype bytes) {
  // The first arg() fills %1 with the size and leaves %2, which the later calls replace with the
  // side: 1000 leads to long-line-1000-left.txt.
  const QString name = QStringLiteral("long-line-%1-%2.txt").arg(bytes);
  const QString leftPath = filesFolder() + QLatin1Char('/') + name.arg(QStringLiteral("left"));
  const QString rightPath = filesFolder() + QLatin1Char('/') + name.arg(QStringLiteral("right"));
  if (QFile::exists(leftPath) && QFile::exists(rightPath)) return {leftPath, rightPath};
  std::mt19937 random(109);
  QByteArray left;
  QByteArray right;
  left.reserve(bytes + 64);
  right.reserve(bytes + bytes / 64 + 64);
  // Stops once the left side has reached the size, so it ends at most 17 bytes beyond it: a blank
  // and the longest word, 16 characters, on top of one byte less than asked, and then the line
  // feed.
  while (left.size() < bytes) {
    if (!left.isEmpty()) {
      left += ' ';
      right += ' ';
    }
    const char* word = kWords[random() % std::size(kWords)];
    left += word;
    // Both sides get a word in each turn, so they hold equally many, and about one in 200 differs.
    right += random() % 200 == 0 ? "changed" : word;
  }
  left += '\n';
  right += '\n';
  return {fileWithContents(name.arg(QStringLiteral("left")), left),
          fileWithContents(name.arg(QStringLiteral("right")), right)};
}

const MergeFiles& engineStartupMergeFiles() {
  static const MergeFiles files = [] {
    const MergeVersions versions = conflictingVersions(10000, 40, 108);
    return MergeFiles{fileWithContents(QStringLiteral("startup-ours-10k.txt"), versions.ours),
                      fileWithContents(QStringLiteral("startup-base-10k.txt"), versions.base),
                      fileWithContents(QStringLiteral("startup-theirs-10k.txt"), versions.theirs)};
  }();
  return files;
}

std::size_t wordMarkCount(const AttributedStringPair& texts, std::size_t* segments) {
  std::size_t marks = 0;
  std::size_t pairs = 0;
  for (const SegmentPair& pair : texts.segmentPairs()) {
    // Counts each pair, including those skipped below, so `segments` reports the whole comparison
    // while the marks come from three kinds only.
    ++pairs;
    const SegmentType type = pair.type();
    if (type != SegmentType::conflict && type != SegmentType::modification &&
        type != SegmentType::unmatched) {
      continue;
    }
    if (const auto ranges = pair.computeMiniDiffs(false))
      marks += ranges->first.size() + ranges->second.size();
  }
  // The caller may pass null when it wants the marks alone.
  if (segments) *segments = pairs;
  return marks;
}

}  // namespace vantry::bench
