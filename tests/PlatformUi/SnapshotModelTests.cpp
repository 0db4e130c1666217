/*
 * Applies whole snapshots to a SnapshotModel and checks which row signals the difference produces.
 * Rows are identified by their id, and the helpers turn a string such as "abc" into three rows and
 * back, so that an order of rows reads as a word. Fixed cases count the signals, one test follows
 * a changed row, and a random run looks for broken model rules with Qt's model tester.
 */
#include "platform/ui/models/SnapshotModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <random>

namespace {

// The id says which row it is; equality also takes in the title, so the same id with another title
// is a changed row and not a new one.
struct Row {
  QString id;
  QString title;
  friend bool operator==(const Row&, const Row&) = default;
};

using Model = platform::ui::SnapshotModel<Row, QString>;

std::unique_ptr<Model> makeModel() {
  return std::make_unique<Model>(
      [](const Row& row) { return row.id; },
      [](const Row& row, int role) { return role == Qt::DisplayRole ? QVariant(row.title) : QVariant(); });
}

std::vector<Row> rows(const QString& ids) {
  std::vector<Row> result;
  for (QChar id : ids) result.push_back({QString(id), QString(id)});
  return result;
}

QString idsOf(const Model& model) {
  QString ids;
  for (int row = 0; row < model.rowCount(); ++row) ids += model.index(row).data().toString();
  return ids;
}

TEST(SnapshotModelTest, AppliesSnapshotsAsRemovesMovesAndInserts) {
  struct Case {
    const char* from;
    const char* to;
    int removes, moves, inserts;
  };
  // Neighbouring rows go in one signal: "abc" to "" is one removal, while "abcde" to "ace" takes
  // two because b and d are apart. A repeated id counts once, so "aab" is applied as "ab" and only
  // c is removed.
  const std::vector<Case> cases = {
      {"", "abc", 0, 0, 3},    {"abc", "", 1, 0, 0},     {"abc", "abc", 0, 0, 0},   {"abcde", "ace", 2, 0, 0},
      {"abc", "cab", 0, 1, 0}, {"abc", "xbyc", 1, 0, 2}, {"abcd", "dcba", 0, 3, 0}, {"abc", "aab", 1, 0, 0}};
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.from) + " -> " + test.to);
    auto model = makeModel();
    model->apply(rows(QString::fromLatin1(test.from)));
    // Attached after the first snapshot, as are the spies, so only the second one is watched and
    // counted.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy removes(model.get(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy moves(model.get(), &QAbstractItemModel::rowsMoved);
    QSignalSpy inserts(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    model->apply(rows(QString::fromLatin1(test.to)));
    QString expected;
    for (QChar id : QString::fromLatin1(test.to))
      if (!expected.contains(id)) expected += id;
    EXPECT_EQ(idsOf(*model), expected);
    EXPECT_EQ(removes.count(), test.removes);
    EXPECT_EQ(moves.count(), test.moves);
    EXPECT_EQ(inserts.count(), test.inserts);
    EXPECT_EQ(resets.count(), 0);
  }
}

TEST(SnapshotModelTest, ChangedItemsAnnounceTheirRowAndKeepTheirIndex) {
  auto model = makeModel();
  model->apply(rows(QStringLiteral("abc")));
  const QPersistentModelIndex b = model->index(1);
  QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
  // Turns abc into cba with a new title for b, so a move and a change come in one snapshot. Only b
  // may be announced as changed.
  model->apply({{QStringLiteral("c"), QStringLiteral("c")},
                {QStringLiteral("b"), QStringLiteral("B!")},
                {QStringLiteral("a"), QStringLiteral("a")}});
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(b.data().toString(), QStringLiteral("B!"));
  EXPECT_EQ(b.row(), 1);
}

TEST(SnapshotModelTest, RandomSnapshotsKeepTheModelSound) {
  // The fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937 random(7);
  auto model = makeModel();
  QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  const QString alphabet = QStringLiteral("abcdefghijklmnop");
  for (int round = 0; round < 200; ++round) {
    QString ids = alphabet;
    std::shuffle(ids.begin(), ids.end(), random);
    // Leaves 0 to 11 of the 16 letters, so empty snapshots occur too. Shuffling one alphabet gives
    // no duplicates, and the result can be compared with `ids` directly.
    ids.truncate(qsizetype(random() % 12));
    model->apply(rows(ids));
    ASSERT_EQ(idsOf(*model), ids);
  }
}

}  // namespace
