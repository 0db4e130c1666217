/*
 * Paints a diff's backgrounds and line numbers in two steps: drawBackground fills a Pass with
 * rectangles for the drawn characters, then paintShapes and drawLineNumbers put them on the
 * painter. Collecting first fixes the layers' order, with bands lowest, then word marks, then
 * selection or current line, however the fragments arrive. The text blocks' rules are the
 * exception: collectFragment has them painted at once, below everything else. A Pass lives for one
 * call; the style and the number renderer last between calls. Apart from drawing, edits, selection
 * changes and resizes invalidate the block decorators.
 */
#include "GitKit/diffview/DiffLayoutManager.h"

#include "GitCore/diff/Line.h"
#include "GitKit/difftext/DiffTextAttributes.h"
#include "GitKit/difftext/IndentedParagraphStyle.h"
#include "GitKit/difftext/InterHunkTableBlock.h"
#include "GitKit/difftext/TextBlockDecoratable.h"
#include "GitKit/diffview/DiffLayoutHost.h"
#include "UtilityKit/Colourway.h"
#include "platform/ParagraphStyle.h"
#include "platform/ui/text/TextView.h"
#include "themes/FontManager.h"
#include "themes/ThemeManager.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vantry {

using platform::TextRange;

namespace {

// Each edge on the nearest whole pixel, so that 1-pixel edge lines and
// neighbouring bands neither blur nor leave a seam.
QRectF aligned(const QRectF& rect) {
  // Rounds the edges, not the size: left 10.4 with width 5.2 ends at 15.6 and becomes 10 to 16,
  // and a neighbour starting at 15.6 begins at 16 too.
  const double left = std::round(rect.left());
  const double top = std::round(rect.top());
  return QRectF(left, top, std::round(rect.right()) - left, std::round(rect.bottom()) - top);
}

// The band reaches one pixel left of the text; its bar sits 8 in, 5 wide,
// where the diff lines' indent keeps their numbers clear of it.
constexpr double kBandOutset = 1;
constexpr double kBarInset = 8;
constexpr double kBarWidth = 5;
// The band starts at -1, so the bar ends at 8 + 5 - 1 = 12 pixels from the visible left edge. The
// build stops if the indent's constant no longer agrees.
static_assert(kBarInset + kBarWidth - kBandOutset == IndentedParagraphStyle::kChangeBarRight);

// Gives 0 for ranges that do not meet as well as for an empty overlap, so a caret overlaps
// nothing.
qsizetype overlapLength(TextRange a, TextRange b) {
  const auto overlap = a.intersection(b);
  return overlap ? overlap->length : 0;
}

// The band, edge lines and bars of one colour, collected first and painted
// together.
struct SectionShapes {
  std::vector<QRectF> fills;
  std::vector<QRectF> borders;
  std::vector<QRectF> bars;

  // Expects a band already on whole pixels. Both edge lines lie inside it, and the bar keeps 4
  // pixels off each end: a band from 0 to 20 has its bar from 4 to 16. A band of 8 pixels or less
  // yields an empty bar, which paintShapes skips.
  void add(const QRectF& band) {
    fills.push_back(band);
    borders.emplace_back(band.left(), band.top(), band.width(), 1);
    borders.emplace_back(band.left(), band.bottom() - 1, band.width(), 1);
    const QRectF inset = band.adjusted(kBarInset, 4, -kBarInset, -4);
    bars.emplace_back(inset.left(), inset.top(), kBarWidth, inset.height());
  }
};

struct MiniDiffMark {
  QRectF rect;
  // Points into the manager's m_style, so a mark must not be kept beyond its pass or across
  // setStyle.
  const DiffBandShades* shades;
};

}  // namespace

struct DiffLayoutManager::Pass {
  Pass(const platform::AttributedString& string, TextRange drawn, const QRectF& rect)
      : text(string), characters(drawn), dirty(rect) {}

  // Only a reference: the string handed to the constructor must outlive the pass.
  const platform::AttributedString& text;
  TextRange characters;
  QRectF dirty;
  SectionShapes removed;
  SectionShapes added;
  std::vector<MiniDiffMark> marks;
  std::vector<QRectF> selection;
  std::optional<QRectF> currentLine;
  TextRange selected;
  bool focused = false;
  double gutterWidth = 0;
  // The indent of a file whose numbers fit the usual gutter.
  double usualIndent = 0;
  // The diff lines whose first fragment is drawn: where their number goes.
  struct LineRecord {
    std::shared_ptr<const Line> line;
    TextRange characters;
    QRectF fragment;
    QRectF used;
  };
  std::vector<LineRecord> records;
};

DiffLayoutManager::DiffLayoutManager(platform::ui::TextView& view, const DiffLayoutHost& host)
    : QObject(&view),
      m_view(view),
      m_host(host),
      m_style(diffPaintStyle(ColourwayShades::currentlyDark(), ThemeManager::shared().currentTheme())) {
  // The view lays its text out again after each of these, so the
  // decorators' last pass no longer holds.
  connect(&view, &platform::ui::TextView::textStorageEdited, this,
          &DiffLayoutManager::invalidateBlockDecorators);
  connect(&view, &platform::ui::TextView::selectionChanged, this,
          &DiffLayoutManager::invalidateBlockDecorators);
  view.installEventFilter(this);
}

DiffLayoutManager::~DiffLayoutManager() = default;

// Each pass looks its shades up in m_style anew, so repainting the viewport is enough and no
// layout is needed.
void DiffLayoutManager::setStyle(DiffPaintStyle style) {
  m_style = std::move(style);
  m_view.viewport()->update();
}

bool DiffLayoutManager::isStashBuilder() const { return m_host.diffContext() == DiffContext::stashBuilder; }

double DiffLayoutManager::gutterWidth() const {
  // With a digit 7.3 pixels wide the gutter is 43.8, rounded up to 44.
  const double cell =
      sizeClass() == SizeClass::small ? FontManager::gutterDigitAdvance() : FontManager::digitAdvance();
  return std::ceil(6 * cell);
}

// The font is set on each call, as it may change while the size class stays the same. The returned
// reference holds until a call finds another size class and replaces the renderer.
LineNumberRenderer& DiffLayoutManager::lineNumberRenderer() {
  const SizeClass wanted = sizeClass();
  const QFont font = wanted == SizeClass::small ? FontManager::gutterFont() : FontManager::font();
  if (!m_lineNumberRenderer || m_lineNumberRenderer->sizeClass() != wanted) {
    m_lineNumberRenderer = std::make_unique<LineNumberRenderer>(wanted, font);
  }
  m_lineNumberRenderer->setFont(font);
  return *m_lineNumberRenderer;
}

void DiffLayoutManager::invalidateBlockDecorators() {
  // The host is asked each time and the pointer is not kept, because the manager can go away
  // before this object does.
  TextBlockDecoratorManager* manager = m_host.decoratorManager();
  if (!manager) return;
  for (TextBlockDecoratable* decorator : manager->decorators()) decorator->invalidate();
}

// Only watches: the base class returns false, so the view still handles the resize itself.
bool DiffLayoutManager::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &m_view && event->type() == QEvent::Resize) invalidateBlockDecorators();
  return QObject::eventFilter(watched, event);
}

void DiffLayoutManager::drawBackground(QPainter& painter, TextRange characters, const QRectF& dirty) {
  const platform::ui::TextStorage* storage = m_view.textStorage();
  // The steps below read attributes at these positions, so a range reaching past the storage's end
  // draws nothing at all.
  if (!storage || characters.isEmpty() || characters.end() > storage->length()) return;
  Pass pass(storage->attributedString(), characters, dirty);
  pass.selected = m_view.selectedRange();
  pass.focused = m_host.isFocusedForDrawing();
  pass.gutterWidth = gutterWidth();
  pass.usualIndent = IndentedParagraphStyle::indentWidth();

  collectSectionBands(pass);
  // The painter is handed along for the text blocks' rules alone; whatever else the walk finds is
  // stored in the pass.
  m_view.enumerateLineFragments(characters, [&](QRectF fragment, QRectF used, TextRange line, bool&) {
    collectFragment(pass, fragment, used, line, painter);
  });
  paintShapes(painter, pass);
  drawLineNumbers(painter, pass);
}

// Makes one band for each run of the section attribute, not for each line, so a run of ten added
// lines has one pair of edge lines and one long bar.
void DiffLayoutManager::collectSectionBands(Pass& pass) const {
  // Across the whole visible width, whatever the lines hold.
  const double left = m_view.contentOffset().x();
  const double width = m_view.viewport()->width();
  pass.text.enumerateAttribute(
      diffSectionAttribute(), pass.characters,
      [&](const platform::AttributeValue& value, TextRange run, bool&) {
        const auto origin = value.as<LineOrigin>();
        if (!origin) return;
        const QRectF lines = m_view.boundingRect(run);
        // The half pixels turn the rounding outwards, so the band covers its lines whole: 20.7 to
        // 40.2 becomes 20.2 to 40.7 and then 20 to 41, where plain rounding would give 21 to 40.
        const QRectF band = aligned(
            QRectF(left, lines.top(), width, lines.height()).adjusted(-kBandOutset, -0.5, kBandOutset, 0.5));
        if (!band.intersects(pass.dirty)) return;
        if (isDeletion(*origin)) {
          pass.removed.add(band);
        } else if (isAddition(*origin)) {
          pass.added.add(band);
        }
      });
}

void DiffLayoutManager::collectFragment(Pass& pass, QRectF fragment, QRectF used, TextRange characters,
                                        QPainter& painter) const {
  if (fragment.width() <= 1 || fragment.height() <= 1 || !fragment.intersects(pass.dirty)) return;
  const TextRange selected = pass.selected;
  // Only a caret has a current line, not a selected stretch. The range is half open: a caret at 10
  // belongs to the fragment 10 to 20, not to 0 to 10, and one behind the last character matches no
  // fragment.
  if (selected.isEmpty() && selected.location >= characters.location && selected.location < characters.end())
    pass.currentLine = fragment;

  const platform::AttributeValue value = pass.text.attribute(diffLineAttribute(), characters.location);
  const auto line = value.as<Line>();
  // Text that belongs to no diff line takes no selection, number or word marks from here, just its
  // blocks' backgrounds.
  if (!line) {
    drawBlockBackgrounds(painter, pass, fragment, characters);
    return;
  }

  if (const auto common = selected.intersection(characters); common && !common->isEmpty()) {
    const QRectF glyphs = m_view.boundingRect(*common);
    const QRectF row = aligned(fragment);
    QRectF candidate(glyphs.left(), row.top(), glyphs.width(), row.height());
    // A selection that takes in the row's start takes in its indent too, up
    // to the gutter, which stays clear; a file with longer numbers has a
    // gutter as much wider as its indent.
    if (common->location == characters.location) candidate.setLeft(fragment.left());
    const auto style = pass.text.attribute(platform::AttributeKey::paragraphStyle(), characters.location)
                           .as<platform::ParagraphStyle>();
    // With a usual indent of 60, a head indent of 75 and a gutter of 44, the selection starts at
    // 44 + 15 = 59 at the leftmost. A smaller indent than usual never narrows the gutter.
    const double widening = style ? std::max(0.0, style->headIndent - pass.usualIndent) : 0;
    candidate.setLeft(std::max(pass.gutterWidth + widening, candidate.left()));
    // setLeft leaves the right edge where it was, so a stretch ending inside the gutter gets a
    // negative width and is dropped.
    if (candidate.width() > 0) pass.selection.push_back(candidate);
  }

  // A wrapped line is numbered on its first row only.
  const bool startsLine =
      characters.location == 0 ||
      !pass.text.attribute(diffLineAttribute(), characters.location - 1).isSameObject(value);
  // A continued row is preceded by a character with the same Line object. Comparing the object
  // rather than its content keeps two neighbouring lines with equal text apart.
  if (startsLine) pass.records.push_back({line, characters, fragment, used});

  if (isChange(line->lineOrigin)) collectMarks(pass, fragment, characters, line->lineOrigin);
}

void DiffLayoutManager::collectMarks(Pass& pass, QRectF fragment, TextRange characters,
                                     LineOrigin origin) const {
  // Null for an origin that is neither an addition nor a deletion; there is then no colour to
  // paint marks in.
  const DiffBandShades* shades = m_style.shadesOf(origin);
  if (!shades) return;
  // Each kind of mark only over this fragment's characters, so that a
  // wrapped line's marks are painted once.
  pass.text.enumerateAttribute(
      miniDiffEmptyHighlightAttribute(), characters,
      [&](const platform::AttributeValue& value, TextRange run, bool&) {
        // The value's origin only tells that the run is marked; the colour comes from the line's
        // own origin.
        if (!value.as<LineOrigin>()) return;
        const QRectF at = m_view.boundingRect(TextRange{run.location, 1});
        // There are no glyphs to cover here, so the mark is a thin bar centred on the character's
        // left edge: at x = 100 it runs from 98.75 to 101.25.
        pass.marks.push_back({QRectF(at.left() - 1.25, at.top(), 2.5, at.height()), shades});
      });
  pass.text.enumerateAttribute(miniDiffHighlightAttribute(), characters,
                               [&](const platform::AttributeValue& value, TextRange run, bool&) {
                                 if (!value.as<LineOrigin>()) return;
                                 const QRectF glyphs = m_view.boundingRect(run);
                                 const QRectF mark(glyphs.left(), fragment.top(), glyphs.width(),
                                                   fragment.height());
                                 // As wide as the glyphs but as high as the row, less 1.5 at
                                 // either end, which keeps marks on stacked rows apart: a row from
                                 // 20 to 40 gives 21.5 to 38.5, rounded to 22 to 39.
                                 pass.marks.push_back({aligned(mark.adjusted(0, 1.5, 0, -1.5)), shades});
                               });
}

void DiffLayoutManager::drawBlockBackgrounds(QPainter& painter, const Pass& pass, QRectF fragment,
                                             TextRange characters) const {
  const auto style = pass.text.attribute(platform::AttributeKey::paragraphStyle(), characters.location)
                         .as<platform::ParagraphStyle>();
  if (!style) return;
  // Of the blocks, only the rule between two hunks draws anything; the
  // others hold room for the views laid over them.
  for (const std::shared_ptr<platform::TextBlock>& block : style->textBlocks) {
    // The cast gives null for other kinds of block, and for a null entry as well.
    const auto* rule = dynamic_cast<const InterHunkTableBlock*>(block.get());
    if (!rule) continue;
    // A percentage counts against the text container: 50 in a container 800 wide makes 400. Other
    // widths are used as they are.
    const double width = rule->contentWidthValueType() == platform::TextBlock::ValueType::percentage
                             ? m_view.textContainerWidth() * rule->contentWidth() / 100
                             : rule->contentWidth();
    rule->drawBackground(painter, QRectF(fragment.left(), fragment.top(), width, fragment.height()),
                         !m_style.dark);
  }
}

void DiffLayoutManager::paintShapes(QPainter& painter, const Pass& pass) const {
  // The matching restore also drops the composition modes set further down; without it the line
  // numbers drawn next would be blended with the background.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  // Removed goes before added on purpose of layering: outward rounding can make two adjoining
  // bands share a pixel row, and the added band then covers it.
  for (const auto& [shapes, shades] :
       {std::pair{&pass.removed, &m_style.removed}, {&pass.added, &m_style.added}}) {
    for (const QRectF& fill : shapes->fills)
      painter.fillRect(fill.intersected(pass.dirty), shades->faintFill);
    for (const QRectF& border : shapes->borders) {
      if (border.intersects(pass.dirty)) painter.fillRect(border, shades->fill);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const QRectF& bar : shapes->bars) {
      if (bar.isEmpty() || !bar.intersects(pass.dirty)) continue;
      QPainterPath path;
      // The horizontal radius is more than half the bar's width, and Qt limits it to that half,
      // 2.5, so the ends come out fully round.
      path.addRoundedRect(bar, 5, 2.5);
      painter.fillPath(path, shades->selectedFill);
    }
    painter.restore();
  }

  painter.setOpacity(DiffPaintStyle::kWordMarkOpacity);
  for (const MiniDiffMark& mark : pass.marks) painter.fillRect(mark.rect, mark.shades->strong);
  painter.setOpacity(1);

  // The selection and the current line tint what lies below them rather
  // than covering it, so bands and marks show through.
  if (!pass.selection.empty()) {
    // Multiply only darkens and Plus only lightens, hence the choice by appearance. In the light
    // style a selection channel of 0.8 over a band's 0.9 leaves 0.72.
    painter.setCompositionMode(m_style.dark ? QPainter::CompositionMode_Plus
                                            : QPainter::CompositionMode_Multiply);
    const QColor colour = pass.focused ? m_style.selection : m_style.unemphasizedSelection;
    for (const QRectF& rect : pass.selection) painter.fillRect(rect, colour);
  }
  // Never lies over a selection tint: collectFragment records a current line only for an empty
  // selection, and selection rectangles only for one that is not empty.
  if (pass.focused && pass.currentLine) {
    painter.setCompositionMode(m_style.dark ? QPainter::CompositionMode_Overlay
                                            : QPainter::CompositionMode_Multiply);
    painter.fillRect(*pass.currentLine, m_style.unemphasizedSelection);
  }
  painter.restore();
}

// Sorts the collected numbers into two lists, so that the renderer is called once per colour.
void DiffLayoutManager::drawLineNumbers(QPainter& painter, const Pass& pass) {
  if (pass.records.empty()) return;
  LineNumberRenderer& renderer = lineNumberRenderer();
  // On the baseline of the line's first row, in whichever gutter font.
  const double ascent = QFontMetricsF(FontManager::font()).ascent();
  std::vector<LineNumberRenderer::Number> plain;
  std::vector<LineNumberRenderer::Number> emphasised;
  for (const Pass::LineRecord& record : pass.records) {
    // A caret overlaps by 0 characters and so emphasises nothing, and a selected context line
    // keeps the plain colour.
    const bool selected =
        isChange(record.line->lineOrigin) && overlapLength(pass.selected, record.characters) > 0;
    (selected ? emphasised : plain)
        .push_back({record.line->newLineNumber, QPointF(record.used.left(), record.used.top() + ascent)});
  }
  renderer.draw(painter, plain, m_style.secondaryLabel);
  renderer.draw(painter, emphasised, m_style.text);
}

}  // namespace vantry
