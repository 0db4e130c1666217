/*
 * Makes a real git conflict over a symbolic link, opens it as a merge document and checks that
 * choosing, saving and resolving act on the link itself and not on what it leads to. The fixture's
 * SetUp() creates the conflict and records the folder in before; open() then reaches the document
 * by a mergetool session or by a merge link. From there a test drives the panes and calls
 * saveMerge(). Scripted alerts answer what a save asks, so answers are set before the save and
 * shown is read after it. The tests compare the link and a new snapshot with what SetUp() left.
 */
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/documents/Keel2DocumentController.h"
#include "Keel2Kit/documents/Keel2MergeDocument.h"
#include "Keel2Kit/documents/MergedFileOnDisk.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "Keel2Kit/window/GitMergeToolWindowController.h"
#include "handoff/MergeToolMetaData.h"
#include "handoff/SessionFolderHold.h"
#include "handoff/UniversalLink.h"
#include "platform/FileWriter.h"
#include "platform/UserDefaults.h"
#include "tests/Keel2Kit/GitRepositoryFixture.h"
#include "tests/PlatformUi/ScriptedDialogs.h"
#include "tests/common/TestSupport.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <functional>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

using namespace vantry;
using test::pumpMainUntil;

namespace {

// Where the link at the conflicted path leads in the work tree: git leaves
// ours there.
enum class Target { outsideFile, device, nowhere, fileInRepository };
// How the merge window is asked for: git's mergetool session, or the
// conflict list's merge link.
enum class Route { session, mergeLink };

// The name ends up in the test's name, so it has to be unique and made of letters, digits and
// underscores.
struct LinkCase {
  const char* name;
  Target target;
  Route route;
};

// A conflict over "l", a symbolic link on every side; each side's blob is
// its target's path text. Nothing outside the repository may change.
class LinkConflict : public test::GitRepositoryFixture {
 protected:
  // SetUp() already calls target(), by way of oursTarget(), so an override must be able to answer
  // before the test body runs. Tests written with TEST_F on the fixture itself keep these two
  // defaults.
  virtual Target target() const { return Target::outsideFile; }
  virtual Route route() const { return Route::session; }

  void SetUp() override {
    GitRepositoryFixture::SetUp();
    outside = m_folder.filePath(QStringLiteral("outside.txt"));
    QFile file(outside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("outside\nthe repository\n");
    file.close();
    write(QStringLiteral("f.txt"), "inside\n");
    // Base, theirs and ours each get a target of their own. With both branches changed from the
    // base, and to different texts, git cannot settle "l" and the merge below must stop.
    link(QStringLiteral("base-target"));
    commitAll();
    git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("other")});
    link(QStringLiteral("theirs-target"));
    commitAll();
    git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
    link(oursTarget());
    commitAll();
    int exitCode = 0;
    git({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("other")}, &exitCode);
    ASSERT_NE(exitCode, 0);
    ASSERT_EQ(linkTarget(), oursTarget().toUtf8()) << "git leaves ours in the work tree";
    // Taken after the merge, so that git's own changes to the work tree are already in it and a
    // later difference comes from the code under test.
    before = snapshot(m_folder.path());
  }

  // The outside file and the device are absolute paths; the other two are relative, and so resolve
  // from the link's own folder.
  QString oursTarget() const {
    switch (target()) {
      case Target::outsideFile:
        return outside;
      // Reading /dev/zero never reaches an end, so code that followed the link to read the whole
      // file would not come back.
      case Target::device:
        return QStringLiteral("/dev/zero");
      // Nothing exists under this name: a check that follows the link finds no file, although the
      // link itself is there.
      case Target::nowhere:
        return QStringLiteral("nowhere.txt");
      case Target::fileInRepository:
        return QStringLiteral("f.txt");
    }
    return {};
  }
  // symlink() fails when the path is taken, so what is there goes first. The result of unlink() is
  // ignored because at the first call there is nothing to remove. Tests also use this to change
  // the link behind an open document.
  void link(const QString& target) const {
    const QByteArray at = QFile::encodeName(path(QStringLiteral("l")));
    ::unlink(at.constData());
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), at.constData()), 0);
  }
  // What the link holds, or "not a link".
  QByteArray linkTarget() const {
    // readlink() writes no closing NUL, so the buffer can start uninitialized and only the
    // returned length says where the target ends. For a regular file or a missing path it returns
    // -1, which becomes "not a link".
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length =
        ::readlink(QFile::encodeName(path(QStringLiteral("l"))).constData(), target.data(), PATH_MAX);
    return length < 0 ? QByteArray("not a link") : target.left(length);
  }
  // Every file beside and outside the repository (the repository's git
  // folder aside) with what it holds; a link by its target.
  std::map<QString, QByteArray> snapshot(const QString& folder) const {
    std::map<QString, QByteArray> files;
    // QDir::System is needed for links that lead nowhere to be listed. Without FollowSymlinks the
    // iterator does not descend into a folder behind a link.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = it.next();
      // Git's own files change when a test stages the result, and "l" is meant to change; tests
      // check it with linkTarget() instead.
      if (file.startsWith(root + QStringLiteral("/.git/")) || file == path(QStringLiteral("l"))) continue;
      const QFileInfo info(file);
      // The link question comes first because isFile() follows links, and a link to a file would
      // be recorded by the file's content. Folders match neither branch and leave no entry.
      if (info.isSymLink()) {
        files[file] = "-> " + info.symLinkTarget().toUtf8();
      } else if (info.isFile()) {
        QFile read(file);
        files[file] = read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray("unreadable");
      }
    }
    return files;
  }

  // Returns null when nothing opened or when the document is of another class. The callback writes
  // to a local variable, so it has to run before openDocument() returns.
  Keel2MergeDocument* open() {
    QUrl url;
    if (route() == Route::session) {
      // Session and hold are members because the document goes on being used after open() returns.
      // On the mergeLink route this call leaves both untouched.
      session.emplace(MergeToolMetaData::create(root, path(QStringLiteral("l"))));
      tool = std::make_unique<SessionFolderHold>(session->path());
      url = QUrl::fromLocalFile(session->path());
    } else {
      url = *mergeLink(path(QStringLiteral("l")), root);
    }
    Keel2MergeDocument* document = nullptr;
    controller.openDocument(url, true, [&](platform::ui::Document* opened, bool, auto) {
      document = qobject_cast<Keel2MergeDocument*>(opened);
    });
    return document;
  }
  static QString paneText(GitMergeToolWindowController& window, MergePane pane) {
    return window.keel2ViewController()->pane(pane)->textView()->textStorage()->attributedString().string();
  }
  // The staged entry of "l": its mode and content.
  QString staged() const {
    // The entry starts with the mode, followed by a space, so the first section is the mode alone.
    // ":l" names the stage 0 entry, which exists only once the conflict is resolved; call this
    // after markResolved().
    const QString entry = git({QStringLiteral("ls-files"), QStringLiteral("-s"), QStringLiteral("l")});
    return entry.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ') +
           git({QStringLiteral("show"), QStringLiteral(":l")});
  }

  QString outside;
  std::map<QString, QByteArray> before;
  test::ScriptedAlerts alerts;
  QTemporaryDir m_defaultsFolder;
  // Members are built in this order and destroyed in reverse: the folder exists before the
  // defaults that live in it, the defaults before the controller that is given them, and the
  // installation ends before its controller does.
  platform::UserDefaults defaults{m_defaultsFolder.filePath(QStringLiteral("defaults"))};
  Keel2DocumentController controller{defaults};
  const platform::ui::DocumentController::Installation installed{controller};
  std::optional<MergeToolMetaData> session;
  std::unique_ptr<SessionFolderHold> tool;
};

// Feeds the parameter into the fixture's two choices. GoogleTest sets the parameter before SetUp()
// runs, so the conflict is already made with the case's target.
class MergeLink : public LinkConflict, public ::testing::WithParamInterface<LinkCase> {
 protected:
  Target target() const override { return GetParam().target; }
  Route route() const override { return GetParam().route; }
};

}  // namespace

TEST_P(MergeLink, MergesTheLinkTextsAndSavesALinkWithoutFollowingIt) {
  Keel2MergeDocument* document = open();
  ASSERT_NE(document, nullptr) << (alerts.shown.empty()
                                       ? std::string("no alert")
                                       : alerts.shown.front().messageText.toStdString() + " " +
                                             alerts.shown.front().informativeText.toStdString());
  ASSERT_EQ(document->windowControllers().size(), 1u);
  auto* window = dynamic_cast<GitMergeToolWindowController*>(document->windowControllers().front());
  ASSERT_NE(window, nullptr);
  // The texts arrive while the event loop runs: textsLoaded() is empty until then, and afterwards
  // holds whether loading succeeded. The panes are read only after this.
  ASSERT_TRUE(pumpMainUntil([&] { return document->textsLoaded().has_value(); }));
  ASSERT_EQ(document->textsLoaded(), std::optional(true));
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(alerts.shown.empty()) << alerts.shown.front().messageText.toStdString();
  // Both paths must name the link. Had the link been resolved on the way, the case with a target
  // inside the repository would give "f.txt" here.
  EXPECT_EQ(document->relativePath(), QStringLiteral("l"));
  EXPECT_EQ(window->mergedFileRelativePath(), QStringLiteral("l"));
  // A link's target has no line end of its own; trimmed() drops one that the pane's text may
  // carry.
  EXPECT_EQ(paneText(*window, MergePane::left).trimmed(), oursTarget());
  EXPECT_EQ(paneText(*window, MergePane::right).trimmed(), QStringLiteral("theirs-target"));
  EXPECT_EQ(window->conflictCount(), 1);

  window->keel2ViewController()->chooseAllFromRight();
  bool saved = false;
  // saved starts as false and is read straight after the call, so a callback that does not run in
  // time fails the test like a refused save.
  document->saveMerge([&](bool done) { saved = done; });
  ASSERT_TRUE(saved) << (alerts.shown.empty() ? std::string()
                                              : alerts.shown.back().informativeText.toStdString());
  EXPECT_EQ(linkTarget(), "theirs-target") << "the link itself is replaced";
  EXPECT_FALSE(document->isEdited());
  EXPECT_TRUE(document->markResolved());
  // 120000 is git's mode for a symbolic link. A regular file with the same text would be staged
  // under another mode, such as 100644.
  EXPECT_EQ(staged(), QStringLiteral("120000 theirs-target"));
  // This also catches additions: a save that wrote through the link to nowhere would leave a new
  // "nowhere.txt" in the map.
  EXPECT_EQ(snapshot(m_folder.path()), before) << "nothing the link led to changed";
  document->close();
}

// Four targets by two routes, eight cases in all.
INSTANTIATE_TEST_SUITE_P(
    Targets, MergeLink,
    ::testing::Values(LinkCase{"OutsideFileFromASession", Target::outsideFile, Route::session},
                      LinkCase{"OutsideFileFromTheConflictList", Target::outsideFile, Route::mergeLink},
                      LinkCase{"DeviceFromASession", Target::device, Route::session},
                      LinkCase{"DeviceFromTheConflictList", Target::device, Route::mergeLink},
                      LinkCase{"NowhereFromASession", Target::nowhere, Route::session},
                      LinkCase{"NowhereFromTheConflictList", Target::nowhere, Route::mergeLink},
                      LinkCase{"FileInTheRepositoryFromASession", Target::fileInRepository, Route::session},
                      LinkCase{"FileInTheRepositoryFromTheConflictList", Target::fileInRepository,
                               Route::mergeLink}),
    [](const ::testing::TestParamInfo<LinkCase>& tested) { return std::string(tested.param.name); });

TEST_F(LinkConflict, ASaveOverWhatAnotherProgramPutAtTheLinkAsksFirst) {
  struct Case {
    const char* name;
    // Runs between loading and saving, in the place of the other program.
    std::function<void()> meanwhile;
    int answer;  // 0 Save Anyway, 1 Cancel
    QByteArray linkAfter;
  };
  const auto retarget = [&] { link(QStringLiteral("elsewhere")); };
  // The link has to go before the write, since writing to a path that is a link changes the file
  // it leads to.
  const auto replaceWithAFile = [&] {
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("l"))));
    write(QStringLiteral("l"), "typed\n");
  };
  // Cancel leaves what the other program put there, "elsewhere"; Save Anyway puts the chosen right
  // side, "theirs-target", over either a link or a file.
  const std::vector<Case> cases{
      {"retargeted, Cancel", retarget, 1, "elsewhere"},
      {"retargeted, Save Anyway", retarget, 0, "theirs-target"},
      {"a file in its place, Save Anyway", replaceWithAFile, 0, "theirs-target"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before left another link, so ours is put back before opening. The conflict itself
    // is still in the index, because no case here marks it resolved.
    link(oursTarget());
    Keel2MergeDocument* document = open();
    ASSERT_NE(document, nullptr);
    auto* window = dynamic_cast<GitMergeToolWindowController*>(document->windowControllers().front());
    ASSERT_TRUE(pumpMainUntil([&] { return document->textsLoaded().has_value(); }));
    window->keel2ViewController()->chooseAllFromRight();
    c.meanwhile();
    // Cleared so that the count of one below covers this save alone.
    alerts.shown.clear();
    alerts.answers = {c.answer};
    // Empty until the callback runs, which tells a save that never reported from one that reported
    // false.
    std::optional<bool> saved;
    document->saveMerge([&](bool done) { saved = done; });
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown.front().messageText,
              QStringLiteral("The file \u201Cl\u201D has been changed by another application since it was "
                             "opened or saved."));
    EXPECT_EQ(saved, std::optional(c.answer == 0));
    EXPECT_EQ(linkTarget(), c.linkAfter);
    EXPECT_EQ(snapshot(m_folder.path()), before);
    document->close();
    // Both go with their case, so that the next open() starts without a session or a hold from the
    // last one.
    session.reset();
    tool.reset();
  }
}

TEST_F(LinkConflict, AResultNoLinkCanHoldIsRefusedAndTheLinkKept) {
  Keel2MergeDocument* document = open();
  ASSERT_NE(document, nullptr);
  auto* window = dynamic_cast<GitMergeToolWindowController*>(document->windowControllers().front());
  ASSERT_TRUE(pumpMainUntil([&] { return document->textsLoaded().has_value(); }));
  window->keel2ViewController()->chooseAllFromRight();
  MergeToolTextView* middle = window->keel2ViewController()->pane(MergePane::middle)->textView();
  // symlink() would take the text up to the NUL: another link. A typed
  // target is none of the sides' either.
  for (const QString& typed : {QString(QChar(0)), QStringLiteral("typed-")}) {
    SCOPED_TRACE(typed.toStdString());
    // Range {1, 0} replaces nothing and inserts after the first character: "theirs-target" becomes
    // "ttyped-heirs-target". With the NUL the text starts with "t" and the NUL, of which symlink()
    // would make a link to "t".
    ASSERT_TRUE(middle->replaceRange({1, 0}, typed));
    alerts.shown.clear();
    // Starts as true, so that the refusal has to be reported through the callback.
    bool saved = true;
    document->saveMerge([&](bool done) { saved = done; });
    EXPECT_FALSE(saved);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown.front().messageText, QStringLiteral("The merged link could not be saved."));
    EXPECT_EQ(
        alerts.shown.front().informativeText,
        QStringLiteral("A symbolic link's merge takes the target of one of its sides. Choose the left or "
                       "the right side, then save again."));
    EXPECT_TRUE(document->isEdited());
    EXPECT_EQ(linkTarget(), oursTarget().toUtf8());
    // Takes the typed text out again, so that the second text is tried on the plain right side and
    // not on top of the first.
    middle->undoStack()->undo();
  }
  // Goes straight to the writer, without the document's check of the sides: an empty target must
  // end in an exception and leave ours at the path.
  EXPECT_THROW(MergedFileOnDisk::write(path(QStringLiteral("l")), true, QByteArray()),
               platform::FileWriteError)
      << "a link leads somewhere";
  EXPECT_EQ(linkTarget(), oursTarget().toUtf8());
  EXPECT_EQ(snapshot(m_folder.path()), before);
  document->close();
}

// Ctrl+S with the conflict untouched: the question of closing comes first;
// Resolve keeps ours, as git left it, and the link never holds a conflict's
// text; the index keeps its stages until the merge is resolved.
TEST_F(LinkConflict, SavingTheUntouchedConflictAsksFirstAndKeepsOurs) {
  Keel2MergeDocument* document = open();
  ASSERT_NE(document, nullptr);
  auto* window = dynamic_cast<GitMergeToolWindowController*>(document->windowControllers().front());
  ASSERT_TRUE(pumpMainUntil([&] { return document->textsLoaded().has_value(); }));
  ASSERT_EQ(document->untouchedCount(), 1);
  EXPECT_TRUE(document->mergesALink());
  // The label carries its leading space, which makes the marker line "<<<<<<< l".
  EXPECT_EQ(window->mergeFileFacts().conflictLabels.ours, QStringLiteral(" l")) << "markers name the path";
  // ls-files -u prints one line for each stage. Three lines are parted by two line ends, hence 2 +
  // 1 = 3.
  const auto stages = [&] {
    return git({QStringLiteral("ls-files"), QStringLiteral("-u"), QStringLiteral("l")})
               .count(QLatin1Char('\n')) +
           1;
  };
  struct Case {
    const char* name;
    int answer;  // 0 Resolve, 1 Cancel
  };
  // Cancel has to come first: it leaves the conflict untouched, so the second save asks again.
  // After Resolve there would be nothing left to ask about.
  for (const Case& c : {Case{"Cancel", 1}, Case{"Resolve", 0}}) {
    SCOPED_TRACE(c.name);
    alerts.shown.clear();
    alerts.answers = {c.answer};
    std::optional<bool> saved;
    document->saveMerge([&](bool done) { saved = done; });
    EXPECT_EQ(saved, std::optional(c.answer == 0));
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown.back().messageText, QStringLiteral("Are you sure you want to resolve l?"));
    EXPECT_EQ(alerts.shown.back().informativeText, QStringLiteral("1 conflict has not been updated."));
    // lstat() describes the link itself; stat() would describe its target and fail for one that
    // leads nowhere.
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(path(QStringLiteral("l"))).constData(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(linkTarget(), oursTarget().toUtf8());
    EXPECT_EQ(stages(), 3) << "the index keeps its stages";
    EXPECT_EQ(snapshot(m_folder.path()), before);
  }
  EXPECT_EQ(document->untouchedCount(), 0) << "Resolve took ours";
  EXPECT_FALSE(document->isEdited());
  document->close();
}
