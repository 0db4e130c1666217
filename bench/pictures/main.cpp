// Writes pictures of the compare view as a user sees it, light and dark, for
// people to look at: a comparison with changed words and a CR LF line, and
// a merge of two conflicts with the first taken from the left. Run through
// scripts/pictures; the pictures go into the folder given.
#include "Keel2Core/compare/TwoWayComparison.h"
#include "Keel2Core/merge/MergeEntryPoints.h"
#include "Keel2Kit/compare/Keel2ViewController.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QStyleFactory>
#include <QThread>
#include <QThreadPool>

#include <cstdio>
#include <optional>

namespace {

using namespace vantry;

QString comparedLeft() {
  QString left;
  for (int i = 0; i < 60; ++i) left += QStringLiteral("    value_%1 = compute(%1, \"left\")\n").arg(i);
  return left.replace(QStringLiteral("value_4 "), QStringLiteral("value_4\r\n"));
}

QString comparedRight() {
  QString right;
  for (int i = 0; i < 60; ++i) {
    if (i % 9 == 3) continue;
    right += i % 7 == 2 ? QStringLiteral("    value_%1 = compute(%1 * 2, \"right\")\n").arg(i)
                        : QStringLiteral("    value_%1 = compute(%1, \"left\")\n").arg(i);
    if (i % 11 == 5) right += QStringLiteral("    extra_%1 = True\n").arg(i);
  }
  return right;
}

// Two conflicts as git leaves them in the work tree, and the two sides.
std::optional<MergeToolAttributedStrings> conflictedMerge() {
  auto future = makeMergeToolAttributedStrings(
      QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix\nseven\n"),
      QStringLiteral("one\n<<<<<<< ours\ntwo\n=======\n2\n>>>>>>> theirs\nthree\nfour\nfive\nsix\n"
                     "<<<<<<< ours\nseven\n=======\n7\n>>>>>>> theirs\n"),
      QStringLiteral("one\n2\nthree\nfour\nfive\nsix\n7\n"), Encoding::utf8());
  // The merge reports to the main thread before it completes.
  while (!future.isFinished()) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return future.result();
}

bool write(Keel2ViewController& view, const QString& folder, const QString& name, bool dark) {
  view.setAppearance(dark);
  // Word marks are made on the shared pool and written through the main queue.
  while (QThreadPool::globalInstance()->activeThreadCount() > 0) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  QApplication::processEvents();
  const QString path = QStringLiteral("%1/%2-%3.png")
                           .arg(folder, name, dark ? QStringLiteral("dark") : QStringLiteral("light"));
  if (!view.grab().save(path)) {
    std::fprintf(stderr, "Could not write %s\n", qPrintable(QDir::toNativeSeparators(path)));
    return false;
  }
  std::printf("%s\n", qPrintable(QDir::toNativeSeparators(path)));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() != 2 || !QDir().mkpath(arguments[1])) {
    std::fprintf(stderr, "usage: vantry-pictures FOLDER\n");
    return 2;
  }
  const QString folder = arguments[1];
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));

  const std::optional<DiffToolAttributedStrings> comparison =
      compareTexts(comparedLeft(), comparedRight(), false, true, true);
  const std::optional<MergeToolAttributedStrings> merge = conflictedMerge();
  if (!comparison || !merge) {
    std::fprintf(stderr, "The sample texts could not be compared or merged\n");
    return 1;
  }
  bool written = true;
  for (bool dark : {false, true}) {
    Keel2ViewController compared;
    compared.setAppearance(dark);
    compared.resize(1200, 500);
    compared.show();
    compared.load(*comparison);
    written = write(compared, folder, QStringLiteral("compare"), dark) && written;

    Keel2ViewController merged;
    merged.setAppearance(dark);
    merged.resize(1200, 500);
    merged.show();
    merged.load(*merge);
    merged.chooseLeft();
    written = write(merged, folder, QStringLiteral("merge"), dark) && written;
  }
  return written ? 0 : 1;
}
