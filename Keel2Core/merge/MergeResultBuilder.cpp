#include "Keel2Core/merge/MergeResultBuilder.h"

#include "Keel2Core/compare/EngineCancellation.h"
#include "Keel2Core/compare/Keel2CoreTelemetry.h"
#include "Keel2Core/compare/Keel2Segment.h"
#include "Keel2Core/compare/LibGitSetUp.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Core/merge/AlignedBuild.h"
#include "Keel2Core/merge/BoundaryMove.h"
#include "Keel2Core/merge/ConflictDeconstruction.h"
#include "Keel2Core/merge/ConflictPieces.h"
#include "Keel2Core/merge/RegionMerge.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

namespace vantry {

using platform::AttributedString;
using Component = DeconstructedConflict::Component;
using Kind = Component::Kind;

namespace {

// The temporary index of the pieces the builder makes itself; the final
// renumbering of each pane replaces it.
constexpr std::int64_t kBuilderSegmentIndex = -100;

struct Row {
  Component left;
  Component middle;
  Component right;
};

// The three lists as rows of one length. Only the left component decides
// whether a row is a conflict (the middle one, then the right one, where the
// left list has no such row); a missing component is an empty one of that
// kind, so a short list neither stops the build nor drops the others' text.
std::vector<Row> rowsOf(DeconstructedConflict lists) {
  std::vector<Component>& lefts = lists.leftComponents;
  std::vector<Component>& middles = lists.middleComponents;
  std::vector<Component>& rights = lists.rightComponents;
  const size_t count = std::max({lefts.size(), middles.size(), rights.size()});
  std::vector<Row> rows;
  rows.reserve(count);
  for (size_t k = 0; k < count; ++k) {
    Component* left = k < lefts.size() ? &lefts[k] : nullptr;
    Component* middle = k < middles.size() ? &middles[k] : nullptr;
    Component* right = k < rights.size() ? &rights[k] : nullptr;
    const bool conflict = left ? left->isConflict() : middle ? middle->isConflict() : right->isConflict();
    const Component emptySide = conflict ? Component::sideConflict(TextSlice(), true) : Component::empty();
    const Component emptyMiddle =
        conflict ? Component::middleConflict(TextSlice(), TextSlice()) : Component::empty();
    rows.push_back(Row{left ? std::move(*left) : emptySide, middle ? std::move(*middle) : emptyMiddle,
                       right ? std::move(*right) : emptySide});
  }
  return rows;
}

AttributedString unmatchedPiece(const TextSlice& text) {
  if (text.isEmpty()) {
    return makePlaceholderLine(kBuilderSegmentIndex, SegmentType::unmatched,
                               QStringLiteral("empty unmerged region segment"));
  }
  return makeSegmentRun(text.text(), kBuilderSegmentIndex, SegmentType::unmatched);
}

AttributedString trailingPlaceholder() {
  return makePlaceholderLine(kBuilderSegmentIndex, SegmentType::removal,
                             QStringLiteral("empty trailing post-conflict"));
}

// Every row must add as many runs to each pane for the panes to line up.
bool linesUp(const AttributedStringTriple& triple) {
  if (!triple.left || !triple.middle || !triple.right) return false;
  const auto left = segmentsAndRanges(*triple.left);
  const auto middle = segmentsAndRanges(*triple.middle);
  const auto right = segmentsAndRanges(*triple.right);
  return left && middle && right && left->size() == middle->size() && middle->size() == right->size();
}

// The pieces of a region as the row shows them: the region merge's triple
// or its aligned build; none when the region does not merge or its panes do
// not line up.
std::optional<AttributedStringTriple> mergedPieces(const BuilderRegionMerge& regionMerge,
                                                   const TextSlice& left, const TextSlice& middle,
                                                   const TextSlice& right,
                                                   const ConflictMarkers& conflictMarkers) {
  const std::optional<AttributedStringTriple> merged = regionMerge(left, middle, right);
  if (!merged || !linesUp(*merged)) return std::nullopt;
  return preferAlignedBuild(*merged, left, middle, right, conflictMarkers);
}

// A region merged ahead on the pool from its row's own texts, with the
// reports it made; taken when the row is reached with nothing carried into
// it, and otherwise merged again from the texts it then has.
struct AheadMerge {
  std::optional<AttributedStringTriple> pieces;
  std::vector<Keel2CoreTelemetry::Deferral::Kept> reports;
  std::exception_ptr failure;
};

SharedAttributedString frozen(AttributedString joined) {
  numberSegmentRuns(joined);
  return std::make_shared<const AttributedString>(std::move(joined));
}

class ResultBuilder {
 public:
  ResultBuilder(const MergeToolData& data, const BuilderRegionMerge& regionMerge)
      // Read positions count the characters of the texts the rows were cut
      // from: a side without a final line feed has one there.
      : m_data(data),
        m_regionMerge(regionMerge),
        m_state(sideTextAsCut(data.leftContents), sideTextAsCut(data.rightContents)) {
    // Each pane is about as long as its text, with a placeholder line here
    // and there: room reserved but not written costs no memory, while a text
    // grown in steps keeps the spare room of the last one.
    const MergePaneArray<const QString*> texts{
        {&data.leftContents, &data.middleContents, &data.rightContents}};
    for (const MergePane pane : kMergePanes) {
      const qsizetype length = texts[pane]->size();
      m_joined[pane].reserve(length + length / 8 + 64);
    }
  }
  ResultBuilder(const ResultBuilder&) = delete;
  ResultBuilder& operator=(const ResultBuilder&) = delete;
  // The merges ahead read the region merge and the data held by reference;
  // those not started yet (after a failure) do not start.
  ~ResultBuilder() {
    for (std::optional<QFuture<AheadMerge>>& ahead : m_ahead) {
      if (!ahead) continue;
      ahead->cancel();
      ahead->waitForFinished();
    }
  }

  // Empty when the calling task is cancelled: it stops between rows.
  MergeToolAttributedStrings build(std::vector<Row> rows) {
    mergeAhead(rows);
    for (size_t k = 0; k < rows.size(); ++k) {
      if (stopsOnCancellation("three-way merge", "the next row")) return {};
      startAhead(k);
      Row& row = rows[k];
      if (row.left.kind() == Kind::outOfPlaceConflict || row.right.kind() == Kind::outOfPlaceConflict)
        m_outOfPlace = true;
      if (row.left.isConflict()) {
        addConflict(row, k + 1 < rows.size() ? &rows[k + 1] : nullptr);
      } else {
        addRegion(row, k);
      }
    }
    addTrailingRows();
    // The rows' texts are not needed for joining the pieces.
    m_rows = nullptr;
    rows = {};
    if (stopsOnCancellation("three-way merge", "the panes' numbering")) return {};
    flushPieces();
    return result();
  }

 private:
  // A boundary move edits only the last row's pieces; the rows before it go
  // into the panes' texts at once, so that a large merge does not hold every
  // piece and the joined panes together.
  void append(AttributedString left, AttributedString middle, AttributedString right) {
    flushPieces();
    MergePaneArray<AttributedString> row{{std::move(left), std::move(middle), std::move(right)}};
    for (const MergePane pane : kMergePanes) m_state.pieces[pane].push_back(std::move(row[pane]));
  }

  void flushPieces() {
    for (const MergePane pane : kMergePanes) {
      for (const AttributedString& piece : m_state.pieces[pane]) m_joined[pane].append(piece);
      m_state.pieces[pane].clear();
    }
  }

  // The characters (grapheme clusters) of its side's text that a component
  // stands for; a middle conflict gives a side no text.
  qsizetype characterCount(const Component& component, Side side) const {
    if (component.kind() == Kind::middleConflict) return 0;
    return m_state.progress[side].charactersIn(component.text());
  }

  // Moves each side's read position on over its text in `left` and `right`.
  void advance(qsizetype left, qsizetype right) {
    m_state.progress[Side::left].advance(left);
    m_state.progress[Side::right].advance(right);
  }

  // The texts a region row merges when nothing is carried into it.
  static bool mergesOwnTexts(const Row& row) {
    return !row.left.isConflict() && row.middle.kind() != Kind::middleConflict &&
           row.right.kind() != Kind::middleConflict;
  }

  // Regions are merged independently of each other, so those that merge the
  // texts of their own row run ahead on the pool, a window of rows at a
  // time; the rows are still built one after the other, each boundary move
  // seeing the pieces before it. Results taken in order free what they hold
  // as they go, so the window keeps a large merge from holding them all.
  void mergeAhead(const std::vector<Row>& rows) {
    if (std::count_if(rows.begin(), rows.end(), mergesOwnTexts) < 2) return;
    m_rows = &rows;
    m_ahead.resize(rows.size());
    m_aheadWindow = size_t(std::max(QThreadPool::globalInstance()->maxThreadCount(), 1)) * 8;
    startAhead(0);
  }

  // Starts the merges ahead of the rows before `row` + the window.
  void startAhead(size_t row) {
    if (!m_rows) return;
    const std::vector<Row>& rows = *m_rows;
    const size_t end = std::min(rows.size(), row + m_aheadWindow);
    for (; m_nextAhead < end; ++m_nextAhead) {
      const Row& ahead = rows[m_nextAhead];
      if (!mergesOwnTexts(ahead)) continue;
      m_ahead[m_nextAhead] =
          QtConcurrent::run([this, left = ahead.left.text(), middle = ahead.middle.text(),
                             right = ahead.right.text(), token = platform::CancellationToken::current()] {
            const InheritedCancellation cancellation(token);
            AheadMerge merged;
            Keel2CoreTelemetry::Deferral deferral;
            try {
              merged.pieces = mergedPieces(m_regionMerge, left, middle, right, m_data.conflictMarkers);
            } catch (...) {
              merged.failure = std::current_exception();
            }
            merged.reports = deferral.taken();
            return merged;
          });
    }
  }

  std::optional<AttributedStringTriple> takeAhead(size_t k) {
    // A future whose result was taken no longer counts as finished.
    AheadMerge ahead = m_ahead[k]->takeResult();
    m_ahead[k].reset();
    if (ahead.failure) std::rethrow_exception(ahead.failure);
    Keel2CoreTelemetry::Deferral::replay(ahead.reports);
    return std::move(ahead.pieces);
  }

  void addRegion(const Row& row, size_t k) {
    // A middle conflict gives no text to merge; the row still shows the
    // sides' texts rather than losing them.
    const bool middleHasText = row.middle.kind() != Kind::middleConflict;
    MergeSideProgress& leftProgress = m_state.progress[Side::left];
    MergeSideProgress& rightProgress = m_state.progress[Side::right];
    const bool rightHasText = rightProgress.carriedText || row.right.kind() != Kind::middleConflict;
    const TextSlice left = leftProgress.carriedText.value_or(row.left.text());
    const TextSlice middle = middleHasText ? row.middle.text() : TextSlice();
    const TextSlice right = rightProgress.carriedText.value_or(rightHasText ? row.right.text() : TextSlice());

    const bool carried = leftProgress.carriedText || rightProgress.carriedText;
    std::optional<AttributedStringTriple> chosen;
    if (!carried && k < m_ahead.size() && m_ahead[k]) {
      chosen = takeAhead(k);
    } else if (middleHasText && rightHasText) {
      chosen = mergedPieces(m_regionMerge, left, middle, right, m_data.conflictMarkers);
    }
    if (chosen) {
      append(*chosen->left, *chosen->middle, *chosen->right);
    } else if (left.isEmpty() && middle.isEmpty() && right.isEmpty()) {
      return;  // nothing to show and nothing read
    } else {
      append(unmatchedPiece(left), unmatchedPiece(middle), unmatchedPiece(right));
    }
    advance(characterCount(row.left, Side::left), characterCount(row.right, Side::right));
    for (MergeSideProgress& progress : m_state.progress) progress.carriedText.reset();
  }

  void addConflict(Row& row, Row* next) {
    const std::int64_t number = ++m_conflictCount;
    moveConflictBoundary(m_state, row.left, row.right, next ? &next->left : nullptr,
                         next ? &next->right : nullptr);
    append(makeConflictPiece(row.left, number), makeConflictPiece(row.middle, number),
           makeConflictPiece(row.right, number));
    // An out-of-place component shows the middle's text, not the side's.
    const auto readCount = [this](const Component& component, Side side) {
      return component.kind() == Kind::outOfPlaceConflict ? 0 : characterCount(component, side);
    };
    advance(readCount(row.left, Side::left), readCount(row.right, Side::right));
  }

  // A text a side carried past the last conflict is a row of its own.
  void addTrailingRows() {
    for (const Side side : kSides) {
      const std::optional<TextSlice>& carried = m_state.progress[side].carriedText;
      if (!carried || carried->isEmpty()) continue;
      MergePaneArray<AttributedString> row{
          {trailingPlaceholder(), trailingPlaceholder(), trailingPlaceholder()}};
      row[side == Side::left ? MergePane::left : MergePane::right] =
          makeSegmentRun(carried->text(), kBuilderSegmentIndex, SegmentType::insertion);
      append(row[MergePane::left], row[MergePane::middle], row[MergePane::right]);
    }
  }

  // The panes share nothing: the outer ones are numbered on the pool.
  MergeToolAttributedStrings result() {
    MergeToolAttributedStrings result;
    QFuture<SharedAttributedString> left =
        QtConcurrent::run([this] { return frozen(std::move(m_joined[MergePane::left])); });
    QFuture<SharedAttributedString> right =
        QtConcurrent::run([this] { return frozen(std::move(m_joined[MergePane::right])); });
    result.middle = frozen(std::move(m_joined[MergePane::middle]));
    result.left = left.result();
    result.right = right.result();
    result.conflicts = m_conflictCount;
    result.middleContent = true;
    result.preexistingConflictMarkers = m_data.hasPrexistingConflictMarkers;
    result.encoding = m_data.outputEncoding;
    result.hasOutOfPlaceConflict = m_outOfPlace;
    // An empty side is cut as one empty line without a line end.
    const auto endsItsLastLine = [](const QString& text) { return text.endsWith(QLatin1Char('\n')); };
    result.endsWithNewline =
        MergePaneArray<bool>{{endsItsLastLine(m_data.leftContents), m_data.middleEndsWithNewline,
                              endsItsLastLine(m_data.rightContents)}};
    result.conflictMarkers = m_data.conflictMarkers;
    result.conflictLabels = conflictLabels(m_data.middleContents, m_data.conflictMarkers);
    result.sideFiles = m_data.sideFiles;
    return result;
  }

  const MergeToolData& m_data;
  const BuilderRegionMerge& m_regionMerge;
  MergeBuildState m_state;
  // The rows before the last one, joined.
  MergePaneArray<AttributedString> m_joined;
  // By row; none for a row merged on the spot. The rows are the build's
  // while it runs.
  std::vector<std::optional<QFuture<AheadMerge>>> m_ahead;
  const std::vector<Row>* m_rows = nullptr;
  size_t m_nextAhead = 0;
  size_t m_aheadWindow = 0;
  std::int64_t m_conflictCount = 0;
  bool m_outOfPlace = false;
};

}  // namespace

MergeToolAttributedStrings buildMergeToolAttributedStrings(const MergeToolData& mergeToolData) {
  const BuilderRegionMerge regionMerge = [&mergeToolData](const TextSlice& left, const TextSlice& middle,
                                                          const TextSlice& right) {
    return mergeRegion(left, middle, right, mergeToolData.conflictMarkers, true);
  };
  return buildMergeToolAttributedStrings(mergeToolData, deconstructConflicts(mergeToolData), regionMerge);
}

MergeToolAttributedStrings buildMergeToolAttributedStrings(const MergeToolData& mergeToolData,
                                                           DeconstructedConflict rows,
                                                           const BuilderRegionMerge& regionMerge) {
  if (stopsOnCancellation("three-way merge", "the rows")) return {};
  // Every region compares its texts through libgit2.
  keepLibGitSetUp();
  return ResultBuilder(mergeToolData, regionMerge).build(rowsOf(std::move(rows)));
}

}  // namespace vantry
