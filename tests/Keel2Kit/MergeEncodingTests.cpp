/*
 * Checks which bytes a merge saves when its two sides differ in encoding, byte order mark or line
 * ends. The first fixture builds sides in memory: text is encoded to bytes, the bytes are decoded
 * back as stages, and the merged stages are loaded into a compare view whose fake window gives the
 * result to compare. The second fixture makes a real conflicted repository, opens it as a
 * mergetool session and compares the saved file with git's own checkout. Choices edit the middle
 * text, so a test that tries several undoes them in between.
 */
#include "MergeFixture.h"

#include "Keel2Core/merge/MergeResultBuilder.h"
#include "Keel2Core/merge/MergeToolData.h"
#include "Keel2Kit/documents/Keel2DocumentController.h"
#include "Keel2Kit/documents/Keel2MergeDocument.h"
#include "Keel2Kit/documents/MergedResultEncoder.h"
#include "Keel2Kit/window/GitMergeToolWindowController.h"
#include "Utilities/TextEncoding.h"
#include "handoff/MergeToolMetaData.h"
#include "handoff/SessionFolderHold.h"
#include "platform/UserDefaults.h"
#include "tests/Keel2Kit/GitRepositoryFixture.h"
#include "tests/PlatformUi/ScriptedDialogs.h"
#include "tests/common/TestSupport.h"

#include <QLabel>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <random>

using namespace vantry;
using test::pumpMainUntil;

namespace {

// Bytes are compared as spaced hex, so a failure shows a mark, a CR or a zero byte that printed
// text would hide.
std::string hex(const QByteArray& bytes) { return bytes.toHex(' ').toStdString(); }

// The text in one of the encodings a side may have, with its mark.
enum class FileEncoding { latin1, utf8, utf8WithMark, utf16LEWithMark, utf16BEWithMark };

// For latin1 the text must hold only characters up to U+00FF, because toLatin1 reports no error
// for others. The callers keep to this: the one text with an arrow is encoded as UTF-8.
QByteArray encoded(const QString& text, FileEncoding encoding) {
  switch (encoding) {
    case FileEncoding::latin1:
      return text.toLatin1();
    case FileEncoding::utf8:
      return text.toUtf8();
    case FileEncoding::utf8WithMark:
      return "\xEF\xBB\xBF" + text.toUtf8();
    case FileEncoding::utf16LEWithMark:
    case FileEncoding::utf16BEWithMark: {
      const bool little = encoding == FileEncoding::utf16LEWithMark;
      // The encoder writes no mark with its default flags, so the next line puts it in front. The
      // text "a" becomes FF FE 61 00 in little endian and FE FF 00 61 in big endian.
      QStringEncoder encoder(little ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE);
      return QByteArray(little ? "\xFF\xFE" : "\xFE\xFF") + QByteArray(encoder.encode(text));
    }
  }
  return {};
}

// A stage as the merge reads it from the index: decoded in the encoding
// its own bytes are detected in, and checked out as those bytes.
struct Stage {
  MergeSideFile file;
  QString text;
};

// Gives nullopt when no encoding can be detected, which open() passes on as false.
std::optional<Stage> stageFile(const QByteArray& bytes) {
  const std::optional<QByteArray> utf8 = detectEncodingAndConvertToUTF8(bytes);
  if (!utf8) return std::nullopt;
  Stage stage;
  // The merge sees text without mark and with LF line ends, so sides that differ in these alone
  // compare as equal. The encoding and the checked out bytes below come from the untouched input
  // and keep what is dropped here.
  stage.text = replacingCRLF(dropBOM(QString::fromUtf8(*utf8)));
  stage.file.encoding = encoding(bytes);
  stage.file.setText(stage.text);
  stage.file.setCheckedOut(bytes);
  return stage;
}

// The base is plain text because no result is compared with its bytes; the sides are bytes because
// their exact form is what a save must give back.
struct Sides {
  QString base;
  SideArray<QByteArray> bytes;
};

// Sides of a few short lines in different encodings and line endings:
// blank lines and runs of them, files without a final line end, one-line
// and empty files, letters outside ASCII that Latin-1 holds.
class EncodedSidesGenerator {
 public:
  // A fixed seed makes the same build draw the same sides on each run, so a failing round can be
  // repeated.
  explicit EncodedSidesGenerator(std::uint32_t seed) : m_random(seed) {}

  Sides next() {
    Sides sides;
    // One base in eight has no lines. Of the others, one in six has a single line and the rest
    // have one to eight.
    const std::vector<QString> base = chance(8) ? std::vector<QString>{} : lines(chance(6) ? 1 : 1 + pick(8));
    sides.base = joined(base, !chance(4), false);
    for (const Side side : kSides) {
      // One side in eight ignores the base and is empty or a single line, half of the time each.
      // The others are edits of the base, so that most rounds have lines in common to merge.
      const std::vector<QString> text = chance(8) ? lines(chance(2) ? 0 : 1) : changed(base);
      // The 5 is the number of FileEncoding values, which count up from 0; a value added to the
      // enum is not drawn until this number grows.
      const FileEncoding encoding = FileEncoding(pick(5));
      sides.bytes[side] = encoded(joined(text, !chance(4), chance(3)), encoding);
    }
    return sides;
  }

 private:
  // Three of the nine entries are empty, so a third of the drawn lines are blank and runs of blank
  // lines are common. Each character has a Latin-1 form, which lets any text be written in any of
  // the encodings.
  static inline const char16_t* const kAlphabet[] = {
      u"", u"", u"", u"a", u"}", u"caf\u00E9", u"\u00A9 2006", u"  ", u"d\u00E9j\u00E0 vu"};

  // Both ends of the distribution are inclusive, so the result is 0 to n - 1 and n must be at
  // least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
  bool chance(int oneIn) { return pick(oneIn) == 0; }
  QString line() { return QString::fromUtf16(kAlphabet[pick(int(std::size(kAlphabet)))]); }
  std::vector<QString> lines(int count) {
    std::vector<QString> result;
    for (int i = 0; i < count; ++i) result.push_back(line());
    return result;
  }
  // Goes through the base line by line: of eight equal chances one drops the line, one replaces
  // it, one puts blank lines before it and five keep it. The result can be empty even if the base
  // was not.
  std::vector<QString> changed(const std::vector<QString>& base) {
    std::vector<QString> result;
    for (const QString& kept : base) {
      switch (pick(8)) {
        case 0:
          break;
        case 1:
          result.push_back(line());
          break;
        case 2:
          // The start value is drawn once, 0 to 2, and the loop runs down through 0, so one to
          // three blank lines are added.
          for (int i = pick(3); i >= 0; --i) result.push_back(QString());
          result.push_back(kept);
          break;
        default:
          result.push_back(kept);
      }
    }
    if (chance(4)) result.push_back(line());
    return result;
  }
  // Lines {"a", "b"} without a last line end give "a\nb", and with one "a\nb\n". No lines give an
  // empty text whatever the flags say, as does a single blank line without its end.
  QString joined(const std::vector<QString>& lines, bool endsLastLine, bool crlf) {
    QString text;
    for (size_t i = 0; i < lines.size(); ++i) {
      text += lines[i];
      // Now and then a CR LF file has a line that ends in LF alone.
      if (i + 1 < lines.size() || endsLastLine) text += crlf && !chance(6) ? u"\r\n" : u"\n";
    }
    return text;
  }

  std::mt19937 m_random;
};

class MergeEncoding : public test::MergeViewTest {
 protected:
  // Merges the three texts and shows the result, replacing the merge opened before. It returns
  // false, leaving the earlier texts in the view, when a side cannot be decoded or the merge data
  // cannot be built.
  bool open(const Sides& sides) {
    MergeSideFiles files;
    SideArray<QString> stageTexts;
    for (const Side side : kSides) {
      std::optional<Stage> stage = stageFile(sides.bytes[side]);
      if (!stage) return false;
      files.sides[side] = std::move(stage->file);
      stageTexts[side] = std::move(stage->text);
    }
    // The stages go in as UTF-8 whatever their files hold, so lines are matched by their
    // characters and not by their bytes.
    std::optional<MergeToolData> data = buildMergeToolDataFromStages(
        sides.base.toUtf8(), stageTexts[Side::left].toUtf8(), stageTexts[Side::right].toUtf8(),
        ConflictMarkers::defaultMarkers(), Encoding::utf8());
    if (!data) return false;
    // The side files have to be in the data before the attributed strings are built from it: the
    // texts carry them on to the window's file facts and to the tests.
    data->sideFiles = files;
    texts = buildMergeToolAttributedStrings(*data);
    load(texts);
    // The fixture creates its view on the first load, so the pointer can be taken only after that
    // call.
    window.view = view.get();
    window.setMergeFileFacts(MergeToolWindowController::fileFacts(texts));
    return true;
  }
  // Brings the middle pane back to the merge as loaded, so that the next choice does not start
  // from the last one's result.
  void undoAll() {
    while (middle()->undoStack()->canUndo()) middle()->undoStack()->undo();
  }

  MergeToolAttributedStrings texts;
  test::FakeMergeWindow window;
};

}  // namespace

// Whatever the sides' encodings, marks and line endings, choosing all of a
// side saves that side's bytes, as git's checkout of it writes them.
TEST_F(MergeEncoding, ChoosingAllOfASideSavesExactlyItsBytes) {
  EncodedSidesGenerator generator(20270101);
  int merged = 0;
  for (int round = 0; round < 300; ++round) {
    const Sides sides = generator.next();
    SCOPED_TRACE(QStringLiteral("round %1\nbase [%2]\nours %3\ntheirs %4")
                     .arg(round)
                     .arg(sides.base, QString::fromStdString(hex(sides.bytes[Side::left])),
                          QString::fromStdString(hex(sides.bytes[Side::right])))
                     .toStdString());
    // A round whose sides do not open is skipped, not failed; the count after the loop keeps this
    // from hiding a generator or decoder that fails often.
    if (!open(sides)) continue;
    ++merged;
    for (const Side side : kSides) {
      side == Side::left ? view->chooseAllFromLeft() : view->chooseAllFromRight();
      // This covers the mark and each line end, including files that mix CR LF with LF alone,
      // which the normalised text in the pane no longer shows.
      EXPECT_EQ(hex(window.resultData()), hex(sides.bytes[side]))
          << (side == Side::left ? "all from left" : "all from right");
      undoAll();
    }
  }
  // Without a lower bound the test would pass even if no round had been compared.
  EXPECT_GT(merged, 250) << "most generated sides decode and merge";
}

// Lines far enough apart that git's merge keeps their conflicts apart.
QString separated(const QStringList& lines) {
  return lines.join(QStringLiteral("\nkeep\nkeep\nkeep\nkeep\n")) + QLatin1Char('\n');
}

// A text taken from both sides is written in the encoding of the side it
// keeps most lines of; a character that encoding lacks is refused by name,
// never dropped.
TEST_F(MergeEncoding, AMixedResultTakesTheEncodingOfTheSideItKeepsMostOf) {
  const QString cafe = QStringLiteral("caf\u00E9 one");
  const QString base = separated(
      {cafe, QStringLiteral("base two"), QStringLiteral("base three"), QStringLiteral("base four")});
  const QString ours = QStringLiteral("ours two");
  const QString theirs = QStringLiteral("\u00A9 theirs two");
  // The first line is the same text on all sides and makes no conflict, though its bytes differ
  // between UTF-8 and UTF-16. The other three entries differ on each side and give the three
  // conflicts.
  Sides sides{
      base,
      {{encoded(separated({cafe, ours, QStringLiteral("ours three"), QStringLiteral("ours four")}),
                FileEncoding::utf8),
        encoded(separated({cafe, theirs, QStringLiteral("theirs three"), QStringLiteral("theirs four")}),
                FileEncoding::utf16LEWithMark)}}};
  // Collects the segment indices of the conflicts in text order; they name a conflict where a text
  // position would move with each choice.
  const auto conflicts = [&] {
    std::vector<std::int64_t> found;
    for (const NonContextSegment& segment : nonContextSegments(middleText(), {0, middleText().length()}))
      if (segment.type == SegmentType::conflict) found.push_back(segment.index);
    return found;
  };
  ASSERT_TRUE(open(sides));
  const std::vector<std::int64_t> three = conflicts();
  ASSERT_EQ(three.size(), 3u);
  struct Case {
    const char* name;
    std::vector<Side> choices;  // conflict by conflict
    QString text;
    FileEncoding written;
  };
  const std::vector<Case> cases{
      {"more from the right",
       {Side::left, Side::right, Side::right},
       separated({cafe, ours, QStringLiteral("theirs three"), QStringLiteral("theirs four")}),
       FileEncoding::utf16LEWithMark},
      {"more from the left",
       {Side::right, Side::left, Side::left},
       separated({cafe, theirs, QStringLiteral("ours three"), QStringLiteral("ours four")}),
       FileEncoding::utf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The indices read before any choice are used for all conflicts and again for the next case,
    // so choosing and undoing must leave the segment numbers as they are.
    for (size_t i = 0; i < three.size(); ++i) {
      select(three[i]);
      c.choices[i] == Side::left ? view->chooseLeft() : view->chooseRight();
    }
    EXPECT_EQ(hex(window.resultData()), hex(encoded(c.text, c.written)));
    const std::optional<QString> notice = window.encodingNotice();
    ASSERT_TRUE(notice.has_value());
    const Side kept = c.written == FileEncoding::utf8 ? Side::left : Side::right;
    // Looking for "writes " before the name ties the check to the encoding of the result; a notice
    // might name the other side's encoding too.
    EXPECT_TRUE(notice->contains(QStringLiteral("writes ") +
                                 MergedResultEncoder::displayName(texts.sideFiles.sides[kept]->encoding)))
        << notice->toStdString();
    undoAll();
  }

  // The right side is Latin-1 now, and the left holds a character it lacks.
  sides.bytes[Side::left] = encoded(separated({cafe, QStringLiteral("\u2192 ours two"),
                                               QStringLiteral("ours three"), QStringLiteral("ours four")}),
                                    FileEncoding::utf8);
  // The accented letter becomes the byte E9 followed by a space, which is not valid UTF-8, so the
  // file cannot be taken for UTF-8 when it is opened.
  sides.bytes[Side::right] =
      encoded(separated({cafe, QStringLiteral("theirs two"), QStringLiteral("theirs three"),
                         QStringLiteral("theirs four")}),
              FileEncoding::latin1);
  ASSERT_TRUE(open(sides));
  const std::vector<std::int64_t> again = conflicts();
  ASSERT_EQ(again.size(), 3u);
  for (size_t i = 0; i < again.size(); ++i) {
    select(again[i]);
    // The arrow line comes from the left and the other two from the right, which makes Latin-1 the
    // encoding to write and the arrow the character it lacks.
    i == 0 ? view->chooseLeft() : view->chooseRight();
  }
  try {
    window.resultData();
    // Reached only when resultData returns without throwing.
    ADD_FAILURE() << "the arrow has no Latin-1 form";
  } catch (const MergedResultError& error) {
    EXPECT_EQ(error.kind(), MergedResultError::Kind::unencodableCharacter);
    EXPECT_EQ(error.character(), QString(QChar(0x2192)));
    // Lines are counted from 1: the shared first line and four "keep" lines come before the
    // arrow's line.
    EXPECT_EQ(error.line(), 6);
  }
}

namespace {

// git-gui.sh's case: a file in Latin-1 that one branch converted to UTF-8
// while the other kept Latin-1, each changing the same lines; the UTF-8
// side is ours. Opened as git's mergetool session with its window.
class MergeToolOfDifferentEncodings : public test::GitRepositoryFixture {
 protected:
  static QByteArray file(const QString& text, FileEncoding encoding) { return encoded(text, encoding); }

  // Commits a Latin-1 base, changes it in Latin-1 on the other branch and in UTF-8 on main, then
  // merges and opens the conflict. A failed assertion here keeps the test body from running, so
  // the tests can use document and window without checking them.
  void SetUp() override {
    GitRepositoryFixture::SetUp();
    const QString copyright = QStringLiteral("# Copyright \u00A9 2006 Shawn, caf\u00E9 d\u00E9j\u00E0 vu\n");
    const QString body = QStringLiteral("set a 1\nset b 2\nset c 3\nset d 4\nset e 5\n");
    write(QStringLiteral("git-gui.sh"),
          file(copyright + QStringLiteral("proc one {}\n") + body + QStringLiteral("proc two {}\n"),
               FileEncoding::latin1));
    commitAll();
    git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("other")});
    write(QStringLiteral("git-gui.sh"), file(copyright + QStringLiteral("proc one {} {# na\u00EFve}\n") +
                                                 body + QStringLiteral("proc two {} {# r\u00E9sum\u00E9}\n"),
                                             FileEncoding::latin1));
    commitAll();
    // Going back to main before the UTF-8 version is written makes that version ours and the
    // Latin-1 one theirs.
    git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
    write(QStringLiteral("git-gui.sh"), file(copyright + QStringLiteral("proc one {} {# utf-8}\n") + body +
                                                 QStringLiteral("proc two {} {# \u00A9 utf-8}\n"),
                                             FileEncoding::utf8));
    commitAll();
    int exitCode = 0;
    git({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("other")}, &exitCode);
    // The merge has to stop with a conflict, since the session and the three stages in the index
    // depend on it.
    ASSERT_NE(exitCode, 0);
    session.emplace(MergeToolMetaData::create(root, path(QStringLiteral("git-gui.sh"))));
    tool = std::make_unique<SessionFolderHold>(session->path());
    controller.openDocument(QUrl::fromLocalFile(session->path()), true,
                            [&](platform::ui::Document* opened, bool, auto) {
                              document = qobject_cast<Keel2MergeDocument*>(opened);
                            });
    // No events are pumped after the open call, so its callback must have run by the time it
    // returned.
    ASSERT_NE(document, nullptr);
    window = dynamic_cast<GitMergeToolWindowController*>(document->windowControllers().front());
    ASSERT_NE(window, nullptr);
    // The texts arrive after the document is open. The wait ends on success or failure alike, and
    // the next line tells them apart.
    ASSERT_TRUE(pumpMainUntil([&] { return document->textsLoaded().has_value(); }));
    ASSERT_EQ(document->textsLoaded(), std::optional(true));
  }
  // What git's checkout of a stage writes at the path.
  QByteArray checkedOut(const QString& stage) {
    git({QStringLiteral("checkout"), stage, QStringLiteral("--"), QStringLiteral("git-gui.sh")});
    return contents(QStringLiteral("git-gui.sh"));
  }
  QByteArray save() {
    // Stays empty if the callback has not run when saveMerge returns, and the check below then
    // fails just as it does for a refused save.
    std::optional<bool> saved;
    document->saveMerge([&](bool done) { saved = done; });
    EXPECT_EQ(saved, std::optional(true));
    return contents(QStringLiteral("git-gui.sh"));
  }

  test::ScriptedAlerts alerts;
  // Declared before the defaults, the controller and its installation because each is built from
  // the one before it; they are destroyed in the reverse order.
  QTemporaryDir m_defaultsFolder;
  platform::UserDefaults defaults{m_defaultsFolder.filePath(QStringLiteral("defaults"))};
  Keel2DocumentController controller{defaults};
  const platform::ui::DocumentController::Installation installed{controller};
  // Empty until SetUp has made the conflict, because the session is created for a file in the
  // middle of a merge.
  std::optional<MergeToolMetaData> session;
  std::unique_ptr<SessionFolderHold> tool;
  Keel2MergeDocument* document = nullptr;
  GitMergeToolWindowController* window = nullptr;
};

}  // namespace

TEST_F(MergeToolOfDifferentEncodings, ASideChosenWholeIsSavedAsGitChecksItOut) {
  ASSERT_EQ(window->conflictCount(), 2);
  const std::optional<QString> notice = document->encodingNotice();
  ASSERT_TRUE(notice.has_value()) << "the sides' encodings differ";
  EXPECT_TRUE(notice->contains(QStringLiteral("UTF-8"))) << notice->toStdString();
  EXPECT_FALSE(window->encodingNoticeLabel()->isHidden());
  EXPECT_EQ(window->encodingNoticeLabel()->text(), *notice);

  struct Case {
    const char* name;
    Side side;
    const char* stage;
  };
  for (const Case& c :
       {Case{"all from left", Side::left, "--ours"}, Case{"all from right", Side::right, "--theirs"}}) {
    SCOPED_TRACE(c.name);
    c.side == Side::left ? window->keel2ViewController()->chooseAllFromLeft()
                         : window->keel2ViewController()->chooseAllFromRight();
    // Kept in a variable because the checkout on the next line writes to the same path.
    const QByteArray saved = save();
    EXPECT_EQ(hex(saved), hex(checkedOut(QString::fromLatin1(c.stage))));
    EXPECT_EQ(saved.contains("\xC2\xA9"), c.side == Side::left) << "ours writes its \u00A9 in UTF-8";
    while (window->keel2ViewController()->pane(MergePane::middle)->textView()->undoStack()->canUndo())
      window->keel2ViewController()->pane(MergePane::middle)->textView()->undoStack()->undo();
  }
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(alerts.shown.empty()) << alerts.shown.front().messageText.toStdString();
  // The command prints one line for each unmerged stage, and the two line breaks between three
  // lines are what is counted.
  EXPECT_EQ(git({QStringLiteral("ls-files"), QStringLiteral("-u"), QStringLiteral("git-gui.sh")})
                .count(QLatin1Char('\n')),
            2)
      << "a save keeps the index's three stages";
  document->close();
}

TEST_F(MergeToolOfDifferentEncodings, AMixedResultIsWrittenInTheEncodingOfTheSideKeptMostOf) {
  Keel2ViewController* view = window->keel2ViewController();
  MergeToolTextView* middle = view->pane(MergePane::middle)->textView();
  std::vector<std::int64_t> conflicts;
  for (const NonContextSegment& segment :
       nonContextSegments(middle->textStorage()->attributedString(),
                          {0, middle->textStorage()->attributedString().length()}))
    if (segment.type == SegmentType::conflict) conflicts.push_back(segment.index);
  ASSERT_EQ(conflicts.size(), 2u);
  // Ours for the first, theirs for the second: one line each, so ours wins
  // the tie and the Latin-1 line is written in UTF-8.
  const auto chooseAt = [&](std::int64_t index, Side side) {
    // Looked up for each call, because the first choice changes the length of the text and moves
    // the second conflict.
    const auto range = rangeOfSegmentIndex(middle->textStorage()->attributedString(), index);
    ASSERT_TRUE(range.has_value());
    middle->setSelectedRange({range->location, 0});
    side == Side::left ? view->chooseLeft() : view->chooseRight();
  };
  chooseAt(conflicts[0], Side::left);
  chooseAt(conflicts[1], Side::right);
  const QByteArray saved = save();
  EXPECT_TRUE(saved.contains("# Copyright \xC2\xA9 2006")) << hex(saved);
  EXPECT_TRUE(saved.contains("proc two {} {# r\xC3\xA9sum\xC3\xA9}\n")) << hex(saved);
  // In Latin-1 the last letter before the brace is the byte E9, while in UTF-8 it ends in A9.
  // Finding E9 there would mean that the right side's bytes were copied unconverted.
  EXPECT_FALSE(saved.contains("\xE9}")) << "no Latin-1 byte in a UTF-8 file";
  ASSERT_TRUE(document->encodingNotice().has_value());
  EXPECT_TRUE(document->encodingNotice()->contains(QStringLiteral("writes UTF-8")))
      << document->encodingNotice()->toStdString();
  document->close();
}
