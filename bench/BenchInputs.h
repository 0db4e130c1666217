#pragma once

#include <QString>

#include <cstdint>

namespace vantry::bench {

// The inputs every benchmark reads. A folder named by the environment wins
// (VANTRY_BENCH_REPO for a repository, VANTRY_BENCH_DIR for files);
// otherwise deterministic inputs are generated once into the cache folder
// and reused by later runs.

// The folder generated inputs live in: $VANTRY_BENCH_CACHE, else
// <user cache>/vantry-bench.
QString cacheFolder();

// A repository: VANTRY_BENCH_REPO, else a generated one of `commits` commits
// in which every 10th commit merges a side branch.
QString repository(int commits = 50000);

// A folder of files: VANTRY_BENCH_DIR, else a generated one.
QString filesFolder();

// A generated text of `lines` lines of source-like words, the same for the
// same seed.
QByteArray generatedText(int lines, std::uint32_t seed);

// A copy of `base` with about one line in `every` changed, inserted or
// removed, the same for the same seed: the second side of a comparison, or
// one side of a merge.
QByteArray editedText(const QByteArray& base, int every, std::uint32_t seed);

// The path of a generated file in filesFolder(): written once from
// `contents` under `name`, or taken from VANTRY_BENCH_DIR when it holds it.
QString fileWithContents(const QString& name, const QByteArray& contents);

}  // namespace vantry::bench
