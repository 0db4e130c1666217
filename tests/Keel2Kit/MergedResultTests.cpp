/*
 * Checks the bytes that a merge writes. The first tests call MergedResultEncoder and
 * MergedResultFormat directly on tables of segments and texts; the later ones load a merge view,
 * make choices in it and read resultData() from a FakeMergeWindow, in one case through a document
 * that saves to disk. In those, load() comes first and the window is then given the view, since
 * resultData() throws without a view. A conflict has to be the selected one before a choose call
 * settles it. Failures to produce bytes arrive as MergedResultError.
 */
#include "MergeFixture.h"

#include "Keel2Core/merge/MergeEntryPoints.h"
#include "Keel2Kit/documents/MergeToolWindowController.h"
#include "Keel2Kit/documents/MergedResultEncoder.h"
#include "Utilities/TextEncoding.h"
#include "platform/ui/document/Document.h"
#include "tests/PlatformUi/ScriptedDialogs.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace vantry;
using test::MergeSegment;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }
// The size is passed because the UTF-16 literals hold NUL bytes, and a QByteArray made from the
// pointer alone would end at the first one.
QByteArray b(const char* bytes, qsizetype size) { return QByteArray(bytes, size); }

// The encoding a file of these bytes is read with, mark included.
Encoding readFrom(const QByteArray& bytes) {
  // EXPECT_TRUE records a failure but does not return, so the fallback to UTF-8 keeps an empty
  // optional from being dereferenced.
  const std::optional<DecodedText> decoded = decodedText(bytes);
  EXPECT_TRUE(decoded);
  return decoded ? decoded->encoding : Encoding::utf8();
}

MergedResultFormat format(Encoding encoding, bool crlf = false, bool finalNewline = true) {
  MergedResultFormat result;
  result.encoding = std::move(encoding);
  result.isCRLF = crlf;
  result.endsWithNewline = finalNewline;
  return result;
}

TEST(MergedResult, IsWrittenInTheFilesEncodingAndLineEndings) {
  struct Case {
    const char* name;
    std::vector<QString> segments;
    MergedResultFormat format;
    QByteArray expected;
  };
  const Encoding latin1 = Encoding::detected(s("ISO-8859-1"));
  const Encoding sjis = Encoding::detected(s("SHIFT_JIS"));
  // The literal is split after \xFE because a hex escape takes every hex digit that follows it,
  // and the letter a is one.
  const Encoding utf16le =
      readFrom(b("\xFF\xFE"
                 "a\0\n\0",
                 6));
  const Encoding utf16be = readFrom(b("\xFE\xFF\0a\0\n", 6));
  const std::vector<QString> ab = {s("a\n"), s("b\n")};
  // The UTF-16 sizes show what is counted: one mark of 2 bytes and four characters of 2 bytes make
  // 10, so a second mark before the next segment would give 12. Dropping the final newline touches
  // only the end of the last segment: "a\n" and "b\n" become "a\nb", with the break between them
  // kept.
  const std::vector<Case> cases = {
      {"UTF-8", ab, format(Encoding::utf8()), "a\nb\n"},
      {"UTF-8 with a mark", ab, format(readFrom("\xEF\xBB\xBFx\n")),
       "\xEF\xBB\xBF"
       "a\nb\n"},
      {"every U+FEFF taken out", {s("\uFEFFa\n"), s("b\uFEFF\n")}, format(Encoding::utf8()), "a\nb\n"},
      {"CR LF", ab, format(Encoding::utf8(), true), "a\r\nb\r\n"},
      {"a CR LF in the text stays one", {s("a\r\n"), s("b\n")}, format(Encoding::utf8(), true), "a\r\nb\r\n"},
      {"no final newline", ab, format(Encoding::utf8(), false, false), "a\nb"},
      {"no final newline, CR LF", ab, format(Encoding::utf8(), true, false), "a\r\nb"},
      {"Latin-1", {s("caf\u00E9\n")}, format(latin1), "caf\xE9\n"},
      {"Shift_JIS", {s("日本\n"), s("語\n")}, format(sjis), "\x93\xFA\x96\x7B\n\x8C\xEA\n"},
      {"UTF-16 LE, one mark for all pieces", ab, format(utf16le),
       b("\xFF\xFE"
         "a\0\n\0b\0\n\0",
         10)},
      {"UTF-16 BE", ab, format(utf16be), b("\xFE\xFF\0a\0\n\0b\0\n", 10)},
      {"UTF-16 LE, CR LF, no final newline", ab, format(utf16le, true, false),
       b("\xFF\xFE"
         "a\0\r\0\n\0b\0",
         10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compared as hex so that a mismatch in marks, NULs or line ends can be read in the failure
    // message.
    EXPECT_EQ(MergedResultEncoder::data(c.segments, c.format).toHex(' '), c.expected.toHex(' '));
  }
}

TEST(MergedResult, TheFormatIsReadFromTheFilesText) {
  struct Case {
    const char* text;
    bool crlf;
    bool finalNewline;
  };
  // An empty text counts as ending with a newline, so a result written in its format keeps its
  // last line break. A lone CR does not make a file CR LF.
  const std::vector<Case> cases = {
      {"a\nb\n", false, true}, {"a\r\nb", true, false},    {"", false, true},
      {"a\rb\n", false, true}, {"a\r\nb\r\n", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const MergedResultFormat f = MergedResultFormat::of(s(c.text), Encoding::utf8());
    EXPECT_EQ(f.isCRLF, c.crlf);
    EXPECT_EQ(f.endsWithNewline, c.finalNewline);
  }
}

TEST(MergedResult, ACharacterWithoutAFormFailsTheSaveNamingIt) {
  struct Case {
    const char* name;
    std::vector<QString> segments;
    Encoding encoding;
    QString character;
    qsizetype line;
  };
  const std::vector<Case> cases = {
      {"euro sign in Latin-1", {s("a\n"), s("b€c\n")}, Encoding::detected(s("ISO-8859-1")), s("€"), 2},
      {"emoji in Shift_JIS",
       {s("日本\n"), s("x\n"), s("語😀\n")},
       Encoding::detected(s("SHIFT_JIS")),
       s("😀"),
       3},
      {"first character", {s("Ω\n")}, Encoding::detected(s("ISO-8859-1")), s("Ω"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      MergedResultEncoder::data(c.segments, format(c.encoding));
      // The expectations stand in the catch block, so without this line a call that throws nothing
      // would pass.
      ADD_FAILURE() << "no error";
    } catch (const MergedResultError& error) {
      EXPECT_EQ(error.kind(), MergedResultError::Kind::unencodableCharacter);
      EXPECT_EQ(error.character(), c.character);
      EXPECT_EQ(error.line(), c.line);
      EXPECT_TRUE(error.reason().contains(c.character));
    }
  }
}

TEST(MergedResult, AnEncodingThatDoesNotRoundTripIsWrittenOnlyWhenAccepted) {
  // The text "a\n" can be written in Shift_JIS, so the error comes from the round-trip flag alone
  // and not from a character.
  const MergedResultFormat lossy = format(Encoding::detected(s("SHIFT_JIS")).withRoundTrips(false));
  try {
    MergedResultEncoder::data({s("a\n")}, lossy);
    ADD_FAILURE() << "no error";
  } catch (const MergedResultError& error) {
    EXPECT_EQ(error.kind(), MergedResultError::Kind::encodingDoesNotRoundTrip);
  }
  // The third argument accepts the loss, and the same call then gives the bytes.
  EXPECT_EQ(MergedResultEncoder::data({s("a\n")}, lossy, true), QByteArray("a\n"));
}

using test::FakeMergeWindow;

class MergeWindowResult : public test::MergeViewTest {};

TEST_F(MergeWindowResult, IsTheMiddlePaneWithoutItsPlaceholders) {
  FakeMergeWindow window;
  EXPECT_THROW(window.resultData(), MergedResultError);
  load(std::vector<MergeSegment>{
      {SegmentType::context, s("a\n"), s("a\n"), s("a\n")},
      {SegmentType::conflict, s("l\n"), s(""), s("r\n")},
      {SegmentType::context, s("b\n"), s("b\n"), s("b\n")},
  });
  window.view = view.get();
  // The untouched conflict is written as git writes one.
  ASSERT_TRUE(window.middleText());
  // There is one piece for each segment. The conflict was loaded with an empty middle, so the
  // lines between the markers come from its left and right sides.
  EXPECT_EQ(window.middleText()->pieces,
            (std::vector<QString>{s("a\n"), s("<<<<<<<\nl\n=======\nr\n>>>>>>>\n"), s("b\n")}));
  // Segments are numbered from 0, so 1 is the conflict.
  select(1);
  view->chooseBothRightFirst();
  window.crlf = true;
  window.endWithoutNewline();
  // The choice puts "r\n" before "l\n", each LF is written as CR LF, and the break after b is
  // dropped.
  EXPECT_EQ(window.resultData(), QByteArray("a\r\nr\r\nl\r\nb"));
  // Without a middle pane there is nothing to save, rather than an empty file.
  DiffToolAttributedStrings pair;
  load(pair);
  EXPECT_THROW(window.resultData(), MergedResultError);
}

// A document that writes the merged result of its window.
class MergedDocument : public platform::ui::Document {
 public:
  // Only a reference is kept, so the window has to outlive the document.
  explicit MergedDocument(const MergeToolWindowController& window) : m_window(window) {}

 protected:
  // A MergedResultError passes out of here into save(), which the test below expects to answer
  // with false and one alert.
  QByteArray data(const QString&) const override { return m_window.resultData(); }

 private:
  const MergeToolWindowController& m_window;
};

TEST_F(MergeWindowResult, ASaveThatCannotBeEncodedFailsAndLeavesFileAndDocumentAsTheyWere) {
  // é exists in Latin-1 and the euro sign does not, so the side chosen decides whether the save
  // can succeed.
  load(std::vector<MergeSegment>{
      {SegmentType::context, s("a\n"), s("a\n"), s("a\n")},
      {SegmentType::conflict, s("caf\u00E9\n"), s(""), s("10 \u20AC\n")},
  });
  FakeMergeWindow window;
  window.view = view.get();
  window.encoding = Encoding::detected(s("ISO-8859-1"));
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("merged.txt"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Known contents on disk let the test see a failed save that emptied or partly wrote the file.
  file.write("before\n");
  file.close();
  auto document = std::make_shared<MergedDocument>(window);
  document->setFileUrl(QUrl::fromLocalFile(path));
  document->setFileType(QStringLiteral("text"));
  test::ScriptedAlerts alerts;
  select(1);
  view->chooseRight();
  // Marks the document edited by hand, so that the failed save can be seen to keep that state and
  // the good one to clear it.
  document->updateChangeCount(platform::ui::Document::ChangeType::done);
  EXPECT_FALSE(document->save());
  EXPECT_TRUE(document->isEdited());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("before\n"));
  file.close();
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_TRUE(alerts.shown[0].informativeText.contains(s("\u20AC")))
      << alerts.shown[0].informativeText.toStdString();
  // Left instead: the file gets the Latin-1 bytes.
  middle()->undoStack()->undo();
  // No second select() is needed: after the undo the conflict is open again and still the selected
  // one.
  view->chooseLeft();
  EXPECT_TRUE(document->save());
  EXPECT_FALSE(document->isEdited());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("a\ncaf\xE9\n"));
}

// Two conflicts as git leaves them in the work tree, and the two sides.
struct GitConflict {
  QString left = QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix\nseven\n");
  QString right = QStringLiteral("one\n2\nthree\nfour\nfive\nsix\n7\n");
  QString merged = QStringLiteral(
      "one\n<<<<<<< ours\ntwo\n=======\n2\n>>>>>>> theirs\nthree\nfour\nfive\nsix\n"
      "<<<<<<< ours\nseven\n=======\n7\n>>>>>>> theirs\n");
};

std::optional<MergeToolAttributedStrings> merged(const GitConflict& files, const Encoding& encoding) {
  auto future = makeMergeToolAttributedStrings(files.left, files.merged, files.right, encoding);
  // The main loop is pumped while waiting. If the merge is not finished after 30 seconds the
  // result is nullopt, which the caller's ASSERT_TRUE reports, instead of a wait in result().
  test::pumpMainUntil([&] { return future.isFinished(); }, std::chrono::seconds(30));
  return future.isFinished() ? future.result() : std::nullopt;
}

TEST_F(MergeWindowResult, ARealMergeIsChosenEditedUndoneAndWritten) {
  const std::optional<MergeToolAttributedStrings> texts = merged(GitConflict{}, Encoding::utf8());
  ASSERT_TRUE(texts);
  ASSERT_EQ(texts->conflictCount(), 2);
  load(*texts);
  FakeMergeWindow window;
  window.view = view.get();
  window.crlf = true;
  window.endWithoutNewline();
  // Taken before any choice, as the bytes that undoing everything has to bring back.
  const QByteArray unresolved = window.resultData();
  const std::int64_t first = middle()->selectedEntryIndex();
  view->chooseRight();
  std::int64_t second = -1;
  // Indexes number all segments, context included, so the other conflict is looked up by type and
  // not taken to be first + 1. If none is found, second stays -1 and the assertion below stops the
  // test.
  for (const NonContextSegment& segment : nonContextSegments(middleText(), {0, middleText().length()})) {
    if (segment.type == SegmentType::conflict && segment.index != first) second = segment.index;
  }
  ASSERT_GE(second, 0);
  select(second);
  view->chooseBothLeftFirst();
  EXPECT_EQ(view->pane(MergePane::middle)->touchedConflictedEntryIndexes(),
            (std::set<std::int64_t>{first, second}));
  // Typed, then undone: the saved bytes are the choices alone.
  middle()->setSelectedRange({0, 0});
  middle()->insertText(QStringLiteral("zero "));
  // The first conflict gave "2", the second "seven" and then "7", whose line break is dropped as
  // the last of the text.
  EXPECT_EQ(window.resultData(), QByteArray("zero one\r\n2\r\nthree\r\nfour\r\nfive\r\nsix\r\nseven\r\n7"));
  middle()->undoStack()->undo();
  EXPECT_EQ(window.resultData(), QByteArray("one\r\n2\r\nthree\r\nfour\r\nfive\r\nsix\r\nseven\r\n7"));
  // Each choice is one undo step, so two more undos reopen both conflicts.
  middle()->undoStack()->undo();
  middle()->undoStack()->undo();
  EXPECT_EQ(window.resultData(), unresolved);
}

}  // namespace
