#include "GitKit/historyview/filelist/FileListModel.h"

#include "GitCore/diff/ComparableDelta.h"
#include "GitKit/historyview/filelist/ChangedFilePath.h"
#include "platform/ui/Localized.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace vantry {

namespace {

// The pairs (old position, new position) of a longest common subsequence of
// two key lists. A key's n-th occurrence is matched only with the other
// list's n-th, which makes every key unique, so the longest common
// subsequence is the longest increasing run of matched positions
// (n log n).
std::vector<std::pair<size_t, size_t>> keptPairs(const std::vector<QString>& from,
                                                 const std::vector<QString>& to) {
  QHash<std::pair<QString, int>, size_t> positionInFrom;
  {
    QHash<QString, int> seen;
    for (size_t i = 0; i < from.size(); ++i) positionInFrom.insert({from[i], seen[from[i]]++}, i);
  }
  std::vector<std::pair<size_t, size_t>> matched;  // (from, to) in `to` order
  {
    QHash<QString, int> seen;
    for (size_t j = 0; j < to.size(); ++j) {
      const auto found = positionInFrom.constFind({to[j], seen[to[j]]++});
      if (found != positionInFrom.constEnd()) matched.emplace_back(*found, j);
    }
  }
  // Patience: tails[k] is the index in `matched` ending the best run of
  // length k + 1; links lead back along the run.
  std::vector<size_t> tails;
  std::vector<long> links(matched.size(), -1);
  for (size_t m = 0; m < matched.size(); ++m) {
    const auto place =
        std::lower_bound(tails.begin(), tails.end(), matched[m].first,
                         [&](size_t tail, size_t value) { return matched[tail].first < value; });
    if (place != tails.begin()) links[m] = long(*(place - 1));
    if (place == tails.end())
      tails.push_back(m);
    else
      *place = m;
  }
  std::vector<std::pair<size_t, size_t>> run;
  for (long m = tails.empty() ? -1 : long(tails.back()); m >= 0; m = links[size_t(m)])
    run.push_back(matched[size_t(m)]);
  std::reverse(run.begin(), run.end());
  return run;
}

std::vector<QString> names(const std::vector<DirectoryGroup>& groups) {
  std::vector<QString> result;
  result.reserve(groups.size());
  for (const DirectoryGroup& group : groups) result.push_back(group.name);
  return result;
}

std::vector<QString> displayPaths(const std::vector<AnyLiteDelta>& files) {
  std::vector<QString> result;
  result.reserve(files.size());
  for (const AnyLiteDelta& file : files) result.push_back(detail::liteDeltaOf(file).displayPath());
  return result;
}

bool sameDelta(const AnyLiteDelta& a, const AnyLiteDelta& b) {
  return liteDeltaListsEqual(std::vector<AnyLiteDelta>{a}, std::vector<AnyLiteDelta>{b});
}

// The positions of `count` items that `kept` leaves out, on side `first`
// (old) or second (new), in increasing order.
template <bool first>
std::vector<size_t> unmatched(size_t count, const std::vector<std::pair<size_t, size_t>>& kept) {
  std::vector<bool> isKept(count, false);
  for (const auto& pair : kept) isKept[first ? pair.first : pair.second] = true;
  std::vector<size_t> result;
  for (size_t i = 0; i < count; ++i)
    if (!isKept[i]) result.push_back(i);
  return result;
}

// Top-level rows have internal id 0; the files of group g have g + 1.
constexpr quintptr kTopLevel = 0;

}  // namespace

FileListModel::FileListModel(QObject* parent) : QAbstractItemModel(parent) {}

QString FileListModel::placeholderText() {
  return platform::ui::L("file-list.no-filter-results", "No Filter Results");
}

void FileListModel::rebuild(std::vector<DirectoryGroup> groups, bool placeholder) {
  beginResetModel();
  m_groups = std::move(groups);
  m_placeholder = placeholder;
  endResetModel();
}

void FileListModel::update(std::vector<DirectoryGroup> groups) {
  Q_ASSERT(!m_placeholder);
  const auto kept = keptPairs(names(m_groups), names(groups));
  const std::vector<size_t> gone = unmatched<true>(m_groups.size(), kept);
  const std::vector<size_t> come = unmatched<false>(groups.size(), kept);
  for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
    beginRemoveRows({}, int(*it), int(*it));
    m_groups.erase(m_groups.begin() + qsizetype(*it));
    endRemoveRows();
  }
  // The kept folders are in their new relative order already; inserting the
  // new ones by increasing position puts every folder at its new row.
  for (const size_t position : come) {
    beginInsertRows({}, int(position), int(position));
    m_groups.insert(m_groups.begin() + qsizetype(position), groups[position]);
    endInsertRows();
  }
  for (const auto& [from, to] : kept) updateFiles(to, std::move(groups[to].files));
}

void FileListModel::updateFiles(size_t group, std::vector<AnyLiteDelta> files) {
  std::vector<AnyLiteDelta>& held = m_groups[group].files;
  const QModelIndex parent = groupIndex(group);
  const auto kept = keptPairs(displayPaths(held), displayPaths(files));
  const size_t changes = (held.size() - kept.size()) + (files.size() - kept.size());
  if (changes > kMaxRowChangesPerGroup) {
    if (!held.empty()) {
      beginRemoveRows(parent, 0, int(held.size()) - 1);
      held.clear();
      endRemoveRows();
    }
    if (!files.empty()) {
      beginInsertRows(parent, 0, int(files.size()) - 1);
      held = std::move(files);
      endInsertRows();
    }
    return;
  }
  const std::vector<size_t> gone = unmatched<true>(held.size(), kept);
  const std::vector<size_t> come = unmatched<false>(files.size(), kept);
  for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
    beginRemoveRows(parent, int(*it), int(*it));
    held.erase(held.begin() + qsizetype(*it));
    endRemoveRows();
  }
  for (const size_t position : come) {
    beginInsertRows(parent, int(position), int(position));
    held.insert(held.begin() + qsizetype(position), files[position]);
    endInsertRows();
  }
  // A file that kept its path may have changed otherwise (its kind of
  // change, its old side): its row stays and shows the new value.
  for (const auto& [from, to] : kept) {
    if (sameDelta(held[to], files[to])) continue;
    held[to] = files[to];
    const QModelIndex row = index(int(to), 0, parent);
    Q_EMIT dataChanged(row, row);
  }
}

std::optional<FileListModel::ItemKind> FileListModel::kind(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this) return std::nullopt;
  if (index.internalId() != kTopLevel) return ItemKind::file;
  return m_placeholder ? ItemKind::placeholder : ItemKind::group;
}

const AnyLiteDelta* FileListModel::file(const QModelIndex& index) const {
  if (kind(index) != ItemKind::file) return nullptr;
  const size_t group = index.internalId() - 1;
  if (group >= m_groups.size() || size_t(index.row()) >= m_groups[group].files.size()) return nullptr;
  return &m_groups[group].files[size_t(index.row())];
}

const DirectoryGroup* FileListModel::group(const QModelIndex& index) const {
  if (kind(index) != ItemKind::group || size_t(index.row()) >= m_groups.size()) return nullptr;
  return &m_groups[size_t(index.row())];
}

QModelIndex FileListModel::index(int row, int column, const QModelIndex& parent) const {
  if (!hasIndex(row, column, parent)) return {};
  if (!parent.isValid()) return createIndex(row, column, kTopLevel);
  return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex FileListModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == kTopLevel) return {};
  return createIndex(int(child.internalId() - 1), 0, kTopLevel);
}

int FileListModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return m_placeholder ? 1 : int(m_groups.size());
  if (parent.column() != 0) return 0;
  if (const DirectoryGroup* held = group(parent)) return int(held->files.size());
  return 0;
}

int FileListModel::columnCount(const QModelIndex&) const { return 1; }

QVariant FileListModel::data(const QModelIndex& index, int role) const {
  const std::optional<ItemKind> itemKind = kind(index);
  if (!itemKind) return {};
  if (role == itemKindRole) return int(*itemKind);
  switch (*itemKind) {
    case ItemKind::placeholder:
      if (role == Qt::DisplayRole) return placeholderText();
      return {};
    case ItemKind::group:
      if (role == Qt::DisplayRole) return DirectoryGroup::displayName(group(index)->name);
      return {};
    case ItemKind::file: {
      const AnyLiteDelta* held = file(index);
      if (!held) return {};
      const QString path = detail::liteDeltaOf(*held).displayPath();
      if (role == Qt::DisplayRole) return changedFilePath::fileName(path);
      if (role == displayPathRole) return path;
      return {};
    }
  }
  return {};
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
  // Only changed files can be selected; folders are group rows.
  if (kind(index) == ItemKind::file)
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  return kind(index) ? Qt::ItemFlags(Qt::ItemIsEnabled) : Qt::NoItemFlags;
}

}  // namespace vantry
