/*
 * Sorts a flat list of changed files into folders, makes the folder titles and judges whether two
 * groupings differ too much to animate. The groups keep raw path text as names, and displayName()
 * turns it into what the user reads.
 */
#include "GitKit/historyview/filelist/DirectoryGroup.h"

#include "GitCore/diff/ComparableDelta.h"
#include "GitKit/historyview/filelist/ChangedFilePath.h"
#include "platform/ui/Localized.h"

#include <QHash>

#include <cstdlib>

namespace vantry {

std::vector<DirectoryGroup> DirectoryGroup::make(const std::vector<AnyLiteDelta>& files) {
  std::vector<DirectoryGroup> groups;
  // Maps a folder to its index in groups, so one pass is enough and files of one folder need not
  // be neighbours in the list.
  QHash<QString, size_t> positions;
  for (const AnyLiteDelta& file : files) {
    const QString directory = changedFilePath::directory(detail::liteDeltaOf(file).displayPath());
    auto found = positions.constFind(directory);
    if (found == positions.constEnd()) {
      found = positions.insert(directory, groups.size());
      groups.push_back({directory, {}});
    }
    groups[*found].files.push_back(file);
  }
  // Folders a, root, b become root, a, b. The indexes in positions no longer hold after this move.
  if (const auto root = positions.constFind(QString()); root != positions.constEnd() && *root != 0) {
    DirectoryGroup first = std::move(groups[*root]);
    groups.erase(groups.begin() + qsizetype(*root));
    groups.insert(groups.begin(), std::move(first));
  }
  return groups;
}

QString DirectoryGroup::displayName(const QString& name) {
  if (name.isEmpty()) return platform::ui::L("file-list.root-path", "(Root Path)");
  static const QString separator = QString(QChar(0x2008)) + QLatin1Char('/') + QChar(0x2008);
  return name.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(separator);
}

bool DirectoryGroup::isLargeChange(const std::vector<DirectoryGroup>& from,
                                   const std::vector<DirectoryGroup>& to) {
  constexpr long long kLimit = 20;
  // 21 groups against 1 differ by exactly 20 and still go on to the file count; 22 against 1
  // return here.
  if (std::llabs((long long)from.size() - (long long)to.size()) > kLimit) return true;
  long long fromFiles = 0;
  long long toFiles = 0;
  for (const DirectoryGroup& group : from) fromFiles += (long long)group.files.size();
  for (const DirectoryGroup& group : to) toFiles += (long long)group.files.size();
  return std::llabs(fromFiles - toFiles) > kLimit;
}

}  // namespace vantry
