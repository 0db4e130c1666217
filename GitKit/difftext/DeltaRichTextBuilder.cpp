#include "GitKit/difftext/DeltaRichTextBuilder.h"

#include "GitCore/diff/Diff.h"
#include "GitKit/difftext/BinaryBlock.h"
#include "GitKit/difftext/DiffFailureText.h"
#include "GitKit/difftext/DiffTextAttributes.h"
#include "GitKit/difftext/HunkParagraphStyle.h"
#include "GitKit/difftext/InterHunkTableBlock.h"
#include "GitKit/difftext/ModeChangeBlock.h"
#include "GitKit/difftext/UnreadableBlock.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/text/TextAttributes.h"
#include "themes/FontManager.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace vantry {

namespace {

using platform::AttributedString;
using platform::AttributeKey;
using platform::Attributes;
using platform::AttributeValue;
using platform::ParagraphStyle;
using platform::TextRange;

// Line heights and spacings of marker paragraphs: as close to nothing as the
// text system allows, so that the block alone decides their room.
constexpr double kNearlyNothing = 0.0001;

// About what the map of a line's run takes: its hunk's entries, its line and
// its section.
constexpr std::size_t kLineMapBytes = 16 + 8 * sizeof(platform::Attributes::Entry);

std::shared_ptr<ParagraphStyle> markerStyle(std::vector<std::shared_ptr<platform::TextBlock>> blocks) {
  auto style = std::make_shared<ParagraphStyle>(std::move(blocks));
  style->minimumLineHeight = kNearlyNothing;
  style->maximumLineHeight = kNearlyNothing;
  style->lineHeightMultiple = kNearlyNothing;
  style->lineSpacing = kNearlyNothing;
  style->paragraphSpacing = kNearlyNothing;
  return style;
}

std::shared_ptr<ParagraphStyle> headerStyle(std::shared_ptr<FileTableBlock> block) {
  auto style =
      std::make_shared<ParagraphStyle>(std::vector<std::shared_ptr<platform::TextBlock>>{std::move(block)});
  style->minimumLineHeight = kFileTableBlockHeight;
  style->maximumLineHeight = kFileTableBlockHeight;
  style->lineSpacing = 2;
  style->paragraphSpacing = 2;
  style->paragraphSpacingBefore = 2;
  return style;
}

// Line spacing, line height and paragraph spacing 0: the gap block sets the
// room between two hunks.
std::shared_ptr<ParagraphStyle> gapStyle() {
  auto style = std::make_shared<ParagraphStyle>(
      std::vector<std::shared_ptr<platform::TextBlock>>{std::make_shared<InterHunkTableBlock>()});
  return style;
}

bool isBinary(const Delta& delta) { return delta.flags.contains(FileFlag::binary()); }

// Git's mode of a symbolic link (the octal 120000).
constexpr std::int64_t kLinkMode = 0120000;

// Whether each side the delta has is a symbolic link. A link stores its
// target without a final newline: the end-of-file marker rows of its diff
// say nothing about the target, and are left out. A change between a link
// and a file keeps them.
bool isLinkOnly(const Delta& delta) {
  bool link = false;
  for (const std::optional<File>* side : {&delta.oldFile, &delta.newFile}) {
    if (!*side || (*side)->mode == 0) continue;
    if ((*side)->mode != kLinkMode) return false;
    link = true;
  }
  return link;
}

}  // namespace

DeltaRichTextBuilder::DeltaRichTextBuilder(Delta delta)
    : m_delta(std::make_shared<const Delta>(std::move(delta))),
      m_indexes{std::make_shared<BlockIndex<HunkBlock>>(), std::make_shared<BlockIndex<FileTableBlock>>(),
                std::make_shared<BlockIndex<SimpleDiffStatusBlock>>(),
                std::make_shared<BlockIndex<ConflictBlock>>(),
                std::make_shared<BlockIndex<TruncatedBlock>>()} {}

std::optional<DeltaRichText> DeltaRichTextBuilder::build(const IsCancelled& isCancelled) {
  const QFont font = FontManager::font();
  m_fontValue = AttributeValue::make(font);
  m_textColourValue =
      AttributeValue::make(platform::ui::SystemColors::color(platform::ui::SystemColor::text));
  m_deltaValue = AttributeValue(m_delta);
  for (size_t origin = 0; origin < m_originValues.size(); ++origin)
    m_originValues[origin] = AttributeValue::make(static_cast<LineOrigin>(origin));

  // The whole text in one allocation.
  const Size size = sizeOf(*m_delta);
  m_string.reserve(size.length);
  m_runs.reserve(size_t(size.runs));
  m_arena.reserve(size_t(size.runs) * kLineMapBytes);

  auto header = std::make_shared<FileTableBlock>(m_delta);
  m_indexes.files->add(header, {0, 1});
  appendParagraph(AttributeValue(headerStyle(header)), false);
  if (ModeChangeBlock::hasModeChange(*m_delta)) appendBlock(std::make_shared<ModeChangeBlock>(m_delta));
  // A file whose patch could not be made says why in its hunks' place.
  if (m_delta->failure)
    appendBlock(std::make_shared<UnreadableBlock>(diffFailureText(*m_delta->failure)));
  else if (isBinary(*m_delta))
    appendBlock(std::make_shared<BinaryBlock>(Diff::isTooLargeToShow(*m_delta)));
  appendParagraph(AttributeValue(markerStyle({})), false);
  m_hunkIndexOffset = m_string.size();

  if (!appendHunks(isCancelled)) return std::nullopt;

  if (m_delta->isTruncated() && !isBinary(*m_delta)) appendBlock(std::make_shared<TruncatedBlock>(m_delta));
  header->setCharacterLength(m_string.size());

  if (isCancelled()) return std::nullopt;
  // Built in the current font: the first read, on the main thread, need not
  // put it on every run again.
  return DeltaRichText(m_hunkIndexOffset, m_indexes, AttributedString(m_string, m_runs), font);
}

DeltaRichTextBuilder::Size DeltaRichTextBuilder::sizeOf(const Delta& delta) {
  // The lines, and a newline for each of the header, status, spacer,
  // marker, gap and truncation paragraphs.
  Size size{8, 8};
  for (const Hunk& hunk : delta.patch.hunks) {
    size.length += 2;
    size.runs += 2 + qsizetype(hunk.lines.size());
    for (const Line& line : hunk.lines) {
      size.length += line.content.size() + 1;
      if (isChange(line.lineOrigin)) ++size.changedLines;
    }
  }
  return size;
}

void DeltaRichTextBuilder::appendBlock(std::shared_ptr<platform::TextBlock> block) {
  const TextRange place{m_string.size(), 1};
  if (auto status = std::dynamic_pointer_cast<SimpleDiffStatusBlock>(block)) {
    m_indexes.statuses->add(std::move(status), place);
  } else if (auto conflict = std::dynamic_pointer_cast<ConflictBlock>(block)) {
    m_indexes.conflicts->add(std::move(conflict), place);
  } else if (auto truncated = std::dynamic_pointer_cast<TruncatedBlock>(block)) {
    m_indexes.truncations->add(std::move(truncated), place);
  }
  appendParagraph(AttributeValue(markerStyle({std::move(block)})), false);
}

void DeltaRichTextBuilder::appendParagraph(AttributeValue style, bool inHunkArea) {
  m_entries.clear();
  m_entries.push_back({AttributeKey::paragraphStyle(), std::move(style)});
  m_entries.push_back({platform::ui::fontAttribute(), m_fontValue});
  m_entries.push_back({deltaAndHeaderAttribute(), m_deltaValue});
  if (inHunkArea) m_entries.push_back({deltaAttribute(), m_deltaValue});
  m_runs.emplace_back(m_string.size(), Attributes(m_entries, m_arena));
  m_string.append(QLatin1Char('\n'));
}

bool DeltaRichTextBuilder::appendHunks(const IsCancelled& isCancelled) {
  std::vector<HunkWithMiniRanges> hunks = HunkWithMiniRanges::make(m_delta->patch.hunks, isCancelled);
  if (isCancelled()) return false;
  const bool hasSiblings = hunks.size() >= 2;
  const bool linkOnly = isLinkOnly(*m_delta);
  // One gutter for the whole file, wide enough for its largest number.
  std::int64_t largestLineNumber = 0;
  for (const Hunk& hunk : m_delta->patch.hunks) {
    for (auto line = hunk.lines.rbegin(); line != hunk.lines.rend(); ++line) {
      if (line->newLineNumber <= 0) continue;
      largestLineNumber = std::max(largestLineNumber, line->newLineNumber);
      break;
    }
  }
  for (size_t k = 0; k < hunks.size(); ++k) {
    if (k > 0) {
      if (isCancelled()) return false;
      appendParagraph(AttributeValue(gapStyle()), true);
    }
    auto block = std::make_shared<HunkBlock>(m_delta, hunks[k].hunk, hasSiblings);
    m_indexes.hunks->add(block, {m_string.size() - m_hunkIndexOffset, 1});
    appendParagraph(AttributeValue(markerStyle({block})), true);
    if (isCancelled()) return false;
    const qsizetype linesStart = m_string.size();
    // The hunk's value takes over its lines, which the lines' values then
    // point into.
    const auto hunk = std::make_shared<const HunkWithMiniRanges>(std::move(hunks[k]));
    if (!hunk->linesWithMiniRanges.empty()) {
      const Entries hunkEntries{
          {AttributeKey::paragraphStyle(),
           AttributeValue(std::make_shared<HunkParagraphStyle>(largestLineNumber))},
          {platform::ui::fontAttribute(), m_fontValue},
          {deltaAndHeaderAttribute(), m_deltaValue},
          {deltaAttribute(), m_deltaValue},
          {diffHunkAttribute(), AttributeValue(hunk)},
          {platform::ui::foregroundColorAttribute(), m_textColourValue},
      };
      for (const auto& line : hunk->linesWithMiniRanges) {
        if (isCancelled()) return false;
        if (linkOnly && isEndOfFileMarker(line->lineInput().lineOrigin)) continue;
        appendLine(line, hunkEntries);
      }
    }
    block->setCharacterLength(m_string.size() - linesStart);
  }
  return true;
}

void DeltaRichTextBuilder::appendLine(const std::shared_ptr<LineWithMiniRanges>& line,
                                      const Entries& hunkEntries) {
  const Line& input = line->lineInput();
  const qsizetype start = m_string.size();
  m_string.append(input.content);
  m_string.append(QLatin1Char('\n'));
  const qsizetype length = m_string.size() - start;

  const AttributeValue& origin = m_originValues[size_t(input.lineOrigin)];
  m_entries.assign(hunkEntries.begin(), hunkEntries.end());
  m_entries.push_back({diffLineAttribute(), AttributeValue(std::shared_ptr<const Line>(line, &input))});
  if (isChange(input.lineOrigin)) m_entries.push_back({diffSectionAttribute(), origin});
  if (line->miniDiffRanges().empty()) {
    m_runs.emplace_back(start, Attributes(m_entries, m_arena));
    return;
  }

  // The changed words cut the line into pieces, each marked by the marks
  // over it; neighbouring pieces under the same marks are one run.
  m_marks.clear();
  m_cuts.assign({0, length});
  for (const TextRange range : line->miniDiffRanges()) {
    const TextRange place = miniDiffMarkRange(input.content, range);
    const qsizetype from = std::clamp<qsizetype>(place.location, 0, length);
    const qsizetype to = std::clamp<qsizetype>(place.end(), from, length);
    if (from == to) continue;
    m_marks.push_back(Mark{from, to, range.length == 0});
    m_cuts.push_back(from);
    m_cuts.push_back(to);
  }
  std::sort(m_cuts.begin(), m_cuts.end());
  m_cuts.erase(std::unique(m_cuts.begin(), m_cuts.end()), m_cuts.end());
  const size_t lineEntries = m_entries.size();
  std::optional<std::pair<bool, bool>> previous;
  for (size_t cut = 0; cut + 1 < m_cuts.size(); ++cut) {
    const qsizetype at = m_cuts[cut];
    std::pair<bool, bool> marked{false, false};  // highlighted, marked empty
    for (const Mark& mark : m_marks) {
      if (mark.from > at || mark.to <= at) continue;
      (mark.empty ? marked.second : marked.first) = true;
    }
    if (marked == previous) continue;
    previous = marked;
    m_entries.erase(m_entries.begin() + qsizetype(lineEntries), m_entries.end());
    if (marked.first) m_entries.push_back({miniDiffHighlightAttribute(), origin});
    if (marked.second) m_entries.push_back({miniDiffEmptyHighlightAttribute(), origin});
    m_runs.emplace_back(start + at, Attributes(m_entries, m_arena));
  }
}

}  // namespace vantry
