#pragma once

#include "GitCore/diff/Delta.h"
#include "GitKit/difftext/DeltaRichText.h"
#include "GitKit/difftext/HunkWithMiniRanges.h"
#include "platform/Attributes.h"
#include "platform/AttributesArena.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace platform {
class TextBlock;
}

namespace vantry {

// Builds the text of one delta: a header row, the status rows (mode change,
// binary), a spacer, the hunk area (each hunk a marker and its lines, a gap
// between hunks) and, for a truncated text delta, the truncation row. Each
// line paragraph carries its `Line`, each hunk its `HunkWithMiniRanges`,
// changed words their marks. The text and its runs are written once, in
// order, each run with all of its attributes. Used for exactly one build, on
// any one thread.
class DeltaRichTextBuilder {
 public:
  explicit DeltaRichTextBuilder(Delta delta);
  DeltaRichTextBuilder(const DeltaRichTextBuilder&) = delete;
  DeltaRichTextBuilder& operator=(const DeltaRichTextBuilder&) = delete;

  // The built text, or none when `isCancelled` answered true at one of its
  // checks (before the hunks, before each hunk and line, between paired
  // lines and at the end). Call once.
  std::optional<DeltaRichText> build(const IsCancelled& isCancelled);

  // What the text of `delta` takes: its length at most, its runs without
  // those that changed words add, and its changed lines.
  struct Size {
    qsizetype length = 0;
    qsizetype runs = 0;
    qsizetype changedLines = 0;
  };
  static Size sizeOf(const Delta& delta);

 private:
  using Entries = std::vector<platform::Attributes::Entry>;

  // Appends one paragraph holding `block`, and files status, conflict and
  // truncation blocks in their index at that place.
  void appendBlock(std::shared_ptr<platform::TextBlock> block);
  // Appends a paragraph of one newline in `style`, in the hunk area or not.
  void appendParagraph(platform::AttributeValue style, bool inHunkArea);
  // False when cancelled on the way.
  bool appendHunks(const IsCancelled& isCancelled);
  // Appends `line` with the attributes of its hunk, `hunkEntries`.
  void appendLine(const std::shared_ptr<LineWithMiniRanges>& line, const Entries& hunkEntries);

  // A changed word's mark over the characters [from, to) of a line.
  struct Mark {
    qsizetype from;
    qsizetype to;
    bool empty;  // marks the place of words only the partner line has
  };

  // One copy of the delta for the blocks and the text's attributes.
  std::shared_ptr<const Delta> m_delta;
  qsizetype m_hunkIndexOffset = 0;
  DeltaRichText::Indexes m_indexes;
  // The text and its runs as far as built.
  QString m_string;
  std::vector<std::pair<qsizetype, platform::Attributes>> m_runs;
  // Reused from run to run, so that a run costs its map and no more.
  Entries m_entries;
  // The maps of the text's runs, which go together with the text.
  platform::AttributesArena m_arena;
  std::vector<Mark> m_marks;
  std::vector<qsizetype> m_cuts;
  // Taken once per build: the values shared by all the characters that
  // carry them.
  platform::AttributeValue m_fontValue;
  platform::AttributeValue m_textColourValue;
  platform::AttributeValue m_deltaValue;
  // One value an origin, so that marks of one origin merge into runs; made
  // for each build, so that builds on other threads share no count of uses.
  std::array<platform::AttributeValue, 6> m_originValues;
};

}  // namespace vantry
