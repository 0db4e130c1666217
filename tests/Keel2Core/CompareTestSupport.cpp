/*
 * Turns attributed comparison texts into plain strings that tests can compare, builds small deltas
 * and numbered texts as input, and runs git and folders of golden cases. The two functions that
 * read attributed text walk it run by run, asking keel2SegmentAt for the run at the current
 * position and continuing at that run's end. Newline marks and placeholder flags are attributes
 * beside the characters, so they are looked up separately by index.
 */
#include "CompareTestSupport.h"

#include "Keel2Core/compare/AttributedStringPair.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace vantry::test {

using platform::AttributedString;
using platform::TextRange;

namespace {

// Backslashes are doubled first. Done last, that step would also double the ones just written for
// line breaks, and a real line feed would look like a backslash followed by n in the text.
QString escaped(const QString& text) {
  QString result = text;
  result.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
  result.replace(QStringLiteral("\n"), QStringLiteral("\\n"));
  result.replace(QStringLiteral("\r"), QStringLiteral("\\r"));
  return result;
}

QString markName(DiffToolData::Newline kind) {
  switch (kind) {
    case DiffToolData::Newline::lf:
      return QStringLiteral("{lf}");
    case DiffToolData::Newline::cr:
      return QStringLiteral("{cr}");
    case DiffToolData::Newline::crlf:
      return QStringLiteral("{crlf}");
  }
  return {};
}

}  // namespace

QString describeSegments(const AttributedString& text) {
  QString result;
  for (qsizetype position = 0; position < text.length();) {
    TextRange run;
    const auto segment = keel2SegmentAt(text, position, &run, {0, text.length()});
    // An empty run would leave the position where it is and the loop would never end, so one
    // character is taken instead.
    if (run.isEmpty()) run = {position, 1};
    QString shown;
    // Goes character by character because a newline mark belongs to the index of its break, and
    // the mark's name has to follow exactly that break.
    for (qsizetype index = run.location; index < run.end(); ++index) {
      const QString character = text.substring({index, 1}).value_or(QString());
      shown += escaped(character);
      if (const auto kind = text.attribute(newlineTypeKey(), index).as<DiffToolData::Newline>()) {
        shown += markName(*kind);
      }
    }
    result += (segment ? QString::number(segment->index()) + u' ' + segmentTypeName(segment->type())
                       : QStringLiteral("none")) +
              (isEmptySegmentAt(text, run.location) ? QStringLiteral(" [empty]") : QString()) + u' ' + shown +
              u'\n';
    position = run.end();
  }
  return result;
}

QString restoredText(const AttributedString& text) {
  QString result;
  // Describes the last run that is not a placeholder. Placeholder runs leave it as it is, so one
  // at the end of the text does not hide an unmarked break before it.
  bool endsWithUnmarkedBreak = false;
  for (qsizetype position = 0; position < text.length();) {
    TextRange run;
    keel2SegmentAt(text, position, &run, {0, text.length()});
    if (run.isEmpty()) run = {position, 1};
    if (!isEmptySegmentAt(text, run.location)) {
      result += plainTextRestoringNewlines(text.attributedSubstring(run));
      endsWithUnmarkedBreak = text.substring({run.end() - 1, 1}) == QStringLiteral("\n") &&
                              !text.attribute(newlineTypeKey(), run.end() - 1).as<DiffToolData::Newline>();
    }
    position = run.end();
  }
  // Waits until after the loop because only the final break may go. Two unmarked runs "a\n" and
  // "b\n" give "a\nb".
  if (endsWithUnmarkedBreak) result.chop(1);
  return result;
}

// The first character of each string picks the origin and the rest is the content, so no string
// may be empty. For " a", "-x", "+b", " y" the old numbers are a 1, x 2, y 3 and the new ones a 1,
// b 2, y 3. The markers '=', '>' and '<' get no number and advance neither count. A first
// character without its own case counts as context. All lines go into a single hunk.
Delta deltaOf(const QStringList& lines) {
  Hunk hunk;
  std::int64_t oldNumber = 1;
  std::int64_t newNumber = 1;
  for (const QString& written : lines) {
    Line line;
    line.content = written.mid(1);
    switch (written.at(0).unicode()) {
      case '+':
        line.lineOrigin = LineOrigin::addition;
        line.newLineNumber = newNumber++;
        break;
      case '-':
        line.lineOrigin = LineOrigin::deletion;
        line.oldLineNumber = oldNumber++;
        break;
      case '=':
        line.lineOrigin = LineOrigin::noEOFNewlineContext;
        break;
      case '>':
        line.lineOrigin = LineOrigin::addEOFNewLine;
        break;
      case '<':
        line.lineOrigin = LineOrigin::deleteEOFNewLine;
        break;
      default:
        line.lineOrigin = LineOrigin::context;
        line.oldLineNumber = oldNumber++;
        line.newLineNumber = newNumber++;
    }
    hunk.lines.push_back(line);
  }
  return Delta(DeltaLite(), {hunk}, QString(), false);
}

// Run i covers the characters 2i and 2i + 1. A run listed in emptyRuns keeps its "x\n" and only
// gains the placeholder attribute, so later offsets do not move.
AttributedString numberedText(qsizetype runs, const std::vector<SegmentType>& types,
                              const std::vector<qsizetype>& emptyRuns) {
  AttributedString text;
  for (qsizetype index = 0; index < runs; ++index) {
    const SegmentType type = size_t(index) < types.size() ? types[size_t(index)] : SegmentType::context;
    platform::Attributes attributes{{keel2SegmentKey(), Keel2Segment::make(index, type)}};
    if (std::find(emptyRuns.begin(), emptyRuns.end(), index) != emptyRuns.end()) {
      attributes.set(emptySegmentKey(), platform::AttributeValue::make(QStringLiteral("test")));
    }
    text.append(AttributedString(QStringLiteral("x\n"), attributes));
  }
  return text;
}

QByteArray gitOutput(const QString& folder, const QStringList& arguments, const QByteArray& input) {
  QProcess process;
  process.setWorkingDirectory(folder);
  process.start(QStringLiteral("git"), arguments);
  process.write(input);
  // Commands that read standard input to its end, such as hash-object --stdin, finish only once
  // the channel is closed. It has to come after the write and before the wait.
  process.closeWriteChannel();
  process.waitForFinished();
  return process.readAllStandardOutput();
}

QByteArray goldenFile(const QDir& folder, const QString& name) {
  QFile file(folder.filePath(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An expected.txt that cannot be read compares as empty text. A fatal assertion leaves this
// function, so the cases after it in name order are not run.
void expectGoldenCases(const QString& goldenFolder, const std::function<QString(const QDir&)>& outcome) {
  const QDir root(QDir(QStringLiteral(VANTRY_KEEL2CORE_TESTS_DIR)).filePath(goldenFolder));
  const QStringList cases = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  // Without this, a wrong folder name would run no case and still pass.
  ASSERT_FALSE(cases.isEmpty()) << root.path().toStdString();
  for (const QString& name : cases) {
    SCOPED_TRACE(name.toStdString());
    const QDir folder(root.filePath(name));
    ASSERT_TRUE(folder.exists(QStringLiteral("README")));
    EXPECT_EQ(outcome(folder).toStdString(),
              goldenFile(folder, QStringLiteral("expected.txt")).toStdString());
  }
}

}  // namespace vantry::test
