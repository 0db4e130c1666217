/*
 * Shows and edits the text of a TextStorage in a scrolling viewport, laying out paragraphs as
 * their geometry is needed. A paragraph's height is an estimate until layoutOf() builds its
 * layout; settle() has to follow queries that may lay out more of it, so that heights, scroll
 * range and scroll position catch up. User edits go through replaceRange() onto the undo stack as
 * an EditCommand, whose redo() changes the storage. The storage's edited signal then makes
 * storageEdited() bring the paragraph index, heights, cached layouts and temporary attributes in
 * line. Positions count from the start of the text, while layouts count from the start of their
 * paragraph.
 */
#include "platform/ui/text/TextView.h"

#include "platform/ParagraphStyle.h"
#include "platform/ui/text/TextAttributes.h"
#include "platform/ui/text/TextFindBar.h"
#include "platform/ui/text/TextViewAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform::ui {

namespace {

constexpr qsizetype kLayoutCacheCapacity = 512;
constexpr int kTabColumns = 4;
// A reveal measures what it brings into sight and aims again; each round
// measures what the last one left estimated, so a few rounds settle.
constexpr int kRevealIterations = 8;
// Scrolls up to this many pages lay out every paragraph they cross.
constexpr double kCrossedPages = 2;

// Desktops bind redo to Ctrl+Shift+Z or to Ctrl+Y; users expect both.
bool isRedo(const QKeyEvent& event) {
  return event.matches(QKeySequence::Redo) ||
         event.keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
}

// The font goes to the layout only where it is not the view's: the runs of
// a coloured text mostly differ from their neighbours in colour alone.
ParagraphLayout::RunFormat formatOf(const Attributes& attributes, const QFont& viewFont) {
  ParagraphLayout::RunFormat format;
  if (const auto font = attributes.value(fontAttribute()).as<QFont>(); font && *font != viewFont)
    format.shaping.setFont(*font);
  if (const auto color = attributes.value(foregroundColorAttribute()).as<QColor>())
    format.foreground = *color;
  if (const auto color = attributes.value(backgroundColorAttribute()).as<QColor>())
    format.background = *color;
  return format;
}

// Tells layoutOf() which runs need a format at all. The keys tested here must match those
// formatOf() reads: a run carrying only a key missing from this list would be skipped before
// formatOf() saw it.
bool drawsSomething(const Attributes& attributes) {
  return attributes.contains(fontAttribute()) || attributes.contains(foregroundColorAttribute()) ||
         attributes.contains(backgroundColorAttribute());
}

}  // namespace

// One change of the text as the user made it: undoing puts the replaced
// characters (with their attributes) and the selection back. Typing merges
// into the command before it while the insertions follow one another.
class TextView::EditCommand : public QUndoCommand {
 public:
  // QUndoStack offers a pushed command to the one on top only if their ids are equal and not -1.
  // mergeWith() casts on the strength of this id, so no other command class on a shared stack may
  // use it.
  static constexpr int kTypingId = 1;

  // Must be built before the text changes, since it copies the characters about to be replaced and
  // the current selection. The range has to lie inside the text; replaceRange() checks that first.
  EditCommand(TextView* view, TextRange range, AttributedString text, bool typing)
      : m_view(view),
        m_range(range),
        m_old(view->m_storage->attributedString().attributedSubstring(range)),
        m_new(std::move(text)),
        m_selectionBefore(view->selectedRange()),
        m_typing(typing) {}

  int id() const override { return m_typing ? kTypingId : -1; }

  void redo() override {
    // What joins during the first run has run already.
    const size_t joined = m_joined.size();
    // The change is announced from inside this call, and a handler may come back through
    // joinLastEdit(), which runs its command at once and appends it to m_joined. With the count
    // taken beforehand, the loop below replays just the commands joined in an earlier run. The
    // caret lands behind the new text: three characters put in place of (5, 2) leave it at 8.
    m_view->applyEdit(m_range, m_new, TextRange{m_range.location + m_new.length(), 0});
    for (size_t i = 0; i < joined; ++i) m_joined[i]->redo();
  }
  // Joined commands ran on the text this edit left, each after the one before, so they are taken
  // back last to first and this edit at the end. Three characters put in place of (5, 2) are
  // undone by replacing (5, 3) with the old two.
  void undo() override {
    for (auto joined = m_joined.rbegin(); joined != m_joined.rend(); ++joined) (*joined)->undo();
    m_view->applyEdit(TextRange{m_range.location, m_new.length()}, m_old, m_selectionBefore);
  }

  // `command` has run; it is undone before this edit and redone after it.
  void join(std::unique_ptr<QUndoCommand> command) { m_joined.push_back(std::move(command)); }

  // Called on the older command after the newer one has already run, so merging only lengthens the
  // record and leaves the text alone. With "a" inserted at 5 and "b" at 6, 5 + 1 equals 6 and the
  // two become one step "ab". The selection kept is the one from before the first character, which
  // is where undo returns.
  bool mergeWith(const QUndoCommand* other) override {
    const auto* next = static_cast<const EditCommand*>(other);
    // Only an insertion right after this command's new text, with no
    // break in between, continues the typing.
    if (!next->m_typing || next->m_range.length != 0 ||
        next->m_range.location != m_range.location + m_new.length()) {
      return false;
    }
    // The stack deletes a command that was merged, and its joined commands would be lost with it,
    // so a command that has any stays a step of its own.
    if (next->m_new.string().contains(QLatin1Char('\n')) || !next->m_joined.empty()) return false;
    m_new.append(next->m_new);
    return true;
  }

 private:
  TextView* m_view;
  TextRange m_range;
  AttributedString m_old;
  AttributedString m_new;
  TextRange m_selectionBefore;
  bool m_typing;
  // Owned here and kept in the order they ran; undo() and redo() depend on that order.
  std::vector<std::unique_ptr<QUndoCommand>> m_joined;
};

TextView::TextView(QWidget* parent)
    : QAbstractScrollArea(parent), m_layouts(kLayoutCacheCapacity), m_undoStack(new QUndoStack(this)) {
  m_ownUndoStack = m_undoStack;
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setAutoFillBackground(true);
  viewport()->setBackgroundRole(QPalette::Base);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  m_ownStorage = new TextStorage(this);
  // Clears the undo stack and lays out from the storage, so both must exist by now, and
  // m_ownStorage must be set because a null storage falls back to it.
  setTextStorage(m_ownStorage);
  // Accessibility factories belong to the process, not to a view. The initialiser of a function's
  // static runs once, so any number of views leave a single factory installed.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(&TextViewAccessible::create);
    return true;
  }();
  Q_UNUSED(factoryInstalled);
}

TextView::~TextView() = default;

void TextView::setTextStorage(TextStorage* storage) {
  if (!storage) storage = m_ownStorage;
  // Without this the former storage would go on calling storageEdited() with ranges that mean
  // nothing in the new text.
  if (m_storage) disconnect(m_storage, nullptr, this, nullptr);
  m_storage = storage;
  connect(m_storage, &TextStorage::edited, this, &TextView::storageEdited);
  // The recorded steps name positions in the former text, and so do the temporary attributes and
  // the selection; they all start afresh. A stack shared through setUndoStack() is cleared as
  // well.
  m_undoStack->clear();
  m_temporary.clear();
  m_anchor = m_active = 0;
  resetLayout();
}

// Null brings back the view's own stack. Forgetting the last edit makes joinLastEdit() push a
// separate step until this view has edited again, rather than join something recorded on the other
// stack.
void TextView::setUndoStack(QUndoStack* stack) {
  m_undoStack = stack ? stack : m_ownUndoStack;
  m_lastEdit = nullptr;
}

void TextView::setWrapsLines(bool wraps) {
  if (wraps == m_wrapsLines) return;
  // Read while the old layouts still stand: after the switch the same scroll value would show a
  // different place in the text. The character is then looked up in the new layout and its line
  // put at the top.
  const qsizetype anchor = firstVisibleCharacter();
  m_wrapsLines = wraps;
  setHorizontalScrollBarPolicy(wraps ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  // The settings come first, since the estimates are computed from them. The cached layouts were
  // made with the old settings and have to go before the heights are estimated again.
  rebuildSettings();
  clearLayouts();
  reestimateAll();
  horizontalScrollBar()->setValue(0);
  setScrollY(lineFragmentRect(anchor).top());
  viewport()->update();
}

void TextView::setOverscrollProportion(double proportion) {
  m_overscrollProportion = std::max(0.0, proportion);
  updateScrollBars();
}

// Changes the room for text on every line, so the layout starts over; resetLayout() also scrolls
// back to the start of the text.
void TextView::setLineFragmentPadding(double padding) {
  m_padding = padding;
  resetLayout();
}

void TextView::setEditable(bool editable) {
  m_editable = editable;
  setAttribute(Qt::WA_InputMethodEnabled, editable);
  viewport()->update();
}

// ---- Layout ---------------------------------------------------------------

void TextView::rebuildSettings() {
  // Whoever calls this must also drop the layouts and estimate again, because both were derived
  // from the settings replaced here.
  const QFontMetricsF metrics(font());
  m_settings.font = font();
  m_formats.clear();  // which runs change the font depends on the view's
  m_settings.wrapsLines = m_wrapsLines;
  m_settings.padding = m_padding;
  m_settings.lineHeight = std::ceil(metrics.height());
  m_settings.tabWidth = kTabColumns * metrics.horizontalAdvance(QLatin1Char(' '));
  m_settings.containerWidth = viewport()->width();
  // Held at 1 or more because estimate() divides by it; a font without a usable width for the
  // letter would otherwise give endless or undefined column counts.
  m_averageCharWidth = std::max(1.0, metrics.horizontalAdvance(QLatin1Char('x')));
  m_settings.averageCharWidth = m_averageCharWidth;
}

// The order matters: the estimates read the settings and the paragraph lengths, so both are
// renewed before reestimateAll().
void TextView::resetLayout() {
  rebuildSettings();
  m_paragraphs.reset(*m_storage);
  clearLayouts();
  reestimateAll();
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  viewport()->update();
}

double TextView::estimate(qsizetype paragraph, qsizetype length, const ParagraphStyle* style) const {
  // A block with a height of its own fixes the paragraph's height whatever the text in it, so the
  // line count is not needed.
  if (style && !style->textBlocks.empty() && style->textBlocks.back()->height() > 0) {
    const TextBlock& block = *style->textBlocks.back();
    return std::ceil(block.height() + 2 * block.padding());
  }
  const bool last = paragraph + 1 == m_paragraphs.count();
  // The length of a paragraph includes its line break, which takes no column; the last paragraph
  // has none to leave out. An empty paragraph still counts as one line below.
  const qsizetype characters = std::max<qsizetype>(0, length - (last ? 0 : 1));
  double lines = 1;
  if (m_wrapsLines) {
    const double indent = style ? style->headIndent : 0;
    const double columns =
        std::max(1.0, std::floor((m_settings.containerWidth - 2 * m_padding - indent) / m_averageCharWidth));
    lines = std::max(1.0, std::ceil(double(characters) / columns));
  }
  // Each line as the layout makes it (ParagraphLayout::lineHeight), so
  // that the estimate of a line that does not wrap is its measure.
  double lineHeight = m_settings.lineHeight;
  // The maximum is applied after the minimum and so wins where they conflict; 0 means there is no
  // maximum. Line spacing is added on top of both: a line of 18 with a minimum of 20 and a spacing
  // of 2.5 becomes 20 + 3 = 23.
  if (style) {
    lineHeight = std::max(lineHeight, std::ceil(style->minimumLineHeight));
    if (style->maximumLineHeight > 0) lineHeight = std::min(lineHeight, std::ceil(style->maximumLineHeight));
    lineHeight += std::ceil(style->lineSpacing);
  }
  double height = lines * lineHeight;
  if (style) height += std::ceil(style->paragraphSpacing + style->paragraphSpacingBefore);
  return height;
}

// The style at a paragraph's first character counts for the whole of it. An empty paragraph has no
// character to ask and gets null. The result is a bare pointer to a style the text holds, so it
// must not be kept across an edit.
const ParagraphStyle* TextView::styleOf(qsizetype paragraph) const {
  const TextRange range = m_paragraphs.range(paragraph);
  if (range.isEmpty()) return nullptr;
  return m_storage->attributedString()
      .attribute(AttributeKey::paragraphStyle(), range.location)
      .as<ParagraphStyle>()
      .get();
}

// Fills in estimates as if no paragraph had a style, then overwrites those of the styled ones.
// `result` is indexed from `first`, so paragraph p sits at p - first.
std::vector<double> TextView::estimates(qsizetype first, qsizetype count) const {
  const auto& lengths = m_paragraphs.lengths();
  std::vector<double> result(static_cast<size_t>(count));
  // A line that does not wrap is one line whatever its length: one
  // estimate stands for every paragraph of one style.
  if (!m_wrapsLines && count > 0) {
    std::fill(result.begin(), result.end(), estimate(first, lengths[size_t(first)], nullptr));
  } else {
    for (qsizetype i = 0; i < count; ++i)
      result[size_t(i)] = estimate(first + i, lengths[size_t(first + i)], nullptr);
  }
  // Paragraphs with a style of their own, found by walking the styles'
  // runs rather than looking up every paragraph.
  const AttributedString& string = m_storage->attributedString();
  const qsizetype from = m_paragraphs.start(first);
  const qsizetype to =
      first + count < m_paragraphs.count() ? m_paragraphs.start(first + count) : string.length();
  // Nothing but an empty last paragraph was asked for, so there are no runs to walk.
  if (to <= from) return result;
  string.enumerateAttribute(AttributeKey::paragraphStyle(), TextRange{from, to - from},
                            [&](const AttributeValue& value, TextRange run, bool&) {
                              const auto style = value.as<ParagraphStyle>();
                              if (!style) return;
                              std::optional<double> unwrapped;
                              qsizetype p = m_paragraphs.paragraphAt(run.location);
                              for (qsizetype start = m_paragraphs.start(p);
                                   p < first + count && start < run.end(); start += lengths[size_t(p)], ++p) {
                                // The run begins inside this paragraph, whose first character
                                // therefore has another style or none. With paragraphs starting at
                                // 0, 10, 20 and 30 and a run from 12 to 40, the one at 10 is
                                // passed over and those at 20 and 30 take the style, in agreement
                                // with styleOf().
                                if (start < run.location) continue;
                                if (m_wrapsLines) {
                                  result[size_t(p - first)] = estimate(p, lengths[size_t(p)], style.get());
                                  continue;
                                }
                                // Without wrapping the length does not matter, so one estimate is
                                // computed per run and reused for its other paragraphs.
                                if (!unwrapped) unwrapped = estimate(p, lengths[size_t(p)], style.get());
                                result[size_t(p - first)] = *unwrapped;
                              }
                            });
  return result;
}

void TextView::reestimate(qsizetype first, qsizetype count) {
  // A paragraph style set after the text came changes what the paragraphs
  // not laid out yet will take; the first paragraph in sight stays still.
  const qsizetype anchor = m_heights.paragraphAt(verticalScrollBar()->value());
  // Computed for the whole stretch at once, which lets estimates() walk the style runs a single
  // time.
  const std::vector<double> fresh = estimates(first, count);
  double shift = 0;
  for (qsizetype p = first; p < first + count; ++p) {
    const double estimate = fresh[size_t(p - first)];
    // A measured height is better than any guess and stays until the paragraph is laid out again.
    if (m_heights.isMeasured(p) || m_heights.height(p) == estimate) continue;
    if (p < anchor) shift += estimate - m_heights.height(p);
    m_heights.setEstimate(p, estimate);
  }
  // The range is renewed before the value below is set, because a scroll bar cuts a value off at
  // its current maximum.
  updateScrollBars();
  if (shift != 0) {
    QScrollBar* bar = verticalScrollBar();
    // The bar moves by as much as the paragraphs above grew, so what is in sight stays put. Two
    // paragraphs going from 18 to 24 move it by 12. Its signal is held back because the scroll
    // area would take it for a real scroll and repaint.
    const QSignalBlocker blocker(bar);
    bar->setValue(bar->value() + int(shift));
  }
}

// Forgets measured heights too. Callers clear the layouts first: layoutOf() reports a height only
// when it makes a layout, so one left in the cache would keep its paragraph at the estimate.
void TextView::reestimateAll() {
  m_heights.assign(estimates(0, m_paragraphs.count()));
  const auto& lengths = m_paragraphs.lengths();
  // Relies on the index holding at least one paragraph even for an empty text.
  const qsizetype longest = *std::max_element(lengths.begin(), lengths.end());
  // A first guess at the width to scroll over: 200 characters of 8 with a padding of 5 give 1610.
  // layoutOf() and settle() widen it when a measured line turns out longer. Wrapped text has
  // nothing to scroll sideways.
  m_widestLine = m_wrapsLines ? 0 : double(longest) * m_averageCharWidth + 2 * m_padding;
  updateScrollBars();
}

// Returns the cached layout or makes one. Making one records the measured height and can move both
// later paragraphs and the scroll position, so read m_heights.top() after this call, not before.
// The cache owns the result and has a limited capacity: finish with the reference before asking
// for another paragraph.
ParagraphLayout& TextView::layoutOf(qsizetype paragraph) const {
  const TextRange range = m_paragraphs.range(paragraph);
  // A layout reads its formats as it lays a slice out, where its paragraph
  // starts now.
  if (ParagraphLayout* layout = m_layouts.find(paragraph)) {
    layout->setTextStart(range.location);
    return *layout;
  }
  const auto formats = [this, storage = m_storage](qsizetype from, qsizetype to) {
    const AttributedString& string = storage->attributedString();
    std::vector<ParagraphLayout::FormatRun> result;
    // Walks the attribute runs from `from` to `to`, giving positions relative to `from`. Runs that
    // draw nothing special are left out and take the view's own font and colour.
    for (qsizetype at = from; at < to;) {
      TextRange run;
      const Attributes attributes = string.attributes(at, &run);
      const qsizetype end = std::min(run.end(), to);
      if (drawsSomething(attributes)) result.push_back({at - from, end - at, cachedFormatOf(attributes)});
      // Moves on by at least one character, so that an empty run could not hold the loop in place.
      at = std::max(end, at + 1);
    }
    return result;
  };
  std::optional<EditedLayout> edited;
  // The layout storageEdited() set aside is handed to the new one together with the edit that
  // separates them. Swapping it out uses it once; it is freed when this function returns.
  if (m_edited && m_edited->paragraph == paragraph) edited.swap(m_edited);
  // Counts up whenever measured geometry may have changed: here for a new layout, in settle() for
  // a changed height or a wider line.
  ++m_layoutGeneration;
  auto made = std::make_unique<ParagraphLayout>(
      m_storage->text(range), formats, styleOf(paragraph), m_settings, range.location,
      edited ? edited->layout.get() : nullptr, edited ? edited->edit : ParagraphLayout::Edit{});
  if (!m_wrapsLines) m_widestLine = std::max(m_widestLine, made->width() + m_padding);
  // Hold the first paragraph in sight still when one above it changes height.
  const qsizetype anchor = m_heights.paragraphAt(verticalScrollBar()->value());
  const double change = m_heights.setMeasured(paragraph, made->height());
  ParagraphLayout* layout = m_layouts.insert(paragraph, std::move(made));
  if (change != 0) {
    updateScrollBars();
    if (paragraph < anchor) {
      QScrollBar* bar = verticalScrollBar();
      const QSignalBlocker blocker(bar);
      bar->setValue(bar->value() + int(change));
    }
  }
  return *layout;
}

// A coloured text has few attribute sets, shared by its runs: a format built
// once for each is cheaper to lay out with than one built for every run.
ParagraphLayout::RunFormat TextView::cachedFormatOf(const Attributes& attributes) const {
  constexpr size_t kKeptFormats = 512;
  const auto found = m_formats.find(attributes.identity());
  if (found != m_formats.end()) return found->second.second;
  // A full table is emptied as a whole and fills again with the sets still in use. The format is
  // returned by value, so clearing does not touch one handed out earlier.
  if (m_formats.size() >= kKeptFormats) m_formats.clear();
  ParagraphLayout::RunFormat format = formatOf(attributes, m_settings.font);
  m_formats.emplace(attributes.identity(), std::pair{attributes, format});
  return format;
}

// Takes over what a layout learned while answering a query. Layouts work slice by slice, so asking
// for a line, a caret or a drawing may have replaced estimated slices with measured ones. Call it
// after such a query and before reading m_heights.
void TextView::settle(qsizetype paragraph, ParagraphLayout& layout) const {
  if (!m_wrapsLines && layout.width() + m_padding > m_widestLine) {
    m_widestLine = layout.width() + m_padding;
    ++m_layoutGeneration;
    updateScrollBars();
  }
  const std::vector<ParagraphLayout::HeightChange> changes = layout.takeHeightChanges();
  if (changes.empty()) return;
  ++m_layoutGeneration;
  // Hold the first line in sight still: what changed wholly above it moves
  // it by as much.
  QScrollBar* bar = verticalScrollBar();
  const double scroll = bar->value();
  const qsizetype anchor = m_heights.paragraphAt(scroll);
  const double top = m_heights.top(paragraph);
  double shift = 0;
  for (const ParagraphLayout::HeightChange& change : changes) {
    // A change counts when it lies in a paragraph above the first one in sight, or in that one but
    // wholly above the scroll position. With the paragraph at 500 and a scroll position of 1000, a
    // change with top 400 and height 100 ends at exactly 1000 and is counted; one reaching 1001 is
    // not and pushes the text below it down. Adding `shift` accounts for the changes already
    // counted.
    if (paragraph < anchor || (paragraph == anchor && top + change.top + change.height <= scroll + shift))
      shift += change.delta;
  }
  m_heights.setMeasured(paragraph, layout.height());
  updateScrollBars();
  if (shift != 0) {
    const QSignalBlocker blocker(bar);
    bar->setValue(bar->value() + int(shift));
  }
}

// The layout kept aside for an edited paragraph was made with the same settings as the cached
// ones, so it goes with them.
void TextView::clearLayouts() {
  m_layouts.clear();
  m_edited.reset();
}

// The empty room that can be scrolled into past the end of the text: a proportion of 0.5 in a
// viewport 600 high gives 300.
double TextView::overscroll() const { return std::round(viewport()->height() * m_overscrollProportion); }

void TextView::updateScrollBars() const {
  QScrollBar* vertical = verticalScrollBar();
  const int height = viewport()->height();
  // A text 5000 high with an overscroll of 300 in a viewport of 600 scrolls to 4700; one that fits
  // does not scroll. Setting the range also pulls the current value into it, so the heights must
  // be up to date before this is called.
  const double maximum = std::max(0.0, m_heights.total() + overscroll() - height);
  vertical->setRange(0, int(std::ceil(maximum)));
  vertical->setPageStep(height);
  vertical->setSingleStep(int(m_settings.lineHeight));
  QScrollBar* horizontal = horizontalScrollBar();
  const int width = viewport()->width();
  horizontal->setRange(0, m_wrapsLines ? 0 : std::max(0, int(std::ceil(m_widestLine)) - width));
  horizontal->setPageStep(width);
  horizontal->setSingleStep(int(m_averageCharWidth));
}

void TextView::storageEdited(TextStorage::EditMask mask, TextRange range, qsizetype delta) {
  qsizetype firstEdited = 0;
  if (mask & TextStorage::Edit::characters) {
    // Brought up to date first, since the estimates and positions below are read from it. The
    // paragraphs from change.first, `removed` of them, have given way to `inserted` new ones.
    const ParagraphIndex::Change change = m_paragraphs.update(*m_storage, range, delta);
    firstEdited = change.first;
    // m_heights still describes the text before the edit at this point; both the first paragraph
    // in sight and the sum of the old heights have to be taken before replace().
    const qsizetype anchor = m_heights.paragraphAt(verticalScrollBar()->value());
    double oldHeight = 0;
    for (qsizetype p = change.first; p < change.first + change.removed; ++p) oldHeight += m_heights.height(p);
    const std::vector<double> inserted = estimates(change.first, change.inserted);
    double newHeight = 0;
    for (double height : inserted) newHeight += height;
    m_heights.replace(change.first, change.removed, inserted);
    if (!m_wrapsLines) {
      for (qsizetype p = change.first; p < change.first + change.inserted; ++p) {
        m_widestLine = std::max(
            m_widestLine, double(m_paragraphs.lengths()[size_t(p)]) * m_averageCharWidth + 2 * m_padding);
      }
    }
    // A layout set aside for an earlier edit no longer matches the text that this edit started
    // from.
    m_edited.reset();
    if (change.removed == 1 && change.inserted == 1) {
      // Taken out before followEdit() below handles the edited paragraph. A layout of one slice is
      // not kept, as there would be no other slice to carry over.
      if (std::unique_ptr<ParagraphLayout> old = m_layouts.take(change.first); old && old->sliceCount() > 1) {
        const qsizetype start = m_paragraphs.start(change.first);
        // The edit in the paragraph's own positions: where it starts, where the replaced text
        // ended, and the change of length. Three characters inserted at 150 in a paragraph
        // starting at 100 arrive as range (150, 3) with delta 3 and become {50, 50, 3}.
        m_edited =
            EditedLayout{change.first, std::move(old),
                         ParagraphLayout::Edit{range.location - start, range.end() - delta - start, delta}};
      }
    }
    m_layouts.followEdit(change.first, change.removed, change.inserted);
    m_temporary.followEdit(range, delta);
    // Maps a position in the text before the edit to the text after it. If (10, 5) was replaced by
    // two characters, the range is (10, 2) and the delta -3: 20 becomes 17, 14 is pulled back to
    // 12, and 10 stays. A position exactly where text is inserted moves behind it.
    const auto follow = [&](qsizetype position) {
      const qsizetype oldEnd = range.end() - delta;
      if (position >= oldEnd) return position + delta;
      if (position > range.location) return std::min(position, range.end());
      return position;
    };
    // The view's own edits leave the selection alone here, because applyEdit() sets it once the
    // storage has changed.
    if (!m_inUndo && !m_storage->isUndoableEdit()) {
      // The undo steps name positions of the text as the view left it; an
      // edit made elsewhere would leave them pointing at other characters.
      m_undoStack->clear();
      m_anchor = std::clamp<qsizetype>(follow(m_anchor), 0, m_storage->length());
      m_active = std::clamp<qsizetype>(follow(m_active), 0, m_storage->length());
    }
    updateScrollBars();
    // Applies only when all replaced paragraphs lay above the first one in sight. Two paragraphs
    // of 18 replaced by three of the same height move the scroll position by 18, and the visible
    // text stays still.
    if (change.first + change.removed <= anchor && newHeight != oldHeight) {
      QScrollBar* bar = verticalScrollBar();
      const QSignalBlocker blocker(bar);
      bar->setValue(bar->value() + int(newHeight - oldHeight));
    }
  } else {
    // Attributes leave the paragraphs as they are but may change fonts, colours and styles, so the
    // layouts of those touched are dropped. A range ending right behind a line break also takes in
    // the paragraph after it, which costs one extra layout.
    const qsizetype first = m_paragraphs.paragraphAt(range.location);
    const qsizetype last = m_paragraphs.paragraphAt(range.end());
    firstEdited = first;
    for (qsizetype p = first; p <= last; ++p) m_layouts.remove(p);
    // The layout set aside was made with the attributes from before this change.
    m_edited.reset();
    reestimate(first, last - first + 1);
  }
  // Text that grows below what is in sight changes nothing there: a long
  // text coming in a piece at a time repaints only while it fills the view.
  if (m_heights.top(firstEdited) < scrollY() + viewport()->height()) viewport()->update();
  if (QAccessible::isActive()) {
    QAccessibleTextUpdateEvent event(this, int(range.location), QString(), QString());
    QAccessible::updateAccessibility(&event);
  }
  // Emitted last, so that receivers asking the view for geometry find the index, the heights and
  // the scroll bars already matching the new text.
  Q_EMIT textStorageEdited(mask, range, delta);
}

// ---- Queries --------------------------------------------------------------

QPointF TextView::contentOffset() const {
  // What to add to a viewport point to get a content point. Rectangles and points in the queries
  // below are in content coordinates, whose origin is the start of the text.
  return QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

double TextView::scrollY() const { return verticalScrollBar()->value(); }

void TextView::setScrollY(double y) {
  // Heights may have changed since the range was last set, and a stale maximum would cut the new
  // value short.
  updateScrollBars();
  verticalScrollBar()->setValue(int(std::round(y)));
}

std::vector<QRectF> TextView::rangeRects(TextRange range) const {
  std::vector<QRectF> rects;
  const qsizetype first = m_paragraphs.paragraphAt(range.location);
  const qsizetype last = m_paragraphs.paragraphAt(range.end());
  // Lays out every paragraph the range touches, so callers narrow long ranges first, as
  // boundingRect() and drawBackground() do.
  for (qsizetype p = first; p <= last; ++p) {
    ParagraphLayout& layout = layoutOf(p);
    const qsizetype start = m_paragraphs.start(p);
    // The bounds may lie outside the paragraph: for a range from 50 to 300, a paragraph starting
    // at 100 is asked for -50 to 200, which means all of it.
    const std::vector<QRectF> local = layout.rangeRects(range.location - start, range.end() - start);
    settle(p, layout);
    // Read after settle(), which can move this paragraph by correcting heights.
    const double top = m_heights.top(p);
    for (const QRectF& rect : local) rects.push_back(rect.translated(0, top));
  }
  return rects;
}

QRectF TextView::boundingRect(TextRange range) const {
  const qsizetype first = m_paragraphs.paragraphAt(range.location);
  const qsizetype last = m_paragraphs.paragraphAt(range.end());
  std::vector<QRectF> rects;
  if (last - first > 1) {
    // Only the ends are laid out: the paragraphs between them are covered
    // whole, over the container's width, at the heights of the index.
    rects = rangeRects(TextRange{range.location, m_paragraphs.range(first).end() - range.location});
    const std::vector<QRectF> tail =
        rangeRects(TextRange{m_paragraphs.start(last), range.end() - m_paragraphs.start(last)});
    rects.insert(rects.end(), tail.begin(), tail.end());
    // Laying out both ends may have changed heights, so the stretch between them is measured from
    // the index afterwards.
    const double top = m_heights.top(first + 1);
    rects.emplace_back(0, top, std::max(m_settings.containerWidth, 1.0), m_heights.top(last) - top);
  } else {
    rects = rangeRects(range);
  }
  QRectF bounds;
  for (const QRectF& rect : rects) bounds = bounds.isNull() ? rect : bounds.united(rect);
  // An empty range may have no rectangles. The caret's place stands in for it, which lets
  // scrollRangeToVisible() reveal a bare caret.
  if (bounds.isNull()) bounds = caretRect(range.location);
  return bounds;
}

// Finds the line that holds a position and gives its rectangle in content coordinates; `usedRect`
// and `lineRange` may be null. A position outside the text is moved to its nearer end.
QRectF TextView::lineFragmentRect(qsizetype position, QRectF* usedRect, TextRange* lineRange) const {
  position = std::clamp<qsizetype>(position, 0, m_storage->length());
  const qsizetype p = m_paragraphs.paragraphAt(position);
  ParagraphLayout& layout = layoutOf(p);
  const qsizetype start = m_paragraphs.start(p);
  const ParagraphLayout::Line line = layout.rowAt(position - start);
  settle(p, layout);
  const double top = m_heights.top(p);
  if (usedRect) *usedRect = layout.usedRect(line).translated(0, top);
  if (lineRange) {
    // The last line of a paragraph also takes its line break. In a paragraph (100, 21) whose last
    // line starts at 12 with 8 characters, the line runs to 121 rather than 120, so that lines
    // follow one another without a gap.
    const qsizetype end = line.last ? m_paragraphs.range(p).end() : start + line.start + line.length;
    *lineRange = TextRange{start + line.start, end - start - line.start};
  }
  return layout.fragmentRect(line).translated(0, top);
}

void TextView::enumerateLineFragments(
    TextRange range, const std::function<void(QRectF, QRectF, TextRange, bool&)>& visit) const {
  bool stop = false;
  for (qsizetype position = range.location; !stop;) {
    QRectF used;
    TextRange characters;
    const QRectF fragment = lineFragmentRect(position, &used, &characters);
    visit(fragment, used, characters, stop);
    // The second test stops at the empty line at the end of a text, where the end does not get
    // past the position and the loop would repeat. Because the visit comes before the test, even
    // an empty range has one line visited.
    if (characters.end() >= range.end() || characters.end() <= position) break;
    position = characters.end();
  }
}

qsizetype TextView::characterIndexAt(QPointF point) const {
  qsizetype p = m_heights.paragraphAt(point.y());
  // Laying a paragraph out can change its height and so which paragraph
  // holds the point; a measured one answers for good.
  for (int attempt = 0; attempt < 8 && !m_heights.isMeasured(p); ++attempt) {
    layoutOf(p);
    p = m_heights.paragraphAt(point.y());
  }
  ParagraphLayout& layout = layoutOf(p);
  // The point is moved into the paragraph only now, after layoutOf() has had its chance to move
  // the paragraph's top. Finding the position can measure further slices, hence the settle() that
  // follows.
  const qsizetype position = layout.positionAt(point - QPointF(0, m_heights.top(p)));
  settle(p, layout);
  return m_paragraphs.start(p) + position;
}

QRectF TextView::caretRect(qsizetype position) const {
  position = std::clamp<qsizetype>(position, 0, m_storage->length());
  const qsizetype p = m_paragraphs.paragraphAt(position);
  ParagraphLayout& layout = layoutOf(p);
  const qsizetype local = position - m_paragraphs.start(p);
  const QRectF fragment = layout.fragmentRect(layout.lineAt(local));
  const double x = layout.xOf(local);
  settle(p, layout);
  // One wide and as tall as its line. The top comes from the index after settle(), while the
  // line's own place is relative to the paragraph.
  return QRectF(x, m_heights.top(p) + fragment.top(), 1, fragment.height());
}

QRectF TextView::extraLineFragmentRect() const {
  const qsizetype last = m_paragraphs.count() - 1;
  // The last paragraph is empty just when the text is empty or ends with a line break; in other
  // cases there is no extra line and the result is null.
  if (m_paragraphs.range(last).length != 0) return QRectF();
  return lineFragmentRect(m_storage->length());
}

qsizetype TextView::firstVisibleCharacter() const {
  return characterIndexAt(QPointF(0, verticalScrollBar()->value()));
}

// Lays out what lies between two content heights and tells whether any height changed. Tops are
// read anew for each paragraph, since those measured before it may have moved it. On true the
// scroll position may have shifted as well, so scrollRangeToVisible() and page() aim again.
bool TextView::layOutStretch(double top, double bottom) const {
  const QRectF sight(horizontalScrollBar()->value(), top, viewport()->width(), bottom - top);
  bool changed = false;
  for (qsizetype p = m_heights.paragraphAt(top); p < m_paragraphs.count(); ++p) {
    const double paragraphTop = m_heights.top(p);
    if (paragraphTop >= bottom) break;
    const double before = m_heights.height(p);
    ParagraphLayout& layout = layoutOf(p);
    layout.layOut(sight.translated(0, -paragraphTop));
    settle(p, layout);
    changed = changed || m_heights.height(p) != before;
  }
  return changed;
}

QString TextView::accessiblePrefix(TextRange) const { return QString(); }

void TextView::scrollRangeToVisible(TextRange range) { scrollRangeToVisible(range, 0); }

void TextView::scrollRangeToVisible(TextRange range, double margin) {
  const double height = viewport()->height();
  QRectF target;
  double y = scrollY();
  // Laying out what comes into sight can move the range again (estimates
  // give way to measures), so measure what the scroll would show and aim
  // anew until nothing changes.
  for (int iteration = 0; iteration < kRevealIterations; ++iteration) {
    target = boundingRect(range);
    updateScrollBars();
    // Read after boundingRect(), whose layouts can move the scroll position; an earlier value
    // would be compared with rectangles it no longer fits.
    const double current = scrollY();
    y = current;
    const double top = target.top() - margin;
    const double bottom = target.bottom() + margin;
    if (top < current) {
      y = top;
    } else if (bottom > current + height) {
      // Scrolls just far enough to show the end of the range, but not past its beginning. In a
      // view 600 high, a range from 1000 to 1020 gives 420, while one from 1000 to 1900 gives 1000
      // and shows its start.
      y = std::min(top, bottom - height);
    }
    y = std::clamp(y, 0.0, double(verticalScrollBar()->maximum()));
    // A short scroll shows what it crosses; a far one only where it lands.
    const bool near = std::abs(y - current) <= kCrossedPages * height;
    const bool changed = near ? layOutStretch(std::min(y, current), std::max(y, current) + height)
                              : layOutStretch(y, y + height);
    if (!changed) break;
  }
  setScrollY(y);
  if (!m_wrapsLines) {
    // Leaves a quarter of the width beyond the target, so that typing on does not scroll with
    // every character. With a width of 800, a target ending at 1000 scrolls to 400 and has 200 to
    // spare on its right.
    QScrollBar* bar = horizontalScrollBar();
    const double left = bar->value();
    const double width = viewport()->width();
    if (target.left() < left)
      bar->setValue(int(target.left()) - int(width / 4));
    else if (target.right() > left + width)
      bar->setValue(int(target.right() - width + width / 4));
  }
}

void TextView::page(bool forward, bool select) {
  const double height = viewport()->height();
  // One line stays in sight from the page before.
  const double distance = std::max(m_settings.lineHeight, height - m_settings.lineHeight);
  const double sign = forward ? 1 : -1;
  // The caret's line measured first: measuring it after aiming would move
  // the aim.
  caretRect(m_active);
  double y = scrollY();
  // What the page crosses and shows is laid out first, so that it moves by
  // measured lines, not estimated ones; measuring above the first line in
  // sight moves the scroll position with it, so aim again after.
  for (int iteration = 0; iteration < kRevealIterations; ++iteration) {
    updateScrollBars();
    const double current = scrollY();
    // In a view 600 high with lines of 18, a page is 582. Near the ends of the text the step is
    // cut short, which the caret makes up for below.
    y = std::clamp(current + sign * distance, 0.0, double(verticalScrollBar()->maximum()));
    if (!layOutStretch(std::min(y, current), std::max(y, current) + height)) break;
  }
  // The caret moves with the page, keeping its column and its place in
  // sight; pages in a row keep the place the first one found, since the
  // caret lands on whole lines and the view moves by pixels.
  const QRectF caret = caretRect(m_active);
  if (!m_goalX) m_goalX = caret.left();
  const double current = scrollY();
  // Out of sight it moves a page from where it is.
  double caretY = caret.center().y() + sign * distance;
  // The remembered aim holds only if neither the caret nor the scroll position has changed since
  // the last page; a click or a scroll in between makes the caret's real place count again.
  const bool aimed = m_pageAim && m_pageAim->caret == m_active && m_pageAim->scroll == current;
  const bool inSight = aimed || (caret.center().y() >= current && caret.center().y() < current + height);
  if (inSight) {
    // Where the view stops at an end of the text the caret goes on.
    const double rest = sign * (distance - std::abs(y - current));
    caretY = y + (aimed ? m_pageAim->offset : caret.center().y() - current) + rest;
    // A line's height from the edges, so that the line aimed at is wholly
    // in sight and the view need not follow it; at an end of the text the
    // first (last) line is whole.
    if (y > 0) caretY = std::max(caretY, y + caret.height());
    if (y < verticalScrollBar()->maximum()) caretY = std::min(caretY, y + height - caret.height());
  }
  qsizetype target;
  if (caretY < 0)
    target = 0;
  else if (caretY >= documentHeight())
    target = m_storage->length();
  else
    target = characterIndexAt(QPointF(*m_goalX, caretY));
  setScrollY(y);
  // Keeps the column, since the next page or line move should still aim at m_goalX even if this
  // line was too short to reach it.
  setSelection(select ? m_anchor : target, target, true);
  // A caret that was out of sight comes into it.
  scrollRangeToVisible(TextRange{m_active, 0});
  // Stored after the last scroll, so that the next call can compare against the state the user
  // actually sees. The offset is the height aimed at rather than the caret's real one; otherwise
  // snapping to lines would add up from page to page.
  m_pageAim = PageAim{m_active, scrollY(), caretY - y};
}

// ---- Temporary attributes -------------------------------------------------

void TextView::addTemporaryAttribute(AttributeKey key, const AttributeValue& value, TextRange range) {
  // Temporary attributes lie over the text without changing the storage or the undo history.
  // Painting uses just their foreground and background colours, so no layout has to be redone,
  // only the viewport repainted.
  m_temporary.add(key, value, range);
  viewport()->update();
}

void TextView::removeTemporaryAttribute(AttributeKey key, TextRange range) {
  m_temporary.remove(key, range);
  viewport()->update();
}

// ---- Painting -------------------------------------------------------------

void TextView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QPointF offset = contentOffset();
  const QRectF rect = QRectF(event->rect()).translated(offset);
  // From here on painting is in content coordinates, the same ones the queries and the index use.
  painter.translate(-offset);
  prepareContent(rect);

  // Lay out the paragraphs in sight first (of a long one the slices in
  // sight): refining their heights may move later ones.
  std::vector<qsizetype> visible;
  qsizetype from = 0;
  qsizetype to = 0;
  for (qsizetype p = m_heights.paragraphAt(rect.top()); p < m_paragraphs.count(); ++p) {
    const double top = m_heights.top(p);
    if (top >= rect.bottom()) break;
    ParagraphLayout& layout = layoutOf(p);
    const auto [start, end] = layout.layOut(rect.translated(0, -m_heights.top(p)));
    settle(p, layout);
    // Once measured, a paragraph may turn out to end above the area to be painted; it is then left
    // out of the visible ones.
    if (m_heights.top(p) + layout.height() > rect.top()) {
      if (visible.empty()) from = m_paragraphs.start(p) + start;
      to = m_paragraphs.start(p) + end;
      visible.push_back(p);
    }
  }
  if (visible.empty()) return;
  // Spans the characters laid out from the first visible paragraph to the last, so the drawing
  // steps can confine themselves to them.
  const DrawContext context{TextRange{from, to - from}, rect};

  // Each step paints over the one before: marks and selection lie under the text, the caret on
  // top.
  drawBackground(painter, context);
  for (qsizetype p : visible) drawGlyphs(painter, p, rect);
  drawForeground(painter, context);
  drawCaret(painter);
}

void TextView::drawBackground(QPainter& painter, const DrawContext& context) {
  drawTemporaryBackgrounds(painter, context);
  const TextRange selection = selectedRange();
  if (selection.isEmpty()) return;
  // Cutting the selection to what is in sight keeps a long one, such as after selectAll(), from
  // laying out the whole text on every repaint.
  const std::optional<TextRange> shown = selection.intersection(context.characters);
  if (!shown) return;
  const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
  const QColor color = palette().color(group, QPalette::Highlight);
  for (const QRectF& rect : rangeRects(*shown)) painter.fillRect(rect, color);
}

void TextView::drawTemporaryBackgrounds(QPainter& painter, const DrawContext& context) {
  for (const TemporaryAttributes::Span& span : m_temporary.spans(context.characters)) {
    if (!(span.key == backgroundColorAttribute())) continue;
    const auto color = span.value.as<QColor>();
    if (!color) continue;
    for (const QRectF& rect : rangeRects(span.range)) painter.fillRect(rect, *color);
  }
}

// Empty here. paintEvent() calls it after the glyphs and before the caret, so whatever it painted
// would cover the text but not the caret.
void TextView::drawForeground(QPainter&, const DrawContext&) {}

// Empty here. paintEvent() calls it before laying anything out, so a change of heights made at
// this point is still taken into account.
void TextView::prepareContent(const QRectF&) {}

void TextView::drawGlyphs(QPainter& painter, qsizetype paragraph, const QRectF& clip) {
  ParagraphLayout& layout = layoutOf(paragraph);
  const TextRange range = m_paragraphs.range(paragraph);
  QList<QTextLayout::FormatRange> overlays;
  // Temporary colours become overlays for this one draw, counted from the paragraph's start as
  // QTextLayout formats are. They change colour alone, so the line breaks stay valid.
  for (const TemporaryAttributes::Span& span : m_temporary.spans(range)) {
    if (!(span.key == foregroundColorAttribute())) continue;
    if (const auto color = span.value.as<QColor>()) {
      QTextCharFormat format;
      format.setForeground(*color);
      overlays.append({int(span.range.location - range.location), int(span.range.length), format});
    }
  }
  painter.setPen(palette().color(QPalette::Text));
  layout.draw(painter, QPointF(0, m_heights.top(paragraph)), overlays, clip);
  settle(paragraph, layout);
}

void TextView::drawCaret(QPainter& painter) {
  if (!m_editable || !hasFocus()) return;
  QRectF caret = caretRect(m_active);
  // Comes before the blink test, so text being composed stays visible while the caret itself is in
  // its hidden phase. This text is not in the storage yet; the box in the base colour hides the
  // characters it overlaps.
  if (!m_preedit.isEmpty()) {
    // The text being composed, underlined at the caret over what follows.
    QFont composing = font();
    composing.setUnderline(true);
    const QFontMetricsF metrics(composing);
    const QRectF box(caret.left(), caret.top(), metrics.horizontalAdvance(m_preedit), caret.height());
    painter.fillRect(box, palette().color(QPalette::Base));
    painter.setFont(composing);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, m_preedit);
    caret.moveLeft(box.right());
  }
  if (!m_caretShown || !selectedRange().isEmpty()) return;
  // Rounded down to a whole pixel, as a caret one pixel wide at a fraction would be smeared over
  // two.
  painter.fillRect(QRectF(std::floor(caret.left()), caret.top(), 1, caret.height()),
                   palette().color(QPalette::Text));
}

void TextView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (m_findBar && !m_findBar->isHidden()) {
    m_findBar->setGeometry(frameWidth(), frameWidth() + m_contentInsets.top(), viewport()->width(),
                           m_findBar->height());
  }
  const double width = viewport()->width();
  // The width matters for wrapped text only. A change of height, or any change without wrapping,
  // keeps the layouts and just renews the scroll range.
  if (m_wrapsLines && width != m_settings.containerWidth) {
    // Keep the first character in sight where it is.
    const qsizetype anchor = firstVisibleCharacter();
    // How far the view is scrolled into its first line: a scroll position of 1010 with the line at
    // 1000 gives 10, and those 10 are added again once the line has its new place.
    const double offset = scrollY() - lineFragmentRect(anchor).top();
    rebuildSettings();
    clearLayouts();
    reestimateAll();
    setScrollY(lineFragmentRect(anchor).top() + offset);
  } else {
    m_settings.containerWidth = width;
    updateScrollBars();
  }
}

// Runs for scroll bar changes whose signals are not blocked. Repainting everything is enough,
// because paintEvent() reads the new offset itself.
void TextView::scrollContentsBy(int, int) { viewport()->update(); }

void TextView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // Must come before rebuildSettings(), while layouts and heights still agree with the scroll
    // position.
    const qsizetype anchor = firstVisibleCharacter();
    rebuildSettings();
    clearLayouts();
    reestimateAll();
    setScrollY(lineFragmentRect(anchor).top());
  }
  if (event->type() == QEvent::PaletteChange) viewport()->update();
}

// ---- Selection ------------------------------------------------------------

TextRange TextView::selectedRange() const {
  // The anchor stays where a selection began and the active end moves, so either may come first:
  // an anchor of 9 and an active end of 4 give (4, 5).
  const qsizetype start = std::min(m_anchor, m_active);
  return TextRange{start, std::max(m_anchor, m_active) - start};
}

void TextView::setSelectedRange(TextRange range) {
  const qsizetype length = m_storage->length();
  // Both ends are brought into the text, the end no earlier than the start, so a range beyond the
  // text or with a negative length becomes a caret.
  const qsizetype start = std::clamp<qsizetype>(range.location, 0, length);
  setSelection(start, std::clamp<qsizetype>(range.end(), start, length));
}

void TextView::setSelectedRange(TextRange range, Affinity affinity) {
  const qsizetype length = m_storage->length();
  const qsizetype start = std::clamp<qsizetype>(range.location, 0, length);
  const qsizetype end = std::clamp<qsizetype>(range.end(), start, length);
  // Upstream puts the active end at the start of the range, so the caret and further extending
  // work from there.
  if (affinity == Affinity::upstream)
    setSelection(end, start);
  else
    setSelection(start, end);
}

void TextView::selectAll() { setSelection(0, m_storage->length()); }

// Accepts the proposal as it is. setSelection() passes what it is asked for through here, with the
// second argument telling whether the mouse is dragging.
TextRange TextView::adjustedSelection(TextRange proposed, bool) { return proposed; }

void TextView::setSelection(qsizetype anchor, qsizetype active, bool keepColumn) {
  // Done before the early return below: a horizontal move that leaves the caret in place still
  // ends a run of vertical moves and their common column.
  if (!keepColumn) m_goalX.reset();
  const qsizetype start = std::min(anchor, active);
  const TextRange proposed{start, std::max(anchor, active) - start};
  const TextRange adjusted = adjustedSelection(proposed, m_dragging);
  if (!(adjusted == proposed)) {
    // An adjusted range keeps the direction of the request. With an anchor of 9, an active end of
    // 4 and an adjusted range of (2, 8), the anchor becomes 10 and the active end 2.
    const bool forward = active >= anchor;
    anchor = forward ? adjusted.location : adjusted.end();
    active = forward ? adjusted.end() : adjusted.location;
  }
  if (anchor == m_anchor && active == m_active) return;
  m_anchor = anchor;
  m_active = active;
  restartCaretBlink();
  viewport()->update();
  Q_EMIT selectionChanged();
  if (QAccessible::isActive()) {
    QAccessibleTextCursorEvent event(this, int(m_active));
    QAccessible::updateAccessibility(&event);
  }
}

// Works out where a move from `position` leads without changing the selection. A line move also
// notes the column in m_goalX if none is set.
qsizetype TextView::moved(qsizetype position, Move move, bool forward) {
  const qsizetype length = m_storage->length();
  switch (move) {
    case Move::grapheme:
    case Move::word: {
      if (forward ? position >= length : position <= 0) return position;
      // Going backward, the paragraph of the character before the position is searched, so a step
      // back from a paragraph's start reaches the end of the one above. From 6, with paragraphs
      // (0, 6) and (6, 4), the search runs in the first and stops before its line break.
      const qsizetype p = m_paragraphs.paragraphAt(forward ? position : position - 1);
      const TextRange range = m_paragraphs.range(p);
      const QString text = m_storage->text(range);
      const qsizetype local = position - range.location;
      if (move == Move::grapheme) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        finder.setPosition(local);
        const qsizetype next = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
        return next < 0 ? (forward ? range.end() : range.location) : range.location + next;
      }
      // Words: forward to the next word's end, backward to a word's start.
      QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
      finder.setPosition(local);
      for (qsizetype next = forward ? finder.toNextBoundary() : finder.toPreviousBoundary(); next >= 0;
           next = forward ? finder.toNextBoundary() : finder.toPreviousBoundary()) {
        const auto reasons = finder.boundaryReasons();
        if (forward ? bool(reasons & QTextBoundaryFinder::EndOfItem)
                    : bool(reasons & QTextBoundaryFinder::StartOfItem)) {
          return range.location + next;
        }
      }
      // No further word in this paragraph: the move stops at its edge, and the next one goes on in
      // the neighbouring paragraph.
      return forward ? range.end() : range.location;
    }
    case Move::line: {
      const QRectF caret = caretRect(position);
      if (!m_goalX) m_goalX = caret.left();
      // Aims at a point inside the neighbouring line. For a caret at 36 and 18 high, down aims at
      // 55 and up at 36 - 10 = 26. Aims above or below the text go to its start or end.
      const double y = forward ? caret.bottom() + 1 : caret.top() - (caret.height() / 2 + 1);
      if (y < 0) return 0;
      if (y >= documentHeight()) return length;
      return characterIndexAt(QPointF(*m_goalX, y));
    }
    case Move::lineBoundary: {
      TextRange line;
      lineFragmentRect(position, nullptr, &line);
      if (!forward) return line.location;
      const qsizetype p = m_paragraphs.paragraphAt(position);
      const TextRange paragraph = m_paragraphs.range(p);
      // On a paragraph's last line the range includes the line break, and the caret has to stop
      // before it or it would show on the next line.
      if (line.end() == paragraph.end()) {
        return paragraph.end() - ParagraphIndex::breakLength(m_storage->text(paragraph));
      }
      // A wrapped line ends before the space it broke at.
      const QString last = m_storage->text(TextRange{line.end() - 1, 1});
      return last.at(0).isSpace() ? line.end() - 1 : line.end();
    }
    case Move::paragraph: {
      qsizetype p = m_paragraphs.paragraphAt(position);
      if (!forward) {
        // Already at the start, so the move goes to the paragraph above; otherwise repeating the
        // key would do nothing. The forward case does the same with the paragraph below.
        if (position == m_paragraphs.start(p) && p > 0) --p;
        return m_paragraphs.start(p);
      }
      TextRange paragraph = m_paragraphs.range(p);
      qsizetype end = paragraph.end() - ParagraphIndex::breakLength(m_storage->text(paragraph));
      if (position >= end && p + 1 < m_paragraphs.count()) {
        paragraph = m_paragraphs.range(p + 1);
        end = paragraph.end() - ParagraphIndex::breakLength(m_storage->text(paragraph));
      }
      return end;
    }
    case Move::document:
      return forward ? length : 0;
  }
  return position;
}

// Returns whether the key was a movement. The shortcuts come from Qt's standard keys, so they
// follow the platform, and each entry pairs the plain move with the one that extends the
// selection.
bool TextView::handleMoveKey(QKeyEvent* event) {
  struct Binding {
    QKeySequence::StandardKey move;
    QKeySequence::StandardKey select;
    Move kind;
    bool forward;
  };
  static const Binding kBindings[] = {
      {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Move::grapheme, true},
      {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Move::grapheme, false},
      {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Move::word, true},
      {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, Move::word, false},
      {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Move::line, true},
      {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Move::line, false},
      {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Move::lineBoundary, false},
      {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Move::lineBoundary, true},
      {QKeySequence::MoveToStartOfBlock, QKeySequence::SelectStartOfBlock, Move::paragraph, false},
      {QKeySequence::MoveToEndOfBlock, QKeySequence::SelectEndOfBlock, Move::paragraph, true},
      {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Move::document, false},
      {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Move::document, true},
  };
  for (const bool forward : {true, false}) {
    const bool select =
        event->matches(forward ? QKeySequence::SelectNextPage : QKeySequence::SelectPreviousPage);
    if (select || event->matches(forward ? QKeySequence::MoveToNextPage : QKeySequence::MoveToPreviousPage)) {
      page(forward, select);
      return true;
    }
  }
  for (const Binding& binding : kBindings) {
    const bool select = event->matches(binding.select);
    if (!select && !event->matches(binding.move)) continue;
    // Only line moves keep the goal column, which lets the caret pass a short line and return to
    // its column on a longer one. The others clear it in setSelection().
    const bool vertical = binding.kind == Move::line;
    qsizetype target;
    const TextRange selection = selectedRange();
    if (!select && !selection.isEmpty() && binding.kind == Move::grapheme) {
      // An arrow collapses a selection to its edge.
      target = binding.forward ? selection.end() : selection.location;
    } else {
      target = moved(m_active, binding.kind, binding.forward);
    }
    setSelection(select ? m_anchor : target, target, vertical);
    scrollRangeToVisible(TextRange{m_active, 0});
    return true;
  }
  return false;
}

bool TextView::handleEditKey(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) return copy(), true;
  if (event->matches(QKeySequence::SelectAll)) return selectAll(), true;
  if (event->matches(QKeySequence::Find)) return showFindBar(), true;
  if (event->matches(QKeySequence::FindNext) || event->matches(QKeySequence::FindPrevious)) {
    if (m_findBar) m_findBar->find(event->matches(QKeySequence::FindPrevious));
    return true;
  }
  // The keys above also work in a read-only view. From here on the text would change, so without
  // editing the key is left to the base class.
  if (!isEditable()) return false;
  if (event->matches(QKeySequence::Undo)) return m_undoStack->undo(), true;
  if (isRedo(*event)) return m_undoStack->redo(), true;
  if (event->matches(QKeySequence::Cut)) return cut(), true;
  if (event->matches(QKeySequence::Paste)) return paste(), true;
  if (event->matches(QKeySequence::DeleteStartOfWord)) return deleteSelectionOr(Move::word, false), true;
  if (event->matches(QKeySequence::DeleteEndOfWord)) return deleteSelectionOr(Move::word, true), true;
  // Shift is let through, so Backspace with Shift held deletes as well; with other modifiers the
  // key is not taken here.
  if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) {
    return deleteBackward(), true;
  }
  if (event->matches(QKeySequence::Delete)) return deleteForward(), true;
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    return insertText(QStringLiteral("\n")), true;
  }
  const QString text = event->text();
  // A tab is not a printable character and is admitted by name. Keys held with Control, Alt or
  // Meta are commands rather than text.
  if (!text.isEmpty() && (text.at(0).isPrint() || text.at(0) == QLatin1Char('\t')) &&
      !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    insertText(text);
    return true;
  }
  return false;
}

void TextView::keyPressEvent(QKeyEvent* event) {
  if (handleMoveKey(event) || handleEditKey(event)) {
    event->accept();
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

bool TextView::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress && isEditable()) {
    // Tab types a tab here rather than moving the focus on.
    auto* key = static_cast<QKeyEvent*>(event);
    // Any modifier apart from the keypad's leaves the key to the base class, so Shift+Tab still
    // moves the focus back.
    if (key->key() == Qt::Key_Tab && !(key->modifiers() & ~Qt::KeypadModifier)) {
      keyPressEvent(key);
      return true;
    }
  }
  if (event->type() == QEvent::ShortcutOverride) {
    // The view's own keys go to it rather than to a window shortcut.
    auto* key = static_cast<QKeyEvent*>(event);
    for (QKeySequence::StandardKey standard :
         {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Redo,
          QKeySequence::SelectAll}) {
      // Accepting a ShortcutOverride tells Qt to deliver the key as an ordinary press, which then
      // reaches handleEditKey().
      if (key->matches(standard) || isRedo(*key)) {
        event->accept();
        return true;
      }
    }
  }
  return QAbstractScrollArea::event(event);
}

void TextView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  // Mouse positions are in viewport coordinates and the lookup expects content coordinates, hence
  // the offset.
  const qsizetype position = characterIndexAt(event->position() + contentOffset());
  const bool extend = event->modifiers() & Qt::ShiftModifier;
  setSelection(extend ? m_anchor : position, position);
  // Set after the selection, so adjustedSelection() is told of dragging for the moves that follow
  // but not for the press itself.
  m_dragging = true;
}

void TextView::mouseMoveEvent(QMouseEvent* event) {
  if (!m_dragging) return QAbstractScrollArea::mouseMoveEvent(event);
  const QPointF point = event->position();
  const qsizetype position = characterIndexAt(point + contentOffset());
  setSelection(m_anchor, position);
  // Dragging above or below the view scrolls it toward the position under the pointer.
  if (point.y() < 0 || point.y() > viewport()->height()) scrollRangeToVisible(TextRange{position, 0});
}

void TextView::mouseReleaseEvent(QMouseEvent* event) {
  m_dragging = false;
  QAbstractScrollArea::mouseReleaseEvent(event);
}

void TextView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseDoubleClickEvent(event);
  const qsizetype position = characterIndexAt(event->position() + contentOffset());
  const TextRange paragraph = m_paragraphs.range(m_paragraphs.paragraphAt(position));
  const QString text = m_storage->text(paragraph);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
  finder.setPosition(position - paragraph.location);
  // Uses the clicked position if a word starts there and otherwise steps back to the boundary
  // before it; none found gives the paragraph's start. In "foo bar" a click at 5 steps back to 4,
  // and the next boundary, 7, is the end.
  const qsizetype start =
      finder.isAtBoundary() && (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
          ? finder.position()
          : std::max<qsizetype>(0, finder.toPreviousBoundary());
  finder.setPosition(start);
  const qsizetype end = finder.toNextBoundary();
  setSelection(paragraph.location + start, paragraph.location + (end < 0 ? text.size() : end));
  // A small movement before the button is released must not replace the word with a dragged
  // selection.
  m_dragging = false;
}

void TextView::focusInEvent(QFocusEvent* event) {
  restartCaretBlink();
  viewport()->update();
  QAbstractScrollArea::focusInEvent(event);
}

void TextView::focusOutEvent(QFocusEvent* event) {
  if (m_blinkTimer) killTimer(m_blinkTimer);
  m_blinkTimer = 0;
  // Both the caret and the colour of the selection depend on the focus.
  viewport()->update();
  QAbstractScrollArea::focusOutEvent(event);
}

void TextView::restartCaretBlink() {
  // Shown at once, so the caret stays visible while it is being moved. The timer counts afresh
  // from here.
  m_caretShown = true;
  m_caretBlinks = 0;
  if (m_blinkTimer) killTimer(m_blinkTimer);
  m_blinkTimer = 0;
  // The flash time covers one shown and one hidden phase, so 1000 ms means a switch every 500.
  // With a time of zero no timer starts and the caret stays steadily visible.
  const int period = QGuiApplication::styleHints()->cursorFlashTime() / 2;
  if (hasFocus() && period > 0) m_blinkTimer = startTimer(period);
}

void TextView::timerEvent(QTimerEvent* event) {
  if (event->timerId() != m_blinkTimer) return QAbstractScrollArea::timerEvent(event);
  m_caretShown = !m_caretShown;
  // Counted when the caret comes back into sight, so that blinking ends with the caret shown and
  // an idle view stops waking up.
  if (m_caretShown && ++m_caretBlinks >= kCaretBlinks) {
    killTimer(m_blinkTimer);
    m_blinkTimer = 0;
  }
  // Repaints just around the caret, a pixel wider on both sides because it is drawn at a rounded
  // position.
  viewport()->update(caretRect(m_active).translated(-contentOffset()).toAlignedRect().adjusted(-1, 0, 1, 0));
}

// ---- Editing --------------------------------------------------------------

bool TextView::replaceRange(TextRange range, const QString& text) {
  if (!isEditable()) return false;
  TextRange changed = range;
  QString replacement = text;
  // The filter may refuse the edit or alter both its range and its text, which is why the checks
  // of the range come after it.
  if (m_editFilter && !m_editFilter(changed, replacement)) return false;
  if (changed.location < 0 || changed.length < 0 || changed.end() > m_storage->length()) return false;
  // Replacing nothing with nothing would leave an undo step without effect. Deleting at either end
  // of the text ends up here too.
  if (changed.isEmpty() && replacement.isEmpty()) return false;
  // New characters take the attributes of the text they join.
  const AttributedString& string = m_storage->attributedString();
  // Taken from the first replaced character, else from the one before the insertion, else, at the
  // very start, from the one after it. An empty text offers none.
  Attributes attributes;
  if (changed.length > 0)
    attributes = string.attributes(changed.location);
  else if (changed.location > 0)
    attributes = string.attributes(changed.location - 1);
  else if (!string.isEmpty())
    attributes = string.attributes(0);
  // Two units are allowed because a character outside the basic plane is a surrogate pair. Longer
  // insertions, such as most pasted text, and line breaks form steps of their own.
  const bool typing =
      changed.isEmpty() && replacement.size() <= 2 && !replacement.contains(QLatin1Char('\n'));
  auto* command = new EditCommand(this, changed, AttributedString(replacement, attributes), typing);
  // push() runs the command's redo(), and handlers called from there may use joinLastEdit(), which
  // finds the running command through this pointer. The stack owns the command and deletes it if
  // it merges, so it must not be touched after push().
  m_editInProgress = command;
  m_undoStack->push(command);
  m_editInProgress = nullptr;
  // A typed character merged into the step before leaves that step on top.
  m_lastEdit = dynamic_cast<const EditCommand*>(m_undoStack->command(m_undoStack->index() - 1));
  return true;
}

// Runs a change of the storage during which storageEdited() neither clears the undo stack nor
// moves the selection. The caller must see to it that the recorded steps still fit the text
// afterwards. The former flag is put back, so calls can be nested.
void TextView::editStorageKeepingUndo(const std::function<void()>& change) {
  const bool wasInUndo = std::exchange(m_inUndo, true);
  change();
  m_inUndo = wasInUndo;
}

// Takes over a command, runs it and makes it part of the user's last edit, so that one undo takes
// back both. If that edit is no longer the top step, the command becomes a step of its own, and
// push() runs it.
void TextView::joinLastEdit(std::unique_ptr<QUndoCommand> command) {
  // QUndoStack runs a pushed command before putting it on the stack, so looking at the top now
  // would find the step before this edit.
  if (m_editInProgress) {
    // Called back while the edit itself is being made.
    command->redo();
    m_editInProgress->join(std::move(command));
    return;
  }
  // The remembered edit may be gone (undone and dropped); only the very
  // command on top of the stack is joined.
  const int top = m_undoStack->index() - 1;
  const auto* last = top < 0 ? nullptr : dynamic_cast<const EditCommand*>(m_undoStack->command(top));
  if (!last || last != m_lastEdit) {
    m_undoStack->push(command.release());
    return;
  }
  command->redo();
  // The stack hands out its commands as const; this one is the view's own.
  const_cast<EditCommand*>(last)->join(std::move(command));
}

void TextView::insertText(const QString& text) { replaceRange(selectedRange(), text); }

void TextView::deleteBackward() { deleteSelectionOr(Move::grapheme, false); }

void TextView::deleteForward() { deleteSelectionOr(Move::grapheme, true); }

void TextView::deleteSelectionOr(Move move, bool forward) {
  const TextRange selection = selectedRange();
  if (!selection.isEmpty()) {
    replaceRange(selection, QString());
    return;
  }
  // At an end of the text the move leads nowhere; the range is then empty and replaceRange() does
  // nothing.
  const qsizetype other = moved(m_active, move, forward);
  const qsizetype start = std::min(other, m_active);
  replaceRange(TextRange{start, std::max(other, m_active) - start}, QString());
}

// Reached through applyEdit(), so textChanged reports edits, undos and redos made by this view;
// other changes of the storage are announced by textStorageEdited alone.
void TextView::didChangeText() { Q_EMIT textChanged(); }

void TextView::applyEdit(TextRange range, const AttributedString& text, TextRange selectionAfter) {
  // Marks the change as the view's own while the storage announces it; without this
  // storageEdited() would clear the very undo stack that is running the command.
  m_inUndo = true;
  m_storage->replaceCharacters(range, text);
  m_inUndo = false;
  // Set once the text has changed, since the positions belong to the new text. The active end goes
  // to the end of the range, whichever way the selection ran before.
  setSelection(selectionAfter.location, selectionAfter.end());
  scrollRangeToVisible(TextRange{m_active, 0});
  didChangeText();
}

QString TextView::textForCopy(TextRange range) const { return m_storage->text(range); }

void TextView::copy() {
  const TextRange selection = selectedRange();
  // An empty selection leaves the clipboard as it was.
  if (selection.isEmpty()) return;
  QGuiApplication::clipboard()->setText(textForCopy(selection));
}

void TextView::cut() {
  const TextRange selection = selectedRange();
  if (selection.isEmpty() || !isEditable()) return;
  copy();
  replaceRange(selection, QString());
}

void TextView::paste() {
  const QString text = QGuiApplication::clipboard()->text();
  // Takes plain text; replaceRange() gives it the attributes of the place where it lands.
  if (!text.isEmpty()) replaceRange(selectedRange(), text);
}

void TextView::inputMethodEvent(QInputMethodEvent* event) {
  if (!isEditable()) return event->ignore();
  const QString commit = event->commitString();
  if (!commit.isEmpty() || event->replacementLength() > 0) {
    TextRange range = selectedRange();
    if (event->replacementLength() > 0) {
      // The input method may ask to replace text near the caret instead of the selection, counting
      // from the caret: with the caret at 20, a start of -3 and a length of 3 mean (17, 3). Both
      // values are held within the text.
      const qsizetype start =
          std::clamp<qsizetype>(m_active + event->replacementStart(), 0, m_storage->length());
      range = TextRange{start, std::min<qsizetype>(event->replacementLength(), m_storage->length() - start)};
    }
    replaceRange(range, commit);
  }
  // Text still being composed stays out of the storage and the undo history; drawCaret() shows it.
  // An event that ends the composition brings an empty string and so removes it.
  m_preedit = event->preeditString();
  viewport()->update();
  event->accept();
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const {
  // The paragraph of the caret is given as the surrounding text, so the cursor and anchor
  // positions below are counted from its start.
  const TextRange paragraph = m_paragraphs.range(m_paragraphs.paragraphAt(m_active));
  switch (query) {
    case Qt::ImEnabled:
      return m_editable;
    case Qt::ImCursorRectangle:
      return caretRect(m_active).translated(-contentOffset()).toAlignedRect();
    case Qt::ImFont:
      return font();
    case Qt::ImCursorPosition:
      return int(m_active - paragraph.location);
    case Qt::ImAnchorPosition:
      // The anchor can lie in another paragraph; it is then reported at the nearer end of this
      // one, as positions outside the surrounding text would mean nothing to the input method.
      return int(std::clamp(m_anchor, paragraph.location, paragraph.end()) - paragraph.location);
    case Qt::ImSurroundingText:
      return m_storage->text(paragraph);
    case Qt::ImCurrentSelection:
      return m_storage->text(selectedRange());
    case Qt::ImHints:
      return int(Qt::ImhMultiLine);
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

// ---- Find -----------------------------------------------------------------

TextFindBar* TextView::findBar() const { return m_findBar; }

void TextView::setContentInsets(const QMargins& insets) {
  if (insets == m_contentInsets) return;
  m_contentInsets = insets;
  applyMargins();
}

void TextView::applyMargins() {
  // The find bar sits just below the top inset, so a banner over the view
  // and the bar never cover each other.
  const bool barShown = m_findBar && !m_findBar->isHidden();
  const int barHeight = barShown ? m_findBar->sizeHint().height() : 0;
  // Set before the bar is placed, because the margins can change the viewport's width, which the
  // bar takes over.
  setViewportMargins(m_contentInsets + QMargins(0, barHeight, 0, 0));
  if (barShown)
    m_findBar->setGeometry(frameWidth(), frameWidth() + m_contentInsets.top(), viewport()->width(),
                           barHeight);
}

void TextView::showFindBar() {
  if (!m_findBar) {
    m_findBar = new TextFindBar(this);
    connect(m_findBar, &TextFindBar::findRequested, this,
            [this](const QString& needle, bool backwards) { findNext(needle, backwards); });
    connect(m_findBar, &TextFindBar::closeRequested, this, &TextView::hideFindBar);
  }
  // Shown before the margins are computed: applyMargins() makes room only for a bar that is not
  // hidden. hideFindBar() hides it first for the same reason.
  m_findBar->show();
  applyMargins();
  m_findBar->focusField();
  Q_EMIT findBarVisibilityChanged(true);
}

void TextView::hideFindBar() {
  // Returning early keeps the visibility signal and the change of focus from happening when there
  // is no bar to close.
  if (!m_findBar || m_findBar->isHidden()) return;
  m_findBar->hide();
  applyMargins();
  setFocus();
  Q_EMIT findBarVisibilityChanged(false);
}

bool TextView::findNext(const QString& needle, bool backwards, bool wrap, Qt::CaseSensitivity sensitivity) {
  if (needle.isEmpty()) return false;
  const QString text = m_storage->attributedString().string();
  const TextRange selection = selectedRange();
  qsizetype found;
  if (!backwards) {
    // Starts behind the selection, which after a hit is the match itself, so repeated calls step
    // from match to match. With `wrap` a failed search tries once more from the start and may find
    // the same match again.
    found = text.indexOf(needle, selection.end(), sensitivity);
    if (found < 0 && wrap) found = text.indexOf(needle, 0, sensitivity);
  } else {
    // A selection at 0 has nothing before it. It is handled apart because lastIndexOf() takes -1
    // to mean the end of the text and would wrap around even when `wrap` is false.
    found = selection.location > 0 ? text.lastIndexOf(needle, selection.location - 1, sensitivity) : -1;
    if (found < 0 && wrap) found = text.lastIndexOf(needle, -1, sensitivity);
  }
  if (found < 0) return false;
  // Selecting the match is also what moves the starting point of the next search.
  setSelection(found, found + needle.size());
  scrollRangeToVisible(TextRange{found, needle.size()});
  return true;
}

}  // namespace platform::ui
