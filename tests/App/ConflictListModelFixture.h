#pragma once

#include "GitCore/git/Repository.h"
#include "GitCore/repository/ConflictStatus.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitCore/repository/RepositoryStatus.h"
#include "GitKit/document/RepositoryDocument.h"
#include "app/repository/ConflictListHost.h"
#include "app/repository/ConflictListModel.h"
#include "platform/DispatchQueue.h"
#include "platform/UserDefaults.h"
#include "tests/Keel2Kit/GitRepositoryFixture.h"
#include "tests/PlatformUi/ScriptedDialogs.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace vantry::test {

// One conflicted path as `git status --porcelain=v2` reports it.
struct GitConflict {
  QString path;
  DeltaType ours;
  DeltaType theirs;
};

inline DeltaType sideStatus(QChar code) {
  switch (code.unicode()) {
    case 'U':
      return DeltaType::modified;
    case 'D':
      return DeltaType::deleted;
    case 'A':
      return DeltaType::added;
    default:
      return DeltaType::unmodified;
  }
}

// Holds a repository's lock on a thread of its own from construction until
// release(), as other work on the repository may; the hold ends by itself
// after a generous bound, so that a caller that waits for the lock on the
// releasing thread fails its test instead of hanging it. Made on the main
// thread.
class RepositoryLockHolder {
 public:
  explicit RepositoryLockHolder(std::shared_ptr<Repository> repository) {
    std::promise<void> held;
    std::future<void> isHeld = held.get_future();
    m_thread = std::thread([this, repository = std::move(repository), held = std::move(held)]() mutable {
      repository->withLock([&] {
        held.set_value();
        std::unique_lock<std::mutex> lock(m_mutex);
        m_releasing.wait_for(lock, std::chrono::seconds(20), [&] { return m_released; });
      });
    });
    isHeld.wait();
  }
  ~RepositoryLockHolder() { release(); }
  RepositoryLockHolder(const RepositoryLockHolder&) = delete;
  RepositoryLockHolder& operator=(const RepositoryLockHolder&) = delete;

  void release() {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_released = true;
    }
    m_releasing.notify_all();
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_releasing;
  bool m_released = false;
  std::thread m_thread;
};

// Stops the file watching of the controller's status and waits until the
// status has published the index as it is on disk. The repository's summary
// is computed on the main thread, under the repository's lock, from each
// new state the status publishes: with the watching stopped, the next new
// state only follows a write that the test makes.
inline bool statusHasTakenInTheIndex(const RepositoryController& controller) {
  const std::shared_ptr<RepositoryStatus>& status = controller.status();
  status->pauseWatching();
  const std::optional<QString> indexPath = controller.repository()->indexPath();
  return indexPath && pumpMainUntil([&] {
           QFile index(*indexPath);
           if (!index.open(QIODevice::ReadOnly) || index.size() < 20) return false;
           index.seek(index.size() - 20);
           const std::optional<OID>& seen = status->state().indexChecksum;
           return seen && seen->data() == index.read(20);
         });
}

// Keeps each alert open until the test answers it, as a sheet stays open
// while its window goes on changing. Installed for its lifetime.
class HeldAlerts : public platform::ui::AlertPresenter {
 public:
  HeldAlerts() : m_previous(installed()) { setCurrent(this); }
  ~HeldAlerts() override { setCurrent(m_previous); }
  HeldAlerts(const HeldAlerts&) = delete;
  HeldAlerts& operator=(const HeldAlerts&) = delete;

  void present(const platform::ui::Alert& alert, QWidget*, Response done) override {
    shown.push_back(alert);
    m_open.push_back(std::move(done));
  }
  std::size_t openCount() const { return m_open.size(); }
  // Answers the oldest open alert with the button at `index`.
  void answer(int index) {
    ASSERT_FALSE(m_open.empty());
    const Response done = std::move(m_open.front());
    m_open.pop_front();
    if (done) done(index);
  }

  std::vector<platform::ui::Alert> shown;

 private:
  platform::ui::AlertPresenter* const m_previous;
  std::deque<Response> m_open;
};

// Whether the main queue runs what is posted to it now, within the usual
// bound.
inline bool mainQueueServes() {
  auto served = std::make_shared<bool>(false);
  platform::DispatchQueue::main().async([served] { *served = true; });
  return pumpMainUntil([&] { return *served; });
}

// A repository document that hands out the test's conflict list and
// records the files handed to the merge tool.
class ConflictListTestDocument : public RepositoryDocument, public ConflictListHost {
 public:
  std::shared_ptr<ConflictListModel> conflictListModel() const override { return listModel.lock(); }
  void openMergeTool(const QString& relativePath) override { mergeToolRequests.append(relativePath); }
  bool showsWorkingCopyChanges() const override { return withWorkingCopyChanges; }
  bool withWorkingCopyChanges = false;
  std::weak_ptr<ConflictListModel> listModel;
  QStringList mergeToolRequests;
};

// A repository in conflict, opened in a document, and its conflict list.
class ConflictListModelTest : public GitRepositoryFixture {
 protected:
  void TearDown() override {
    refusalRecorder.cancel();
    rowsThreadCheck.cancel();
    model.reset();
    document.reset();
    GitRepositoryFixture::TearDown();
  }

  // Opens the repository in a document and makes the model once the
  // conflict status has read what git reports.
  void open(bool withWorkingCopyChanges = false) {
    document = std::make_shared<ConflictListTestDocument>();
    document->withWorkingCopyChanges = withWorkingCopyChanges;
    const QUrl url = QUrl::fromLocalFile(root);
    document->setFileUrl(url);
    document->read(url, QStringLiteral("com.quendar.vantry.repo"));
    ASSERT_TRUE(pumpMainUntil([&] { return document->repositoryController()->repository() != nullptr; }));
    const qsizetype expected = gitConflicts().size();
    ASSERT_TRUE(pumpMainUntil([&] {
      const std::shared_ptr<ConflictStatus>& status = document->repositoryController()->conflictStatus();
      return status && status->state().conflictedPaths.size() == expected;
    }));
    model = ConflictListModel::make(
        document->repositoryController(), [this] { return mergeToolFiles; }, &defaults);
    document->listModel = model;
    // Whatever thread an action's write runs on, its outcome reaches the
    // list's observers on the main thread.
    refusalRecorder = model->actionRefusedPublisher().subscribe([this](const ConflictActionRefusal& refusal) {
      EXPECT_TRUE(platform::DispatchQueue::isMainThread());
      refusals.push_back(refusal);
    });
    rowsThreadCheck =
        model->selectionStatesPublisher().subscribe([](const QList<ConflictedFileSelectionState>&) {
          EXPECT_TRUE(platform::DispatchQueue::isMainThread());
        });
  }

  // Puts a new three-sided conflict of `relativePath` into the index, as a
  // merge step would, without touching the working copy.
  void addIndexConflict(const QString& relativePath) {
    const auto blob = [this](const QByteArray& bytes) {
      write(QStringLiteral(".git/conflict-side"), bytes);
      return git({QStringLiteral("hash-object"), QStringLiteral("-w"), QStringLiteral(".git/conflict-side")});
    };
    QByteArray entries;
    int stage = 1;
    for (const QByteArray& side : {QByteArray("base\n"), QByteArray("ours\n"), QByteArray("theirs\n")})
      entries += "100644 " + blob(side).toUtf8() + ' ' + QByteArray::number(stage++) + '\t' +
                 relativePath.toUtf8() + '\n';
    write(QStringLiteral(".git/conflict-entries"), entries);
    QProcess process;
    process.setWorkingDirectory(root);
    process.setStandardInputFile(path(QStringLiteral(".git/conflict-entries")));
    process.start(QStringLiteral("git"), {QStringLiteral("update-index"), QStringLiteral("--index-info")});
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  }

  // git's standard output as it is, for the commands whose bytes matter.
  QByteArray gitBytes(const QStringList& arguments) const {
    QProcess process;
    process.setWorkingDirectory(root);
    process.start(QStringLiteral("git"), arguments);
    process.waitForFinished(30000);
    return process.readAllStandardOutput();
  }

  std::vector<GitConflict> gitConflicts() const {
    std::vector<GitConflict> conflicts;
    const QStringList lines = git({QStringLiteral("status"), QStringLiteral("--porcelain=v2")})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
      if (!line.startsWith(QLatin1String("u "))) continue;
      // u XY sub m1 m2 m3 mW h1 h2 h3 path
      const QString path = line.section(QLatin1Char(' '), 10);
      conflicts.push_back({path, sideStatus(line[2]), sideStatus(line[3])});
    }
    return conflicts;
  }

  QStringList unmergedPaths() const {
    QStringList paths;
    for (const QString& line :
         git({QStringLiteral("ls-files"), QStringLiteral("-u")}).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
      paths.append(line.section(QLatin1Char('\t'), 1));
    paths.removeDuplicates();
    return paths;
  }

  QStringList rowPaths() const {
    QStringList paths;
    for (const ConflictedFileSelectionState& row : model->selectionStates()) paths.append(row.relativePath);
    return paths;
  }

  // The rows checked against git: the same paths, each side's change.
  void expectRowsMatchGit(const QStringList& expectedOrder, const QSet<QString>& unmergeable) {
    EXPECT_EQ(rowPaths(), expectedOrder);
    QStringList sorted = unmergedPaths();
    QStringList listed = rowPaths();
    std::sort(sorted.begin(), sorted.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, sorted);
    for (const GitConflict& conflict : gitConflicts()) {
      SCOPED_TRACE(conflict.path.toStdString());
      const QList<ConflictedFileSelectionState> rows = model->selectionStates();
      const auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& listedRow) {
        return listedRow.relativePath == conflict.path;
      });
      ASSERT_NE(found, rows.end());
      EXPECT_EQ(found->ourStatus, conflict.ours);
      EXPECT_EQ(found->theirStatus, conflict.theirs);
      EXPECT_EQ(found->isMergeable, !unmergeable.contains(conflict.path));
      EXPECT_EQ(found->type, DeltaType::conflicted);
      EXPECT_FALSE(found->isResolved || found->isOursSelected() || found->isTheirsSelected() ||
                   found->isMergeToolOpen);
    }
  }

  // Commits `ours` on main and `theirs` on "other" from one base, then
  // merges "other" into main; each map is path to contents, an empty
  // QByteArray deleting the file.
  void mergeInConflict(const QHash<QString, QByteArray>& base, const QHash<QString, QByteArray>& ours,
                       const QHash<QString, QByteArray>& theirs) {
    const auto apply = [this](const QHash<QString, QByteArray>& files) {
      for (auto file = files.begin(); file != files.end(); ++file) {
        if (file.value().isNull())
          git({QStringLiteral("rm"), QStringLiteral("-q"), file.key()});
        else
          write(file.key(), file.value());
      }
    };
    apply(base);
    commitAll(QStringLiteral("base"));
    git({QStringLiteral("branch"), QStringLiteral("other")});
    apply(ours);
    commitAll(QStringLiteral("ours"));
    git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("other")});
    apply(theirs);
    commitAll(QStringLiteral("theirs"));
    git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
    int exitCode = 0;
    git({QStringLiteral("merge"), QStringLiteral("other")}, &exitCode);
    ASSERT_NE(exitCode, 0);
  }

  ScriptedAlerts alerts;
  QTemporaryDir defaultsFolder;
  platform::UserDefaults defaults{defaultsFolder.filePath(QStringLiteral("defaults.ini"))};
  QList<QUrl> mergeToolFiles;
  std::shared_ptr<ConflictListTestDocument> document;
  std::shared_ptr<ConflictListModel> model;
  // Every refusal of the list's actions, in order.
  std::vector<ConflictActionRefusal> refusals;
  platform::Subscription refusalRecorder;
  platform::Subscription rowsThreadCheck;
};

}  // namespace vantry::test
