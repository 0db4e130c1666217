#include "Keel2Core/compare/TwoWayComparison.h"

#include "Keel2Core/compare/AttributedStringBuilder.h"
#include "Keel2Core/compare/EngineCancellation.h"
#include "Keel2Core/compare/Keel2CoreTelemetry.h"
#include "Keel2Core/compare/Resplit.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Core/compare/SimpleSegment.h"

#include <QtConcurrent/QtConcurrentRun>

#include <chrono>

namespace vantry {

using platform::AttributedString;
using platform::AttributeValue;
using platform::TextRange;

namespace {

using Clock = std::chrono::system_clock;

constexpr const char* kEngine = "two-way compare";

// The number of segment runs of a text (as segmentsAndRanges() gives them)
// and the last one; none when a run holds a value that is not a segment.
struct SegmentRunCount {
  size_t count = 0;
  std::shared_ptr<const Keel2Segment> lastSegment;
  TextRange lastRange;
};

std::optional<SegmentRunCount> countSegmentRuns(const AttributedString& text) {
  SegmentRunCount result;
  bool valid = true;
  text.enumerateAttribute(keel2SegmentKey(), {0, text.length()},
                          [&](const AttributeValue& value, TextRange range, bool& stop) {
                            if (value.isNull()) return;
                            auto segment = value.as<Keel2Segment>();
                            if (!segment) {
                              valid = false;
                              stop = true;
                              return;
                            }
                            result.lastSegment = std::move(segment);
                            result.lastRange = range;
                            ++result.count;
                          });
  if (!valid) return std::nullopt;
  return result;
}

// Drops the one-character anchor a side gets for placeholders at its very
// end, so that both sides end with the same segment.
void reconcileTrailingSegment(AttributedString& left, AttributedString& right) {
  const auto leftRuns = countSegmentRuns(left);
  const auto rightRuns = countSegmentRuns(right);
  if (!leftRuns || !rightRuns) return;
  const auto dropsAnchor = [](const SegmentRunCount& own, const SegmentRunCount& other,
                              AttributedString& text) {
    if (own.count == 0 || own.count != other.count + 1) return false;
    if (own.lastSegment->type() != SegmentType::context || own.lastRange.length != 1) return false;
    text.deleteCharacters(own.lastRange);
    return true;
  };
  if (!dropsAnchor(*leftRuns, *rightRuns, left)) dropsAnchor(*rightRuns, *leftRuns, right);
}

template <class Result>
Result reported(Result result, Clock::time_point startTime) {
  if constexpr (std::is_same_v<Result, DiffToolResult>) {
    std::visit(
        [&](const auto& value) {
          if constexpr (!std::is_same_v<std::decay_t<decltype(value)>, std::monostate>) {
            Keel2CoreTelemetry::shared().report(value, startTime);
          }
        },
        result);
  } else {
    if (result) Keel2CoreTelemetry::shared().report(*result, startTime);
  }
  return result;
}

DiffToolResult resultOf(DiffToolInput input) {
  if (std::holds_alternative<UndecodableSide>(input)) return BinaryAttributedStringsProvider();
  if (auto* data = std::get_if<DiffToolData>(&input)) {
    if (std::optional<DiffToolAttributedStrings> built =
            buildDiffToolAttributedStrings(std::move(*data), true))
      return std::move(*built);
  }
  return std::monostate{};
}

}  // namespace

std::optional<DiffToolAttributedStrings> buildDiffToolAttributedStrings(DiffToolData data, bool resplitting) {
  if (stopsOnCancellation(kEngine, "segments")) return std::nullopt;
  // The segments take the texts and let the delta go; each builder takes
  // its side's text, so that a side's input text goes once its built text
  // is made.
  const std::optional<std::map<DiffToolData::Newline, QString>> newlineTokens = std::move(data.newlineTokens);
  SimpleSegments segments = makeSimpleSegments(std::move(data));
  const auto buildRight = [&segments] {
    return AttributedStringBuilder(std::move(segments.rightText), {segments.right}).result();
  };
  // The sides share nothing, so a large right side is built on the pool
  // while this thread builds the left one; for small texts (a merge compares
  // hundreds of regions) handing work to the pool costs more than it saves.
  constexpr qsizetype kParallelBuildLength = 64 * 1024;
  const bool parallel = segments.leftText.size() + segments.rightText.size() >= kParallelBuildLength;
  if (stopsOnCancellation(kEngine, "the sides' texts")) return std::nullopt;
  QFuture<AttributedString> rightSide;
  if (parallel) rightSide = QtConcurrent::run(buildRight);
  AttributedString left = AttributedStringBuilder(std::move(segments.leftText), {segments.left}).result();
  // Taken, not copied: a copy would share the text with the one the future
  // keeps, and the first edit would then copy it.
  AttributedString right = parallel ? rightSide.takeResult() : buildRight();
  // The anchor goes before the realignment: resplitting may join it to a
  // context line it aligns at the end, and it would then show as text.
  reconcileTrailingSegment(left, right);
  if (stopsOnCancellation(kEngine, "the realignment")) return std::nullopt;
  if (resplitting) resplit(left, right);
  if (stopsOnCancellation(kEngine, "the line endings")) return std::nullopt;
  // The panes take copies of the finished texts; without a gap those share
  // the text instead of putting it together.
  const auto finished = [&newlineTokens](AttributedString text) {
    AttributedString restored = restoreLineEndings(std::move(text), newlineTokens);
    restored.squeeze();
    return std::make_shared<const AttributedString>(std::move(restored));
  };
  DiffToolAttributedStrings result;
  result.left = finished(std::move(left));
  result.right = finished(std::move(right));
  return result;
}

AttributedString restoreLineEndings(AttributedString text,
                                    const std::optional<std::map<DiffToolData::Newline, QString>>& tokens) {
  AttributedString result = std::move(text);
  if (!tokens || tokens->empty()) return result;
  for (const auto& [kind, token] : *tokens) {
    const AttributeValue mark = AttributeValue::make(kind);
    const QString current = result.string();
    std::vector<qsizetype> occurrences;
    for (qsizetype found = current.indexOf(token); found >= 0;
         found = current.indexOf(token, found + token.size())) {
      occurrences.push_back(found);
    }
    for (auto occurrence = occurrences.rbegin(); occurrence != occurrences.rend(); ++occurrence) {
      const qsizetype after = *occurrence + token.size();
      if (after < result.length()) result.addAttribute(newlineTypeKey(), mark, {after, 1});
      result.deleteCharacters({*occurrence, token.size()});
    }
  }
  return result;
}

DiffToolResult compareFiles(const QString& leftPath, const QString& rightPath, const QString& relativePath,
                            const std::shared_ptr<Repository>& repository) {
  const auto startTime = Clock::now();
  return reported(resultOf(makeDiffToolData(leftPath, rightPath, relativePath, repository)), startTime);
}

DiffToolResult compareBlobs(const QString& path, const std::optional<Blob>& leftBlob,
                            const std::optional<Blob>& rightBlob, bool ignoringWhitespace) {
  const auto startTime = Clock::now();
  return reported(resultOf(makeDiffToolData(path, leftBlob, rightBlob, ignoringWhitespace)), startTime);
}

std::optional<DiffToolAttributedStrings> compareTexts(const QString& leftText, const QString& rightText,
                                                      bool ignoringWhitespace, bool tokenizingNewlines,
                                                      bool resplitting) {
  const auto startTime = Clock::now();
  auto data = makeDiffToolData(leftText, rightText, ignoringWhitespace, tokenizingNewlines);
  if (!data) return std::nullopt;
  return reported(buildDiffToolAttributedStrings(std::move(*data), resplitting), startTime);
}

QFuture<DiffToolResult> makeDiffToolAttributedStrings(const QString& leftPath, const QString& rightPath,
                                                      const QString& relativePath,
                                                      std::shared_ptr<Repository> repository) {
  return QtConcurrent::run([=, token = platform::CancellationToken::current()] {
    const InheritedCancellation cancellation(token);
    return compareFiles(leftPath, rightPath, relativePath, repository);
  });
}

QFuture<DiffToolResult> makeDiffToolAttributedStrings(const QString& path, std::optional<Blob> leftBlob,
                                                      std::optional<Blob> rightBlob,
                                                      bool ignoringWhitespace) {
  return QtConcurrent::run([=, token = platform::CancellationToken::current()] {
    const InheritedCancellation cancellation(token);
    return compareBlobs(path, leftBlob, rightBlob, ignoringWhitespace);
  });
}

QFuture<std::optional<DiffToolAttributedStrings>> makeDiffToolAttributedStrings(const QString& leftText,
                                                                                const QString& rightText,
                                                                                bool ignoringWhitespace,
                                                                                bool tokenizingNewlines,
                                                                                bool resplitting) {
  return QtConcurrent::run([=, token = platform::CancellationToken::current()] {
    const InheritedCancellation cancellation(token);
    return compareTexts(leftText, rightText, ignoringWhitespace, tokenizingNewlines, resplitting);
  });
}

}  // namespace vantry
