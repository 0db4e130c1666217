/*
 * Builds the pane texts and merge inputs that merge tests start from, and reads the resulting
 * panes back in forms that are easy to compare. Attributed strings are made from run lists, each
 * run tagged with a numbered segment, and are later walked as lists of segments with their ranges.
 * Placeholder runs are told from real text by an attribute, not by their characters, since a
 * placeholder is itself a line feed. The fixture at the end drives the git command in a temporary
 * folder, and its SetUp has to create the repository before conflicts can be put in the index.
 */
#include "MergeTestSupport.h"

#include "CompareTestSupport.h"
#include "Keel2Core/compare/Keel2Segment.h"

#include <QFile>
#include <QUrl>

namespace vantry::test {

using platform::AttributedString;
using platform::TextRange;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// Reads the text in two independent ways, by the placeholder attribute and by the segment list, so
// a change that damages only one of them still shows up in a comparison.
ShownText shownText(const AttributedString& text) {
  ShownText shown;
  text.enumerateAttribute(emptySegmentKey(), {0, text.length()},
                          [&](const platform::AttributeValue& value, TextRange range, bool&) {
                            // A null value marks a stretch without the attribute, which is real
                            // text; the line feeds of placeholders are passed over.
                            if (value.isNull()) shown.characters += text.substring(range).value_or(QString());
                          });
  for (const QString& part : nonEmptySegmentTexts(text)) shown.runs += part;
  return shown;
}

}  // namespace

std::array<ShownText, 3> shownTexts(const ThreeAttributedStrings& texts) {
  return {shownText(texts.lhs()), shownText(texts.middle()), shownText(texts.rhs())};
}

std::optional<MergeToolData> mergeInput(const QString& left, const QString& middle, const QString& right,
                                        const ConflictMarkers& markers) {
  return buildMergeToolData(left, middle, right, markers, std::nullopt, Encoding::utf8());
}

// For example, the runs "a\n" and null give the string "a\n\n", where segment 0 covers the "a"
// line and segment 1 covers the second line feed, which also carries the reason.
AttributedString runsText(const std::vector<RunSpec>& runs, const QString& reason) {
  AttributedString result;
  std::int64_t index = 0;
  for (const RunSpec& run : runs) {
    AttributedString piece(run.text ? QString::fromUtf8(run.text) : QStringLiteral("\n"));
    // Placeholders use up a number too, so the k-th runs of different panes share the index k. The
    // range starts at 0 because it is relative to the piece, which is tagged before it is
    // appended.
    piece.addAttribute(keel2SegmentKey(), Keel2Segment::make(index++, run.type), {0, piece.length()});
    if (!run.text) addEmptySegmentAttribute(piece, reason, {0, piece.length()});
    result.append(piece);
  }
  return result;
}

ThreeAttributedStrings tripleOf(const std::vector<RunSpec>& left, const std::vector<RunSpec>& middle,
                                const std::vector<RunSpec>& right, bool alignmentOption) {
  return ThreeAttributedStrings(runsText(left), runsText(middle), runsText(right), std::nullopt, std::nullopt,
                                alignmentOption);
}

// A run counts as a placeholder by the attribute at its first character. If the text yields no
// segment list, the result is empty.
Runs runTexts(const AttributedString& text) {
  Runs result;
  for (const SegmentAndRange& entry : segmentsAndRanges(text).value_or(std::vector<SegmentAndRange>{})) {
    const platform::AttributeValue reason = text.attribute(emptySegmentKey(), entry.second.location);
    if (const auto why = reason.as<QString>()) {
      result.push_back(QStringLiteral("<%1>").arg(*why).toStdString());
    } else {
      result.push_back(text.substring(entry.second).value_or(QString()).toStdString());
    }
  }
  return result;
}

// The caller has to take `before` from the unrefined texts. Differing run counts are reported
// without stopping, and the index check stays in bounds because it walks each list by its own
// size.
void expectKeptAndAligned(const std::array<ShownText, 3>& before, ThreeAttributedStrings& texts,
                          bool numbered) {
  const std::array<ShownText, 3> after = shownTexts(texts);
  for (size_t pane = 0; pane < 3; ++pane) {
    SCOPED_TRACE(pane);
    EXPECT_EQ(after[pane].characters, before[pane].characters);
    EXPECT_EQ(after[pane].runs, before[pane].runs);
  }
  const std::array<std::vector<SegmentAndRange>, 3> lists = {
      texts.lhsSegmentsAndRanges(), texts.middleSegmentsAndRanges(), texts.rhsSegmentsAndRanges()};
  EXPECT_EQ(lists[0].size(), lists[1].size());
  EXPECT_EQ(lists[0].size(), lists[2].size());
  if (!numbered) return;
  for (const auto& list : lists) {
    for (size_t k = 0; k < list.size(); ++k) EXPECT_EQ(list[k].first->index(), std::int64_t(k));
  }
}

void expectAlignedPanes(const MergeToolAttributedStrings& merge) {
  const std::optional<std::vector<SegmentAndRange>> left = segmentsAndRanges(*merge.left);
  const std::optional<std::vector<SegmentAndRange>> middle = segmentsAndRanges(*merge.middle);
  const std::optional<std::vector<SegmentAndRange>> right = segmentsAndRanges(*merge.right);
  // These have to be assertions that stop the function: the loop dereferences all three lists and
  // uses the middle's count to index the other two.
  ASSERT_TRUE(left && middle && right);
  ASSERT_EQ(left->size(), middle->size());
  ASSERT_EQ(right->size(), middle->size());
  for (std::size_t k = 0; k < middle->size(); ++k) {
    EXPECT_EQ((*left)[k].first->index(), std::int64_t(k)) << "left run " << k;
    EXPECT_EQ((*middle)[k].first->index(), std::int64_t(k)) << "middle run " << k;
    EXPECT_EQ((*right)[k].first->index(), std::int64_t(k)) << "right run " << k;
  }
}

QString realText(const AttributedString& pane) {
  QString text;
  for (const auto& [segment, range] : segmentsAndRanges(pane).value_or(std::vector<SegmentAndRange>{})) {
    if (isEmptySegmentAt(pane, range.location) || isOutOfPlaceSegmentAt(pane, range.location)) continue;
    text += pane.substring(range).value_or(QString());
  }
  return text;
}

bool hasOutOfPlaceRun(const AttributedString& pane) {
  bool found = false;
  enumerateOutOfPlaceSegments(pane, [&](platform::TextRange) { found = true; });
  return found;
}

// With middle runs "a\n", a conflict, "c\n" and side runs "a\n", "L\n", "c\n", the result is
// "a\nL\nc\n". Out-of-place runs are kept, unlike in realText, because they belong to the conflict
// part being taken.
QString resolvedMiddle(const MergeToolAttributedStrings& merge, const AttributedString& side) {
  const AttributedString& middle = *merge.middle;
  const std::optional<std::vector<SegmentAndRange>> middleRuns = segmentsAndRanges(middle);
  const std::optional<std::vector<SegmentAndRange>> sideRuns = segmentsAndRanges(side);
  // Runs are paired by position, so unequal counts would index past the side's list. The marker
  // text makes the caller's comparison fail readably instead.
  if (!middleRuns || !sideRuns || sideRuns->size() != middleRuns->size())
    return QStringLiteral("<unaligned>");
  QString text;
  for (std::size_t k = 0; k < middleRuns->size(); ++k) {
    const auto& [segment, range] = (*middleRuns)[k];
    const bool conflict = segment->type() == SegmentType::conflict;
    const AttributedString& pane = conflict ? side : middle;
    // The range has to come from the same pane as the text, since earlier runs may differ in
    // length between the panes.
    const platform::TextRange paneRange = conflict ? (*sideRuns)[k].second : range;
    if (isEmptySegmentAt(pane, paneRange.location)) continue;
    text += pane.substring(paneRange).value_or(QString());
  }
  return text;
}

void ConflictRepository::SetUp() {
  ASSERT_TRUE(m_folder.isValid());
  git({s("init"), s("-q"), s("-b"), s("main")});
  // Commits need a name and an email, and the machine running the tests may have none configured.
  git({s("config"), s("user.name"), s("Test")});
  git({s("config"), s("user.email"), s("test@example.com")});
  // Overrides a user or system setting under which git could convert line endings between working
  // files and stored blobs.
  git({s("config"), s("core.autocrlf"), s("false")});
  m_repository = Repository::make(QUrl::fromLocalFile(m_folder.path()), false);
  ASSERT_TRUE(m_repository);
}

QByteArray ConflictRepository::gitBytes(const QStringList& arguments, const QByteArray& input) {
  return gitOutput(m_folder.path(), arguments, input);
}

// Trimming removes the line feed after an object id, which conflict() relies on to keep each index
// line whole. Use gitBytes where surrounding whitespace or exact bytes matter.
QString ConflictRepository::git(const QStringList& arguments, const QByteArray& input) {
  return QString::fromUtf8(gitBytes(arguments, input)).trimmed();
}

// Opening for writing truncates an existing file, so a name can be reused. The file is flushed and
// closed when `file` goes out of scope, before a later git command reads it. A failed open ends
// only this function, not its caller.
void ConflictRepository::write(const QString& name, const QByteArray& bytes) {
  QFile file(m_folder.filePath(name));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Stores each content as a blob and then registers the blobs as unmerged entries. Without a base,
// only stages 2 and 3 are written, as when both sides add a file. Empty content differs from
// absent content: it still gets a blob and a stage.
void ConflictRepository::conflict(const QString& path, const std::optional<QByteArray>& base,
                                  const std::optional<QByteArray>& ours,
                                  const std::optional<QByteArray>& theirs) {
  QByteArray info;
  const std::optional<QByteArray>* stages[3] = {&base, &ours, &theirs};
  for (int stage = 0; stage < 3; ++stage) {
    if (!*stages[stage]) continue;
    const QString oid = git({s("hash-object"), s("-w"), s("--stdin")}, **stages[stage]);
    // The path is filled in last, so a percent sequence inside it is not taken for a placeholder
    // of arg(). The tab before it is part of the format that --index-info reads.
    info += QStringLiteral("100644 %1 %2\t%3\n").arg(oid).arg(stage + 1).arg(path).toUtf8();
  }
  git({s("update-index"), s("--index-info")}, info);
}

QByteArray ConflictRepository::mergeFile(const QByteArray& base, const QByteArray& ours,
                                         const QByteArray& theirs, const QStringList& extra) {
  write(s("m.base"), base);
  write(s("m.ours"), ours);
  write(s("m.theirs"), theirs);
  // git expects the order ours, base, theirs, with options ahead of the file names. Because of -p
  // the result goes to standard output and m.ours is not overwritten; gitBytes keeps its final
  // line feeds.
  return gitBytes(QStringList{s("merge-file"), s("-p")} + extra +
                  QStringList{s("m.ours"), s("m.base"), s("m.theirs")});
}

}  // namespace vantry::test
