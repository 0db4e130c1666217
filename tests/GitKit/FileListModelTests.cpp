/*
 * Checks how changed files are grouped by folder and how the list model moves from one set of
 * groups to the next through its row signals. The model and a mirror fed by those signals are
 * rendered as the same text lines, so one list comparison covers order, paths, change types and
 * signals together. A mirror copies the model when it is created and then only follows signals, so
 * it has to exist before the update it is to record.
 */
#include "GitCore/diff/ComparableDelta.h"
#include "GitKit/historyview/filelist/DirectoryGroup.h"
#include "GitKit/historyview/filelist/FileListModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include <random>

using namespace vantry;
using namespace Qt::StringLiterals;

namespace {

// Gives both sides of the delta the same path, so a test file is never a rename and differs from
// another only in path and type.
AnyLiteDelta file(const QString& path, DeltaType type = DeltaType::modified) {
  return DeltaLite(File::withPath(path), File::withPath(path), type);
}

// Every row as text: a folder row in brackets, its files indented.
QStringList rows(const FileListModel& model) {
  // The number after the path is the raw change type, so a file that only changes its type still
  // changes its line: a/1 reads "  a/1 3" when modified and "  a/1 1" when added.
  QStringList result;
  for (int g = 0; g < model.rowCount(); ++g) {
    const QModelIndex group = model.index(g, 0);
    result << u"["_s + group.data().toString() + u"]"_s;
    for (int f = 0; f < model.rowCount(group); ++f) {
      const QModelIndex row = model.index(f, 0, group);
      result << u"  "_s + row.data(FileListModel::displayPathRole).toString() + u" "_s +
                    QString::number(rawValue(detail::liteDeltaOf(*model.file(row)).type));
    }
  }
  return result;
}

// The rows as the model's signals told them, kept apart from the model, so
// a row told twice, or never, shows up against the model's own rows.
class RowMirror {
 public:
  // The connections capture this without a context object, so they last as long as the model, not
  // the mirror. Declare the mirror after the model and let the model emit nothing once the mirror
  // is gone.
  explicit RowMirror(FileListModel& model) : m_model(model) {
    QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { reload(); });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [this](const QModelIndex& parent, int a, int b) {
                       if (!parent.isValid()) {
                         // The signal comes after the insertion, so the new rows can already be
                         // read from the model. Going upwards from a, each row lands at its final
                         // position.
                         for (int g = a; g <= b; ++g)
                           m_rows.insert(m_rows.begin() + g, children(m_model.index(g, 0)));
                         topLevelInserts += b - a + 1;
                       } else {
                         auto& files = m_rows[size_t(parent.row())];
                         for (int f = a; f <= b; ++f)
                           files.insert(files.begin() + f, text(m_model.index(f, 0, parent)));
                         fileInserts += b - a + 1;
                         ++fileInsertCalls;
                       }
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved,
                     [this](const QModelIndex& parent, int a, int b) {
                       if (!parent.isValid()) {
                         // Signal ranges include their last row, hence the + 1: a = 1, b = 2
                         // erases two rows.
                         m_rows.erase(m_rows.begin() + a, m_rows.begin() + b + 1);
                         topLevelRemoves += b - a + 1;
                       } else {
                         auto& files = m_rows[size_t(parent.row())];
                         files.erase(files.begin() + a, files.begin() + b + 1);
                       }
                     });
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [this](const QModelIndex& index, const QModelIndex&) {
                       m_rows[size_t(index.parent().row())][size_t(index.row())] = text(index);
                     });
    reload();
  }

  // Only the file rows and the number of folders come from the signals; the folder names are read
  // from the model at the time of the call.
  QStringList flattened() const {
    QStringList result;
    for (size_t g = 0; g < m_rows.size(); ++g) {
      result << u"["_s + m_model.index(int(g), 0).data().toString() + u"]"_s;
      for (const QString& row : m_rows[g]) result << row;
    }
    return result;
  }

  int topLevelInserts = 0;
  int topLevelRemoves = 0;
  int fileInserts = 0;
  // Counts signals where fileInserts counts rows: one signal for 501 rows adds 1 here and 501
  // there.
  int fileInsertCalls = 0;

 private:
  QString text(const QModelIndex& row) const {
    return u"  "_s + row.data(FileListModel::displayPathRole).toString() + u" "_s +
           QString::number(rawValue(detail::liteDeltaOf(*m_model.file(row)).type));
  }
  std::vector<QString> children(const QModelIndex& group) const {
    std::vector<QString> result;
    for (int f = 0; f < m_model.rowCount(group); ++f) result.push_back(text(m_model.index(f, 0, group)));
    return result;
  }
  void reload() {
    m_rows.clear();
    for (int g = 0; g < m_model.rowCount(); ++g) m_rows.push_back(children(m_model.index(g, 0)));
  }

  FileListModel& m_model;
  std::vector<std::vector<QString>> m_rows;
};

}  // namespace

TEST(DirectoryGroup, GroupsInFirstSeenOrderWithTheRootFirst) {
  // The file "top" comes third, yet its group, which has the empty name, is first. The two files
  // of a share a group although b/y stands between them.
  const auto groups = DirectoryGroup::make({file(u"a/x"_s), file(u"b/y"_s), file(u"top"_s), file(u"a/z"_s)});
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].name, u""_s);
  EXPECT_EQ(groups[1].name, u"a"_s);
  EXPECT_EQ(groups[1].files.size(), 2u);
  EXPECT_EQ(groups[2].name, u"b"_s);
  EXPECT_EQ(DirectoryGroup::displayName(u""_s), u"(Root Path)"_s);
  // The slashes are set between punctuation spaces (U+2008); ordinary spaces would not compare
  // equal.
  EXPECT_EQ(DirectoryGroup::displayName(u"src/app/view"_s), u"src\u2008/\u2008app\u2008/\u2008view"_s);
}

TEST(DirectoryGroup, LargeChangesAreMoreThanTwentyGroupsOrFiles) {
  // The lists share their first file d0/f0, so many(1, 1) against many(22, 1) differs by 21 groups
  // and 21 files.
  const auto many = [](int groups, int filesEach) {
    std::vector<AnyLiteDelta> files;
    for (int g = 0; g < groups; ++g)
      for (int f = 0; f < filesEach; ++f) files.push_back(file(u"d%1/f%2"_s.arg(g).arg(f)));
    return DirectoryGroup::make(files);
  };
  EXPECT_FALSE(DirectoryGroup::isLargeChange(many(1, 1), many(21, 1)));  // 20 groups, 20 files
  EXPECT_TRUE(DirectoryGroup::isLargeChange(many(1, 1), many(22, 1)));
  EXPECT_FALSE(DirectoryGroup::isLargeChange(many(1, 1), many(1, 21)));
  // Both lists have the one folder d0, so the 21 further files alone make this change large.
  EXPECT_TRUE(DirectoryGroup::isLargeChange(many(1, 1), many(1, 22)));
}

// A folder whose files changed keeps its row: only its changed files come
// and go, once each.
TEST(FileListModel, AFolderWhoseFilesChangedIsUpdatedInPlace) {
  FileListModel model;
  // Checks the model's consistency on its signals and ends the run at the first failure.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.rebuild(DirectoryGroup::make({file(u"a/1"_s), file(u"a/2"_s), file(u"b/1"_s)}), false);
  RowMirror mirror(model);
  // a/2 goes, a/3 comes and b/1 only changes its type. The single file insert expected below shows
  // that b/1 was not put in anew.
  model.update(DirectoryGroup::make({file(u"a/1"_s), file(u"a/3"_s), file(u"b/1"_s, DeltaType::added)}));
  EXPECT_EQ(mirror.topLevelInserts, 0);
  EXPECT_EQ(mirror.topLevelRemoves, 0);
  EXPECT_EQ(mirror.fileInserts, 1);
  EXPECT_EQ(rows(model), (QStringList{u"[a]"_s, u"  a/1 3"_s, u"  a/3 3"_s, u"[b]"_s, u"  b/1 1"_s}));
  EXPECT_EQ(mirror.flattened(), rows(model));
}

TEST(FileListModel, BeyondFiveHundredChangesAFoldersRowsAreReplacedAtOnce) {
  // The two sides of the limit: 500 new files arrive in 500 signals, 501 in a single one.
  for (const size_t count : {size_t(500), size_t(501)}) {
    SCOPED_TRACE(count);
    FileListModel model;
    model.rebuild(DirectoryGroup::make({file(u"d/keep"_s)}), false);
    RowMirror mirror(model);
    // d/keep is in the old list too, so it is no change and count is the exact number of changes.
    std::vector<AnyLiteDelta> files = {file(u"d/keep"_s)};
    for (size_t i = 0; i < count; ++i) files.push_back(file(u"d/n%1"_s.arg(i)));
    model.update(DirectoryGroup::make(files));
    EXPECT_EQ(mirror.fileInsertCalls, count == 500 ? 500 : 1);
    EXPECT_EQ(mirror.flattened(), rows(model));
    EXPECT_EQ(model.rowCount(model.index(0, 0)), int(count + 1));
  }
}

// Successive random file lists: after each update the rows are those a
// fresh build gives, and the signals told exactly those rows.
TEST(FileListModel, InPlaceUpdatesEqualAFreshBuild) {
  // The fixed seed repeats the same lists on every run with a given standard library, so a failing
  // step can be reproduced.
  std::mt19937 random(20261228);
  const QStringList folders = {u""_s, u"a"_s, u"a/b"_s, u"c"_s, u"c/d/e"_s, u"z"_s};
  std::vector<QString> universe;
  for (const QString& folder : folders)
    for (int n = 0; n < 6; ++n)
      universe.push_back(folder.isEmpty() ? u"f%1"_s.arg(n) : folder + u"/f%1"_s.arg(n));

  FileListModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  RowMirror mirror(model);
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    std::vector<QString> paths = universe;
    std::shuffle(paths.begin(), paths.end(), random);
    // Anything from no file to all 36 may remain, so empty lists and folders that vanish or return
    // are covered.
    paths.resize(std::uniform_int_distribution<size_t>(0, universe.size())(random));
    // Most steps keep the display order, as a host hands it over.
    if (random() % 4 != 0)
      paths = [&] {
        // Paths are wrapped as deltas just to be sorted, then unwrapped again. About one step in
        // four skips this and keeps the shuffled order, which the update has to handle as well.
        std::vector<AnyLiteDelta> sorted;
        for (const QString& path : paths) sorted.push_back(file(path));
        std::vector<QString> result;
        for (const AnyLiteDelta& d : sortedByDirectoryAndFilename(std::move(sorted)))
          result.push_back(detail::liteDeltaOf(d).displayPath());
        return result;
      }();
    // Types are drawn anew in each step, so a file that stays may still change its type.
    std::vector<AnyLiteDelta> files;
    for (const QString& path : paths)
      files.push_back(file(path, random() % 3 == 0 ? DeltaType::added : DeltaType::modified));

    const std::vector<DirectoryGroup> groups = DirectoryGroup::make(files);
    model.update(groups);
    FileListModel fresh;
    fresh.rebuild(groups, false);
    // Each step starts from the rows the last one left, so the first mismatch ends the test
    // instead of spoiling the later steps.
    ASSERT_EQ(rows(model), rows(fresh));
    ASSERT_EQ(mirror.flattened(), rows(model));
    ASSERT_EQ(model.groups(), groups);
  }
}
