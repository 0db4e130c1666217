#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace benchmark {
class State;
}

namespace vantry {
class AttributedStringPair;
class Repository;
}  // namespace vantry

namespace vantry::bench {

// The inputs every benchmark reads. A folder named by the environment wins
// (VANTRY_BENCH_REPO for a repository, VANTRY_BENCH_DIR for files);
// otherwise deterministic inputs are generated once into the cache folder
// and reused by later runs. A benchmark that needs changes in a work tree
// or a merge of its own makes them in a private clone of VANTRY_BENCH_REPO
// (privateClone()), never in the repository itself.

// Ends the run at once, with exit status 2, after `message` on the
// standard error: for inputs that cannot be made, which no benchmark can
// run without. The static destructors are not run, since they would run
// beside the pool's and the services' threads.
[[noreturn]] void endRun(const QString& message);

// The folder generated inputs live in: $VANTRY_BENCH_CACHE, else
// <user cache>/vantry-bench.
QString cacheFolder();

// Gives the process, and the services it starts, caches of their own for
// this run (a commit index, copied commit-graphs, avatars), so that a run
// starts from the same state whatever earlier runs left and never touches
// the user's. The generated inputs stay where they are. Call first in main.
void useOwnApplicationCaches();

// A repository: VANTRY_BENCH_REPO, else a generated one of `commits` commits
// in which every 10th commit merges a side branch and one file is moved
// into a new folder ten times along the way, with the commit-graph git
// writes by default.
QString repository(int commits = 50000);
// The commit count of the window benchmarks' repository:
// VANTRY_BENCH_COMMITS, else 100,000.
int benchCommits();

// Runs git in `folder` with `input` on its standard input, ending the run
// with git's error when it fails (a failed exit is taken when `mayFail`).
void runGit(const QString& folder, const QStringList& arguments, const QByteArray& input = {},
            bool mayFail = false);

// Opens a bench repository. Without `withGraph` its object database is
// left without a commit-graph, as for a repository git wrote none for.
std::shared_ptr<Repository> openRepository(const QString& folder, bool withGraph);
// The git options that make a git peer read the commit-graph or not, as
// openRepository() does.
QStringList gitGraphOptions(bool withGraph);

// An empty repository named `name` in the cache folder, for the attributes a
// compared file entry reads.
std::shared_ptr<Repository> emptyRepository(const QString& name);

// A generated repository of 200 commits with `branches` local branches in
// nested folders and `tags` lightweight tags, spread over the commits, its
// references packed.
QString referencesRepository(int branches, int tags);
// A repository and the commit of it whose diff is largest:
// VANTRY_BENCH_REPO and the commit VANTRY_BENCH_COMMIT names, else its
// commit with the most changed lines (found once a run), else a
// generated repository whose HEAD changes `files` files (every line in
// about `every` edited, of `linesPerFile`) and renames 20 more.
struct LargeCommit {
  QString repository;
  QString commit;
};
LargeCommit largeCommit(int files = 5000, int linesPerFile = 120, int every = 3);

// A generated repository with a checked-out work tree of `files` tracked
// files in nested folders whose index is fresh (no racily clean entry),
// and `modified` of them changed in the work tree afterwards.
QString workTree(int files = 100000, int modified = 100);

// A generated repository whose work tree changes `files` tracked C++ files
// of `linesPerFile` lines each, `changedPerFile` lines of every file
// rewritten in place (evenly spread, so that git counts that many
// insertions and as many deletions a file), nothing staged. The index is
// fresh, as in workTree().
QString changedWorkTree(int files = 1000, int linesPerFile = 300, int changedPerFile = 100);

// The work tree of the working-copy diff benchmarks: with VANTRY_BENCH_REPO,
// a private clone of it (privateClone()) in which `files` of its tracked
// text files, spread evenly over them, have one line in three rewritten in
// place as changedWorkTree() rewrites them, nothing staged and the index
// fresh; else changedWorkTree(files). Made once a run.
QString workingCopyChanges(int files = 1000);

// A clone of VANTRY_BENCH_REPO of this run's own, named `name`, for a
// benchmark that changes a work tree or commits, in a temporary folder that
// goes with the run. The repository the variable names is only read: the
// clone copies its objects (`git clone --no-hardlinks`), as git touches the
// file of an object it writes again, which for borrowed or linked objects
// is the given repository's. Empty without the variable.
QString privateClone(const QString& name);

// Up to `count` of the tracked text files of the repository at `folder`
// (regular files, neither empty nor holding a NUL byte in their first
// 8,000 bytes), spread evenly over them in git's order; relative paths.
QStringList trackedTextFiles(const QString& folder, int count);

// A folder of files: VANTRY_BENCH_DIR, else a generated one.
QString filesFolder();

// A generated text of `lines` lines of source-like words, the same for the
// same seed.
QByteArray generatedText(int lines, std::uint32_t seed);

// A copy of `base` with about one line in `every` changed, inserted or
// removed, the same for the same seed: the second side of a comparison, or
// one side of a merge.
QByteArray editedText(const QByteArray& base, int every, std::uint32_t seed);

// Three versions of a generated file of `lines` lines for a three-way
// merge: ours and theirs change the same `conflicts` lines, spread evenly,
// each in its own way, and each side also edits one line of its own
// between them, so that a merge has exactly `conflicts` conflicts.
struct MergeVersions {
  QByteArray base;
  QByteArray ours;
  QByteArray theirs;
};
MergeVersions conflictingVersions(int lines, int conflicts, std::uint32_t seed);

// The peak resident set of this process since the last reset, in KiB. The
// reset gives freed heap back first, so that the peak counts what the work
// measured after it holds.
void resetPeakMemory();
long peakMemoryKiB();
// The resident set of this process now, in KiB.
long residentMemoryKiB();

// Runs a command under /usr/bin/time with its output discarded; answers its
// peak resident set in KiB, or -1 when it could not run or failed (exit
// codes above 1, as git diff exits 1 for a difference). The timing process
// forks the command from its own small image, so the peak is the command's
// and not this process's.
long peakOfCommand(const std::vector<std::string>& command);

// The path of a generated file in filesFolder(): written once from
// `contents` under `name`, or taken from VANTRY_BENCH_DIR when it holds it.
QString fileWithContents(const QString& name, const QByteArray& contents);

// Runs "git merge-file -p ours base theirs" and gives the size of its
// output; none when git did not run to its end. Its exit code is the number
// of conflicts, so only a crash counts as failing.
std::optional<qsizetype> gitMergeFile(const QString& ours, const QString& base, const QString& theirs);
// The benchmark loop of "git merge-file" over the three versions, written
// once as files named after `name` ("three-way-base-<name>.txt" and so on).
void runGitMergeFile(benchmark::State& state, const MergeVersions& versions, const QString& name);

// The pair that the two-way benchmarks compare: 100,000 generated lines, and
// the same with one line in 50 edited and five blocks of 40 lines moved
// elsewhere; written once, the left path then the right.
const std::pair<QString, QString>& twoWayCompareFiles();

// The pair the engines' start-up benchmarks compare: 10,000 generated lines,
// and the same with one line in 50 edited; written once, the left path then
// the right.
const std::pair<QString, QString>& engineStartupCompareFiles();

// A pair of files that each hold one line of about `bytes` bytes of
// generated words (minified data or code, a log without breaks), the right
// one with about one word in 200 changed; written once for each size, the
// left path then the right. Each ends with one line feed.
std::pair<QString, QString> longLineCompareFiles(qsizetype bytes);

// The word marks of the changed segment pairs of `texts`, refined one after
// the other on the calling thread; `segments` gets the count of all pairs.
std::size_t wordMarkCount(const AttributedStringPair& texts, std::size_t* segments = nullptr);

// The three versions the engines' start-up benchmarks merge: 10,000 lines
// with 40 conflicts, written once.
struct MergeFiles {
  QString ours;
  QString base;
  QString theirs;
};
const MergeFiles& engineStartupMergeFiles();

}  // namespace vantry::bench
