/*
 * Takes merge documents through the whole life of a mergetool session: opening, joining, saving,
 * resolving and closing. The fixture leaves a real conflict in f.txt and holds a session folder as
 * a waiting tool does, and the document controller turns that folder into a document. Tests report
 * to the document what a merge window would, script the answers to its alerts and call
 * requestClose(), which asks and resolves; close() then ends the document. Each outcome is checked
 * in three places that must agree: the file, git's index and the status file the tool reads.
 */
#include "GitCore/git/Repository.h"
#include "GitCore/repository/RepositoryController.h"
#include "Keel2Kit/documents/Keel2DocumentController.h"
#include "Keel2Kit/documents/Keel2MergeDocument.h"
#include "Keel2Kit/documents/MergedResultEncoder.h"
#include "handoff/MergeToolMetaData.h"
#include "handoff/PrivateFolder.h"
#include "handoff/SessionFolderHold.h"
#include "handoff/UniversalLink.h"
#include "platform/FileWriter.h"
#include "platform/UserDefaults.h"
#include "tests/Keel2Kit/GitRepositoryFixture.h"
#include "tests/Keel2Kit/NoWindowFactories.h"
#include "tests/PlatformUi/ScriptedDialogs.h"
#include "tests/common/FullDisk.h"
#include "tests/common/TestSupport.h"

#include <QTemporaryDir>

#include <cerrno>

using namespace vantry;
using test::pumpMainUntil;
using Result = MergeToolMetaData::Result;

namespace {

// A content conflict in f.txt, left by merging "other" into main, and a
// mergetool session for it as the tool writes and holds one while it waits.
class MergeDocuments : public test::GitRepositoryFixture {
 protected:
  // The middle line differs on both sides, "ours" on main and "theirs" on other, over a common
  // "base", so git cannot merge it alone. The marker check stops the test early if the conflict
  // did not come about.
  void SetUp() override {
    GitRepositoryFixture::SetUp();
    write(QStringLiteral("f.txt"), "top\nbase\nend\n");
    commitAll();
    git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("other")});
    write(QStringLiteral("f.txt"), "top\ntheirs\nend\n");
    commitAll();
    git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
    write(QStringLiteral("f.txt"), "top\nours\nend\n");
    commitAll();
    mergeWithConflicts(QStringLiteral("other"));
    ASSERT_TRUE(contents(QStringLiteral("f.txt")).contains("<<<<<<<"));
    session.emplace(waitingSession(QStringLiteral("f.txt")));
  }

  // Creates a session folder and holds it for as long as the entry stays in tools. Holds are kept
  // in order of creation, so the front one belongs to the oldest session still listed.
  MergeToolMetaData waitingSession(const QString& file) {
    MergeToolMetaData made = MergeToolMetaData::create(root, path(file));
    tools.push_back(std::make_unique<SessionFolderHold>(made.path()));
    return made;
  }

  // The result is read right after the call, so the controller must run the callback before
  // openDocument() returns. A refused session gives null, which qobject_cast passes on.
  Keel2MergeDocument* openSession() {
    platform::ui::Document* opened = nullptr;
    controller.openDocument(QUrl::fromLocalFile(session->path()), false,
                            [&](platform::ui::Document* document, bool, auto) { opened = document; });
    return qobject_cast<Keel2MergeDocument*>(opened);
  }
  // What the merge window reports once its three texts loaded.
  static void loaded(Keel2MergeDocument* document, QByteArray result, int conflicts, int untouched) {
    document->setTextsLoaded(true);
    document->setResultSource([result](bool) { return result; });
    document->setConflictCounts(conflicts, untouched);
  }
  // Asks git for unmerged paths in the index. Saving the file does not change the answer; staging
  // it does.
  bool isConflicted() const {
    return !git({QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--diff-filter=U")})
                .isEmpty();
  }
  // The text the waiting tool finds: "0" for ok, "-3" for not resolved, and "-2" where the texts
  // failed to load or the file was refused. With no status file it is empty.
  QByteArray status() const {
    QFile file(session->statusPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  test::ScriptedAlerts alerts;
  QTemporaryDir m_defaultsFolder;
  platform::UserDefaults defaults{m_defaultsFolder.filePath(QStringLiteral("defaults"))};
  Keel2DocumentController controller{defaults};
  // Refers to the controller and so is declared after it, which makes it go first when the fixture
  // is destroyed.
  const platform::ui::DocumentController::Installation installed{controller};
  std::optional<MergeToolMetaData> session;
  std::vector<std::unique_ptr<SessionFolderHold>> tools;  // what the waiting tools hold
};

}  // namespace

TEST_F(MergeDocuments, ASessionFolderOpensTheMergeOfItsFileWhichTheNextSessionJoins) {
  Keel2MergeDocument* document = openSession();
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->fileUrl(), QUrl::fromLocalFile(path(QStringLiteral("f.txt"))));
  EXPECT_EQ(document->keel2URL(), universalLink(*session));
  EXPECT_EQ(document->relativePath(), QStringLiteral("f.txt"));
  ASSERT_EQ(document->selectedChangesets().size(), 2u) << "ours and theirs";
  // The first changeset is the branch merged into and the second the one merged in; the test would
  // catch the two being swapped.
  EXPECT_EQ(document->firstChangeset()->commit()->oid().rawValue(),
            git({QStringLiteral("rev-parse"), QStringLiteral("main")}));
  EXPECT_EQ(document->secondChangeset()->commit()->oid().rawValue(),
            git({QStringLiteral("rev-parse"), QStringLiteral("other")}));
  // Not resolved is the starting state, so a document closed before anything was decided reports
  // just that.
  EXPECT_EQ(document->status(), Result::didNotResolve);
  EXPECT_TRUE(alerts.shown.empty()) << "the file needs merging";

  // A second folder for the same file. The document is found by the file it merges and not by the
  // session, so it takes on the new session instead of being opened twice.
  const MergeToolMetaData again = waitingSession(QStringLiteral("f.txt"));
  platform::ui::Document* joined = nullptr;
  bool alreadyOpen = false;
  controller.openDocument(QUrl::fromLocalFile(again.path()), false, [&](auto* opened, bool already, auto) {
    joined = opened;
    alreadyOpen = already;
  });
  EXPECT_EQ(joined, document);
  EXPECT_TRUE(alreadyOpen);
  ASSERT_EQ(document->metadata().size(), 2u);

  document->close();
  EXPECT_EQ(status(), "-3") << "closed without resolving";
  QFile other(again.statusPath());
  ASSERT_TRUE(other.open(QIODevice::ReadOnly));
  EXPECT_EQ(other.readAll(), "-3") << "every session hears the outcome";
}

TEST_F(MergeDocuments, ClosingResolvesOnlyASavedResultWithoutConflictMarkers) {
  const QByteArray chosen = "top\ntheirs\nend\n";
  struct Case {
    const char* name;
    // Conflicts out of one that nobody has updated. This picks the question asked on closing: 1
    // brings the close alert, while 0 with unsaved edits brings the plain save offer.
    int untouched;
    bool edited;
    // Button indices, whose meaning depends on the alert that comes up. The answer 2 is Cancel in
    // the close alert, so the window stays, but Don't Save in the save offer, so it closes.
    std::vector<int> answers;
    bool saveFails;
    bool closes;
    Result outcome;
    bool written;                // the result is on disk
    bool toldOfMarkers = false;  // an alert says why it is not resolved
  };
  // Close alert: 0 Resolve, 1 Don't Resolve, 2 Cancel. Save offer: 0 Save,
  // 1 Cancel, 2 Don't Save.
  const std::vector<Case> cases = {
      {"untouched: Resolve saves, then stages", 1, true, {0}, false, true, Result::ok, true},
      {"untouched: Resolve whose save fails stays open",
       1,
       true,
       {0},
       true,
       false,
       Result::didNotResolve,
       false},
      {"untouched: Don't Resolve closes without a save offer",
       1,
       true,
       {1},
       false,
       true,
       Result::didNotResolve,
       false},
      {"untouched: Cancel", 1, true, {2}, false, false, Result::didNotResolve, false},
      {"all touched, unsaved: Save resolves", 0, true, {0}, false, true, Result::ok, true},
      {"all touched, unsaved: Don't Save", 0, true, {2}, false, true, Result::didNotResolve, false},
      {"nothing edited, markers still in the file",
       0,
       false,
       {},
       false,
       true,
       Result::didNotResolve,
       false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Writes the conflict markers back into the file from the versions git kept, so that each
    // round starts from an unresolved f.txt.
    git({QStringLiteral("checkout"), QStringLiteral("-m"), QStringLiteral("f.txt")});
    ASSERT_TRUE(isConflicted());
    session.emplace(waitingSession(QStringLiteral("f.txt")));
    Keel2MergeDocument* document = openSession();
    ASSERT_NE(document, nullptr);
    loaded(document, chosen, 1, c.untouched);
    if (c.saveFails) {
      // Replaces the source that loaded() set. The error is thrown when the save asks for the
      // merged bytes, before there is anything to write.
      document->setResultSource([](bool) -> QByteArray {
        throw MergedResultError(MergedResultError::Kind::unencodableCharacter, QStringLiteral("ISO-8859-1"),
                                QStringLiteral("\u4E2D"), 2);
      });
    }
    // The edited state is forced to what the case needs, whatever the calls in loaded() left it
    // at.
    if (c.edited && !document->isEdited())
      document->updateChangeCount(platform::ui::Document::ChangeType::done);
    if (!c.edited && document->isEdited())
      document->updateChangeCount(platform::ui::Document::ChangeType::cleared);
    alerts.answers.assign(c.answers.begin(), c.answers.end());
    alerts.shown.clear();
    // Empty until the document answers, which tells a refusal to close from no answer at all. The
    // scripted alerts let the answer arrive within the call.
    std::optional<bool> closes;
    document->requestClose([&](bool shouldClose) { closes = shouldClose; });
    ASSERT_TRUE(closes);
    EXPECT_EQ(*closes, c.closes);
    EXPECT_EQ(document->status(), c.outcome);
    // One question at most; the markers note or a failed save is a report.
    const std::size_t reports = (c.toldOfMarkers || c.saveFails) ? 1 : 0;
    EXPECT_EQ(alerts.shown.size(), c.answers.size() + reports);
    if (c.untouched == 1) {
      ASSERT_FALSE(alerts.shown.empty());
      EXPECT_EQ(alerts.shown.front().informativeText, QStringLiteral("1 conflict has not been updated."));
    }
    EXPECT_EQ(
        !alerts.shown.empty() && alerts.shown.back().messageText.contains(QStringLiteral("conflict markers")),
        c.toldOfMarkers);
    EXPECT_EQ(contents(QStringLiteral("f.txt")) == chosen, c.written);
    EXPECT_EQ(isConflicted(), c.outcome != Result::ok) << "git is told resolved exactly with ok";
    if (c.saveFails) {
      EXPECT_TRUE(document->isEdited()) << "the unsaved choices are kept";
    }
    // Ends the document even where requestClose() was refused, and the status reaches the tool
    // here. A cancelled case thus writes "-3" as well.
    document->close();
    EXPECT_EQ(status(), QByteArray::number(static_cast<int>(c.outcome)));
    // Drops the merge along with anything staged, then merges again, since a resolved round has
    // left no conflict for the next one.
    git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--merge")});
    mergeWithConflicts(QStringLiteral("other"));
  }
}

TEST_F(MergeDocuments, AMergeWhoseFileCannotBeWrittenIsNeitherSavedNorResolved) {
  // The whole file is kept for comparison, because a save that emptied the file before it failed
  // would lose the conflict git wrote.
  const QByteArray conflicted = contents(QStringLiteral("f.txt"));
  struct Case {
    const char* name;
    int untouched;
    std::vector<int> answers;
  };
  const std::vector<Case> cases = {
      {"untouched: Resolve", 1, {0}},
      {"all touched: Save", 0, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Keel2MergeDocument* document = openSession();
    ASSERT_NE(document, nullptr);
    loaded(document, "top\ntheirs\nend\n", 1, c.untouched);
    if (!document->isEdited()) document->updateChangeCount(platform::ui::Document::ChangeType::done);
    alerts.answers.assign(c.answers.begin(), c.answers.end());
    alerts.shown.clear();
    std::optional<bool> closes;
    {
      // The full disk lasts only for this block. The status file and the next session are written
      // later and need a disk that works.
      const vantry::test::FullDisk diskFull;
      document->requestClose([&](bool shouldClose) { closes = shouldClose; });
    }
    // Compared as an optional, so a missing answer fails the check just as a true one does.
    EXPECT_EQ(closes, false) << "the window stays with the unsaved merge";
    ASSERT_EQ(alerts.shown.size(), c.answers.size() + 1);
    EXPECT_EQ(alerts.shown.back().messageText,
              QStringLiteral("The document \u201Cf.txt\u201D could not be saved."));
    EXPECT_TRUE(alerts.shown.back().informativeText.contains(QStringLiteral("No space left on device")))
        << alerts.shown.back().informativeText.toStdString();
    EXPECT_EQ(contents(QStringLiteral("f.txt")), conflicted) << "the file git left is intact";
    EXPECT_TRUE(isConflicted());
    EXPECT_TRUE(document->isEdited());
    EXPECT_EQ(document->status(), Result::didNotResolve);
    document->close();
    EXPECT_EQ(status(), "-3") << "the tool never hears of a resolution";
    // The closed document used up its session. The conflict itself was never touched, so a new
    // session is enough and no new merge is needed.
    session.emplace(waitingSession(QStringLiteral("f.txt")));
  }
}

TEST_F(MergeDocuments, AMergeWhoseToolIsGoneIsSavedButNeverResolved) {
  const QByteArray chosen = "top\ntheirs\nend\n";
  struct Case {
    const char* name;
    int untouched;
    bool edited;
    std::vector<int> answers;
    // A second session joins the document before the first tool ends. One tool that still waits is
    // enough for the resolution to go through.
    bool secondToolWaits;
    bool resolving;  // the user asked for the file to be resolved
  };
  // Close alert: 0 Resolve, 1 Don't Resolve; save offer: 0 Save.
  const std::vector<Case> cases = {
      {"untouched: Resolve", 1, true, {0}, false, true},
      {"all touched: Save", 0, true, {0}, false, true},
      {"saved before, closed", 0, false, {}, false, true},
      {"another tool still waits", 0, true, {0}, true, true},
      {"untouched: Don't Resolve", 1, true, {1}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Keel2MergeDocument* document = openSession();
    ASSERT_NE(document, nullptr);
    std::optional<MergeToolMetaData> second;
    if (c.secondToolWaits) {
      second.emplace(waitingSession(QStringLiteral("f.txt")));
      controller.openDocument(QUrl::fromLocalFile(second->path()), false, [](auto*, bool, auto) {});
      ASSERT_EQ(document->metadata().size(), 2u);
    }
    loaded(document, chosen, 1, c.untouched);
    if (c.edited && !document->isEdited())
      document->updateChangeCount(platform::ui::Document::ChangeType::done);
    // The result is saved ahead of closing, so no question comes up. The file then holds the
    // chosen text while git still lists the conflict, as staging is left to the close.
    if (!c.edited) {
      ASSERT_TRUE(document->save());
      ASSERT_FALSE(document->isEdited());
    }
    tools.front().reset();  // the first tool was killed
    // Its hold is this process's: a child this process is starting keeps a
    // copy of the descriptor until it runs its own program.
    ASSERT_TRUE(pumpMainUntil([&] { return !SessionFolderHold::isHeld(session->path()); }));
    alerts.answers.assign(c.answers.begin(), c.answers.end());
    alerts.shown.clear();
    std::optional<bool> closes;
    document->requestClose([&](bool shouldClose) { closes = shouldClose; });
    EXPECT_EQ(closes, true);
    // A dead tool does not stop the save: the user's text reaches the disk whenever a resolution
    // was asked for. Only Don't Resolve leaves the markers in the file.
    EXPECT_EQ(contents(QStringLiteral("f.txt")) == chosen, c.resolving) << "what the window shows is saved";
    if (!c.resolving) {
      EXPECT_TRUE(isConflicted());
      EXPECT_EQ(alerts.shown.size(), c.answers.size());
    } else if (c.secondToolWaits) {
      EXPECT_FALSE(isConflicted()) << "the tool that still waits is told resolved";
      EXPECT_EQ(document->status(), Result::ok);
      EXPECT_EQ(alerts.shown.size(), c.answers.size());
    } else {
      // With no tool left to hear the result the file is saved but not staged, and one alert
      // beyond the scripted question explains why.
      EXPECT_TRUE(isConflicted()) << "git kept the conflict: nothing is staged";
      EXPECT_EQ(document->status(), Result::didNotResolve);
      ASSERT_EQ(alerts.shown.size(), c.answers.size() + 1);
      EXPECT_EQ(alerts.shown.back().messageText,
                QStringLiteral("The merge tool that opened \u201Cf.txt\u201D has ended."));
    }
    document->close();
    EXPECT_FALSE(QFileInfo::exists(session->path())) << "the session nobody waits for is removed";
    // The only case with a second session is one that resolves, so that tool has to read "0"
    // although the first one is gone.
    if (second) {
      QFile file(second->statusPath());
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_EQ(file.readAll(), "0");
    }
    // Emptied before the next session is made, so that tools.front() is again the hold of the
    // session under test.
    tools.clear();
    git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--merge")});
    mergeWithConflicts(QStringLiteral("other"));
    session.emplace(waitingSession(QStringLiteral("f.txt")));
  }
}

TEST_F(MergeDocuments, AMergeWhoseTextsFailedToLoadIsNeverResolved) {
  Keel2MergeDocument* document = openSession();
  ASSERT_NE(document, nullptr);
  // Reports the failed load in place of loaded(): no result source is set, so there is no text
  // that could be written over the conflict.
  document->setTextsLoaded(false);
  EXPECT_FALSE(document->markResolved());
  std::optional<bool> closes;
  document->requestClose([&](bool shouldClose) { closes = shouldClose; });
  EXPECT_EQ(closes, true);
  EXPECT_TRUE(alerts.shown.empty());
  document->close();
  // Differs from the "-3" of a merge the user left unresolved, so the tool can tell a failure from
  // a decision.
  EXPECT_EQ(status(), "-2");
  EXPECT_TRUE(isConflicted());
  EXPECT_TRUE(contents(QStringLiteral("f.txt")).contains("<<<<<<<")) << "nothing was written";
}

TEST_F(MergeDocuments, WithoutARegisteredWindowTheMergeStaysWithoutOneAndUnresolved) {
  Keel2MergeDocument* document = openSession();
  ASSERT_NE(document, nullptr);
  // Made after the session is open, so that the document exists and only the making of its window
  // finds no factory.
  const vantry::test::NoWindowFactories noWindows;
  document->makeWindowControllers();
  document->showWindows();
  EXPECT_TRUE(document->windowControllers().empty());
  EXPECT_FALSE(document->markResolved());
  document->close();
  EXPECT_TRUE(isConflicted());
}

TEST_F(MergeDocuments, AFileThatNeedsNoMergingIsToldOnceAndCloses) {
  // Settles the conflict in git before the document looks: one side is taken and staged, and no
  // unmerged path is left.
  git({QStringLiteral("checkout"), QStringLiteral("--theirs"), QStringLiteral("f.txt")});
  git({QStringLiteral("add"), QStringLiteral("f.txt")});
  alerts.answers = {0};
  Keel2MergeDocument* document = openSession();
  ASSERT_NE(document, nullptr);
  bool closed = false;
  QObject::connect(document, &platform::ui::Document::closed, [&] { closed = true; });
  int answers = 0;
  // Asks twice, once with a callback and once without. Both requests must end in one alert and one
  // answer, and the document then closes itself, which is what the pump waits for.
  document->verifyIsConflicted([&](bool conflicted) {
    EXPECT_FALSE(conflicted);
    ++answers;
  });
  document->verifyIsConflicted();
  EXPECT_TRUE(pumpMainUntil([&] { return closed; }));
  EXPECT_EQ(answers, 1);
  ASSERT_EQ(alerts.shown.size(), 1u) << "one alert for every request";
  EXPECT_EQ(alerts.shown.front().messageText, QStringLiteral("f.txt does not need merging."));
  EXPECT_EQ(status(), "-3");
}

TEST_F(MergeDocuments, ABinaryFileIsRefusedAndItsSessionEnds) {
  // Leaves the text conflict behind, because git refuses to commit while a path is unmerged.
  git({QStringLiteral("merge"), QStringLiteral("--abort")});
  // The length is given because the zero byte would otherwise end the string after "a". That byte
  // is what makes the content binary.
  write(QStringLiteral("bin.dat"), QByteArray("a\0b", 3));
  commitAll();
  session.emplace(waitingSession(QStringLiteral("bin.dat")));
  std::optional<platform::ui::DocumentError> failure;
  controller.openDocument(
      QUrl::fromLocalFile(session->path()), false,
      [&](auto*, bool, std::optional<platform::ui::DocumentError> error) { failure = error; });
  EXPECT_TRUE(failure);
  EXPECT_TRUE(controller.documents().empty());
  ASSERT_FALSE(alerts.shown.empty());
  EXPECT_EQ(alerts.shown.front().messageText,
            QStringLiteral("'bin.dat' is a binary file and cannot be opened."));
  // No document was ever made, so the status must be written by the refusal itself; otherwise the
  // tool would wait for a close that never comes.
  EXPECT_EQ(status(), "-2") << "the waiting tool is not left waiting";
}

TEST(MergeSessionEnd, TheOutcomeIsWrittenOnlyIntoASessionFolderOfThePrivateFolder) {
  const QString privateFolder = PrivateFolder::ensure();
  QTemporaryDir elsewhere;
  struct Case {
    const char* name;
    QString folder;
    bool written;
  };
  const QString inside = privateFolder + QStringLiteral("/session-for-test");
  ASSERT_TRUE(QDir().mkpath(inside));
  // By its name this path lies in the private folder, but it leads elsewhere. A check on the
  // path's text alone would accept it, so the link has to be resolved first.
  const QString link = privateFolder + QStringLiteral("/link-for-test");
  ASSERT_TRUE(QFile::link(elsewhere.path(), link));
  const std::vector<Case> cases = {
      {"a session folder", inside, true},
      {"a folder elsewhere", elsewhere.path(), false},
      {"a link in the private folder to elsewhere", link, false},
      {"the private folder itself", privateFolder, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MergeToolMetaData session(QStringLiteral("/r"), QStringLiteral("/r/f"), c.folder);
    // A status left from before would make the check below pass without a write, so the file is
    // removed first.
    QFile::remove(session.statusPath());
    EXPECT_EQ(Keel2DocumentController::writeSessionStatus(session, Result::ok), c.written);
    EXPECT_EQ(QFileInfo::exists(session.statusPath()), c.written);
  }
  // Takes away the link and not the folder it points to, which belongs to the temporary directory.
  QFile::remove(link);
  QDir(inside).removeRecursively();
}

TEST(MergeSessionEnd, OnlyAWebCallbackIsOpened) {
  test::RecordingWorkspace workspace;
  for (const char* callback : {"file:///etc/passwd", "javascript:alert(1)", "ssh://host/x"}) {
    SCOPED_TRACE(callback);
    QUrl link = *mergeLink(QStringLiteral("/r/f"), QStringLiteral("/r"));
    // Encoded in full, so that the colon and slashes of the callback stay part of one query value.
    link.setQuery(QStringLiteral("callback=") +
                  QString::fromLatin1(QUrl::toPercentEncoding(QLatin1String(callback))));
    const std::optional<MergeToolCallbackData> data = MergeToolCallbackData::fromUrl(link);
    // An address may be turned down at either step: the link yields no callback data, or
    // returnToCaller() refuses it. What counts is that nothing was opened after all three.
    if (data) {
      EXPECT_FALSE(Keel2DocumentController::returnToCaller(*data));
    }
  }
  // Has to come before the web callback, which the same recorder will list.
  EXPECT_TRUE(workspace.opened.isEmpty());
  QUrl web = *mergeLink(QStringLiteral("/r/f"), QStringLiteral("/r"));
  web.setQuery(QStringLiteral("callback=https%3A%2F%2Fexample.com%2Fdone"));
  const std::optional<MergeToolCallbackData> data = MergeToolCallbackData::fromUrl(web);
  ASSERT_TRUE(data);
  EXPECT_TRUE(Keel2DocumentController::returnToCaller(*data));
  // The address arrives decoded, %3A and %2F being a colon and a slash again, and it is opened
  // exactly once.
  EXPECT_EQ(workspace.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/done"))});
}
