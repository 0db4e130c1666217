#include "Keel2Kit/panes/MergeToolTextViewController.h"

#include "Keel2Kit/model/MergeModel.h"

#include "GitKit/document/ChangesetContext.h"
#include "GitKit/document/RepositoryLookups.h"
#include "Keel2Core/compare/SegmentAttributes.h"
#include "Keel2Kit/model/PaneAttributes.h"
#include "Keel2Kit/panes/ABFilenameProvider.h"
#include "Keel2Kit/panes/MergeToolScrollView.h"
#include "Keel2Kit/panes/MergeToolScroller.h"
#include "Keel2Kit/panes/MergeToolTextView.h"
#include "Keel2Kit/panes/PaneGeometry.h"
#include "platform/Allocator.h"
#include "platform/BackgroundLoad.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/document/Document.h"
#include "platform/ui/document/WindowController.h"
#include "platform/ui/text/TextAttributes.h"
#include "platform/ui/text/TextFindBar.h"

#include <QApplication>

#include <cmath>
#include <mutex>
#include <utility>

namespace vantry {

using platform::TextRange;

namespace {

// Replies of fewer runs (a few hundred kilobytes) free too little to be
// worth a trim of the heap after every keystroke's highlighting.
constexpr std::uint32_t kTrimAfterRuns = 100'000;

// The one reply of a pane that waits for the main thread.
struct WaitingReply {
  std::mutex mutex;
  std::optional<HighlightReply> reply;
};

// The most runs the reply's runs can add to a text: a boundary at each
// end of a run, none at a start where the run before it ended.
qsizetype addedRunBound(const HighlightReply& reply) {
  HighlightReply::RunReader reader = reply.runReader();
  qsizetype bound = 0;
  qsizetype previousEnd = -1;
  while (const std::optional<TokenAndRange> run = reader.next()) {
    if (run->length == 0) continue;
    const qsizetype start = qsizetype(run->startIndex);
    bound += start == previousEnd ? 1 : 2;
    previousEnd = start + qsizetype(run->length);
  }
  return bound;
}

}  // namespace

MergeToolTextViewController::MergeToolTextViewController(MergeToolTextView* textView)
    : QObject(textView),
      m_textView(textView),
      m_scroller(new MergeToolScroller(textView)),
      m_scrollView(new MergeToolScrollView(textView)) {
  textView->setViewController(this);
  textView->setVerticalScrollBar(m_scroller);
  m_scroller->setTextView(textView);
  m_scroller->setPanesHaveDistinctChanges([this] { return hasDistinctChange(); });
  textView->setEditable(false);
  m_highlightDelay.setSingleShot(true);
  m_highlightDelay.setInterval(kHighlightDelayMilliseconds);
  connect(&m_highlightDelay, &QTimer::timeout, this, &MergeToolTextViewController::requestTokens);
  textView->setEditFilter([this](TextRange& range, QString& text) { return shouldChangeText(range, text); });
  connect(textView, &platform::ui::TextView::textStorageEdited, this,
          &MergeToolTextViewController::storageEdited);
  connect(textView, &MergeToolTextView::textDidChange, this, &MergeToolTextViewController::textDidChange);
  connect(textView, &platform::ui::TextView::findBarVisibilityChanged, this,
          &MergeToolTextViewController::updateContentInsets);
  // Results arrive off the main thread; the pane is touched only there, only
  // while the application runs and the pane still exists.
  QPointer<MergeToolTextViewController> self(this);
  auto waiting = std::make_shared<WaitingReply>();
  m_highlightRequester = std::make_unique<HighlightRequester>([self, waiting](HighlightReply reply) {
    // One reply waits for the main thread at a time: one that is still
    // waiting when a newer one comes goes unapplied, the newer in its place.
    std::optional<HighlightReply> older;
    {
      const std::lock_guard lock(waiting->mutex);
      older = std::exchange(waiting->reply, std::move(reply));
    }
    if (older) return;
    platform::DispatchQueue::main().async([self, waiting] {
      std::optional<HighlightReply> latest;
      {
        const std::lock_guard lock(waiting->mutex);
        latest = std::exchange(waiting->reply, std::nullopt);
      }
      if (self && latest) self->applyTokens(std::move(*latest));
    });
  });
}

MergeToolTextViewController::~MergeToolTextViewController() = default;

void MergeToolTextViewController::setMiddlePane(bool middle) {
  m_isMiddle = middle;
  m_textView->layoutManager().setMiddlePane(middle);
}

void MergeToolTextViewController::setSinglePane(bool single) {
  m_textView->layoutManager().setForMultiWayTextView(!single);
  m_scrollView->setShowingSingleText(single);
}

void MergeToolTextViewController::viewWillAppear() {
  if (!m_lineNumberCache) m_lineNumberCache = MergeToolLineNumberCache(m_isMiddle);
  m_trimsBeforeTokens = true;
  m_textView->updateOverscrollInset();
  if (m_textView->isEditable() && m_textView->window()->isVisible()) m_textView->setFocus();
}

void MergeToolTextViewController::setStyle(const PaneStyle& style) {
  m_textView->setStyle(style);
  updateAttributes(true);
}

void MergeToolTextViewController::setSyntaxStyler(PaneSyntaxStyler styler) {
  m_styler = std::move(styler);
  if (m_styler.applyTheme) m_styler.applyTheme(*m_textView->textStorage());
}

void MergeToolTextViewController::updateAttributes(bool updateFont, std::optional<TextRange> range) {
  platform::ui::TextStorage& storage = *m_textView->textStorage();
  if (storage.length() == 0) return;
  const PaneStyle& style = m_textView->style();
  const double indent = m_textView->gutterWidth();
  // A new gutter width goes on every line, not only the edited ones.
  const bool newIndent = !m_paragraphStyle || m_paragraphStyle->headIndent != indent;
  if (newIndent) {
    auto paragraph = std::make_shared<platform::ParagraphStyle>();
    paragraph->paragraphSpacing = 2;
    paragraph->paragraphSpacingBefore = 2;
    paragraph->lineSpacing = 2;
    paragraph->firstLineHeadIndent = indent;
    paragraph->headIndent = indent;
    m_paragraphStyle = paragraph;
  }
  m_updatingAttributes = true;
  const TextRange whole =
      range && !newIndent ? clampedRange(*range, storage.length()) : TextRange{0, storage.length()};
  if (whole.isEmpty()) {
    m_updatingAttributes = false;
    return;
  }
  // The diff font and the text colour are the view's own (its font and
  // palette), so only the paragraph style goes on the characters.
  storage.beginEditing();
  storage.addAttribute(platform::AttributeKey::paragraphStyle(), m_paragraphStyle, whole);
  if (m_styler.applyTheme && !range) m_styler.applyTheme(storage);
  const platform::AttributedString& text = storage.attributedString();
  if (m_hasOutOfPlaceConflict) {
    std::vector<TextRange> outOfPlace;
    enumerateOutOfPlaceSegments(text, [&](TextRange run) {
      if (const auto inside = run.intersection(whole)) outOfPlace.push_back(*inside);
    });
    QFont italic = style.diffFont;
    italic.setItalic(true);
    for (TextRange run : outOfPlace) {
      storage.addAttribute(platform::ui::foregroundColorAttribute(),
                           platform::AttributeValue::make(style.secondaryLabel), run);
      // Italic only right after a font change; any other update sets the
      // plain diff font again.
      if (updateFont) {
        storage.addAttribute(platform::ui::fontAttribute(), platform::AttributeValue::make(italic), run);
      } else {
        storage.removeAttribute(platform::ui::fontAttribute(), run);
      }
    }
  }
  std::vector<TextRange> highlighted;
  text.enumerateAttribute(keel2HighlightKey(), whole,
                          [&](const platform::AttributeValue& value, TextRange run, bool&) {
                            if (value) highlighted.push_back(run);
                          });
  // Theme colours do not show inside word-level differences.
  const auto plain = platform::AttributeValue::make(style.text);
  for (TextRange run : highlighted)
    storage.addAttribute(platform::ui::foregroundColorAttribute(), plain, run);
  storage.endEditing();
  m_updatingAttributes = false;
}

void MergeToolTextViewController::replaceText(const std::function<void()>& replace) {
  platform::ui::TextStorage& storage = *m_textView->textStorage();
  storage.beginEditing();
  replace();
  m_textView->beginReplacingText();
  // As after any edit: over the range the edit brought, the whole text.
  updateAttributes(false, TextRange{0, storage.length()});
  // The styling is on every character already: the edit's announcement
  // has nothing left to style.
  m_updatingAttributes = true;
  storage.endEditing();
  m_textView->endReplacingText();
  m_updatingAttributes = false;
  if (m_lineNumberCache) m_lineNumberCache->truncate(0);
  m_scroller->invalidateExtents();
}

void MergeToolTextViewController::storageEdited(platform::ui::TextStorage::EditMask mask, TextRange range,
                                                qsizetype delta) {
  if (m_updatingAttributes || !(mask & platform::ui::TextStorage::Edit::characters)) return;
  platform::ui::TextStorage& storage = *m_textView->textStorage();
  const platform::AttributedString& text = storage.attributedString();
  // Typing at the start of a segment belongs to that segment, not to the
  // one before it whose attributes the new text took: for a one-line
  // segment (an empty line or a placeholder), and for any segment when the
  // text goes in at the start of its first line, where the segment before
  // would otherwise end in the typed text instead of its final LF.
  const qsizetype replaced = range.length - delta;
  if (range.location > 0 && delta > 0 && (replaced == 0 || replaced == 1)) {
    const qsizetype p = range.location + delta;
    const auto run = segmentRangeAt(text, p);
    const bool atSegmentStart = replaced == 0 && run && run->location == p &&
                                text.substring({range.location - 1, 1}) == QStringLiteral("\n");
    if (run && (run->length == 1 || atSegmentStart)) {
      const auto segment = text.attribute(keel2SegmentKey(), p);
      m_updatingAttributes = true;
      storage.addAttribute(keel2SegmentKey(), segment, range);
      m_updatingAttributes = false;
    }
  }
  if (m_lineNumberCache) {
    // From the nearest character at or before the edit that has a segment.
    qsizetype from = std::min(range.location, text.length() - 1);
    while (from > 0 && !keel2SegmentAt(text, from)) --from;
    m_lineNumberCache->truncate(std::max<qsizetype>(from, 0));
  }
  updateAttributes(false, range);
  m_scroller->invalidateExtents();
}

void MergeToolTextViewController::textDidChange() {
  m_textView->updateOverscrollInset();
  m_scroller->invalidateExtents();
  m_highlightDelay.start();
}

void MergeToolTextViewController::requestTokens() {
  // A comparison's passes free far more than the panes keep, much of it on
  // pool threads whose heaps the allocator holds on to; handed back here,
  // after the first paint and before the colour comes in. Not at the load
  // itself: beside the first paint the trim held it up by about a tenth.
  if (std::exchange(m_trimsBeforeTokens, false))
    platform::runOnPool(platform::CancellationToken(), [] { platform::returnFreedMemoryToSystem(); });
  m_highlightRequester->requestTokens(m_textView->textStorage()->attributedString().string(), std::nullopt,
                                      highlightFilename());
}

void MergeToolTextViewController::setWindowController(platform::ui::WindowController* controller) {
  m_windowController = controller;
}

std::optional<QString> MergeToolTextViewController::highlightFilename() const {
  if (m_highlightFilename) return m_highlightFilename;
  if (!m_textView) return std::nullopt;
  const ChangesetContext* context =
      m_windowController ? changesetContext(m_windowController.data()) : changesetContext(m_textView);
  if (context) {
    const QStringList paths = context->selectedRelativePaths().value(DiffContext::commit);
    if (!paths.isEmpty()) return paths.front().section(QLatin1Char('/'), -1);
  }
  const platform::ui::WindowController* controller =
      m_windowController ? m_windowController.data()
                         : platform::ui::WindowController::of(m_textView->window());
  const auto* named = controller ? dynamic_cast<const ABFilenameProvider*>(controller->document()) : nullptr;
  if (!named) return std::nullopt;
  return named->filenames()[std::size_t(m_filenameSide)];
}

void MergeToolTextViewController::applyTokens(HighlightReply reply) {
  platform::ui::TextStorage& storage = *m_textView->textStorage();
  const std::uint32_t runCount = reply.runCount();
  // The reply's runs go at the end of this block, before the trim is asked
  // for, not when the caller lets go after it: read on another thread, they
  // sit in that thread's heap, which only a trim hands back.
  if (const HighlightReply applied = std::move(reply); m_styler.applyTokens) {
    m_updatingAttributes = true;
    storage.beginEditing();
    // The run list grows once, to what the reply can add, instead of by
    // half again and again with the old and the new list alive each time.
    storage.reserveRuns(addedRunBound(applied));
    m_styler.applyTokens(storage, applied, 0);
    storage.endEditing();
    m_updatingAttributes = false;
  }
  // A large reply's bytes and the runs' old storage are freed by now;
  // without a trim the heap keeps them resident. On the pool: the walk over
  // the heaps takes tens of milliseconds on a large text.
  if (runCount >= kTrimAfterRuns)
    platform::runOnPool(platform::CancellationToken(), [] { platform::returnFreedMemoryToSystem(); });
  Q_EMIT tokensApplied();
}

void MergeToolTextViewController::setMergeModel(MergeModel* model) {
  if (MergeModel* previous = m_textView->mergeModel()) disconnect(previous, nullptr, this, nullptr);
  m_textView->setMergeModel(model);
  if (model) {
    connect(model, &MergeModel::didTouchConflictedEntry, this,
            &MergeToolTextViewController::didTouchConflictedEntry);
  }
}

const std::set<std::int64_t>& MergeToolTextViewController::touchedConflictedEntryIndexes() const {
  const MergeModel* model = m_textView->mergeModel();
  return model ? model->touchedConflictedEntryIndexes() : m_touched;
}

void MergeToolTextViewController::setTouchedConflictedEntryIndexes(std::set<std::int64_t> indexes) {
  if (MergeModel* model = m_textView->mergeModel())
    return model->setTouchedConflictedEntryIndexes(std::move(indexes));
  if (indexes == m_touched) return;
  m_touched = std::move(indexes);
  Q_EMIT didTouchConflictedEntry();
}

void MergeToolTextViewController::insertTouchedConflictedEntryIndex(std::int64_t index) {
  if (MergeModel* model = m_textView->mergeModel()) return model->insertTouchedConflictedEntryIndex(index);
  std::set<std::int64_t> touched = m_touched;
  touched.insert(index);
  setTouchedConflictedEntryIndexes(std::move(touched));
}

bool MergeToolTextViewController::shouldChangeText(TextRange& range, QString& text) {
  const platform::AttributedString& string = m_textView->textStorage()->attributedString();
  const qsizetype p = range.location;
  const qsizetype n = range.length;
  if (p < 0 || p >= string.length()) return false;
  const auto [segment, run] = segmentAtLongestEffectiveRange(string, p, std::nullopt);
  if (!segment) return false;
  const std::int64_t index = segment->index();
  const bool placeholder = isEmptySegmentAt(string, run.location);
  const auto beep = [this] {
    QApplication::beep();
    Q_EMIT beeped();
  };
  // The segment's final LF is never deleted on its own.
  if (text.isEmpty() && n == 1 && p == run.end() - 1) {
    beep();
    return false;
  }
  enum class Marker { none, add, remove };
  Marker marker = Marker::none;
  if (n == 0 && text.isEmpty()) return true;  // changes no character
  if (n == 0) {
    if (text == QStringLiteral("\n") && placeholder) {
      // Return in a placeholder makes it a real empty line, adding nothing.
      m_textView->removeEmptySegmentMarker(index);
      if (segment->isConflict()) insertTouchedConflictedEntryIndex(index);
      return false;
    }
    if (!text.isEmpty()) marker = Marker::remove;
  } else {
    if (p < run.location || p + n > run.end()) {
      // Across a segment boundary; a one-line blank segment is left silently.
      if (run.length != 1 || placeholder) beep();
      return false;
    }
    if (p + n == run.end()) {
      // Up to the final LF: the change stops before it.
      range.length = n - 1;
      if (!text.isEmpty()) {
        marker = Marker::remove;
      } else if (p == run.location) {
        marker = Marker::add;
      }
    }
  }
  if (marker == Marker::remove && placeholder) m_textView->segmentToRemoveEmptyMarkerFrom = index;
  if (marker == Marker::add && !placeholder) m_textView->segmentToAddEmptyMarkerTo = index;
  if (segment->isConflict()) insertTouchedConflictedEntryIndex(index);
  return true;
}

bool MergeToolTextViewController::hasDistinctChange() const {
  const platform::AttributedString& text = m_textView->textStorage()->attributedString();
  const qsizetype length = text.length();
  bool skippedLarge = false;
  for (qsizetype index = 0; index < length;) {
    TextRange run;
    const auto segment = keel2SegmentAt(text, index, &run, TextRange{0, length});
    if (!segment) return false;
    if (segment->type() != SegmentType::context) {
      if (!skippedLarge && run.length >= (9 * length) / 10) {
        skippedLarge = true;
      } else {
        return true;
      }
    } else if (isEmptySegmentOfSegmentIndex(text, segment->index())) {
      return true;
    }
    index = run.end();
  }
  return false;
}

double MergeToolTextViewController::findBarHeight() const {
  platform::ui::TextFindBar* bar = m_textView->findBar();
  return bar && bar->isVisible() ? bar->height() : 0;
}

void MergeToolTextViewController::updateContentInsets() {
  m_textView->setTopContentInset(int(std::ceil(findBarHeight())));
}

scrollAnchoring::PaneMetrics MergeToolTextViewController::scrollMetrics() const {
  const double visibleHeight = m_textView->viewport()->height();
  const double overscroll = std::round(visibleHeight * m_textView->overscrollProportion());
  return {m_textView->scrollY(), visibleHeight, 0, 0, m_textView->documentHeight() + overscroll};
}

std::optional<QRectF> MergeToolTextViewController::rect(std::int64_t segmentIndex) const {
  return rectOf(rangeOfSegmentIndex(m_textView->textStorage()->attributedString(), segmentIndex));
}

std::optional<QRectF> MergeToolTextViewController::rectOf(
    const std::optional<platform::TextRange>& range) const {
  if (!range || range->isEmpty()) return std::nullopt;
  return m_textView->boundingRect(*range);
}

scrollAnchoring::ScrollAnchor MergeToolTextViewController::scrollAnchor() const {
  const scrollAnchoring::PaneMetrics metrics = scrollMetrics();
  const double ratio = scrollAnchoring::ratio(metrics);
  const platform::AttributedString& text = m_textView->textStorage()->attributedString();
  const double centreY = metrics.visibleY + metrics.visibleHeight / 2;
  const qsizetype at = m_textView->characterIndexAt(QPointF(m_textView->viewport()->width() / 2.0, centreY));
  const std::int64_t index = segmentIndexAt(text, scrollAnchoring::anchorCharacterIndex(at, text.length()));
  return {index, scrollAnchoring::fraction(centreY, rect(index)), ratio};
}

void MergeToolTextViewController::follow(const scrollAnchoring::ScrollAnchor& anchor,
                                         double heightDifference) {
  // Lines not drawn yet count with estimated heights: once the lines in
  // sight are measured the target moves, so it is worked out once more.
  // The segment's characters stay where they are meanwhile: found once.
  const std::optional<platform::TextRange> segment =
      rangeOfSegmentIndex(m_textView->textStorage()->attributedString(), anchor.segmentIndex);
  for (int pass = 0; pass < 2; ++pass) {
    const quint64 generation = m_textView->layoutGeneration();
    const std::optional<double> y = scrollAnchoring::followY(scrollMetrics(), rectOf(segment),
                                                             anchor.fraction, anchor.ratio, heightDifference);
    if (!y) return;
    m_textView->setScrollY(*y);
    layOutVisibleText();
    // Nothing measured anew: a second aim would land where this one did.
    if (m_textView->layoutGeneration() == generation) return;
  }
}

void MergeToolTextViewController::placeSegment(std::int64_t segmentIndex, double viewportY) {
  const std::optional<platform::TextRange> segment =
      rangeOfSegmentIndex(m_textView->textStorage()->attributedString(), segmentIndex);
  // As in follow: measuring the lines that come into sight may move the
  // segment, so it is aimed at once more.
  for (int pass = 0; pass < 2; ++pass) {
    const std::optional<QRectF> rect = rectOf(segment);
    if (!rect) return;
    const quint64 generation = m_textView->layoutGeneration();
    m_textView->setScrollY(rect->top() - viewportY);
    layOutVisibleText();
    if (m_textView->layoutGeneration() == generation) return;
  }
}

void MergeToolTextViewController::layOutVisibleText() const {
  const double top = m_textView->scrollY();
  const qsizetype first = m_textView->characterIndexAt(QPointF(0, top));
  const qsizetype last = m_textView->characterIndexAt(
      QPointF(m_textView->viewport()->width(), top + m_textView->viewport()->height()));
  m_textView->rangeRects({first, last - first});
}

dividerLinks::SegmentIndexRange MergeToolTextViewController::visibleEntryRange() const {
  const platform::AttributedString& text = m_textView->textStorage()->attributedString();
  if (text.length() == 0) return {};
  const double top = m_textView->scrollY();
  const qsizetype first = m_textView->characterIndexAt(QPointF(0, top));
  const qsizetype last = m_textView->characterIndexAt(
      QPointF(m_textView->viewport()->width(), top + m_textView->viewport()->height()));
  const std::int64_t start = segmentIndexAt(text, first);
  return {start, segmentIndexAt(text, last) - start};
}

std::vector<dividerLinks::EntryExtents> MergeToolTextViewController::entryExtents(
    dividerLinks::SegmentIndexRange range) const {
  const platform::AttributedString& text = m_textView->textStorage()->attributedString();
  const std::optional<platform::TextRange> first = rangeOfSegmentIndex(text, range.location);
  const std::optional<platform::TextRange> last = rangeOfSegmentIndex(text, range.location + range.length);
  const qsizetype start = first ? first->location : 0;
  const qsizetype end = last ? last->end() : 0;
  if (end <= start) return {};
  const QRectF extraLine = m_textView->extraLineFragmentRect();
  std::vector<dividerLinks::EntryExtents> extents;
  for (const NonContextSegment& run : nonContextSegments(text, {start, end - start})) {
    const dividerLinks::RunShape shape{m_textView->boundingRect(run.range), extraLine, run.range.length,
                                       isEmptySegmentAt(text, run.range.location), m_isMiddle};
    extents.push_back(dividerLinks::entryExtents(run.index, run.type, shape));
  }
  return extents;
}

}  // namespace vantry
