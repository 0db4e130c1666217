#include "GitCore/git/FileMerge.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/RepositoryDiscovery.h"
#include "Keel2Core/compare/AttributedStringPair.h"
#include "Keel2Core/compare/TwoWayComparison.h"
#include "Keel2Core/merge/MergeEntryPoints.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <vector>

// One engine run as a whole process, for timing the engines' start-up and
// exit together with their work:
//   vantry-engine-driver compare LEFT RIGHT
//   vantry-engine-driver merge OURS BASE THEIRS
// The repository is the one around the current directory, as the difftool
// session names it; a compared file's path inside it selects its attributes.
// Prints one summary line; exits 0 on a result, 1 when there was none, 2 on
// a usage or input error.

namespace {

int usage() {
  std::fputs("usage: vantry-engine-driver compare LEFT RIGHT | merge OURS BASE THEIRS\n", stderr);
  return 2;
}

std::shared_ptr<vantry::Repository> currentRepository() {
  const std::optional<QUrl> root = vantry::enclosingRepositoryURL(QUrl::fromLocalFile(QDir::currentPath()));
  if (!root) return nullptr;
  return vantry::Repository::make(*root, false);
}

// The path the attributes are looked up for: the file's place in the
// repository, or its name when it lies outside.
QString relativePathOf(const QString& file, const vantry::Repository& repository) {
  const QString inside =
      vantry::pathRelativeTo(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()), repository.url());
  return QDir::isAbsolutePath(inside) ? QFileInfo(file).fileName() : inside;
}

std::optional<QByteArray> contents(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

struct WordMarks {
  std::size_t segments = 0;
  std::size_t refined = 0;
  std::size_t marks = 0;
};

// The word marks of the two side panes as the panes' own pass makes them:
// one task on the shared pool walks the segment pairs in order and refines
// the changed ones.
WordMarks wordMarks(const platform::AttributedString& left, const platform::AttributedString& right) {
  const vantry::AttributedStringPair texts{std::make_shared<platform::AttributedString>(left),
                                           std::make_shared<platform::AttributedString>(right), false};
  return QtConcurrent::run([&texts] {
           WordMarks counted;
           for (const vantry::SegmentPair& pair : texts.segmentPairs()) {
             ++counted.segments;
             const vantry::SegmentType type = pair.type();
             if (type != vantry::SegmentType::conflict && type != vantry::SegmentType::modification &&
                 type != vantry::SegmentType::unmatched) {
               continue;
             }
             ++counted.refined;
             if (const auto ranges = pair.computeMiniDiffs(false))
               counted.marks += ranges->first.size() + ranges->second.size();
           }
           return counted;
         })
      .result();
}

// The difftool document's comparison, then the panes' word marks.
int compare(const QString& left, const QString& right,
            const std::shared_ptr<vantry::Repository>& repository) {
  const vantry::DiffToolResult compared =
      vantry::makeDiffToolAttributedStrings(left, right, relativePathOf(right, *repository), repository)
          .result();
  const auto* texts = std::get_if<vantry::DiffToolAttributedStrings>(&compared);
  if (!texts) {
    std::printf("compare: %s\n",
                std::holds_alternative<std::monostate>(compared) ? "no difference" : "binary");
    return 1;
  }
  const WordMarks marks = wordMarks(*texts->left, *texts->right);
  std::printf("compare: %zu segments, %zu refined, %zu word marks\n", marks.segments, marks.refined,
              marks.marks);
  return 0;
}

// git's file merge of the three files (default markers) makes the middle
// the merge panes start from, as the mergetool's input does; the panes take
// their markers and encoding from the repository, so a repository that
// sizes its markers otherwise is not what this run stands for.
int merge(const QString& oursPath, const QString& basePath, const QString& theirsPath,
          const std::shared_ptr<vantry::Repository>& repository) {
  const std::optional<QByteArray> ours = contents(oursPath);
  const std::optional<QByteArray> base = contents(basePath);
  const std::optional<QByteArray> theirs = contents(theirsPath);
  if (!ours || !base || !theirs) {
    std::fputs("merge: a file cannot be read\n", stderr);
    return 2;
  }
  const std::optional<QByteArray> middle = vantry::FileMerge::mergedData(*base, *ours, *theirs);
  if (!middle) {
    std::puts("merge: no merged text");
    return 1;
  }
  const std::optional<vantry::MergeToolAttributedStrings> panes =
      vantry::makeMergeToolAttributedStrings(QString::fromUtf8(*ours), QString::fromUtf8(*middle),
                                             QString::fromUtf8(*theirs), repository,
                                             relativePathOf(oursPath, *repository))
          .result();
  if (!panes) {
    std::puts("merge: no merge input");
    return 1;
  }
  const WordMarks marks = wordMarks(*panes->left, *panes->right);
  std::printf("merge: %lld conflicts, %lld characters merged, %zu word marks\n",
              static_cast<long long>(panes->conflictCount()), static_cast<long long>(panes->middle->length()),
              marks.marks);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments().mid(1);
  const bool compares = arguments.size() == 3 && arguments[0] == QLatin1String("compare");
  const bool merges = arguments.size() == 4 && arguments[0] == QLatin1String("merge");
  if (!compares && !merges) return usage();
  try {
    const std::shared_ptr<vantry::Repository> repository = currentRepository();
    if (!repository) {
      std::fputs("no repository around the current directory\n", stderr);
      return 2;
    }
    const int code = compares ? compare(arguments[1], arguments[2], repository)
                              : merge(arguments[1], arguments[2], arguments[3], repository);
    // Nothing is left to write: the system takes the memory, the pool's
    // threads and the repository back at once, where an orderly exit would
    // wake and join every pool thread and free each text first.
    std::fflush(stdout);
    std::_Exit(code);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 2;
  }
}
