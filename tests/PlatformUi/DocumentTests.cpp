/*
 * Checks how documents are edited, saved, reverted, closed and opened, using real files in a
 * temporary folder. A minimal document supplies and takes bytes, while scripted alerts record what
 * is shown and give the answers queued beforehand, so no dialog waits for a user. The document
 * tests compare three things after each operation: the bytes on disk, the edited state and the
 * alerts. The controller tests add a controller with its own settings file and follow a document
 * from opening by type to the closing of its window. Callbacks store their result in locals that
 * are read right after the call, so they have to run before it returns.
 */
#include "ScriptedDialogs.h"

#include "platform/FileWriter.h"
#include "platform/UserDefaults.h"
#include "platform/ui/document/Document.h"
#include "platform/ui/document/DocumentController.h"
#include "platform/ui/document/WindowController.h"

#include "tests/common/FullDisk.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using platform::ui::Document;
using platform::ui::DocumentController;
using platform::ui::DocumentError;
using platform::ui::WindowController;

// A document of plain bytes.
class TextDocument : public Document {
 public:
  // Assigning this does not mark the document as edited; a test has to call updateChangeCount() as
  // well when the edited state matters.
  QByteArray contents;

 protected:
  void readData(const QByteArray& data, const QString&) override { contents = data; }
  QByteArray data(const QString&) const override { return contents; }
};

QByteArray readAll(const QString& path) {
  QFile file(path);
  // A file that cannot be opened gives "<missing>", so it can be told from an empty one.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // ASSERT needs a function returning void, and it leaves only this helper: the calling test goes
  // on. The bytes are flushed when `file` goes out of scope.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

class DocumentTest : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return folder.filePath(name); }
  QString path(const char* name) const { return path(QString::fromUtf8(name)); }
  QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }
  QUrl url(const char* name) const { return url(QString::fromUtf8(name)); }

  QTemporaryDir folder;
  // `shown` collects the alerts and `answers` holds button indexes counted from 0. Both live as
  // long as the test, so table tests reset them for each case.
  vantry::test::ScriptedAlerts alerts;
};

TEST_F(DocumentTest, ChangeCountFollowsDoneUndoneAndCleared) {
  TextDocument document;
  // Counts changes of the edited state, not of the change count. The state turns true at the first
  // done, false when the count is back at 0, true at -1 and false when cleared: 4 signals for 6
  // updates.
  QSignalSpy edited(&document, &Document::editedChanged);
  document.updateChangeCount(Document::ChangeType::done);
  document.updateChangeCount(Document::ChangeType::redone);
  EXPECT_EQ(document.changeCount(), 2);
  document.updateChangeCount(Document::ChangeType::undone);
  document.updateChangeCount(Document::ChangeType::undone);
  EXPECT_FALSE(document.isEdited());
  document.updateChangeCount(Document::ChangeType::undone);  // undone past the save point is an edit too
  EXPECT_TRUE(document.isEdited());
  document.updateChangeCount(Document::ChangeType::cleared);
  EXPECT_FALSE(document.isEdited());
  EXPECT_EQ(edited.count(), 4);
}

TEST_F(DocumentTest, SaveReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  writeFile(path("a.txt"), "old");
  TextDocument document;
  document.read(url("a.txt"), QStringLiteral("text/plain"));
  // The test sets the URL itself after reading, as save() takes no target and writes to the
  // document's own file.
  document.setFileUrl(url("a.txt"));
  EXPECT_EQ(document.contents, "old");
  document.contents = "new contents";
  document.updateChangeCount(Document::ChangeType::done);

  ASSERT_TRUE(document.save());
  EXPECT_EQ(readAll(path("a.txt")), "new contents");
  EXPECT_FALSE(document.isEdited());
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.txt")});
  EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(DocumentTest, SaveAsMovesTheDocumentAndRevertReadsItBack) {
  TextDocument document;
  document.contents = "first";
  // The document has no file yet; a successful saveAs() gives it one, and its display name follows
  // from that.
  ASSERT_TRUE(document.saveAs(url("b.txt"), QStringLiteral("text/plain")));
  EXPECT_EQ(document.fileUrl(), url("b.txt"));
  EXPECT_EQ(document.displayName(), QStringLiteral("b.txt"));

  // Never written, so revert() has to bring back "first" from the file and drop the edit with it.
  document.contents = "unsaved";
  document.updateChangeCount(Document::ChangeType::done);
  ASSERT_TRUE(document.revert());
  EXPECT_EQ(document.contents, "first");
  EXPECT_FALSE(document.isEdited());
}

TEST_F(DocumentTest, FailuresArePresentedAndLeaveDocumentAndFileAlone) {
  writeFile(path("kept.txt"), "on disk");
  // Exists so that the second case has a folder where it wants to write a file.
  QDir(folder.path()).mkdir(QStringLiteral("sub"));

  struct Case {
    const char* name;
    // Does the failing operation and returns its result, which has to be false.
    std::function<bool(TextDocument&)> act;
  };
  const std::vector<Case> cases = {
      {"save into a folder that does not exist",
       [&](TextDocument& d) { return d.saveAs(url("missing/new.txt"), QStringLiteral("text/plain")); }},
      {"save over a folder",
       [&](TextDocument& d) { return d.saveAs(url("sub"), QStringLiteral("text/plain")); }},
      {"save to a link that is no file",
       [&](TextDocument& d) {
         return d.saveAs(QUrl(QStringLiteral("https://example.org/x.txt")), QString());
       }},
      {"the disk fills up while the file is written",
       [&](TextDocument& d) {
         // The disk counts as full only while this object lives. The return value is computed
         // before it is destroyed, so the save runs entirely under it and the cases after it do
         // not.
         const vantry::test::FullDisk diskFull;
         return d.save();
       }},
      {"revert from a file that is gone", [&](TextDocument& d) {
         // Only the document's URL moves, to a name that was never created, so reading it back
         // fails and "edited" has to survive.
         d.setFileUrl(url("gone.txt"));
         return d.revert();
       }}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    alerts.shown.clear();
    TextDocument document;
    document.setFileUrl(url("kept.txt"));
    document.contents = "edited";
    document.updateChangeCount(Document::ChangeType::done);
    EXPECT_FALSE(test.act(document));
    // An ASSERT, because the next line reads the first alert.
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_FALSE(alerts.shown[0].messageText.isEmpty());
    EXPECT_EQ(document.contents, "edited");
    EXPECT_TRUE(document.isEdited());
  }
  EXPECT_EQ(readAll(path("kept.txt")), "on disk");
  // Hidden files are listed too, as a temporary file with a leading dot would otherwise go
  // unnoticed.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("kept.txt")});  // no temporary file left behind
}

TEST_F(DocumentTest, CanCloseAsksOnlyWhenEditedAndSavesOnRequest) {
  // Button indexes in the alert's order, so save is 0, cancel 1 and discard 2.
  enum { save, cancel, discard };
  struct Case {
    const char* name;
    bool edited;
    int answer;
    bool mayClose;
    QByteArray onDisk;
    size_t alertsShown;
  };
  // The unedited case queues cancel on purpose: if the alert were shown after all, the document
  // could not close and the case would fail.
  const std::vector<Case> cases = {{"unedited", false, cancel, true, "old", 0},
                                   {"save", true, save, true, "new", 1},
                                   {"cancel", true, cancel, false, "old", 1},
                                   {"don't save", true, discard, true, "old", 1}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Written afresh for each case, since the "save" case leaves "new" behind.
    writeFile(path("c.txt"), "old");
    alerts.shown.clear();
    alerts.answers = {test.answer};
    TextDocument document;
    document.setFileUrl(url("c.txt"));
    document.contents = "new";
    if (test.edited) document.updateChangeCount(Document::ChangeType::done);
    // Empty until the callback runs, so a callback that is never called fails the comparison
    // instead of passing as false.
    std::optional<bool> answer;
    document.canClose([&](bool mayClose) { answer = mayClose; });
    EXPECT_EQ(answer, test.mayClose);
    EXPECT_EQ(alerts.shown.size(), test.alertsShown);
    EXPECT_EQ(readAll(path("c.txt")), test.onDisk);
  }
}

TEST_F(DocumentTest, ASaveOverAFileChangedSinceItWasReadAsksFirst) {
  enum { saveAnyway, cancel };
  struct Case {
    const char* name;
    std::function<void()> meanwhile;  // what another program does after the read
    std::vector<int> answers;
    // Whether the alert is expected. Cases that should not ask queue no answer.
    bool asks;
    bool saved;
  };
  // What counts is the content, not the time of writing: the same bytes written again do not ask.
  // A removed file does not ask either, as there is nothing left to overwrite; the save creates it
  // again.
  const std::vector<Case> cases = {
      {"unchanged", [] {}, {}, false, true},
      {"touched but holding the same bytes", [&] { writeFile(path("d.txt"), "read"); }, {}, false, true},
      {"changed: Cancel", [&] { writeFile(path("d.txt"), "theirs"); }, {cancel}, true, false},
      {"changed: Save Anyway", [&] { writeFile(path("d.txt"), "theirs"); }, {saveAnyway}, true, true},
      {"removed", [&] { QFile::remove(path("d.txt")); }, {}, false, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    writeFile(path("d.txt"), "read");
    alerts.shown.clear();
    alerts.answers = {test.answers.begin(), test.answers.end()};
    TextDocument document;
    // The read comes before `meanwhile`, since its bytes are what the file on disk is later
    // measured against.
    document.read(url("d.txt"), QStringLiteral("text/plain"));
    document.setFileUrl(url("d.txt"));
    document.contents = "ours";
    document.updateChangeCount(Document::ChangeType::done);
    test.meanwhile();
    // What a refused save has to leave in place: "theirs" in the Cancel case.
    const QByteArray before = readAll(path("d.txt"));

    std::optional<bool> saved;
    document.saveDocument([&](bool done) { saved = done; });
    EXPECT_EQ(saved, test.saved);
    ASSERT_EQ(alerts.shown.size(), test.asks ? 1u : 0u);
    if (test.asks) {
      EXPECT_EQ(
          alerts.shown[0].messageText,
          QStringLiteral("The file \u201Cd.txt\u201D has been changed by another application since it was "
                         "opened or saved."));
      EXPECT_EQ(alerts.shown[0].buttons,
                (QStringList{QStringLiteral("Save Anyway"), QStringLiteral("Cancel")}));
    }
    EXPECT_EQ(readAll(path("d.txt")), test.saved ? QByteArray("ours") : before);
    // A refused save keeps the document edited, so the changes can still be saved elsewhere.
    EXPECT_EQ(document.isEdited(), !test.saved);
  }
}

TEST_F(DocumentTest, TheLastSaveIsWhatLaterChangesAreMeasuredFrom) {
  TextDocument document;
  document.contents = "first";
  ASSERT_TRUE(document.saveAs(url("e.txt"), QStringLiteral("text/plain")));
  // The file now holds "first", written by the document itself. Were the comparison not renewed by
  // a save, this second save would take it for a foreign change.
  document.contents = "second";
  std::optional<bool> saved;
  document.saveDocument([&](bool done) { saved = done; });
  EXPECT_EQ(saved, true);
  EXPECT_TRUE(alerts.shown.empty()) << "its own save is no outside change";

  writeFile(path("e.txt"), "theirs");
  // Index 1 is Cancel. `saved` is still true from the save before, so the false expected below can
  // only come from this callback.
  alerts.answers = {1};
  document.saveDocument([&](bool done) { saved = done; });
  EXPECT_EQ(saved, false);
  EXPECT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(readAll(path("e.txt")), "theirs");

  // Another existing name was chosen in the save panel, which asked.
  writeFile(path("other.txt"), "other");
  alerts.shown.clear();
  // The file exists with other bytes, yet no alert is due, because the question about replacing it
  // belongs to the panel. `saved` was false until here, so true shows that this call finished.
  document.saveAsAsking(url("other.txt"), QStringLiteral("text/plain"), [&](bool done) { saved = done; });
  EXPECT_EQ(saved, true);
  EXPECT_TRUE(alerts.shown.empty());
  EXPECT_EQ(readAll(path("other.txt")), "second");
}

TEST_F(DocumentTest, ALinkedDocumentIsWrittenThroughItsLink) {
  writeFile(path("real.txt"), "old");
  // Putting a new file in the place of the link's name would turn the link into a plain file and
  // leave real.txt at "old"; the two checks at the end cover both.
  ASSERT_TRUE(QFile::link(path("real.txt"), path("link.txt")));
  TextDocument document;
  document.read(url("link.txt"), QStringLiteral("text/plain"));
  document.setFileUrl(url("link.txt"));
  document.contents = "new";
  ASSERT_TRUE(document.save());
  EXPECT_TRUE(QFileInfo(path("link.txt")).isSymLink());
  EXPECT_EQ(readAll(path("real.txt")), "new");
}

class Controller : public DocumentController {
 public:
  using DocumentController::DocumentController;
  // The file type of each document at the moment it is added, in order, so the type has to be set
  // before addDocument() is called.
  std::vector<QString> added;

  void addDocument(std::shared_ptr<Document> document) override {
    // Noted before the pointer is moved on. The call to the base class has to stay, or documents()
    // would never list the document.
    added.push_back(document->fileType());
    DocumentController::addDocument(std::move(document));
  }
};

class DocumentControllerTest : public DocumentTest {
 protected:
  // The controller is given the defaults, so these are declared and thus built first; the folder
  // they are stored in comes from the base class and is there before both.
  DocumentControllerTest() : defaults(folder.filePath(QStringLiteral("defaults"))), controller(defaults) {
    controller.registerType(QStringLiteral("text/plain"), [] { return std::make_shared<TextDocument>(); });
  }

  platform::UserDefaults defaults;
  Controller controller;
};

// The shared controller is the installed one; an installation within
// another gives the outer one back when it ends, and the process's own comes
// back after both.
TEST_F(DocumentControllerTest, TheInstalledControllerIsTheSharedOneUntilItsInstallationEnds) {
  // The process's own controller, kept by address to recognise it at the end.
  DocumentController* const before = &DocumentController::shared();
  ASSERT_NE(before, &controller);
  {
    const DocumentController::Installation installed(controller);
    EXPECT_EQ(&DocumentController::shared(), &controller);
    {
      Controller inner(defaults);
      // Declared after `inner` and so destroyed before it: the installation ends while the
      // controller it installed is still alive.
      const DocumentController::Installation innerInstalled(inner);
      EXPECT_EQ(&DocumentController::shared(), &inner);
    }
    EXPECT_EQ(&DocumentController::shared(), &controller);
  }
  EXPECT_EQ(&DocumentController::shared(), before);
}

TEST_F(DocumentControllerTest, OpensByTypeOnceAndReportsWhatItCannotOpen) {
  writeFile(path("one.txt"), "1");
  writeFile(path("pic.png"), "\x89PNG\r\n\x1a\n");
  // The folder has to exist for "sub/../one.txt" further down to be a valid path on disk.
  QDir(folder.path()).mkdir(QStringLiteral("sub"));

  Document* first = nullptr;
  // The pointer stays usable after the callback because the controller keeps the document in its
  // list.
  controller.openDocument(url("one.txt"), false, [&](Document* d, bool alreadyOpen, auto error) {
    first = d;
    EXPECT_FALSE(alreadyOpen);
    EXPECT_FALSE(error);
  });
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(static_cast<TextDocument*>(first)->contents, "1");

  // Another spelling of the same file finds the open document.
  controller.openDocument(QUrl::fromLocalFile(path("sub/../one.txt")), false,
                          [&](Document* d, bool alreadyOpen, auto) {
                            EXPECT_EQ(d, first);
                            EXPECT_TRUE(alreadyOpen);
                          });

  // Two ways to fail: pic.png has no registered type, as the fixture knows only text/plain, and
  // missing.txt has no file. Both have to name the file in the message and give no document.
  for (const char* name : {"pic.png", "missing.txt"}) {
    SCOPED_TRACE(name);
    std::optional<DocumentError> failure;
    controller.openDocument(url(QString::fromLatin1(name)), false, [&](Document* d, bool, auto error) {
      EXPECT_EQ(d, nullptr);
      failure = error;
    });
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->message().contains(QString::fromLatin1(name)));
  }
  // Four calls to openDocument() leave one document: the second found the first one's, and the
  // failures added nothing.
  EXPECT_EQ(controller.documents().size(), 1u);
  EXPECT_EQ(controller.added, std::vector<QString>{QStringLiteral("text/plain")});
}

TEST_F(DocumentControllerTest, RecentDocumentsAreNewestFirstWithoutDuplicatesAndCapped) {
  for (int index = 0; index < 12; ++index)
    controller.noteNewRecentDocumentUrl(url(QStringLiteral("f%1").arg(index)));
  // Neither "sub" nor "f5" exists in this test, so the two spellings have to be matched from the
  // path's text and not by looking at the disk. f5 moves to the front, ahead of f11, the newest
  // until then, and must not stay at its old place as well.
  controller.noteNewRecentDocumentUrl(QUrl::fromLocalFile(path("sub/../f5")));
  const QList<QUrl> recent = controller.recentDocumentUrls();
  ASSERT_EQ(recent.size(), DocumentController::kMaximumRecentDocumentCount);
  EXPECT_EQ(recent[0].fileName(), QStringLiteral("f5"));
  EXPECT_EQ(recent[1].fileName(), QStringLiteral("f11"));
  EXPECT_EQ(std::ranges::count_if(recent, [](const QUrl& u) { return u.fileName() == QLatin1String("f5"); }),
            1);

  // Reads the same settings file through a second object while the first is alive, so the list
  // must already be written and not wait for a destructor.
  platform::UserDefaults reread(folder.filePath(QStringLiteral("defaults")));
  EXPECT_EQ(Controller(reread).recentDocumentUrls(), recent);
  controller.clearRecentDocuments();
  EXPECT_TRUE(controller.recentDocumentUrls().isEmpty());
}

// A document with one window, for close routing.
class WindowedDocument : public TextDocument {
 public:
  // The controller takes over the plain widget, and the document takes over the controller.
  void makeWindowControllers() override {
    addWindowController(std::make_unique<WindowController>(std::make_unique<QWidget>()));
  }
};

TEST_F(DocumentControllerTest, ClosingTheWindowAsksTheDocumentAndRemovesIt) {
  // Registered a second time for the same type: the later factory has to win over the fixture's,
  // or the document would have no window.
  controller.registerType(QStringLiteral("text/plain"), [] { return std::make_shared<WindowedDocument>(); });
  writeFile(path("w.txt"), "w");
  Document* document = nullptr;
  controller.openDocument(url("w.txt"), true, [&](Document* d, bool, auto) { document = d; });
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(document->windowControllers().size(), 1u);
  QWidget* window = document->windowControllers().front()->window();
  EXPECT_EQ(WindowController::of(window), document->windowControllers().front());
  EXPECT_TRUE(window->isVisible());
  // Without an edit the window would close at once and the scripted answers would never be used.
  document->updateChangeCount(Document::ChangeType::done);

  alerts.answers = {1};  // cancel
  // The close goes through the window, not through the document, so the refusal has to travel back
  // and keep the window open and the document listed.
  window->close();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(controller.documents().size(), 1u);
  EXPECT_EQ(alerts.windows.back(), window);  // a sheet on the document's window

  QSignalSpy removed(&controller, &DocumentController::documentRemoved);
  alerts.answers = {2};  // don't save
  // Neither `document` nor `window` is used after this, since closing gives them up.
  window->close();
  EXPECT_EQ(removed.count(), 1);
  EXPECT_TRUE(controller.documents().empty());
  // Objects released with deleteLater() wait for an event loop, which the test does not run, so
  // they are deleted here while the controller and the fixture still exist.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
