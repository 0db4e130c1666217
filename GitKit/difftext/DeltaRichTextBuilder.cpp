#include "GitKit/difftext/DeltaRichTextBuilder.h"

#include "GitKit/difftext/BinaryBlock.h"
#include "GitKit/difftext/DiffTextAttributes.h"
#include "GitKit/difftext/HunkParagraphStyle.h"
#include "GitKit/difftext/InterHunkTableBlock.h"
#include "GitKit/difftext/ModeChangeBlock.h"
#include "platform/ui/appearance/SystemColors.h"
#include "platform/ui/text/TextAttributes.h"
#include "themes/FontManager.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace vantry {

namespace {

using platform::AttributedString;
using platform::AttributeKey;
using platform::AttributeValue;
using platform::ParagraphStyle;
using platform::TextRange;

// Line heights and spacings of marker paragraphs: as close to nothing as the
// text system allows, so that the block alone decides their room.
constexpr double kNearlyNothing = 0.0001;

const QString& newline() {
  static const QString text(QLatin1Char('\n'));
  return text;
}

AttributedString newlineParagraph(std::shared_ptr<ParagraphStyle> style) {
  return AttributedString(newline(), {{AttributeKey::paragraphStyle(), AttributeValue(std::move(style))}});
}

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

// One shared value per origin, so that marks of one origin merge into runs.
const AttributeValue& originValue(LineOrigin origin) {
  static const std::array<AttributeValue, 6> values{
      AttributeValue::make(LineOrigin::context),       AttributeValue::make(LineOrigin::addition),
      AttributeValue::make(LineOrigin::deletion),      AttributeValue::make(LineOrigin::noEOFNewlineContext),
      AttributeValue::make(LineOrigin::addEOFNewLine), AttributeValue::make(LineOrigin::deleteEOFNewLine),
  };
  return values[size_t(origin)];
}

}  // namespace

DeltaRichTextBuilder::DeltaRichTextBuilder(Delta delta)
    : m_delta(std::make_shared<const Delta>(std::move(delta))),
      m_indexes{std::make_shared<BlockIndex<HunkBlock>>(), std::make_shared<BlockIndex<FileTableBlock>>(),
                std::make_shared<BlockIndex<SimpleDiffStatusBlock>>(),
                std::make_shared<BlockIndex<ConflictBlock>>(),
                std::make_shared<BlockIndex<TruncatedBlock>>()} {}

std::optional<DeltaRichText> DeltaRichTextBuilder::build(const IsCancelled& isCancelled) {
  m_textColour = platform::ui::SystemColors::color(platform::ui::SystemColor::text);
  m_textColourValue = AttributeValue::make(m_textColour);
  m_deltaValue = AttributeValue(m_delta);

  auto header = std::make_shared<FileTableBlock>(m_delta);
  m_text.append(newlineParagraph(headerStyle(header)));
  m_indexes.files->add(header, {0, 1});

  if (ModeChangeBlock::hasModeChange(*m_delta)) append(std::make_shared<ModeChangeBlock>(m_delta), m_text);
  if (isBinary(*m_delta)) append(std::make_shared<BinaryBlock>(), m_text);

  m_text.append(newlineParagraph(markerStyle({})));
  m_hunkIndexOffset = m_text.length();

  AttributedString hunks = hunkArea(isCancelled);
  if (!hunks.isEmpty()) hunks.addAttribute(deltaAttribute(), m_deltaValue, {0, hunks.length()});
  m_text.append(hunks);

  if (m_delta->isTruncated() && !isBinary(*m_delta))
    append(std::make_shared<TruncatedBlock>(m_delta), m_text);

  const TextRange whole{0, m_text.length()};
  const QFont font = FontManager::font();
  m_text.addAttribute(platform::ui::fontAttribute(), AttributeValue::make(font), whole);
  m_text.addAttribute(deltaAndHeaderAttribute(), m_deltaValue, whole);
  header->setCharacterLength(m_text.length());

  if (isCancelled()) return std::nullopt;
  markSections();
  if (isCancelled()) return std::nullopt;
  // Built in the current font: the first read, on the main thread, need not
  // put it on every run again.
  return DeltaRichText(m_hunkIndexOffset, m_indexes, std::move(m_text), font);
}

void DeltaRichTextBuilder::append(std::shared_ptr<platform::TextBlock> block, AttributedString& text) {
  const TextRange place{text.length(), 1};
  if (auto status = std::dynamic_pointer_cast<SimpleDiffStatusBlock>(block)) {
    m_indexes.statuses->add(std::move(status), place);
  } else if (auto conflict = std::dynamic_pointer_cast<ConflictBlock>(block)) {
    m_indexes.conflicts->add(std::move(conflict), place);
  } else if (auto truncated = std::dynamic_pointer_cast<TruncatedBlock>(block)) {
    m_indexes.truncations->add(std::move(truncated), place);
  }
  text.append(newlineParagraph(markerStyle({std::move(block)})));
}

AttributedString DeltaRichTextBuilder::hunkArea(const IsCancelled& isCancelled) {
  AttributedString area;
  const std::vector<HunkWithMiniRanges> hunks = HunkWithMiniRanges::make(m_delta->patch.hunks, isCancelled);
  if (hunks.empty() || isCancelled()) return area;
  const bool hasSiblings = hunks.size() >= 2;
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
    if (k > 0 && isCancelled()) return area;
    AttributedString hunkText;
    if (k > 0) hunkText.append(newlineParagraph(gapStyle()));
    auto block = std::make_shared<HunkBlock>(m_delta, hunks[k].hunk, hasSiblings);
    m_indexes.hunks->add(block, {area.length() + hunkText.length(), 1});
    hunkText.append(newlineParagraph(markerStyle({block})));
    AttributedString lines = linesText(hunks[k], isCancelled);
    if (!lines.isEmpty()) {
      lines.addAttribute(AttributeKey::paragraphStyle(),
                         AttributeValue(std::make_shared<HunkParagraphStyle>(largestLineNumber)),
                         {0, lines.length()});
    }
    block->setCharacterLength(lines.length());
    hunkText.append(lines);
    area.append(hunkText);
  }
  return area;
}

AttributedString DeltaRichTextBuilder::linesText(const HunkWithMiniRanges& hunk,
                                                 const IsCancelled& isCancelled) {
  AttributedString text;
  if (isCancelled()) return text;
  for (const auto& line : hunk.linesWithMiniRanges) text.append(lineText(*line, isCancelled));
  if (!text.isEmpty()) text.addAttribute(diffHunkAttribute(), AttributeValue::make(hunk), {0, text.length()});
  return text;
}

AttributedString DeltaRichTextBuilder::lineText(const LineWithMiniRanges& line,
                                                const IsCancelled& isCancelled) {
  if (isCancelled()) return {};
  const Line& input = line.lineInput();
  AttributedString text(input.content + newline(),
                        {{platform::ui::foregroundColorAttribute(), m_textColourValue},
                         {diffLineAttribute(), AttributeValue::make(input)}});
  const AttributeValue& origin = originValue(input.lineOrigin);
  for (const TextRange range : line.miniDiffRanges()) {
    const AttributeKey key =
        range.length > 0 ? miniDiffHighlightAttribute() : miniDiffEmptyHighlightAttribute();
    text.addAttribute(key, origin, miniDiffMarkRange(input.content, range));
  }
  return text;
}

void DeltaRichTextBuilder::markSections() {
  std::vector<std::pair<TextRange, AttributeValue>> sections;
  std::optional<LineOrigin> origin;
  std::optional<TextRange> section;
  const auto close = [&] {
    if (section && origin) sections.emplace_back(*section, originValue(*origin));
    section.reset();
    origin.reset();
  };
  m_text.enumerateAttribute(
      diffLineAttribute(), {0, m_text.length()}, [&](const AttributeValue& value, TextRange run, bool&) {
        const auto line = value.as<Line>();
        if (!line) return;
        // A section grows only over the line right after
        // it: the lines of the next hunk start a new one
        // even when no context line stands between.
        if (origin && line->lineOrigin == *origin && section && section->end() == run.location) {
          section->length += run.length;
          return;
        }
        close();
        if (isChange(line->lineOrigin)) {
          section = run;
          origin = line->lineOrigin;
        }
      });
  close();
  if (!sections.empty()) m_text.addAttribute(diffSectionAttribute(), sections);
}

}  // namespace vantry
