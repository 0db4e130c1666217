#pragma once

#include "GitCore/diff/Delta.h"
#include "GitKit/difftext/DeltaRichText.h"
#include "GitKit/difftext/HunkWithMiniRanges.h"

#include <QColor>

#include <memory>
#include <optional>

namespace platform {
class TextBlock;
}

namespace vantry {

// Builds the text of one delta: a header row, the status rows (mode change,
// binary), a spacer, the hunk area (each hunk a marker and its lines, a gap
// between hunks) and, for a truncated text delta, the truncation row. Each
// line paragraph carries its `Line`, each hunk its `HunkWithMiniRanges`,
// changed words their marks. Used for exactly one build, on any one thread.
class DeltaRichTextBuilder {
 public:
  explicit DeltaRichTextBuilder(Delta delta);
  DeltaRichTextBuilder(const DeltaRichTextBuilder&) = delete;
  DeltaRichTextBuilder& operator=(const DeltaRichTextBuilder&) = delete;

  // The built text, or none when `isCancelled` answered true at one of its
  // checks (before the hunks, before each hunk and line, between paired
  // lines and twice at the end). Call once.
  std::optional<DeltaRichText> build(const IsCancelled& isCancelled);

  // Appends one paragraph holding `block` to `text`, and files status,
  // conflict and truncation blocks in their index at that place.
  void append(std::shared_ptr<platform::TextBlock> block, platform::AttributedString& text);

 private:
  platform::AttributedString hunkArea(const IsCancelled& isCancelled);
  platform::AttributedString linesText(const HunkWithMiniRanges& hunk, const IsCancelled& isCancelled);
  platform::AttributedString lineText(const LineWithMiniRanges& line, const IsCancelled& isCancelled);
  void markSections();

  // One copy of the delta for the blocks and the text's attributes.
  std::shared_ptr<const Delta> m_delta;
  qsizetype m_hunkIndexOffset = 0;
  DeltaRichText::Indexes m_indexes;
  platform::AttributedString m_text;
  // Taken once per build: the lines' colour and the values shared by all
  // the characters that carry them.
  QColor m_textColour;
  platform::AttributeValue m_textColourValue;
  platform::AttributeValue m_deltaValue;
};

}  // namespace vantry
