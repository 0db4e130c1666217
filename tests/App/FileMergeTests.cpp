/*
 * Tests the merge of two shelf entries from reading the sides, through the window that shows them,
 * to the document that saves and closes. Sides are read in the background, so most tests use a
 * helper that builds a document with its window, sets the entries and waits for the load to end.
 * The merged text lives in the middle pane; after a refused load or for binary sides that pane is
 * null and a save writes nothing. Alerts and file panels take scripted answers, which have to be
 * set before the call that asks.
 */
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Kit/compare/ChangeSummaryToolbarItem.h"
#include "Keel2Kit/compare/HUDState.h"
#include "Keel2Kit/compare/Keel2HUDView.h"
#include "Keel2Kit/compare/Keel2ViewController.h"
#include "Keel2Kit/compare/TrackingSegmentedControl.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/MergeToolTextViewController.h"
#include "Keel2Kit/window/MergeToolToolbarController.h"
#include "app/documents/DocumentController.h"
#include "app/merge/FileMergeDocument.h"
#include "app/merge/FileMergeInput.h"
#include "app/merge/FileMergeWindowController.h"
#include "app/shelf/ComparisonPathControl.h"
#include "app/shell/ApplicationDocuments.h"
#include "platform/FileWriter.h"
#include "platform/ui/commands/CommandRouter.h"
#include "tests/App/AppTestSupport.h"
#include "tests/PlatformUi/ScriptedDialogs.h"
#include "tests/common/FullDisk.h"

#include "Keel2Kit/compare/OneTwoWayTabViewController.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>

using namespace vantry;
using namespace vantry::app;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// Files in a folder that does not count as temporary, and one that does.
class FileMergeTest : public ::testing::Test {
 protected:
  FileMergeTest()
      : folder(vantry::app::test::nonTemporaryFolder() + QStringLiteral("/file-merge-XXXXXX")),
        temporaryFolder(vantry::app::test::temporaryItemFolderPattern()) {}

  ShelfEntry file(const QString& name, const QByteArray& bytes, const QTemporaryDir& in) const {
    const QString path = QDir(in.path()).filePath(name);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return ShelfEntry::file(QUrl::fromLocalFile(path));
  }
  ShelfEntry file(const QString& name, const QByteArray& bytes) const { return file(name, bytes, folder); }
  // Builds an entry for a path and creates nothing there. It therefore also serves for a folder or
  // a pipe made beforehand, which file() would try to open and write.
  ShelfEntry missing(const QString& name) const {
    return ShelfEntry::file(QUrl::fromLocalFile(QDir(folder.path()).filePath(name)));
  }

  // A document with its window, its sides set and its merge loaded.
  std::shared_ptr<FileMergeDocument> merge(const ShelfEntry& a, const ShelfEntry& b) {
    auto document = std::make_shared<FileMergeDocument>();
    // The window controller does the loading and signals its end, so it has to exist before the
    // entries are set.
    document->makeWindowControllers();
    FileMergeWindowController* controller = document->mergeWindowController();
    QSignalSpy finished(controller, &FileMergeWindowController::loadDidFinish);
    document->setEntries(a, b);
    // Setting the entries need not start a load, for instance with one entry on both sides;
    // waiting without this check would then last the full 20 seconds.
    if (controller->isLoading()) {
      EXPECT_TRUE(finished.wait(20000));
    }
    QApplication::processEvents();
    return document;
  }

  QTemporaryDir folder;
  QTemporaryDir temporaryFolder;  // inside the application's own private folder
  vantry::test::ScriptedAlerts alerts;
};

}  // namespace

TEST_F(FileMergeTest, TheInputIsBothSidesWrittenBackAsSideBWasRead) {
  struct Case {
    const char* name;
    ShelfEntry a;
    ShelfEntry b;
    QString left;
    QString right;
    QString encoding;  // the description of the output encoding
    QByteArray mark;
    bool isCRLF;
    bool endsWithNewline;
  };
  // The literal is split where a hex escape is followed by "e" or "a". Those are hex digits too,
  // so "\xE9e" would be read as one longer escape.
  const QByteArray latin1 =
      "caf\xE9 cr\xE8me br\xFBl\xE9"
      "e, na\xEFve fa\xE7"
      "ade\r\nsecond line\r\n";
  // The format follows B alone. In the first row A ends with a line end and B does not, so
  // endsWithNewline is false; in the second A is Latin-1, but B is a clipping and the output is
  // UTF-8.
  const std::vector<Case> cases = {
      {"a clipping and a UTF-8 file", ShelfEntry::clipping(s("one\n")), file(s("b.txt"), "one\ntwo"),
       s("one\n"), s("one\ntwo"), s("UTF-8"), QByteArray(), false, false},
      {"a file and a clipping: UTF-8 whatever A is", file(s("a.txt"), latin1),
       ShelfEntry::clipping(s("x\r\ny\r\n")),
       s("caf\u00E9 cr\u00E8me br\u00FBl\u00E9e, na\u00EFve fa\u00E7ade\r\nsecond line\r\n"), s("x\r\ny\r\n"),
       s("UTF-8"), QByteArray(), true, true},
      {"B in Latin-1 with CR LF", ShelfEntry::clipping(s("x\n")), file(s("l.txt"), latin1), s("x\n"),
       s("caf\u00E9 cr\u00E8me br\u00FBl\u00E9e, na\u00EFve fa\u00E7ade\r\nsecond line\r\n"),
       s("Detected(ISO-8859-1)"), QByteArray(), true, true},
      {"B in UTF-8 with its mark", ShelfEntry::clipping(s("x\n")), file(s("m.txt"), "\xEF\xBB\xBFmarked\n"),
       s("x\n"), s("marked\n"), s("UTF-8"), "\xEF\xBB\xBF", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // read() gives either a text merge or a binary side; std::get throws for the latter, which
    // fails the test here.
    const FileMergeInput input = std::get<FileMergeInput>(FileMergeInput::read(c.a, c.b));
    EXPECT_EQ(input.left, c.left);
    EXPECT_EQ(input.right, c.right);
    EXPECT_EQ(input.format.encoding.description(), c.encoding);
    // An encoding without a mark holds no value, which is compared as an empty array.
    EXPECT_EQ(input.format.encoding.byteOrderMark().value_or(QByteArray()), c.mark);
    EXPECT_EQ(input.format.isCRLF, c.isCRLF);
    EXPECT_EQ(input.format.endsWithNewline, c.endsWithNewline);
  }
}

TEST_F(FileMergeTest, ASideWithoutTextRefusesTheMergeNamingTheSideAndTheFile) {
  QDir(folder.path()).mkdir(s("folder"));
  // Opening a pipe for reading normally blocks until a writer comes, so a prompt refusal also
  // shows that read() did not wait for one.
  ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(s("pipe"))).constData(), 0600), 0);
  struct Case {
    const char* name;
    ShelfEntry a;
    ShelfEntry b;
    QString side;
    QString fileName;
  };
  // The device row needs a refusal before the end of the data, since reading /dev/zero until it
  // ends would never return.
  const std::vector<Case> cases = {
      {"B is gone", ShelfEntry::clipping(s("x\n")), missing(s("gone.txt")), s("Side B"), s("gone.txt")},
      {"A is a folder", missing(s("folder")), ShelfEntry::clipping(s("x\n")), s("Side A"), s("folder")},
      {"A is a named pipe nobody writes to", missing(s("pipe")), ShelfEntry::clipping(s("x\n")), s("Side A"),
       s("pipe")},
      {"B is an endless device", ShelfEntry::clipping(s("x\n")),
       ShelfEntry::file(QUrl::fromLocalFile(s("/dev/zero"))), s("Side B"), s("zero")},
      {"B cannot be decoded", ShelfEntry::clipping(s("x\n")),
       file(s("odd.txt"), QByteArray("\xFF\xFE\x41", 3)), s("Side B"), s("odd.txt")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      FileMergeInput::read(c.a, c.b);
      // Reached only when read() did not throw. An exception of another type is not caught below
      // and fails the test as well.
      ADD_FAILURE() << "merged";
    } catch (const FileMergeError& error) {
      EXPECT_TRUE(error.reason().contains(c.side)) << error.reason().toStdString();
      EXPECT_TRUE(error.reason().contains(c.fileName)) << error.reason().toStdString();
    }
  }
}

TEST_F(FileMergeTest, ANamedPipeAsSideBIsRefusedInItsWindowWithoutTheMainThreadOpeningIt) {
  // Opening a pipe nobody writes to waits for a writer: the window must
  // not, neither to read the side nor to remember the file it stands for.
  ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(s("pipe"))).constData(), 0600), 0);
  std::shared_ptr<FileMergeDocument> document = merge(ShelfEntry::clipping(s("a\n")), missing(s("pipe")));
  FileMergeWindowController* controller = document->mergeWindowController();
  // A reader stuck on the pipe would have kept the load running and shown up as a timeout in
  // merge().
  EXPECT_FALSE(controller->isLoading());
  // The refusal is optional, so the test ends here if there is none and the lines below never
  // dereference an empty one.
  ASSERT_TRUE(controller->refusal());
  EXPECT_TRUE(controller->refusal()->reason().contains(s("Side B")))
      << controller->refusal()->reason().toStdString();
  EXPECT_TRUE(controller->refusal()->reason().contains(s("pipe")));
  document->close();
}

// A side whose bytes are no text (a NUL among the first 8,000) makes the
// merge show the pair as a comparison of them shows it: the binary view,
// nothing to choose, no save; the files stay as they were.
TEST_F(FileMergeTest, BinarySidesShowTheBinaryViewWithNothingToChooseOrSave) {
  // The length is given because the data holds NUL bytes. Without it the array would end after its
  // first 8 bytes, before the first NUL, and would no longer count as binary.
  const QByteArray png("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16);
  struct Case {
    const char* name;
    ShelfEntry a;
    ShelfEntry b;
    std::optional<QString> binary;  // the side named, none for a text merge
  };
  // With images on both sides the first one is named, so a.png and not b.png. In the last row the
  // NUL stands at index 8000, just behind the bytes at indexes 0 to 7999 that are looked at, so
  // the pair is merged as text.
  const std::vector<Case> cases = {
      {"two images", file(s("a.png"), png), file(s("b.png"), png + "x"), s("a.png")},
      {"text against an image", file(s("a.txt"), "one\n"), file(s("c.png"), png), s("c.png")},
      {"an image against a clipping", file(s("d.png"), png), ShelfEntry::clipping(s("one\n")), s("d.png")},
      {"a NUL past the first 8,000 bytes", file(s("b.txt"), "one\n"),
       file(s("late.txt"), QByteArray(8000, 'a') + '\0'), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = FileMergeInput::read(c.a, c.b);
    const auto* binary = std::get_if<BinarySide>(&read);
    // A mismatch ends the test, so wherever the pointer is set the row's optional name holds a
    // value and can be dereferenced.
    ASSERT_EQ(binary != nullptr, c.binary.has_value());
    if (binary) {
      EXPECT_EQ(binary->fileName, *c.binary);
    }

    // A clipping has no file behind it and gives an empty array both before and after, so its
    // comparison holds without touching the disk.
    const auto bytes = [](const ShelfEntry& entry) {
      if (!entry.url()) return QByteArray();
      QFile in(entry.url()->toLocalFile());
      return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    const QByteArray aBefore = bytes(c.a);
    const QByteArray bBefore = bytes(c.b);
    std::shared_ptr<FileMergeDocument> document = merge(c.a, c.b);
    FileMergeWindowController* controller = document->mergeWindowController();
    Keel2ViewController* keel2 = controller->keel2ViewController();
    EXPECT_EQ(controller->showsBinary(), c.binary.has_value());
    EXPECT_FALSE(controller->refusal());
    EXPECT_EQ(keel2->oneTwoWayTabViewController()->selectedTab() == OneTwoWayTabViewController::binary,
              c.binary.has_value());
    EXPECT_EQ(keel2->pane(MergePane::middle) != nullptr, !c.binary) << "panes to choose in";
    EXPECT_EQ(controller->toolbarController()->chooseControl()->isEnabled(), !c.binary);
    // Validation is asked separately from sending: the command has to be shown as disabled, not
    // merely fail when it is used.
    const platform::ui::CommandItemState save = platform::ui::CommandRouter::shared().validate(
        {FileMergeDocument::kSaveDocumentCommand, {}, {}}, controller->window());
    EXPECT_EQ(save.enabled, !c.binary);
    if (c.binary) {
      vantry::test::ScriptedFilePanel panel;
      // Where B is a clipping, as in the third row, A's file is taken instead. A save that went
      // through by mistake would overwrite an input and be caught by the byte comparisons below.
      panel.saveChoice = c.b.url() ? *c.b.url() : *c.a.url();  // over a side, were it asked
      std::optional<bool> saved;
      platform::ui::CommandRouter::shared().send({FileMergeDocument::kSaveDocumentCommand, {}, {}},
                                                 controller->window());
      // Calls the document directly as well, past the router. The callback has to run and report
      // false; were it left out, the optional would stay empty and the check would fail.
      document->saveDocument([&](bool done) { saved = done; });
      EXPECT_EQ(saved, false);
      EXPECT_TRUE(panel.savesShown.empty()) << "no place is asked for";
      EXPECT_TRUE(alerts.shown.empty());
    }
    EXPECT_EQ(bytes(c.a), aBefore);
    EXPECT_EQ(bytes(c.b), bBefore);
    document->close();
  }
  // Started as a comparison starts a merge, it shows rather than closing
  // unseen as a refused merge does.
  auto started = std::make_shared<FileMergeDocument>();
  ASSERT_TRUE(started->startMerge(cases[0].a, cases[0].b, s("Merged")));
  FileMergeWindowController* controller = started->mergeWindowController();
  QSignalSpy finished(controller, &FileMergeWindowController::loadDidFinish);
  if (controller->isLoading()) {
    ASSERT_TRUE(finished.wait(20000));
  }
  QApplication::processEvents();
  EXPECT_TRUE(controller->window()->isVisible());
  EXPECT_TRUE(controller->showsBinary());
  started->close();
}

TEST_F(FileMergeTest, TheFileTypeFollowsBsExtensionOrAsWhenBIsAClipping) {
  struct Case {
    const char* name;
    ShelfEntry a;
    ShelfEntry b;
    QString type;
  };
  const QString untouched = DocumentController::kMergeTextTypeName;
  // B decides when it is a file: b.html gives text/html although A is a C source. A's extension
  // counts only when B is a clipping, and two clippings leave the type as it was.
  const std::vector<Case> cases = {
      {"B a file", file(s("a.c"), "a\n"), file(s("b.html"), "b\n"), s("text/html")},
      {"B a clipping", file(s("a.c"), "a\n"), ShelfEntry::clipping(s("b\n")), s("text/x-csrc")},
      {"both clippings", ShelfEntry::clipping(s("a\n")), ShelfEntry::clipping(s("b\n")), untouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The document has no window here, so the type must come from setEntries() itself and not from
    // a finished load.
    FileMergeDocument document;
    document.setFileType(untouched);
    EXPECT_FALSE(document.isEdited());
    document.setEntries(c.a, c.b);
    EXPECT_EQ(document.fileType(), c.type);
    EXPECT_FALSE(document.isEdited()) << "nothing changed that a close would lose";
  }
}

TEST_F(FileMergeTest, TheTypeIsMadeUntitledOnlyAndNeverOpensAFile) {
  platform::UserDefaults defaults(folder.filePath(s("defaults.ini")));
  // A controller of its own, with settings in the test folder, keeps the registration away from
  // the shared one.
  DocumentController controller(defaults);
  registerApplicationDocuments(controller);
  const DocumentController::DocumentFactory factory =
      controller.documentClassForType(DocumentController::kMergeTextTypeName);
  ASSERT_TRUE(factory);
  std::shared_ptr<platform::ui::Document> made = factory();
  ASSERT_NE(dynamic_cast<FileMergeDocument*>(made.get()), nullptr);
  const ShelfEntry saved = file(s("merged.txt"), "merged\n");
  // The file exists and is readable and the type is the document's own, so the exception shows
  // that a merge refuses to be read from a file at all.
  EXPECT_THROW(made->read(*saved.url(), DocumentController::kMergeTextTypeName), platform::ui::DocumentError);
  // Finding a type by contents must not lead to a merge either, be it for plain text, an empty
  // file or the a.vantry name.
  for (const QString& name : {s("merged.txt"), s("empty"), s("a.vantry")}) {
    SCOPED_TRACE(name.toStdString());
    const ShelfEntry entry = file(name, name == s("empty") ? QByteArray() : QByteArray("x\n"));
    EXPECT_NE(controller.typeForContents(*entry.url()), DocumentController::kMergeTextTypeName);
  }
}

TEST_F(FileMergeTest, SavingWithoutALoadedMergeFailsAndWritesNothing) {
  const QString target = folder.filePath(s("merged.txt"));
  {
    FileMergeDocument document;
    EXPECT_FALSE(document.saveAs(QUrl::fromLocalFile(target), s("text/plain"))) << "no window";
  }
  EXPECT_EQ(alerts.shown.size(), 1u) << "the failed save is told";
  // Cleared so that the next count covers the refusal alone.
  alerts.shown.clear();
  // A refused merge loads nothing to save either.
  std::shared_ptr<FileMergeDocument> document = merge(ShelfEntry::clipping(s("a\n")), missing(s("gone.txt")));
  ASSERT_EQ(alerts.shown.size(), 1u) << "the refusal is told";
  EXPECT_TRUE(alerts.shown[0].informativeText.contains(s("gone.txt")));
  EXPECT_EQ(document->mergeWindowController()->keel2ViewController()->pane(MergePane::middle), nullptr);
  EXPECT_FALSE(document->saveAs(QUrl::fromLocalFile(target), s("text/plain")));
  // Both attempts used the same target, so this one check covers the document without a window and
  // the refused merge.
  EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(FileMergeTest, SavingOverBAsksFirstWhenAnotherProgramChangedIt) {
  // The values are the indexes of the alert's buttons as the script answers them: 0 saves anyway,
  // 1 cancels.
  enum { saveAnyway, cancel };
  struct Case {
    const char* name;
    QByteArray meanwhile;  // what another program writes to B after the merge opened; empty: nothing
    std::vector<int> answers;
    bool asks;
    bool saved;
  };
  const std::vector<Case> cases = {
      {"B unchanged", {}, {}, false, true},
      {"B changed: Cancel", "theirs\n", {cancel}, true, false},
      {"B changed: Save Anyway", "theirs\n", {saveAnyway}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each row, because the row that cancels leaves "theirs" in the file.
    const ShelfEntry b = file(s("b.txt"), "one\ntwo\n");
    std::shared_ptr<FileMergeDocument> document = merge(ShelfEntry::clipping(s("one\n")), b);
    ASSERT_NE(document->mergeWindowController()->keel2ViewController()->pane(MergePane::middle), nullptr);
    // Marks the document edited without touching its text, so a completed save writes exactly what
    // B held when it was read.
    document->updateChangeCount(platform::ui::Document::ChangeType::done);
    if (!c.meanwhile.isEmpty()) {
      // Changes B after the merge has read it, which is the state that the question before saving
      // is about.
      QFile out(b.url()->toLocalFile());
      ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
      out.write(c.meanwhile);
    }
    vantry::test::ScriptedFilePanel panel;
    panel.saveChoice = *b.url();  // the name the panel proposes
    alerts.shown.clear();
    alerts.answers.assign(c.answers.begin(), c.answers.end());
    std::optional<bool> saved;
    document->saveDocument([&](bool done) { saved = done; });
    EXPECT_EQ(saved, c.saved);
    ASSERT_EQ(alerts.shown.size(), c.asks ? 1u : 0u);
    if (c.asks) {
      EXPECT_TRUE(alerts.shown[0].messageText.contains(s("changed by another application")));
    }
    QFile in(b.url()->toLocalFile());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // After Cancel the other program's bytes are still there and the merge stays edited; after
    // Save Anyway they are replaced by the merge's "one" and "two".
    EXPECT_EQ(in.readAll(), c.saved ? QByteArray("one\ntwo\n") : c.meanwhile);
    EXPECT_EQ(document->isEdited(), !c.saved);
  }
}

TEST_F(FileMergeTest, AWriteThatFailsKeepsBAndTheMergeOpen) {
  const ShelfEntry b = file(s("b.txt"), "one\ntwo\n");
  std::shared_ptr<FileMergeDocument> document = merge(file(s("a.txt"), "one\n"), b);
  document->updateChangeCount(platform::ui::Document::ChangeType::done);
  vantry::test::ScriptedFilePanel panel;
  panel.saveChoice = *b.url();
  alerts.shown.clear();
  alerts.answers = {0};  // Save
  std::optional<bool> closes;
  {
    // Limited to the closing, so the file is read back after the simulated full disk has ended.
    const vantry::test::FullDisk diskFull;
    document->canClose([&](bool mayClose) { closes = mayClose; });
  }
  // The answer was Save, but a save that failed has to keep the document open, or the edits would
  // be lost with it.
  EXPECT_EQ(closes, false);
  ASSERT_EQ(alerts.shown.size(), 2u) << "the close alert, then the failed save";
  EXPECT_EQ(alerts.shown[1].messageText, s("The document \u201Cb.txt\u201D could not be saved."));
  QFile in(b.url()->toLocalFile());
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  // If B were truncated before the failing write, it would be empty or cut short here.
  EXPECT_EQ(in.readAll(), "one\ntwo\n");
  EXPECT_TRUE(document->isEdited());
  EXPECT_TRUE(document->fileUrl().isEmpty()) << "still the untitled merge";
}

TEST_F(FileMergeTest, TheHeadingsSayWhereEachSideComesFrom) {
  struct Case {
    const char* name;
    ShelfEntry entry;
    bool hasPath;
    bool isClipping;
    bool isTemporary;
  };
  // A temporary file does have a path, but the heading does not show it: hasPath is false, and the
  // temporary image and label appear in its place.
  const std::vector<Case> cases = {
      {"a clipping", ShelfEntry::clipping(s("x\n")), false, true, false},
      {"a file", file(s("kept.txt"), "kept\n"), true, false, false},
      {"a temporary file", file(s("temp.txt"), "temp\n", temporaryFolder), false, false, true},
  };
  const ShelfEntry other = file(s("other.txt"), "other\n");
  for (const Case& c : cases) {
    // Both sides are tried, since each has a heading of its own; the other side is an ordinary
    // file that is the same in every row.
    for (ComparisonSide side : {ComparisonSide::a, ComparisonSide::b}) {
      SCOPED_TRACE(std::string(c.name) + (side == ComparisonSide::a ? " on A" : " on B"));
      std::shared_ptr<FileMergeDocument> document =
          side == ComparisonSide::a ? merge(c.entry, other) : merge(other, c.entry);
      const FileMergeWindowController::Heading& heading = document->mergeWindowController()->heading(side);
      EXPECT_EQ(heading.pathControl->url(), c.hasPath ? *c.entry.url() : QUrl());
      // isVisibleTo() tells whether the widget would appear along with its parent, so the answer
      // does not depend on the window being on screen.
      EXPECT_EQ(heading.textImage->isVisibleTo(heading.pathControl->parentWidget()), c.isClipping);
      EXPECT_EQ(heading.textLabel->isVisibleTo(heading.pathControl->parentWidget()), c.isClipping);
      EXPECT_EQ(heading.temporaryImage->isVisibleTo(heading.pathControl->parentWidget()), c.isTemporary);
      EXPECT_EQ(heading.temporaryLabel->isVisibleTo(heading.pathControl->parentWidget()), c.isTemporary);
      EXPECT_EQ(!heading.temporaryImage->pixmap().isNull(), c.isTemporary);
    }
  }
}

TEST_F(FileMergeTest, NavigationIsOfferedOnlyWhenTheTextsDiffer) {
  struct Case {
    const char* name;
    QString a;
    QString b;
    bool navigates;
  };
  // In the second row the texts are equal but the entries differ, so the three panes are still
  // loaded and only the navigation is disabled.
  const std::vector<Case> cases = {
      {"different texts", s("one\ntwo\nthree\n"), s("one\n2\nthree\n"), true},
      {"the same text in two entries", s("same\n"), s("same\n"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<FileMergeDocument> document =
        merge(ShelfEntry::clipping(c.a), file(s("b.txt"), c.b.toUtf8()));
    FileMergeWindowController* controller = document->mergeWindowController();
    ASSERT_NE(controller->keel2ViewController()->pane(MergePane::middle), nullptr) << "three panes";
    EXPECT_EQ(controller->toolbarController()->navControl()->isEnabled(), c.navigates);
    // The loading state has to end even when there is no change to show.
    EXPECT_FALSE(controller->keel2ViewController()->hud()->state().isLoading());
  }
}

TEST_F(FileMergeTest, OneEntryOnBothSidesLoadsNothing) {
  const ShelfEntry entry = file(s("same.txt"), "same\n");
  auto document = std::make_shared<FileMergeDocument>();
  document->makeWindowControllers();
  // The same entry twice differs from equal text in two entries: no load starts at all, so there
  // is no signal to wait for and no pane is made.
  document->setEntries(entry, entry);
  FileMergeWindowController* controller = document->mergeWindowController();
  EXPECT_FALSE(controller->isLoading());
  EXPECT_FALSE(controller->keel2ViewController()->hud()->state().isLoading());
  EXPECT_EQ(controller->keel2ViewController()->pane(MergePane::middle), nullptr);
}

TEST_F(FileMergeTest, ANewerLoadSupersedesTheOneInProgress) {
  auto document = std::make_shared<FileMergeDocument>();
  document->makeWindowControllers();
  FileMergeWindowController* controller = document->mergeWindowController();
  // Set before either load starts, so the count at the end covers both of them.
  QSignalSpy finished(controller, &FileMergeWindowController::loadDidFinish);
  document->setEntries(ShelfEntry::clipping(s("a\nb\n")), file(s("b.txt"), "a\nc\n"));
  // The first load has to be running still, or the reload below would supersede nothing.
  ASSERT_TRUE(controller->isLoading());
  EXPECT_TRUE(controller->keel2ViewController()->hud()->state().isLoading());
  controller->reload();
  ASSERT_TRUE(finished.wait(20000));
  // Gives a late result of the first load the chance to arrive before the signals are counted.
  QApplication::processEvents();
  EXPECT_EQ(finished.size(), 1) << "the first load's result is dropped";
  EXPECT_FALSE(controller->isLoading());
  EXPECT_FALSE(controller->keel2ViewController()->hud()->state().isLoading());
  ASSERT_NE(controller->keel2ViewController()->pane(MergePane::middle), nullptr);
}

TEST_F(FileMergeTest, TheChangeSummaryCountsTheMergesOwnChanges) {
  std::shared_ptr<FileMergeDocument> document = merge(
      ShelfEntry::clipping(s("one\ntwo\nthree\nfour\nfive\n")), file(s("b.txt"), "one\n2\nthree\nfour\n5\n"));
  FileMergeWindowController* controller = document->mergeWindowController();
  EXPECT_EQ(controller->changeCount(), 2);
  Keel2ViewController* keel2 = controller->keel2ViewController();
  keel2->nextChange();
  // The summary is read only after the queued events have run. No change is selected after
  // loading, so the first step leads to change 1 and not to change 2.
  QApplication::processEvents();
  EXPECT_EQ(controller->changeSummary()->text(), s("Change 1 of 2"));
  keel2->nextChange();
  QApplication::processEvents();
  EXPECT_EQ(controller->changeSummary()->text(), s("Change 2 of 2"));
}

TEST_F(FileMergeTest, ClosingAsksOnceAndOnlyAboutUnsavedWork) {
  // The values are the indexes of the close alert's buttons: 0 saves, 1 cancels, 2 closes without
  // saving.
  enum { save, cancel, dontSave };
  enum class Before { nothing, edit, editAndSave };
  struct Case {
    const char* name;
    Before before;
    std::vector<int> answers;  // one for each question shown
    bool closes;
    QByteArray written;  // the saved merge; empty: none
  };
  // The last row expects no question: its file comes from the save made before closing, and the
  // document has not been edited since.
  const std::vector<Case> cases = {
      {"untouched", Before::nothing, {}, true, {}},
      {"edited: Save", Before::edit, {save}, true, "zero one\ntwo\n"},
      {"edited: Don't Save", Before::edit, {dontSave}, true, {}},
      {"edited: Cancel", Before::edit, {cancel}, false, {}},
      {"saved since the edit", Before::editAndSave, {}, true, "zero one\ntwo\n"},
  };
  const QString target = folder.filePath(s("merged.txt"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A file left by an earlier row would otherwise be taken for this row's output, for example
    // where Don't Save expects none.
    QFile::remove(target);
    std::shared_ptr<FileMergeDocument> document =
        merge(ShelfEntry::clipping(s("one\n")), file(s("b.txt"), "one\ntwo\n"));
    FileMergeWindowController* controller = document->mergeWindowController();
    ASSERT_NE(controller->keel2ViewController()->pane(MergePane::middle), nullptr);
    vantry::test::ScriptedFilePanel panel;
    panel.saveChoice = QUrl::fromLocalFile(target);
    if (c.before != Before::nothing) {
      MergeToolTextView* middle = controller->keel2ViewController()->pane(MergePane::middle)->textView();
      middle->setSelectedRange({0, 0});
      // The middle pane starts with B's text, so inserting at position 0 turns "one" and "two"
      // into "zero one" and "two", the bytes expected after a save.
      middle->insertText(s("zero "));
    }
    if (c.before == Before::editAndSave) {
      std::optional<bool> saved;
      document->saveDocument([&](bool done) { saved = done; });
      ASSERT_EQ(saved, true);
    }
    // Cleared after the optional save, so that only questions asked by the closing itself are
    // counted.
    alerts.shown.clear();
    alerts.answers.assign(c.answers.begin(), c.answers.end());
    QSignalSpy closed(document.get(), &platform::ui::Document::closed);
    controller->performClose();
    EXPECT_EQ(alerts.shown.size(), c.answers.size());
    EXPECT_EQ(closed.size(), c.closes ? 1 : 0);
    QFile in(target);
    EXPECT_EQ(in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray(), c.written);
    // Cancel leaves the document open, so it is closed here before the next row starts.
    if (!c.closes) document->close();
  }
}

TEST_F(FileMergeTest, TheTitleIsTheSavedFilesNameAndMarksUnsavedChanges) {
  std::shared_ptr<FileMergeDocument> document =
      merge(ShelfEntry::clipping(s("one\n")), file(s("b.txt"), "one\ntwo\n"));
  FileMergeWindowController* controller = document->mergeWindowController();
  QWidget* window = controller->window();
  window->winId();  // the platform window: its title is the one shown
  const auto expectTitle = [&](const QString& shown, bool modified) {
    // Qt replaces the "[*]" placeholder when it passes the title to the platform window. The shown
    // title is therefore read from windowHandle(), while windowTitle() must still end with the
    // placeholder.
    EXPECT_EQ(window->windowHandle()->title(), shown);
    EXPECT_EQ(window->isWindowModified(), modified);
    EXPECT_TRUE(window->windowTitle().endsWith(s("[*]")));
  };
  {
    SCOPED_TRACE("untitled, untouched");
    expectTitle(s("New Merge"), false);
    // Changes the title of a merge that has no file yet; once saved, the file's name takes its
    // place, as checked further down.
    controller->setUntitledTitle(s("Merged a \u2194 b"));
    expectTitle(s("Merged a \u2194 b"), false);
  }
  MergeToolTextView* middle = controller->keel2ViewController()->pane(MergePane::middle)->textView();
  middle->setSelectedRange({0, 0});
  middle->insertText(s("zero "));
  {
    SCOPED_TRACE("untitled, edited");
    expectTitle(s("Merged a \u2194 b*"), true);
  }
  // A name holding Qt's placeholder shows as it is.
  vantry::test::ScriptedFilePanel panel;
  // Left as it is, the "[*]" inside the name would be taken for the modified mark and vanish from
  // the shown title; Qt shows it literally only when it is doubled.
  panel.saveChoice = QUrl::fromLocalFile(folder.filePath(s("kept[*].txt")));
  std::optional<bool> saved;
  document->saveDocument([&](bool done) { saved = done; });
  ASSERT_EQ(saved, true);
  {
    SCOPED_TRACE("saved as");
    expectTitle(s("kept[*].txt"), false);
  }
  // An edit after the save brings back the mark alone: the title keeps the file's name and does
  // not return to the untitled one.
  middle->insertText(s("again "));
  {
    SCOPED_TRACE("saved, edited again");
    expectTitle(s("kept[*].txt*"), true);
  }
  document->close();
}
