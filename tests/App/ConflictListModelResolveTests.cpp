#include "GitCore/repository/RepositoryController.h"
#include "GitCore/repository/RepositoryStatus.h"
#include "app/repository/ConflictListModel.h"
#include "platform/UserDefaults.h"
#include "tests/App/ConflictListModelFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <random>

using namespace vantry;
using namespace vantry::test;

namespace {

enum class Side { ours, theirs };

const char* sideName(Side side) { return side == Side::ours ? "ours" : "theirs"; }

}  // namespace

class ConflictListModelResolveTest : public ConflictListModelTest {
 protected:
  ConflictedFileSelectionState row(const QString& relativePath) const {
    for (const ConflictedFileSelectionState& listed : model->selectionStates())
      if (listed.relativePath == relativePath) return listed;
    ADD_FAILURE() << "no row for " << relativePath.toStdString();
    return {};
  }

  // Chooses exactly `side` through the model's toggles.
  void chooseOnly(const QString& relativePath, Side side) {
    if (side == Side::ours) {
      if (!row(relativePath).isOursSelected()) model->toggleOurs(row(relativePath));
      if (row(relativePath).isTheirsSelected()) model->toggleTheirs(row(relativePath));
    } else {
      if (!row(relativePath).isTheirsSelected()) model->toggleTheirs(row(relativePath));
      if (row(relativePath).isOursSelected()) model->toggleOurs(row(relativePath));
    }
    ASSERT_EQ(row(relativePath).isOursSelected(), side == Side::ours);
    ASSERT_EQ(row(relativePath).isTheirsSelected(), side == Side::theirs);
  }

  qint64 resolveCount() const { return defaults.integerValue(ConflictListModel::kResolveCountKey); }

  // What a user sees of one path in the working copy and the index.
  struct PathState {
    bool exists = false;
    QByteArray bytes;
    QString stages;
    QString status;
    friend bool operator==(const PathState&, const PathState&) = default;
  };
  // As the repository's index has it, or the index at `index`.
  PathState pathState(const QString& relativePath, const QString& index = QString()) const {
    return {
        QFileInfo::exists(path(relativePath)), contents(relativePath),
        gitOn(index, {QStringLiteral("ls-files"), QStringLiteral("-s"), QStringLiteral("--"), relativePath}),
        gitOn(index, {QStringLiteral("status"), QStringLiteral("--porcelain=v2"), QStringLiteral("--"),
                      relativePath})};
  }
  QString unmergedStages(const QString& relativePath) const {
    return git({QStringLiteral("ls-files"), QStringLiteral("-u"), QStringLiteral("--"), relativePath});
  }

  // The working file holds the conflict text that `git checkout --merge`
  // writes for the unmerged stages.
  void expectGitsConflictText(const QString& relativePath) const {
    const QByteArray restored = contents(relativePath);
    ASSERT_TRUE(gitChanges(copyOfIndex(), {QStringLiteral("checkout"), QStringLiteral("--merge"),
                                           QStringLiteral("--"), relativePath}));
    EXPECT_EQ(contents(relativePath), restored);
  }

  // A copy of the repository's index, made anew, for the git commands that
  // show what git does: the file-status service refreshes the repository's
  // index now and then, under git's lock, and git refuses to write an index
  // that another process has locked. The service never reads the copy.
  QString copyOfIndex() const {
    const QString copy = indexCopies.filePath(QStringLiteral("index"));
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(path(QStringLiteral(".git/index")), copy));
    return copy;
  }

  // git's output, with the index at `index` (the repository's when empty);
  // `failure` takes git's words when it fails.
  QString gitOn(const QString& index, const QStringList& arguments, QString* failure = nullptr) const {
    QProcess process;
    process.setWorkingDirectory(root);
    QProcessEnvironment environment = gitEnvironment;
    if (!index.isEmpty()) environment.insert(QStringLiteral("GIT_INDEX_FILE"), index);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("git"), arguments);
    const bool ran = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit;
    if (failure && (!ran || process.exitCode() != 0))
      *failure = QString::fromUtf8(process.readAllStandardError()) + QStringLiteral(" (git ") +
                 arguments.join(QLatin1Char(' ')) + QLatin1Char(')');
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  }
  ::testing::AssertionResult gitChanges(const QString& index, const QStringList& arguments) const {
    QString failure;
    gitOn(index, arguments, &failure);
    if (!failure.isEmpty()) return ::testing::AssertionFailure() << failure.toStdString();
    return ::testing::AssertionSuccess();
  }

  std::uint64_t forcedUpdates() const {
    return document->repositoryController()->status()->forcedUpdateCount();
  }

  QTemporaryDir indexCopies;
};

class ConflictListModelResolveSideTest : public ConflictListModelResolveTest,
                                         public ::testing::WithParamInterface<Side> {};

// A content conflict, both delete/modify conflicts and a binary one: resolving
// with a side leaves the working copy and the index as `git checkout
// --ours/--theirs` (or `git rm` for a side that deleted the file) and `git
// add` leave them; reverting brings the unmerged stages back.
TEST_P(ConflictListModelResolveSideTest, ResolvingDoesWhatGitDoesAndRevertingRestoresTheConflict) {
  const Side side = GetParam();
  const QByteArray binaryBase("\x01\x02\x00\x03 base", 9);
  mergeInConflict({{QStringLiteral("a.txt"), "one\ntwo\nthree\n"},
                   {QStringLiteral("gone.txt"), "base\n"},
                   {QStringLiteral("kept.txt"), "base\n"},
                   {QStringLiteral("img.bin"), binaryBase}},
                  {{QStringLiteral("a.txt"), "one\nours\nthree\n"},
                   {QStringLiteral("gone.txt"), QByteArray()},
                   {QStringLiteral("kept.txt"), "ours\n"},
                   {QStringLiteral("img.bin"), QByteArray("\x01\x02\x00\x03 ours", 9)}},
                  {{QStringLiteral("a.txt"), "one\ntheirs\nthree\n"},
                   {QStringLiteral("gone.txt"), "theirs\n"},
                   {QStringLiteral("kept.txt"), QByteArray()},
                   {QStringLiteral("img.bin"), QByteArray("\x01\x02\x00\x03 them", 9)}});
  open();
  const QStringList paths = {QStringLiteral("a.txt"), QStringLiteral("gone.txt"), QStringLiteral("img.bin"),
                             QStringLiteral("kept.txt")};
  ASSERT_EQ(model->selectionStates().size(), paths.size());
  qint64 count = 0;
  for (const QString& file : paths) {
    SCOPED_TRACE(file.toStdString() + " with " + sideName(side));
    const QString conflicted = unmergedStages(file);
    const PathState conflict = pathState(file);
    chooseOnly(file, side);

    const std::uint64_t updates = forcedUpdates();
    model->resolve(row(file));
    ASSERT_TRUE(pumpMainUntil([&] { return row(file).isResolved; }));
    EXPECT_EQ(row(file).isOursSelected(), side == Side::ours);
    EXPECT_EQ(resolveCount(), ++count);
    ASSERT_TRUE(pumpMainUntil([&] { return forcedUpdates() > updates; }));
    const PathState resolved = pathState(file);
    EXPECT_EQ(unmergedStages(file), QString());

    model->revert(row(file));
    ASSERT_TRUE(pumpMainUntil([&] { return !row(file).isResolved; }));
    // Reverted, the card offers both resolutions again.
    EXPECT_FALSE(row(file).isOursSelected() || row(file).isTheirsSelected());
    EXPECT_EQ(resolveCount(), --count);
    EXPECT_EQ(unmergedStages(file), conflicted);
    EXPECT_EQ(pathState(file).exists, conflict.exists);
    if (row(file).isMergeable) expectGitsConflictText(file);

    const DeltaType kept = side == Side::ours ? row(file).ourStatus : row(file).theirStatus;
    const QString index = copyOfIndex();
    if (kept == DeltaType::deleted) {
      ASSERT_TRUE(
          gitChanges(index, {QStringLiteral("rm"), QStringLiteral("-q"), QStringLiteral("--"), file}));
    } else {
      ASSERT_TRUE(
          gitChanges(index, {QStringLiteral("checkout"),
                             side == Side::ours ? QStringLiteral("--ours") : QStringLiteral("--theirs"),
                             QStringLiteral("--"), file}));
      ASSERT_TRUE(gitChanges(index, {QStringLiteral("add"), QStringLiteral("--"), file}));
    }
    EXPECT_EQ(resolved, pathState(file, index));
  }
}

INSTANTIATE_TEST_SUITE_P(BothSides, ConflictListModelResolveSideTest,
                         ::testing::Values(Side::ours, Side::theirs),
                         [](const ::testing::TestParamInfo<Side>& param) {
                           return std::string(sideName(param.param));
                         });

// Generated sides: blank lines and runs of them, no final newline, CR LF,
// one line, empty. Whatever side is kept, the working file holds exactly
// that side's bytes, and reverting restores every unmerged stage.
TEST_F(ConflictListModelResolveTest, TheKeptSideIsWrittenByteForByte) {
  std::mt19937 random(20251);
  const std::vector<QByteArray> lines = {"", "", "a", "b c", "  ", "\t", "same", "x y z"};
  const auto generate = [&] {
    const bool crlf = random() % 3 == 0;
    const int count = static_cast<int>(random() % 6);
    QByteArray text;
    for (int i = 0; i < count; ++i) {
      text += lines[random() % lines.size()];
      if (i + 1 < count || random() % 2 == 0) text += crlf ? "\r\n" : "\n";
    }
    return text;
  };
  QHash<QString, QByteArray> base;
  QHash<QString, QByteArray> ours;
  QHash<QString, QByteArray> theirs;
  for (int i = 0; i < 40; ++i) {
    const QString file = QStringLiteral("f%1.txt").arg(i);
    base.insert(file, "start\n" + generate());
    // A first line that both sides change differently makes every file conflict.
    ours.insert(file, "ours " + QByteArray::number(i) + "\n" + generate());
    theirs.insert(file, "theirs " + QByteArray::number(i) + "\n" + generate());
  }
  // An empty side and a one-line side without a final newline.
  ours.insert(QStringLiteral("f0.txt"), QByteArray(""));
  theirs.insert(QStringLiteral("f1.txt"), "one line");
  mergeInConflict(base, ours, theirs);
  open();
  ASSERT_GE(model->selectionStates().size(), 30);

  for (const ConflictedFileSelectionState& listed : model->selectionStates()) {
    const QString file = listed.relativePath;
    SCOPED_TRACE(file.toStdString());
    const Side side = random() % 2 == 0 ? Side::ours : Side::theirs;
    const QString conflicted = unmergedStages(file);
    const QByteArray expected =
        gitBytes({QStringLiteral("cat-file"), QStringLiteral("blob"),
                  (side == Side::ours ? QStringLiteral(":2:") : QStringLiteral(":3:")) + file});
    chooseOnly(file, side);
    model->resolve(row(file));
    ASSERT_TRUE(pumpMainUntil([&] { return row(file).isResolved; }));
    EXPECT_EQ(contents(file), expected);
    model->revert(row(file));
    ASSERT_TRUE(pumpMainUntil([&] { return !row(file).isResolved; }));
    EXPECT_EQ(unmergedStages(file), conflicted);
    expectGitsConflictText(file);
  }
}

TEST_F(ConflictListModelResolveTest, ChoosingSidesFollowsWhetherTheFileCanBeMerged) {
  const QByteArray binaryBase("\x01\x02\x00\x03 base", 9);
  mergeInConflict(
      {{QStringLiteral("a.txt"), "base\n"}, {QStringLiteral("img.bin"), binaryBase}},
      {{QStringLiteral("a.txt"), "ours\n"}, {QStringLiteral("img.bin"), QByteArray("\x01\x02\x00 o", 5)}},
      {{QStringLiteral("a.txt"), "theirs\n"}, {QStringLiteral("img.bin"), QByteArray("\x01\x02\x00 t", 5)}});
  open();
  const QString text = QStringLiteral("a.txt");
  const QString binary = QStringLiteral("img.bin");
  ASSERT_TRUE(row(text).isMergeable);
  ASSERT_FALSE(row(binary).isMergeable);

  for (const QString& file : {text, binary}) {
    SCOPED_TRACE(file.toStdString());
    model->toggleTheirs(row(file));
    model->toggleOurs(row(file));
    EXPECT_TRUE(row(file).isOursSelected());
    EXPECT_EQ(row(file).isTheirsSelected(), row(file).isMergeable);
    // Un-choosing a side never touches the other.
    model->toggleOurs(row(file));
    EXPECT_FALSE(row(file).isOursSelected());
    EXPECT_EQ(row(file).isTheirsSelected(), row(file).isMergeable);
    if (row(file).isTheirsSelected()) model->toggleTheirs(row(file));
  }

  // Without a row the selected one is meant; with nothing selected nothing
  // happens.
  const QList<ConflictedFileSelectionState> before = model->selectionStates();
  model->toggleOurs();
  model->resolve();
  EXPECT_EQ(model->selectionStates(), before);
  model->setSelectedRelativePath(binary);
  model->toggleOurs();
  EXPECT_FALSE(row(binary).isTheirsSelected());
  EXPECT_TRUE(row(binary).isOursSelected());
  model->resolve();
  ASSERT_TRUE(pumpMainUntil([&] { return row(binary).isResolved; }));
  EXPECT_EQ(contents(binary), QByteArray("\x01\x02\x00 o", 5));
  model->revert();
  EXPECT_TRUE(pumpMainUntil([&] { return !row(binary).isResolved; }));
}

TEST_F(ConflictListModelResolveTest, BothSidesOrNeitherGoToTheMergeTool) {
  const QByteArray binaryBase("\x01\x02\x00\x03 base", 9);
  mergeInConflict(
      {{QStringLiteral("a.txt"), "base\n"}, {QStringLiteral("img.bin"), binaryBase}},
      {{QStringLiteral("a.txt"), "ours\n"}, {QStringLiteral("img.bin"), QByteArray("\x01\x02\x00 o", 5)}},
      {{QStringLiteral("a.txt"), "theirs\n"}, {QStringLiteral("img.bin"), QByteArray("\x01\x02\x00 t", 5)}});
  open();
  const QString text = QStringLiteral("a.txt");
  const QString binary = QStringLiteral("img.bin");
  const QByteArray conflictText = contents(text);

  model->resolve(row(text));
  model->toggleOurs(row(text));
  model->toggleTheirs(row(text));
  model->resolve(row(text));
  // A file that cannot be merged, with neither side chosen, stays as it is.
  model->resolve(row(binary));
  ASSERT_TRUE(pumpMainUntil([&] { return document->mergeToolRequests.size() >= 2; }));
  // A file whose merge tool is open goes back to it, whatever is chosen.
  mergeToolFiles = {QUrl::fromLocalFile(path(binary))};
  model->refreshMergeToolStates();
  model->toggleOurs(row(binary));
  model->resolve(row(binary));
  ASSERT_TRUE(pumpMainUntil([&] { return document->mergeToolRequests.size() >= 3; }));
  EXPECT_EQ(document->mergeToolRequests, (QStringList{text, text, binary}));
  EXPECT_FALSE(row(text).isResolved);
  EXPECT_FALSE(row(binary).isResolved);
  EXPECT_EQ(contents(text), conflictText);
  EXPECT_EQ(resolveCount(), 0);
}

TEST_F(ConflictListModelResolveTest, ARefusedResolveOrRevertLeavesTheRowAlone) {
  mergeInConflict({{QStringLiteral("gone.txt"), "base\n"}, {QStringLiteral("a.txt"), "base\n"}},
                  {{QStringLiteral("gone.txt"), QByteArray()}, {QStringLiteral("a.txt"), "ours\n"}},
                  {{QStringLiteral("gone.txt"), "theirs\n"}, {QStringLiteral("a.txt"), "theirs\n"}});
  open();
  const QString gone = QStringLiteral("gone.txt");
  const QString text = QStringLiteral("a.txt");
  // Keeping our deletion of a file that is no longer there cannot be done.
  ASSERT_TRUE(QFile::remove(path(gone)));
  chooseOnly(gone, Side::ours);
  model->resolve(row(gone));
  ASSERT_TRUE(pumpMainUntil([&] { return !refusals.empty(); }));
  EXPECT_EQ(refusals.front().reason, ConflictActionRefusal::Reason::failed);
  EXPECT_FALSE(row(gone).isResolved);
  EXPECT_EQ(resolveCount(), 0);
  EXPECT_NE(unmergedStages(gone), QString());

  // Reverting an unresolved row does nothing; nor does resolving a resolved one.
  const QByteArray conflictText = contents(text);
  model->revert(row(text));
  EXPECT_EQ(contents(text), conflictText);
  chooseOnly(text, Side::theirs);
  model->resolve(row(text));
  ASSERT_TRUE(pumpMainUntil([&] { return row(text).isResolved; }));
  model->toggleOurs(row(text));
  model->resolve(row(text));
  EXPECT_EQ(contents(text), QByteArray("theirs\n"));
  EXPECT_EQ(resolveCount(), 1);
}

TEST_F(ConflictListModelResolveTest, TheMergeToolMarksAListedFileResolved) {
  mergeInConflict({{QStringLiteral("a.txt"), "base\n"}}, {{QStringLiteral("a.txt"), "ours\n"}},
                  {{QStringLiteral("a.txt"), "theirs\n"}});
  open();
  const QList<ConflictedFileSelectionState> before = model->selectionStates();
  model->markResolved(QStringLiteral("elsewhere.txt"));
  EXPECT_EQ(model->selectionStates(), before);
  const QByteArray conflictText = contents(QStringLiteral("a.txt"));
  model->markResolved(QStringLiteral("a.txt"));
  EXPECT_TRUE(row(QStringLiteral("a.txt")).isResolved);
  EXPECT_EQ(resolveCount(), 1);
  model->markResolved(QStringLiteral("a.txt"));
  EXPECT_EQ(resolveCount(), 1);
  // The repository is the merge tool's business.
  EXPECT_EQ(contents(QStringLiteral("a.txt")), conflictText);
  EXPECT_NE(unmergedStages(QStringLiteral("a.txt")), QString());
}

// While other work holds the repository's lock, resolving and reverting
// return at once and the main thread goes on serving; each write happens
// once the lock is free.
TEST_F(ConflictListModelResolveTest, AWriteWaitsForTheRepositorysLockOffTheMainThread) {
  // b.txt stays conflicted throughout, so that the summary keeps its words.
  mergeInConflict({{QStringLiteral("a.txt"), "base\n"}, {QStringLiteral("b.txt"), "base\n"}},
                  {{QStringLiteral("a.txt"), "ours\n"}, {QStringLiteral("b.txt"), "ours\n"}},
                  {{QStringLiteral("a.txt"), "theirs\n"}, {QStringLiteral("b.txt"), "theirs\n"}});
  open();
  const QString file = QStringLiteral("a.txt");
  const QString conflicted = unmergedStages(file);
  chooseOnly(file, Side::ours);

  // A step without a text leaves the conflict text git writes.
  struct Step {
    const char* name;
    std::function<void()> act;
    bool resolved;
    std::optional<QByteArray> text;
    QString stages;
  };
  const std::vector<Step> steps{
      {"resolve", [&] { model->resolve(row(file)); }, true, "ours\n", QString()},
      {"revert", [&] { model->revert(row(file)); }, false, std::nullopt, conflicted},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    ASSERT_TRUE(statusHasTakenInTheIndex(*document->repositoryController()));
    RepositoryLockHolder holder(document->repositoryController()->repository());
    step.act();
    EXPECT_TRUE(mainQueueServes());
    EXPECT_NE(row(file).isResolved, step.resolved);
    EXPECT_NE(unmergedStages(file), step.stages);
    holder.release();
    ASSERT_TRUE(pumpMainUntil([&] { return row(file).isResolved == step.resolved; }));
    EXPECT_EQ(unmergedStages(file), step.stages);
    if (step.text)
      EXPECT_EQ(contents(file), *step.text);
    else
      expectGitsConflictText(file);
  }
  EXPECT_EQ(resolveCount(), 0);
  EXPECT_TRUE(refusals.empty());
}

// Called while a write waits, each action runs after the one before it and
// acts on the row as that one left it: the revert finds the file resolved
// and leaves no side chosen, the choice of theirs follows, and the second
// resolve keeps their side.
TEST_F(ConflictListModelResolveTest, ActionsCalledWhileOneRunsActInOrderOnWhatItLeft) {
  mergeInConflict({{QStringLiteral("a.txt"), "base\n"}, {QStringLiteral("b.txt"), "base\n"}},
                  {{QStringLiteral("a.txt"), "ours\n"}, {QStringLiteral("b.txt"), "ours\n"}},
                  {{QStringLiteral("a.txt"), "theirs\n"}, {QStringLiteral("b.txt"), "theirs\n"}});
  open();
  const QString file = QStringLiteral("a.txt");
  chooseOnly(file, Side::ours);
  ASSERT_TRUE(statusHasTakenInTheIndex(*document->repositoryController()));
  {
    RepositoryLockHolder holder(document->repositoryController()->repository());
    const ConflictedFileSelectionState pressed = row(file);
    model->resolve(pressed);
    model->revert(pressed);
    model->toggleTheirs(pressed);
    model->resolve(pressed);
    EXPECT_TRUE(mainQueueServes());
    EXPECT_EQ(row(file), pressed);
  }
  ASSERT_TRUE(pumpMainUntil([&] { return row(file).isResolved && row(file).isTheirsSelected(); }));
  EXPECT_FALSE(row(file).isOursSelected());
  EXPECT_EQ(contents(file), QByteArray("theirs\n"));
  EXPECT_EQ(unmergedStages(file), QString());
  EXPECT_EQ(resolveCount(), 1);
  EXPECT_TRUE(refusals.empty());
}

// A resolve that waited for the lock while git resolved the file by hand
// finds the file resolved when it writes: it keeps git's resolution and
// says so, and the row shows the index.
TEST_F(ConflictListModelResolveTest, AWriteThatWaitedDecidesFromTheIndexAsItIsWhenItWrites) {
  mergeInConflict({{QStringLiteral("a.txt"), "base\n"}}, {{QStringLiteral("a.txt"), "ours\n"}},
                  {{QStringLiteral("a.txt"), "theirs\n"}});
  open();
  const QString file = QStringLiteral("a.txt");
  chooseOnly(file, Side::ours);
  {
    RepositoryLockHolder holder(document->repositoryController()->repository());
    model->resolve(row(file));
    write(file, "by hand\n");
    git({QStringLiteral("add"), QStringLiteral("--"), file});
  }
  const QString staged = git({QStringLiteral("ls-files"), QStringLiteral("-s"), QStringLiteral("--"), file});
  ASSERT_TRUE(pumpMainUntil([&] { return !refusals.empty(); }));
  EXPECT_EQ(refusals.front().reason, ConflictActionRefusal::Reason::notConflicted);
  EXPECT_EQ(refusals.front().relativePath, file);
  EXPECT_EQ(contents(file), QByteArray("by hand\n"));
  EXPECT_EQ(git({QStringLiteral("ls-files"), QStringLiteral("-s"), QStringLiteral("--"), file}), staged);
  EXPECT_TRUE(row(file).isResolved);
  EXPECT_TRUE(row(file).isResolvedElsewhere);
  EXPECT_FALSE(row(file).isOursSelected());
  EXPECT_EQ(resolveCount(), 0);
}
