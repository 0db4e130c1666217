#pragma once

#include "GitCore/history/CommitListFacade.h"
#include "GitKit/historyview/avatars/AvatarURLLoader.h"
#include "GitKit/historyview/avatars/PlaceholderImageQueue.h"
#include "GitKit/historyview/list/CommitListHeaderDelegate.h"
#include "tests/GitKit/RepositoryDocumentFixture.h"

#include <QProcess>

namespace vantry::test {

// A history of `commits` commits on main written in one go by git
// fast-import: every 10th commit merges a side commit, every 25th is
// tagged, and the branch "topic" forks off near the top. Dates rise by a
// minute a commit.
inline void writeHistory(GitRepo& repo, int commits) {
  QByteArray stream;
  const auto commit = [&](const QByteArray& ref, int mark, int parent, int merge, int time) {
    stream += "commit " + ref + "\nmark :" + QByteArray::number(mark) + "\n";
    const QByteArray who = " <dev@example.com> " + QByteArray::number(1600000000 + 60 * time) + " +0000\n";
    stream += "author Dev" + who + "committer Dev" + who;
    const QByteArray message = "change " + QByteArray::number(mark) + "\n";
    stream += "data " + QByteArray::number(message.size()) + "\n" + message;
    if (parent) stream += "from :" + QByteArray::number(parent) + "\n";
    if (merge) stream += "merge :" + QByteArray::number(merge) + "\n";
    const QByteArray content = QByteArray::number(mark) + "\n";
    stream += "M 100644 inline f" + QByteArray::number(mark % 7) + ".txt\ndata " +
              QByteArray::number(content.size()) + "\n" + content + "\n";
  };
  int time = 0;
  int previous = 0;
  const int sideBase = 1000000;
  for (int i = 1; i <= commits; ++i) {
    if (i % 10 == 0 && previous) {
      commit("refs/heads/side", sideBase + i, previous, 0, ++time);
      commit("refs/heads/main", i, previous, sideBase + i, ++time);
    } else {
      commit("refs/heads/main", i, previous, 0, ++time);
    }
    if (i % 25 == 0)
      stream += "reset refs/tags/v" + QByteArray::number(i) + "\nfrom :" + QByteArray::number(i) + "\n\n";
    if (i == commits - 3) stream += "reset refs/heads/topic\nfrom :" + QByteArray::number(i) + "\n\n";
    previous = i;
  }
  commit("refs/heads/topic", commits + 1, commits - 3, 0, ++time);
  QProcess process;
  process.setWorkingDirectory(repo.path());
  process.start(QStringLiteral("git"), {QStringLiteral("fast-import"), QStringLiteral("--quiet")});
  process.write(stream);
  process.closeWriteChannel();
  process.waitForFinished(120000);
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  repo.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), QStringLiteral("main")});
}

// Rows draw initials in the background with the application's fonts: none
// may still be drawing when the test's application goes.
inline bool avatarWorkEnds() {
  return pumpMainUntil([] {
    return AvatarURLLoader::shared().queue().operationCount() == 0 &&
           PlaceholderImageQueue::shared().operationCount() == 0;
  });
}

// Header rows standing for given changesets, as the work-tree row does.
class FakeHeaderDelegate : public CommitListHeaderDelegate {
 public:
  int numberOfHeaderRows() const override { return int(changesets.size()); }
  std::optional<double> heightOfHeaderRow(int row) const override {
    return row < numberOfHeaderRows() ? std::optional(51.0) : std::nullopt;
  }
  QWidget* viewForHeaderRow(int) override { return nullptr; }
  std::optional<Changeset> changesetForHeaderRow(int row) const override {
    if (row < 0 || row >= numberOfHeaderRows()) return std::nullopt;
    return changesets[size_t(row)];
  }

  std::vector<std::optional<Changeset>> changesets;
};

// A document whose commit list has loaded at least `rows` rows.
class HistoryListTest : public RepositoryDocumentTest {
 protected:
  void TearDown() override { EXPECT_TRUE(avatarWorkEnds()); }

  std::shared_ptr<RepositoryDocument> openHistory(int commits, int rows) {
    writeHistory(repo, commits);
    std::shared_ptr<RepositoryDocument> document = openDocument(repo);
    EXPECT_TRUE(
        pumpMainUntil([&] { return document->commitList() && document->commitList()->count() >= rows; }));
    return document;
  }

  GitRepo repo;
};

}  // namespace vantry::test
