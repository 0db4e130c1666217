#include "GitCore/git/Repository.h"
#include "GitCore/git/RepositoryLifecycleManager.h"
#include "GitCore/history/CommitListFacade.h"
#include "GitCore/repository/ReferenceManager.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/historyview/list/CommitListModel.h"
#include "GitKit/historyview/list/CommitListViewController.h"
#include "Keel2Kit/window/Keel2BaseRepoWindow.h"
#include "app/repository/VantryRepoDocument.h"
#include "tests/App/AppRepositoryFixture.h"
#include "tests/PlatformUi/ScriptedDialogs.h"
#include "tests/common/DamagedFiles.h"
#include "tests/common/Unprivileged.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QSet>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <map>
#include <thread>

namespace vantry::app::test {
namespace {

using namespace std::chrono_literals;
using vantry::test::pumpMainUntil;
using vantry::test::S;

// Longer than the main thread ever stops on a loaded machine in a debug
// build, shorter than the reads it must never wait for: a hang, not speed.
constexpr qint64 kLongestGapMs = 3000;

// The longest the main thread went without serving its queue while it
// lived: a zero timer fires on every turn of the event loop.
class MainThreadPulse {
 public:
  MainThreadPulse() {
    m_clock.start();
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      const qint64 now = m_clock.elapsed();
      m_longestGap = std::max(m_longestGap, now - m_last);
      m_last = now;
    });
    m_timer.start();
  }
  qint64 longestGapMs() const { return m_longestGap; }

 private:
  QElapsedTimer m_clock;
  QTimer m_timer;
  qint64 m_last = 0;
  qint64 m_longestGap = 0;
};

// Every file and folder under a .git folder with its bytes.
using Snapshot = std::map<QString, QByteArray>;

// The index as git lists it, without the stat data a refresh may rewrite.
QString indexWithoutStatData(const QString& workTree) {
  QProcess git;
  git.setWorkingDirectory(workTree);
  git.start(S("git"), {S("ls-files"), S("-s"), S("--debug")});
  git.waitForFinished(30000);
  QStringList kept;
  for (const QString& line : QString::fromUtf8(git.readAllStandardOutput()).split(QLatin1Char('\n'))) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(S("ctime:")) && !trimmed.startsWith(S("mtime:"))) kept.append(line);
  }
  return kept.join(QLatin1Char('\n'));
}

class DamagedRepository;

// One way a repository is damaged and what its window shows then.
struct Damage {
  const char* name;
  // Damages the repository; answers the folder to open, the repository's
  // own when empty.
  std::function<QString(DamagedRepository&)> make;
  // The commits the history shows; null where the walk cannot get past
  // the damage.
  std::function<QSet<QString>(DamagedRepository&)> history;
  // A text the alert that tells of the damage holds; null: nothing is told.
  std::function<QString(DamagedRepository&)> told;
  // Branches the window lists.
  QStringList branches;
  // The damage means nothing to root, who reads every file.
  bool needsUnprivilegedUser = false;
};

// main: first, second, third; "side" has a commit of its own on second and
// "zebra" one on first, so that each branch brings commits no other does.
class DamagedRepository : public AppRepositoryFixture {
 public:
  using GitRepositoryFixture::git;
  using GitRepositoryFixture::path;
  using GitRepositoryFixture::root;
  using GitRepositoryFixture::write;

  void SetUp() override {
    AppRepositoryFixture::SetUp();
    write(S("a.txt"), "one\n");
    first = commitAll(S("first"));
    write(S("a.txt"), "two\n");
    write(S("b.txt"), "bee\n");
    second = commitAll(S("second"));
    git({S("checkout"), S("-q"), S("-b"), S("side")});
    write(S("s.txt"), "side\n");
    side = commitAll(S("side"));
    git({S("checkout"), S("-q"), S("-b"), S("zebra"), first});
    write(S("z.txt"), "zebra\n");
    zebra = commitAll(S("zebra"));
    git({S("checkout"), S("-q"), S("main")});
    write(S("a.txt"), "three\n");
    third = commitAll(S("third"));
    all = {first, second, side, zebra, third};
  }

  QString objectPath(const QString& oid) const {
    return path(S(".git/objects/") + oid.left(2) + QLatin1Char('/') + oid.mid(2));
  }
  // Stores `oid` again as a loose object whose header names `size` bytes,
  // its content unchanged.
  void rewriteWithSize(const QString& oid, qsizetype size) const {
    const QString type = git({S("cat-file"), S("-t"), oid});
    QProcess cat;
    cat.setWorkingDirectory(root);
    cat.start(S("git"), {S("cat-file"), type, oid});
    ASSERT_TRUE(cat.waitForFinished(30000));
    const QByteArray content = cat.readAllStandardOutput();
    ASSERT_NE(size, content.size());
    QFile file(objectPath(oid));
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // qCompress writes the length ahead of a plain zlib stream.
    file.write(qCompress(type.toLatin1() + ' ' + QByteArray::number(size) + '\0' + content).mid(4));
  }
  // Everything packed, then the packs' files named by `suffixes` removed.
  void removePacks(const QStringList& suffixes) const {
    git({S("gc"), S("-q")});
    const QDir packs(path(S(".git/objects/pack")));
    for (const QString& suffix : suffixes)
      for (const QFileInfo& file : packs.entryInfoList({S("*") + suffix}, QDir::Files))
        ASSERT_TRUE(QFile::remove(file.filePath()));
  }
  // Two commits of every branch, cloned beside the repository; answers the
  // clone's folder.
  QString clonePath() const { return m_folder.path() + S("/shallow clone"); }
  QString cloneShallow() const {
    const QString clone = clonePath();
    git({S("clone"), S("-q"), S("--no-single-branch"), S("--depth"), S("2"),
         QUrl::fromLocalFile(root).toString(), clone});
    return clone;
  }

  static Snapshot snapshot(const QString& workTree) {
    Snapshot files;
    QDirIterator entries(workTree + S("/.git"),
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
      const QString name = entries.next();
      QFile file(name);
      if (QFileInfo(name).isDir())
        files[name] = "folder";
      else
        files[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
    }
    return files;
  }

  std::vector<VantryRepoDocument*> repositoryDocuments() const {
    std::vector<VantryRepoDocument*> found;
    for (const auto& document : fixture.controller->documents())
      if (auto* repository = qobject_cast<VantryRepoDocument*>(document.get())) found.push_back(repository);
    return found;
  }
  static const CommitListViewController* historyList(VantryRepoDocument* document) {
    auto* window = qobject_cast<Keel2BaseRepoWindow*>(document->repositoryWindow());
    const CommitListViewController* list = window ? window->commitListViewController() : nullptr;
    return list && list->model() ? list : nullptr;
  }
  // The commits the history list shows below its Workspace row.
  static QSet<QString> shownCommits(VantryRepoDocument* document) {
    QSet<QString> shown;
    const CommitListViewController* list = historyList(document);
    for (int row = 1; list && row < list->model()->rowCount(); ++row)
      if (const std::optional<Changeset> changeset = list->changeset(row); changeset && changeset->commit())
        shown.insert(changeset->commit()->oid().rawValue());
    return shown;
  }
  static QStringList listedBranches(VantryRepoDocument* document) {
    QStringList names;
    const std::shared_ptr<RepositoryController> controller = document->repositoryController();
    if (controller && controller->referenceManager())
      for (const Branch& branch : controller->referenceManager()->state().localBranches)
        names.append(branch.name());
    return names;
  }

  // Made readable again for the folder's removal.
  void TearDown() override {
    if (!unreadable.isEmpty())
      QFile::setPermissions(unreadable, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    AppRepositoryFixture::TearDown();
  }

  QString first, second, side, zebra, third;
  QSet<QString> all;
  QString unreadable;
};

class DamagedRepositoryOpening : public DamagedRepository, public ::testing::WithParamInterface<Damage> {};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

const Damage kDamages[] = {
    {"a loose commit cut to half",
     [](DamagedRepository& r) {
       vantry::test::truncateToHalf(r.objectPath(r.third));
       return QString();
     },
     [](DamagedRepository& r) { return r.all - QSet<QString>{r.third}; },
     [](DamagedRepository& r) { return r.third; },
     {S("side"), S("zebra")}},
    {"a loose commit whose header claims more than it holds",
     [](DamagedRepository& r) {
       r.rewriteWithSize(r.third, 9999);
       return QString();
     },
     [](DamagedRepository& r) { return r.all - QSet<QString>{r.third}; },
     [](DamagedRepository& r) { return r.third; },
     {S("side"), S("zebra")}},
    {"a loose commit whose header claims less than it holds",
     [](DamagedRepository& r) {
       r.rewriteWithSize(r.third, 10);
       return QString();
     },
     [](DamagedRepository& r) { return r.all - QSet<QString>{r.third}; },
     [](DamagedRepository& r) { return r.third; },
     {S("side"), S("zebra")}},
    // Refused before anything of that size is allocated.
    {"a loose commit whose header claims a petabyte",
     [](DamagedRepository& r) {
       r.rewriteWithSize(r.third, qsizetype(1) << 50);
       return QString();
     },
     [](DamagedRepository& r) { return r.all - QSet<QString>{r.third}; },
     [](DamagedRepository& r) { return r.third; },
     {S("side"), S("zebra")}},
    // The lanes through it end there.
    {"a commit of HEAD's history missing",
     [](DamagedRepository& r) {
       QFile::remove(r.objectPath(r.second));
       return QString();
     },
     [](DamagedRepository& r) { return r.all - QSet<QString>{r.second}; },
     [](DamagedRepository& r) { return r.second; },
     {S("main"), S("side"), S("zebra")}},
    // The history needs neither: they show in the commit's diff.
    {"HEAD's tree missing",
     [](DamagedRepository& r) {
       QFile::remove(r.objectPath(r.git({S("rev-parse"), S("HEAD^{tree}")})));
       return QString();
     },
     [](DamagedRepository& r) { return r.all; },
     nullptr,
     {S("main"), S("side"), S("zebra")}},
    {"a blob of HEAD's tree missing",
     [](DamagedRepository& r) {
       QFile::remove(r.objectPath(r.git({S("rev-parse"), S("HEAD:a.txt")})));
       return QString();
     },
     [](DamagedRepository& r) { return r.all; },
     nullptr,
     {S("main"), S("side"), S("zebra")}},
    {"the pack removed, its index kept",
     [](DamagedRepository& r) {
       r.removePacks({S(".pack")});
       return QString();
     },
     nullptr,
     [](DamagedRepository&) { return S("not found"); },
     {S("main"), S("side"), S("zebra")}},
    {"the pack and its index removed",
     [](DamagedRepository& r) {
       r.removePacks({S(".pack"), S(".idx")});
       return QString();
     },
     nullptr,
     [](DamagedRepository&) { return S("not found"); },
     {S("main"), S("side"), S("zebra")}},
    // libgit2 leaves such a reference out as if it were not there.
    {"a branch's file holding garbage",
     [](DamagedRepository& r) {
       r.write(S(".git/refs/heads/side"), "garbage\n");
       return QString();
     },
     [](DamagedRepository& r) { return r.all - QSet<QString>{r.side}; },
     nullptr,
     {S("main"), S("zebra")}},
    {"HEAD holding garbage",
     [](DamagedRepository& r) {
       r.write(S(".git/HEAD"), "garbage\n");
       return QString();
     },
     [](DamagedRepository& r) { return r.all; },
     [](DamagedRepository&) { return S("HEAD"); },
     {S("main"), S("side"), S("zebra")}},
    // As after "git checkout --orphan": no damage at all.
    {"HEAD on a branch that does not exist",
     [](DamagedRepository& r) {
       r.write(S(".git/HEAD"), "ref: refs/heads/nowhere\n");
       return QString();
     },
     [](DamagedRepository& r) { return r.all; },
     nullptr,
     {S("main"), S("side"), S("zebra")}},
    // Loose references are read before packed ones: the broken one first.
    {"a branch at a missing object",
     [](DamagedRepository& r) {
       r.git({S("pack-refs"), S("--all")});
       r.write(S(".git/refs/heads/broken"), "1234567890123456789012345678901234567890\n");
       return QString();
     },
     [](DamagedRepository& r) { return r.all; },
     [](DamagedRepository&) { return S("refs/heads/broken"); },
     {S("main"), S("side"), S("zebra")}},
    // Every branch lives in packed-refs only: nothing can be walked, and
    // the damage is told though libgit2 tells it to its first read alone.
    {"the packed references holding garbage",
     [](DamagedRepository& r) {
       r.git({S("pack-refs"), S("--all")});
       r.write(S(".git/packed-refs"), "garbage\n");
       return QString();
     },
     [](DamagedRepository&) { return QSet<QString>(); },
     [](DamagedRepository&) { return S("unexpected line in "); },
     {}},
    // The branches are loose and walk as ever; the tags, packed, are lost
    // to libgit2, and that is told in git's words.
    {"a garbage line after the packed tags",
     [](DamagedRepository& r) {
       r.git({S("tag"), S("v1"), r.first});
       r.git({S("pack-refs")});
       QFile file(r.path(S(".git/packed-refs")));
       EXPECT_TRUE(file.open(QIODevice::Append));
       file.write("garbage\n");
       return QString();
     },
     [](DamagedRepository& r) { return r.all; },
     [](DamagedRepository& r) { return S("unexpected line in ") + r.path(S(".git/packed-refs: garbage")); },
     {S("main"), S("side"), S("zebra")}},
    // Its roots' parents were never fetched: no damage at all.
    {"a shallow clone",
     [](DamagedRepository& r) { return r.cloneShallow(); },
     [](DamagedRepository& r) {
       const QStringList shas = r.git({S("-C"), r.clonePath(), S("rev-list"), S("--all")})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
       return QSet<QString>(shas.begin(), shas.end());
     },
     nullptr,
     {S("main")}},
    {"the objects folder of HEAD's commit unreadable",
     [](DamagedRepository& r) {
       // Another commit in the folder would go too: HEAD's is made again
       // until it is alone there.
       const auto sharesFolder = [&r] {
         return std::ranges::any_of(
             r.all, [&](const QString& sha) { return sha != r.third && sha.left(2) == r.third.left(2); });
       };
       for (int again = 1; sharesFolder(); ++again) {
         r.all.remove(r.third);
         r.git({S("commit"), S("-q"), S("--amend"), S("-m"),
                QStringLiteral("third, made again %1").arg(again)});
         r.third = r.git({S("rev-parse"), S("HEAD")});
         r.all.insert(r.third);
       }
       r.unreadable = QFileInfo(r.objectPath(r.third)).path();
       QFile::setPermissions(r.unreadable, QFileDevice::Permissions());
       return QString();
     },
     [](DamagedRepository& r) { return r.all - QSet<QString>{r.third}; },
     [](DamagedRepository& r) { return r.third; },
     {S("side"), S("zebra")},
     true},
};

}  // namespace

// A damaged repository opens in its window as the tool opens it: the main
// thread keeps answering, nothing crashes, the history shows what can be
// read around the damage, the damage the history meets is told in an alert
// on the window (and nothing is told where nothing is damaged), and nothing
// under .git is written but the index's stat data.
TEST_P(DamagedRepositoryOpening, OpensWithoutHangCrashOrWrite) {
  const Damage& damage = GetParam();
  if (damage.needsUnprivilegedUser) VANTRY_TEST_AS_UNPRIVILEGED_USER();
  QString folder;
  ASSERT_NO_FATAL_FAILURE(folder = damage.make(*this));
  if (folder.isEmpty()) folder = root;
  const Snapshot before = snapshot(folder);
  const QString indexBefore = indexWithoutStatData(folder);

  vantry::test::ScriptedAlerts alerts;
  const auto toldText = [&] {
    QStringList texts;
    for (const platform::ui::Alert& alert : alerts.shown)
      texts.append(alert.messageText + S(": ") + alert.informativeText);
    return texts.join(S(" | "));
  };
  const std::optional<QSet<QString>> expectedHistory =
      damage.history ? std::optional(damage.history(*this)) : std::nullopt;
  const QString told = damage.told ? damage.told(*this) : QString();
  VantryRepoDocument* document = nullptr;
  {
    const MainThreadPulse pulse;
    ASSERT_EQ(delegate->handleRequest(HandoffRequest{{folder}, std::nullopt}).status, 0);
    ASSERT_TRUE(pumpMainUntil([&] { return repositoryDocuments().size() == 1; }));
    document = repositoryDocuments().front();
    EXPECT_TRUE(pumpMainUntil(
        [&] {
          return historyList(document) && (!expectedHistory || shownCommits(document) == *expectedHistory) &&
                 (told.isEmpty() || toldText().contains(told));
        },
        30s))
        << "shown " << shownCommits(document).size() << " commits; told: " << toldText().toStdString();
    ASSERT_TRUE(vantry::test::pumpMainUntilPoolIdle());
    EXPECT_LT(pulse.longestGapMs(), kLongestGapMs) << "the main thread stopped answering";
  }
  ASSERT_NE(document->repositoryWindow(), nullptr);
  EXPECT_TRUE(document->repositoryWindow()->isVisible());
  if (told.isEmpty()) {
    EXPECT_TRUE(alerts.shown.empty()) << toldText().toStdString();
  } else {
    EXPECT_EQ(alerts.shown.size(), 1u) << toldText().toStdString();
    EXPECT_EQ(alerts.windows, std::vector<QWidget*>(alerts.shown.size(), document->repositoryWindow()));
    // The next load of the history meets the same damage: it is not told
    // again.
    const std::shared_ptr<SourcedCommitList> history = document->commitList()->commitList();
    const std::shared_ptr<GrowingCommitRowItemList> rows = history->commitRowItems();
    history->reload();
    EXPECT_TRUE(pumpMainUntil([&] { return history->commitRowItems() != rows; }, 30s));
    EXPECT_EQ(alerts.shown.size(), 1u) << toldText().toStdString();
  }
  // The branches come with the status's first state, which the history
  // does not wait for.
  const auto listsBranches = [&] {
    const QStringList branches = listedBranches(document);
    return std::all_of(damage.branches.begin(), damage.branches.end(),
                       [&](const QString& branch) { return branches.contains(branch); });
  };
  EXPECT_TRUE(pumpMainUntil(listsBranches, 30s))
      << "listed: " << listedBranches(document).join(S(", ")).toStdString();
  // Every commit shown opens its diff, the ones beside the damage too.
  const CommitListViewController* list = historyList(document);
  for (int row = 1; list && row < list->model()->rowCount(); ++row) {
    if (const std::optional<Changeset> changeset = list->changeset(row)) {
      document->setSelectedChangesets({*changeset});
      ASSERT_TRUE(vantry::test::pumpMainUntilPoolIdle());
    }
  }

  document->close();
  ASSERT_TRUE(vantry::test::pumpMainUntilPoolIdle());
  const Snapshot after = snapshot(folder);
  for (const auto& [name, bytes] : after) {
    const auto found = before.find(name);
    if (found == before.end()) {
      ADD_FAILURE() << "written: " << name.toStdString();
    } else if (found->second != bytes &&
               !(name.endsWith(S("/.git/index")) && indexWithoutStatData(folder) == indexBefore)) {
      ADD_FAILURE() << "changed: " << name.toStdString();
    }
  }
  for (const auto& [name, bytes] : before)
    if (!after.count(name)) ADD_FAILURE() << "removed: " << name.toStdString();
}

class LongRepositoryRead : public AppRepositoryFixture {};

// Another window's long read holds the repository while this one opens and
// its state is asked for again and again: the main thread keeps answering
// throughout (no tracker piles its work up on the pool, which Qt paints
// with), and the history shows once the read is over.
TEST_F(LongRepositoryRead, TheOpeningWindowKeepsAnswering) {
  write(S("a.txt"), "one\n");
  const QString commit = commitAll(S("one"));
  const std::shared_ptr<Repository> shared =
      RepositoryLifecycleManager::shared().openRepository(QUrl::fromLocalFile(root), false);
  ASSERT_TRUE(shared);
  std::atomic<bool> holding = false;
  std::atomic<bool> released = false;
  // Joined on every way out of the test.
  const std::jthread reader([&] {
    shared->withLock([&] {
      holding = true;
      std::this_thread::sleep_for(2 * std::chrono::milliseconds(kLongestGapMs));
    });
    released = true;
  });
  ASSERT_TRUE(vantry::test::waitUntil([&] { return holding.load(); }));

  VantryRepoDocument* document = nullptr;
  {
    const MainThreadPulse pulse;
    ASSERT_EQ(delegate->handleRequest(HandoffRequest{{root}, std::nullopt}).status, 0);
    const auto found = [&] {
      for (const auto& open : fixture.controller->documents())
        if (auto* repository = qobject_cast<VantryRepoDocument*>(open.get())) document = repository;
      return document && document->repositoryWindow() && document->repositoryController()->status();
    };
    EXPECT_TRUE(pumpMainUntil(found));
    if (document && document->repositoryController()->status())
      for (int request = 0; request < 40; ++request)
        document->repositoryController()->status()->scheduleUpdate();
    EXPECT_TRUE(pumpMainUntil(
        [&] {
          if (document && document->repositoryWindow()) document->repositoryWindow()->update();
          return released.load();
        },
        30s));
    EXPECT_LT(pulse.longestGapMs(), kLongestGapMs) << "the main thread stopped answering";
  }
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(pumpMainUntil(
      [&] { return DamagedRepositoryOpening::shownCommits(document) == QSet<QString>{commit}; }, 30s));
}

// A git folder file that is no regular file, or a repository that is not
// the user's, is refused as `vantry open` hands it over: the main thread
// keeps answering, and an alert tells what git would tell, naming the file.
namespace {

struct Refusal {
  const char* name;
  // Prepares the repository; answers a text the alert must hold.
  std::function<QString(DamagedRepository&)> make;
  bool needsRoot = false;
};

QString fifoAt(DamagedRepository& r, const char* name) {
  const QString file = r.path(S(".git/") + S(name));
  QFile::remove(file);
  EXPECT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
  return file + S("' is a named pipe");
}

const Refusal kRefusals[] = {
    {"shallow as a named pipe", [](DamagedRepository& r) { return fifoAt(r, "shallow"); }},
    {"HEAD as a named pipe", [](DamagedRepository& r) { return fifoAt(r, "HEAD"); }},
    {"config as a named pipe", [](DamagedRepository& r) { return fifoAt(r, "config"); }},
    {"MERGE_HEAD as a named pipe", [](DamagedRepository& r) { return fifoAt(r, "MERGE_HEAD"); }},
    {"the index as a link to /dev/zero",
     [](DamagedRepository& r) {
       const QString file = r.path(S(".git/index"));
       QFile::remove(file);
       EXPECT_TRUE(QFile::link(S("/dev/zero"), file));
       return file + S("' is a device");
     }},
    {"packed-refs as a folder",
     [](DamagedRepository& r) {
       const QString file = r.path(S(".git/packed-refs"));
       EXPECT_TRUE(QDir().mkpath(file));
       return file + S("' is a folder");
     }},
    {"a repository of another user",
     [](DamagedRepository& r) {
       for (const QString& name : {r.root, r.path(S(".git"))})
         EXPECT_EQ(::chown(QFile::encodeName(name).constData(), 65534, 65534), 0);
       // The fixture's folder name holds a space: the line quotes it for
       // the shell it is pasted into.
       return S("detected dubious ownership in repository at '") + r.root +
              S("'\nTo add an exception for this directory, call:\n\n\tgit config --global --add "
                "safe.directory '") +
              r.root + S("'");
     },
     true},
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

}  // namespace

class RefusedRepositoryOpening : public DamagedRepository {};
class RefusedRepositoryOpeningCase : public DamagedRepository,
                                     public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedRepositoryOpeningCase, IsToldInAnAlertWithoutWaiting) {
  const Refusal& refusal = GetParam();
  // libgit2 asks who owns the folder, and only root can give it away.
  if (refusal.needsRoot && ::geteuid() != 0)
    GTEST_SKIP() << "only root can hand a repository to another user";
  QString told;
  ASSERT_NO_FATAL_FAILURE(told = refusal.make(*this));
  vantry::test::ScriptedAlerts alerts;
  const auto toldText = [&] {
    QStringList texts;
    for (const platform::ui::Alert& alert : alerts.shown) texts.append(alert.informativeText);
    return texts.join(S(" | "));
  };
  {
    const MainThreadPulse pulse;
    ASSERT_EQ(delegate->handleRequest(HandoffRequest{{root}, std::nullopt}).status, 0);
    EXPECT_TRUE(pumpMainUntil([&] { return toldText().contains(told); }, 30s)) << toldText().toStdString();
    ASSERT_TRUE(vantry::test::pumpMainUntilPoolIdle());
    EXPECT_LT(pulse.longestGapMs(), kLongestGapMs) << "the main thread stopped answering";
  }
  ASSERT_EQ(alerts.shown.size(), 1u) << toldText().toStdString();
  EXPECT_EQ(alerts.shown.front().messageText,
            S("The repository \u201C") + QFileInfo(root).fileName() + S("\u201D could not be opened."));
}

// A repository moved away while its window is open is told to be no longer
// there, once, in place of what the reads that then fail say.
TEST_F(RefusedRepositoryOpening, ARepositoryMovedAwayWhileOpenIsToldGone) {
  vantry::test::ScriptedAlerts alerts;
  ASSERT_EQ(delegate->handleRequest(HandoffRequest{{root}, std::nullopt}).status, 0);
  ASSERT_TRUE(pumpMainUntil([&] { return repositoryDocuments().size() == 1; }));
  VantryRepoDocument* document = repositoryDocuments().front();
  ASSERT_TRUE(pumpMainUntil([&] { return shownCommits(document) == all; }, 30s));
  ASSERT_TRUE(vantry::test::pumpMainUntilPoolIdle());
  ASSERT_TRUE(alerts.shown.empty());

  const QString moved = root + S("-moved");
  ASSERT_TRUE(QDir().rename(root, moved));
  const std::shared_ptr<SourcedCommitList> history = document->commitList()->commitList();
  history->reload();
  EXPECT_TRUE(pumpMainUntil([&] { return !alerts.shown.empty(); }, 30s));
  history->reload();
  ASSERT_TRUE(vantry::test::pumpMainUntilPoolIdle());
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown.front().informativeText,
            S("The repository at \u201C") + root + S("\u201D was moved or deleted."));
  document->close();
  ASSERT_TRUE(vantry::test::pumpMainUntilPoolIdle());
  ASSERT_TRUE(QDir().rename(moved, root));
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedRepositoryOpeningCase, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& row) {
                           std::string name;
                           for (const char c : std::string(row.param.name))
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

INSTANTIATE_TEST_SUITE_P(Damages, DamagedRepositoryOpening, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& row) {
                           std::string name;
                           for (const char c : std::string(row.param.name))
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

}  // namespace vantry::app::test
