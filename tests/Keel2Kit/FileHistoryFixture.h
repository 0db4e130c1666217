#pragma once

#include "GitCore/git/Repository.h"
#include "GitCore/repository/CommitFilter.h"
#include "GitCore/repository/RepositoryController.h"
#include "Keel2Kit/documents/Keel2DocumentController.h"
#include "Keel2Kit/documents/Keel2FileHistoryDocument.h"
#include "handoff/UniversalLink.h"
#include "platform/UserDefaults.h"
#include "tests/Keel2Kit/DocumentClosing.h"
#include "tests/Keel2Kit/FileHistoryRows.h"
#include "tests/Keel2Kit/GitRepositoryFixture.h"
#include "tests/PlatformUi/ScriptedDialogs.h"
#include "tests/common/TestSupport.h"

#include <QTemporaryDir>

#include <chrono>
#include <optional>

namespace vantry::test {

// A repository whose file src/a.txt began as old/a.txt and was renamed
// twice, edited on main and, under its middle name, on the branch "side",
// beside commits that leave it alone; the working copy changes it. Each
// commit is a minute after the one before, so that the history's order is
// the order they were made in.
class FileHistoryFixture : public GitRepositoryFixture {
 protected:
  void SetUp() override {
    GitRepositoryFixture::SetUp();
    write(S("old/a.txt"), body("one"));
    write(S("other.txt"), "other\n");
    c1 = commitAt(S("add a"));
    write(S("old/a.txt"), body("two"));
    c2 = commitAt(S("edit old"));
    // git mv moves into existing folders only.
    QDir().mkpath(path(S("mid")));
    git({S("mv"), S("old/a.txt"), S("mid/a.txt")});
    c3 = commitAt(S("rename to mid"));
    git({S("checkout"), S("-q"), S("-b"), S("side")});
    write(S("mid/a.txt"), body("side"));
    s1 = commitAt(S("edit on side"));
    git({S("checkout"), S("-q"), S("main")});
    write(S("other.txt"), "other\nmore\n");
    c4 = commitAt(S("edit other"));
    QDir().mkpath(path(S("src")));
    git({S("mv"), S("mid/a.txt"), S("src/a.txt")});
    c5 = commitAt(S("rename to src"));
    write(S("src/a.txt"), body("three"));
    c6 = commitAt(S("edit src"));
    write(S("src/a.txt"), body("working"));
    gitEnvironment.remove(S("GIT_AUTHOR_DATE"));
    gitEnvironment.remove(S("GIT_COMMITTER_DATE"));
  }
  void TearDown() override {
    // Closing takes a document off the list.
    EXPECT_TRUE(closeDocuments(controller.documents()));
    GitRepositoryFixture::TearDown();
  }

  // Enough lines that a rename with one changed line is still found.
  static QByteArray body(const char* word) {
    QByteArray text;
    for (int i = 1; i <= 12; ++i) text += "line " + QByteArray::number(i) + "\n";
    return text + word + "\n";
  }
  QString commitAt(const QString& message) {
    const QByteArray date = QByteArray::number(1700000000 + 60 * ++m_commits) + " +0000";
    gitEnvironment.insert(S("GIT_AUTHOR_DATE"), QString::fromLatin1(date));
    gitEnvironment.insert(S("GIT_COMMITTER_DATE"), QString::fromLatin1(date));
    return commitAll(message);
  }

  // Opens `url` through the kit's document controller, shown.
  Keel2FileHistoryDocument* open(const QUrl& url, bool* alreadyOpen = nullptr) {
    platform::ui::Document* opened = nullptr;
    bool finished = false;
    controller.openDocument(url, true, [&](platform::ui::Document* document, bool wasOpen, auto) {
      opened = document;
      if (alreadyOpen) *alreadyOpen = wasOpen;
      finished = true;
    });
    EXPECT_TRUE(pumpMainUntil([&] { return finished; }));
    auto* history = qobject_cast<Keel2FileHistoryDocument*>(opened);
    if (history) {
      EXPECT_TRUE(pumpMainUntil([&] { return history->commitList() && history->selectedSourceItem(); }));
    }
    return history;
  }
  Keel2FileHistoryDocument* openHistory(const QString& relativePath = S("src/a.txt")) {
    const std::optional<QUrl> link = historyLink(path(relativePath), root);
    EXPECT_TRUE(link.has_value());
    return link ? open(*link) : nullptr;
  }
  static QStringList rows(Keel2FileHistoryDocument& document) { return historyRowIds(document); }
  Changeset commitChangeset(Keel2FileHistoryDocument& document, const QString& sha) const {
    const std::shared_ptr<Repository> repository = document.repositoryController()->repository();
    return Changeset::forCommit(*repository->commit(*OID::fromRawValue(sha)));
  }

  ScriptedAlerts alerts;
  QTemporaryDir defaultsFolder;
  platform::UserDefaults defaults{defaultsFolder.filePath(S("defaults"))};
  Keel2DocumentController controller{defaults};
  const platform::ui::DocumentController::Installation installed{controller};
  QString c1, c2, c3, s1, c4, c5, c6;

 private:
  int m_commits = 0;
};

}  // namespace vantry::test
